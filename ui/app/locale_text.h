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

/// The start of `bytes` decoded as DecodeText decodes them, at most
/// `max_characters` characters (code points, never half of one): a text
/// that decodes to more shows its first `max_characters` and an ellipsis
/// (U+2026). Only the bytes those characters can take are read, so the
/// cost does not grow with the length of `bytes`.
QString DecodeTextStart(std::string_view bytes, const char* codeset,
                        qsizetype max_characters);

/// DecodeTextStart in the user's locale, as DecodeLocaleText.
QString DecodeLocaleTextStart(std::string_view bytes, qsizetype max_characters);

}  // namespace keyseq::ui

#endif  // KEYSEQ_UI_APP_LOCALE_TEXT_H_
