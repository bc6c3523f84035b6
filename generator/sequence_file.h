#ifndef KEYSEQ_GENERATOR_SEQUENCE_FILE_H_
#define KEYSEQ_GENERATOR_SEQUENCE_FILE_H_

// The sequence files: their number, their names, and their save.

#include <cstdint>
#include <string>

#include "platform/line_buffer.h"

namespace keyseq {

/// How many sequence files a full run writes: 0.TXT to 32767.TXT.
inline constexpr std::int32_t kSequenceFileCount = 32768;

/// The name of sequence file `n`: its decimal text and ".TXT".
std::string SequenceFileName(std::int32_t n);

/// Saves `lines` as sequence file `n`, each line followed by CR LF, in one
/// write. Throws CreateError or WriteError.
void SaveSequenceFile(std::int32_t n, const LineBuffer& lines);

}  // namespace keyseq

#endif  // KEYSEQ_GENERATOR_SEQUENCE_FILE_H_
