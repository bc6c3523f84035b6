/*
 * Converts straight into the caller's table rather than a temporary one, which is why a failed
 * load leaves it partly updated.
 */
#include "generator/key_table.h"

#include "platform/conversions.h"

namespace keyseq {

void LoadKeyTable(LineBuffer& lines, KeyTableEntries& KeyTable) {
  lines.Clear();
  lines.LoadFromFile(kKeyFileName);
  for (std::size_t i = 0; i < KeyTable.size(); ++i) {
    std::string_view line = lines.Line(i);
    if (!TryStrToInt(line, KeyTable[i])) throw KeyLineError(line, i);
  }
}

}  // namespace keyseq
