#ifndef KEYSEQ_WIN_ERROR_BOX_H_
#define KEYSEQ_WIN_ERROR_BOX_H_

#include <windows.h>

#include <exception>
#include <string>

namespace keyseq::win {

/// The text the error box shows for `error`: its message with the full
/// stop that WithFullStop adds, decoded from the ANSI code page. Of a key
/// line longer than kShownLineCharacters the box shows the start and an
/// ellipsis, so it still fits on a screen.
std::wstring ErrorBoxText(const std::exception& error);

/// How much of a key line the box shows.
inline constexpr std::size_t kShownLineCharacters = 200;

/// The error box: modal to `owner`, the error icon, a single OK, `caption`
/// and ErrorBoxText(error). Returns after OK.
void ShowErrorBox(HWND owner, const std::wstring& caption,
                  const std::exception& error);

}  // namespace keyseq::win

#endif  // KEYSEQ_WIN_ERROR_BOX_H_
