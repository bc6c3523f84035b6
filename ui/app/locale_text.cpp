#include "ui/app/locale_text.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <cerrno>
#include <cstring>
#include <string>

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
  locale_t user = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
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

QString DecodeTextStart(std::string_view bytes, const char* codeset,
                        qsizetype max_characters) {
  // Enough bytes for one character more than is shown, so a longer text is
  // seen to be longer; a character cut off at the end of them is past what
  // is shown.
  const std::size_t enough =
      (static_cast<std::size_t>(max_characters) + 1) * kMaxCharacterBytes;
  QString text = DecodeText(bytes.substr(0, enough), codeset);
  qsizetype end = 0;  // after the first max_characters code points
  for (qsizetype shown = 0; shown < max_characters && end < text.size();
       ++shown) {
    const bool pair = text.at(end).isHighSurrogate() && end + 1 < text.size() &&
                      text.at(end + 1).isLowSurrogate();
    end += pair ? 2 : 1;
  }
  if (end == text.size() && bytes.size() <= enough) return text;
  text.truncate(end);
  text += QChar(0x2026);
  return text;
}

QString DecodeLocaleTextStart(std::string_view bytes, qsizetype max_characters) {
  return DecodeTextStart(bytes, LocaleCodeset(), max_characters);
}

}  // namespace keyseq::ui
