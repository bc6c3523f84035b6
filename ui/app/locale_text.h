#ifndef KEYSEQ_UI_APP_LOCALE_TEXT_H_
#define KEYSEQ_UI_APP_LOCALE_TEXT_H_

// A key line decoded as the locale decodes 8-bit text.

#include <QString>
#include <cstddef>
#include <string_view>

#include "platform/shown_text.h"

namespace keyseq::ui {

/// `bytes` decoded from the character set `codeset` (a name iconv knows,
/// such as "UTF-8" or "ISO-8859-1"); a byte that does not decode shows as
/// U+FFFD. An unknown codeset is taken as UTF-8.
QString DecodeText(std::string_view bytes, const char* codeset);

/// `bytes` decoded as the user's locale (LC_ALL, LC_CTYPE, LANG) decodes
/// 8-bit text. Qt 6 itself reads every 8-bit text as UTF-8, whatever the
/// locale, so a key file written in a Latin-1 locale needs this.
QString DecodeLocaleText(std::string_view bytes);

/// The start of `bytes` decoded from `codeset` as DecodeText decodes them,
/// at most `max_characters` characters (a byte that does not decode counts
/// as one), shown as keyseq-cli shows them, by keyseq::ShowLineStart: a
/// character that keyseq-cli would not show as it is (see
/// keyseq::IsShownAsItIs: a control, a format character that would hide or
/// reorder text, a character no locale prints, the backslash) and each byte
/// that does not decode go as the escapes of their bytes (\xHH, \t, \n,
/// \r, \\), each run of them in a left-to-right isolate, the rest as
/// decoded.
keyseq::ShownLine ShowTextStart(std::string_view bytes, const char* codeset,
                                std::size_t max_characters);

/// ShowTextStart in the user's locale, as DecodeLocaleText.
keyseq::ShownLine ShowLocaleTextStart(std::string_view bytes,
                                      std::size_t max_characters);

}  // namespace keyseq::ui

#endif  // KEYSEQ_UI_APP_LOCALE_TEXT_H_
