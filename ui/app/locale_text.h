#ifndef KEYSEQ_UI_APP_LOCALE_TEXT_H_
#define KEYSEQ_UI_APP_LOCALE_TEXT_H_

#include <QString>
#include <string_view>

namespace keyseq::ui {

/// `bytes` decoded from the character set `codeset` (a name iconv knows,
/// such as "UTF-8" or "ISO-8859-1"); a byte that does not decode shows as
/// U+FFFD. An unknown codeset is taken as UTF-8.
QString DecodeText(std::string_view bytes, const char* codeset);

/// `bytes` decoded as the user's locale (LC_ALL, LC_CTYPE, LANG) decodes
/// 8-bit text. Qt 6 itself reads every 8-bit text as UTF-8, whatever the
/// locale, so a key file written in a Latin-1 locale needs this.
QString DecodeLocaleText(std::string_view bytes);

/// A text that the program did not write itself (a key line) as a window
/// shows it: its first characters, and whether more follow.
struct ShownText {
  QString text;
  bool cut = false;
};

/// The start of `bytes` decoded from `codeset` as DecodeText decodes them,
/// at most `max_characters` characters (a byte that does not decode counts
/// as one), shown as keyseq-cli shows them: a character that keyseq-cli
/// would not show as it is (see keyseq::IsShownAsItIs: a control, a
/// format character that would hide or reorder text, a character no locale
/// prints, the backslash) and each byte that does not decode go as the
/// escapes of their bytes (\xHH, \t, \n, \r, \\), the rest as decoded.
/// Each run of escapes stands between U+2066 and U+2069, a left-to-right
/// isolate, so that it reads as written in a line of either direction;
/// beside these the text holds no character that hides, reorders or joins
/// what stands around it. `cut` tells that bytes follow the characters
/// shown. Only the bytes those characters take are read, so the cost does
/// not grow with the length of `bytes`.
ShownText ShowTextStart(std::string_view bytes, const char* codeset,
                        qsizetype max_characters);

/// ShowTextStart in the user's locale, as DecodeLocaleText.
ShownText ShowLocaleTextStart(std::string_view bytes, qsizetype max_characters);

}  // namespace keyseq::ui

#endif  // KEYSEQ_UI_APP_LOCALE_TEXT_H_
