/*
 * Names a sequence file by its number, without padding, and saves the buffer's lines under that
 * name.
 */
#include "generator/sequence_file.h"

#include "platform/conversions.h"

namespace keyseq {

std::string SequenceFileName(std::int32_t n) {
  std::string name(DecimalText(n).view());
  name.append(".TXT");
  return name;
}

void SaveSequenceFile(std::int32_t n, const LineBuffer& lines) {
  lines.SaveToFile(SequenceFileName(n));
}

}  // namespace keyseq
