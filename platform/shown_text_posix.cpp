// IsPrintedCharacter() on POSIX: the C library's word, in the locale.

#include <cwctype>

#include "platform/shown_text.h"

namespace keyseq {

bool IsPrintedCharacter(wchar_t c) {
  return std::iswprint(static_cast<wint_t>(c)) != 0;
}

}  // namespace keyseq
