#ifndef KEYSEQ_PLATFORM_SHOWN_TEXT_H_
#define KEYSEQ_PLATFORM_SHOWN_TEXT_H_

// How keyseq shows text it did not write itself (a key line) on a terminal
// or in a window: every character that the screen would not show as itself,
// or that would hide, reorder or imitate the text around it, goes as
// escapes of its bytes, so the text can neither drive the terminal nor
// disguise itself. keyseq-cli and the window's error box share these rules.

#include <cstddef>
#include <cwchar>
#include <string_view>

namespace keyseq {

/// Whether `c` is a character that the C library calls printable but that a
/// screen does not show as a mark of its own, or that changes how the text
/// around it is shown: every character of Unicode's format category (Cf:
/// the soft hyphen, the bidirectional marks, embeddings, overrides and
/// isolates, the zero-width characters, the byte order mark, the
/// interlinear annotation controls, the tag characters U+E0000 to U+E007F
/// and the rest, as of Unicode 15.1) and the combining grapheme joiner
/// U+034F, which shows nothing either.
bool IsConcealingCharacter(char32_t c);

/// Whether the character `c` of the calling thread's locale (LC_CTYPE) goes
/// to a screen as it is: one the locale prints, not concealing (see
/// IsConcealingCharacter), not the backslash. The controls (C0, DEL, C1)
/// are not printed in any locale.
bool IsShownAsItIs(wchar_t c);

/// The first character of `text` (not empty) as the calling thread's locale
/// (LC_CTYPE) decodes it, continuing from `state`: returns its length in
/// bytes and sets `shown` to whether it goes as it is. Not shown as they are:
/// the C0 controls, DEL and the backslash; each character the locale does
/// not print (the C1 controls among them); each concealing character (see
/// IsConcealingCharacter); each byte that does not decode, which is taken as
/// a character of one byte.
std::size_t NextShownCharacter(std::string_view text, std::mbstate_t& state,
                               bool& shown);

/// The most bytes EscapeByte writes.
inline constexpr std::size_t kMaxEscapeSize = 4;

/// Writes the escape of `byte` to `out` (room for kMaxEscapeSize) and
/// returns its length: tab, LF and CR as \t, \n and \r, the backslash as
/// two, any other byte as \xHH (two lowercase hex digits, so ESC is \x1b).
std::size_t EscapeByte(unsigned char byte, char* out);

}  // namespace keyseq

#endif  // KEYSEQ_PLATFORM_SHOWN_TEXT_H_
