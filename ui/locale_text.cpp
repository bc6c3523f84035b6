#include "ui/locale_text.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace keyseq::ui {

namespace {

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

QString DecodeLocaleText(std::string_view bytes) {
  static const std::string codeset = UserCodeset();
  return DecodeText(bytes, codeset.c_str());
}

}  // namespace keyseq::ui
