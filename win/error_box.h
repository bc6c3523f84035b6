#ifndef KEYSEQ_WIN_ERROR_BOX_H_
#define KEYSEQ_WIN_ERROR_BOX_H_

// keyseq.exe's message boxes: the error box, and every text box's breaking.

#include <windows.h>

#include <exception>
#include <functional>
#include <string>
#include <string_view>

namespace keyseq::win {

/// The text the error box shows for `error`: its message with the full
/// stop that WithFullStop adds, decoded from `code_page` (the ANSI code
/// page; another only for the tests). A key line in it is shown as
/// keyseq-cli and the Linux window show one (keyseq::ShowLineStart):
/// decoded character by character, each character that the screen would
/// not show as itself or that would hide, reorder or imitate the text
/// around it (controls, the backslash, Unicode's format characters, U+034F)
/// and each byte that does not decode go as the escapes of their bytes,
/// each run of them in a left-to-right isolate; the whole line stands in a
/// first strong isolate (U+2068 to U+2069), so that nothing in it moves
/// the message's own words. Of a key line longer than kShownLineCharacters
/// characters the box shows the start and an ellipsis, so it still fits on
/// a screen.
std::wstring ErrorBoxText(const std::exception& error, UINT code_page = CP_ACP);

/// How much of a key line the box shows.
inline constexpr std::size_t kShownLineCharacters = 200;

/// `text` with line breaks put in so that no line is wider than `width` as
/// `measure` measures a run of text: a blank where a line would run past
/// becomes the break, and a word wider than `width` on its own is broken
/// between two of its characters (never inside a surrogate pair, nor inside
/// an escape of a key line: a backslash and what follows it, \xHH or one
/// character, within a left-to-right isolate). Breaks already in `text`
/// stay. A line always keeps its first character. An isolate still open
/// at a break is closed before it and opened again after it, so that each
/// line, which the system lays out on its own, keeps the key line apart.
std::wstring WrappedText(std::wstring_view text, int width,
                         const std::function<int(std::wstring_view)>& measure);

/// A message box of the system's, modal to `owner`, of `caption`, `type`
/// (MessageBoxW's buttons and icon) and `text`, whose lines are broken once,
/// by WrappedText, so that the whole box lies within half the width of the
/// work area of the owner's monitor (the primary one without an owner): in
/// that monitor's physical pixels, measured in the message font at its
/// scale. The system breaks none of those lines again (the system breaks
/// a message only at blanks, would widen the box for one long word, such
/// as a key line, and Wine's box breaks anything wider than its fixed
/// width): a text control the system makes narrower than the widest line
/// is widened. Returns the system's answer.
int ShowTextBox(HWND owner, std::wstring_view text, const std::wstring& caption,
                UINT type);

/// The error box: ShowTextBox of ErrorBoxText(error) with the error icon
/// and a single OK. Returns after OK.
void ShowErrorBox(HWND owner, const std::wstring& caption,
                  const std::exception& error);

}  // namespace keyseq::win

#endif  // KEYSEQ_WIN_ERROR_BOX_H_
