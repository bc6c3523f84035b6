#ifndef KEYSEQ_GENERATOR_SEQUENCE_FILE_H_
#define KEYSEQ_GENERATOR_SEQUENCE_FILE_H_

#include <cstdint>
#include <string>

#include "platform/line_buffer.h"

namespace keyseq {

/// How many sequence files a full run writes: 0.TXT to 32767.TXT.
inline constexpr std::int32_t kSequenceFileCount = 32768;

/// The name of sequence file `n`: its decimal text and ".TXT".
std::string SequenceFileName(std::int32_t n);

/// The position in the key table where sequence file `n` starts: the low
/// four bits of n (bits 4 to 7 take no part).
inline std::uint8_t StartIndexOf(std::int32_t n) {
  return static_cast<std::uint8_t>(n & 0x0F);
}

/// The odd stride of sequence file `n`: 2 * (n div 256) + 1, from 1 to 255.
inline std::uint8_t StepOf(std::int32_t n) {
  return static_cast<std::uint8_t>(2 * (n / 256) + 1);
}

/// Saves `lines` as sequence file `n`, each line followed by CR LF, in one
/// write. Throws CreateError or WriteError.
void SaveSequenceFile(std::int32_t n, const LineBuffer& lines);

}  // namespace keyseq

#endif  // KEYSEQ_GENERATOR_SEQUENCE_FILE_H_
