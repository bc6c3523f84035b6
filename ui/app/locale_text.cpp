#include "ui/app/locale_text.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/shown_text.h"

namespace keyseq::ui {

namespace {

// The most bytes one character takes in any locale's character set
// (glibc's MB_LEN_MAX).
constexpr std::size_t kMaxCharacterBytes = 16;

bool IsUtf8(const char* codeset) {
  return !std::strcmp(codeset, "UTF-8") || !std::strcmp(codeset, "utf8");
}

// The character set of the locale the environment names. Qt switches the
// process's own LC_CTYPE to UTF-8 at start-up, so the environment is asked
// through a locale object of its own.
std::string UserCodeset() {
  locale_t user =
      ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
  if (!user) return "UTF-8";  // a locale that is not installed: as Qt reads it
  std::string codeset = ::nl_langinfo_l(CODESET, user);
  ::freelocale(user);
  return codeset;
}

}  // namespace

QString DecodeText(std::string_view bytes, const char* codeset) {
  if (IsUtf8(codeset)) {
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
  }
  iconv_t converter = ::iconv_open("UTF-8", codeset);
  if (converter == reinterpret_cast<iconv_t>(-1)) {
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
  }
  std::string utf8;
  char out[256];
  char* in = const_cast<char*>(bytes.data());
  std::size_t in_left = bytes.size();
  while (in_left > 0) {
    char* out_at = out;
    std::size_t out_left = sizeof out;
    std::size_t result = ::iconv(converter, &in, &in_left, &out_at, &out_left);
    utf8.append(out, static_cast<std::size_t>(out_at - out));
    if (result == static_cast<std::size_t>(-1) && errno != E2BIG) {
      // EILSEQ or EINVAL: a byte this character set does not have.
      utf8.append("\xEF\xBF\xBD");
      ++in;
      --in_left;
      ::iconv(converter, nullptr, nullptr, nullptr, nullptr);
    }
  }
  ::iconv_close(converter);
  return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

// The user's character set, asked once.
const char* LocaleCodeset() {
  static const std::string codeset = UserCodeset();
  return codeset.c_str();
}

QString DecodeLocaleText(std::string_view bytes) {
  return DecodeText(bytes, LocaleCodeset());
}

namespace {

// A locale whose character classes cover all of Unicode (C.UTF-8), asked
// whether a decoded character is printed: glibc's wide characters are
// Unicode code points whatever the character set they came from.
locale_t ClassifyingLocale() {
  static const locale_t classifying =
      ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  return classifying;
}

// Whether `c` goes as it is, as keyseq-cli would show it in a locale of the
// user's character set.
bool ShownAsItIs(char32_t c) {
  if (c < 0x80) return c >= 0x20 && c != 0x7F && c != '\\';
  const locale_t classifying = ClassifyingLocale();
  if (classifying == static_cast<locale_t>(nullptr)) {
    return QChar::isPrint(c) && !IsConcealingCharacter(c);
  }
  const locale_t previous = ::uselocale(classifying);
  const bool shown = IsShownAsItIs(static_cast<wchar_t>(c));
  ::uselocale(previous);
  return shown;
}

}  // namespace

ShownLine ShowTextStart(std::string_view bytes, const char* codeset,
                        std::size_t max_characters) {
  const iconv_t kNone = reinterpret_cast<iconv_t>(-1);
  iconv_t converter = ::iconv_open("UTF-32LE", codeset);
  if (converter == kNone) converter = ::iconv_open("UTF-32LE", "UTF-8");
  // The shortest run of bytes at the start that decodes, one character.
  const auto next = [converter, kNone](std::string_view left) {
    DecodedCharacter character;
    for (std::size_t length = 1;
         converter != kNone && length <= kMaxCharacterBytes &&
         length <= left.size();
         ++length) {
      char* in = const_cast<char*>(left.data());
      std::size_t in_left = length;
      char out[4 * sizeof(char32_t)];
      char* out_at = out;
      std::size_t out_left = sizeof out;
      ::iconv(converter, nullptr, nullptr, nullptr, nullptr);
      const std::size_t result =
          ::iconv(converter, &in, &in_left, &out_at, &out_left);
      if (result == static_cast<std::size_t>(-1) && errno == EILSEQ) break;
      if (in_left == 0 && out_at - out >= 4) {
        const char32_t c = char32_t(static_cast<unsigned char>(out[0])) |
                           char32_t(static_cast<unsigned char>(out[1])) << 8 |
                           char32_t(static_cast<unsigned char>(out[2])) << 16 |
                           char32_t(static_cast<unsigned char>(out[3])) << 24;
        character.length = length;
        character.shown = ShownAsItIs(c);
        character.character = c;
        return character;
      }
    }
    return character;  // a byte that does not decode
  };
  ShownLine shown = ShowLineStart(bytes, max_characters, next);
  if (converter != kNone) ::iconv_close(converter);
  return shown;
}

ShownLine ShowLocaleTextStart(std::string_view bytes,
                              std::size_t max_characters) {
  return ShowTextStart(bytes, LocaleCodeset(), max_characters);
}

}  // namespace keyseq::ui
