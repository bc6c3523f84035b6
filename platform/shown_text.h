#ifndef KEYSEQ_PLATFORM_SHOWN_TEXT_H_
#define KEYSEQ_PLATFORM_SHOWN_TEXT_H_

// How keyseq shows text it did not write itself (a key line) on a terminal
// or in a window: every character that the screen would not show as itself,
// or that would hide, reorder or imitate the text around it, goes as
// escapes of its bytes, so the text can neither drive the terminal nor
// disguise itself. keyseq-cli and the window's error box share these rules.

#include <cstddef>
#include <cwchar>
#include <functional>
#include <string>
#include <string_view>

namespace keyseq {

/// Whether `c` is a character that the C library may call printable but
/// that a screen does not show as a mark of its own, or that changes how the
/// text around it is shown: every character of Unicode's format category
/// (Cf: the soft hyphen, the bidirectional marks, embeddings, overrides and
/// isolates, the zero-width characters, the byte order mark, the
/// interlinear annotation controls, the tag characters and the rest) and
/// every default-ignorable code point (Default_Ignorable_Code_Point: also
/// the combining grapheme joiner U+034F, the Hangul fillers, the Khmer
/// inherent vowels, the variation selectors, and the code points Unicode
/// keeps for more of them), as of Unicode 15.1 (the table is made from
/// Unicode's files in platform/unicode/).
bool IsConcealingCharacter(char32_t c);

/// Whether `c` is a combining mark, of Unicode 15.1's general category M
/// (Mn, Mc, Me): a mark that a screen puts on the character before it.
bool IsCombiningMark(char32_t c);

/// Whether the system prints the wide character `c`: on POSIX the C
/// library in the calling thread's locale (LC_CTYPE) says so (iswprint); on
/// Windows the system's own character types (a character it knows that is
/// no control), since the C library there calls the tab printed and, under
/// Wine, the euro sign not. The controls (C0, DEL, C1) are not printed.
bool IsPrintedCharacter(wchar_t c);

/// Whether the character `c` of the calling thread's locale (LC_CTYPE) goes
/// to a screen as it is: printed (see IsPrintedCharacter), not concealing
/// (see IsConcealingCharacter), not the backslash.
bool IsShownAsItIs(wchar_t c);

/// Whether the character `c`, of which the caller knows whether it is
/// printed (`printed`), goes to a screen as it is: printed, not concealing
/// (see IsConcealingCharacter), not the backslash. For a character beyond
/// one UTF-16 unit, which the system's character types of Windows do not
/// classify.
bool IsShownAsItIs(char32_t c, bool printed);

/// The first character of `text` (not empty) as the calling thread's locale
/// (LC_CTYPE) decodes it, continuing from `state`: returns its length in
/// bytes and sets `shown` to whether it goes as it is. Not shown as they are:
/// the C0 controls, DEL and the backslash; each character the locale does
/// not print (the C1 controls among them); each concealing character (see
/// IsConcealingCharacter); each byte that does not decode, which is taken as
/// a character of one byte; and a combining mark (see IsCombiningMark) that
/// does not follow a character shown as it is (`after_shown` tells whether
/// the one before went as it is), since it would join what keyseq put before
/// it: the quote that opens a shown line, or the last digit of an escape. A
/// letter and its marks go as they are.
std::size_t NextShownCharacter(std::string_view text, std::mbstate_t& state,
                               bool after_shown, bool& shown);

/// The most bytes EscapeByte writes.
inline constexpr std::size_t kMaxEscapeSize = 4;

/// Writes the escape of `byte` to `out` (room for kMaxEscapeSize) and
/// returns its length: tab, LF and CR as \t, \n and \r, the backslash as
/// two, any other byte as \xHH (two lowercase hex digits, so ESC is \x1b).
std::size_t EscapeByte(unsigned char byte, char* out);

/// One character at the start of a text, as a window's decoder reads it.
struct DecodedCharacter {
  /// The bytes it takes: at least one, and one for a byte that does not
  /// decode.
  std::size_t length = 1;
  /// Whether it goes as it is; if not, its bytes go as escapes.
  bool shown = false;
  /// The character, where it goes as it is.
  char32_t character = 0;
};

/// The start of a text that keyseq did not write (a key line) as a window
/// shows it, in UTF-16, and whether more follows.
struct ShownLine {
  std::u16string text;
  bool cut = false;
};

/// The start of `bytes`, at most `max_characters` characters, each read by
/// `next` from the start of the bytes left (never empty): a character it
/// finds shown as it is goes as it is, unless it is a combining mark that
/// opens the line or follows an escape (as in NextShownCharacter); any
/// other goes as the escapes of its bytes (EscapeByte). Each run of escapes
/// stands between U+2066 and U+2069, a left-to-right isolate, so that it
/// reads as written in a line of either direction; beside these the text
/// holds no character that `next` did not find shown as it is. `cut` tells
/// that bytes follow the characters shown. Only the bytes those characters
/// take are read, so the cost does not grow with the length of `bytes`.
ShownLine ShowLineStart(
    std::string_view bytes, std::size_t max_characters,
    const std::function<DecodedCharacter(std::string_view)>& next);

/// `line` as it stands among keyseq's own words: between U+2068 and U+2069,
/// a first strong isolate, so that it takes a direction of its own, from its
/// first letter, and moves none of the words around it (it holds no
/// directional control that could end the isolate early), and an ellipsis
/// after that where it was cut.
std::u16string IsolatedLine(const ShownLine& line);

/// The isolates ShowLineStart and IsolatedLine put in.
inline constexpr char16_t kLeftToRightIsolate = 0x2066;
inline constexpr char16_t kFirstStrongIsolate = 0x2068;
inline constexpr char16_t kPopDirectionalIsolate = 0x2069;

}  // namespace keyseq

#endif  // KEYSEQ_PLATFORM_SHOWN_TEXT_H_
