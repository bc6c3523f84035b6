// IsPrintedCharacter() on Windows: the system's own character types.

#include <windows.h>

#include "platform/shown_text.h"

namespace keyseq {

bool IsPrintedCharacter(wchar_t c) {
  WORD type = 0;
  return ::GetStringTypeW(CT_CTYPE1, &c, 1, &type) &&
         (type & C1_DEFINED) != 0 && (type & C1_CNTRL) == 0;
}

}  // namespace keyseq
