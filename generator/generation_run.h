#ifndef KEYSEQ_GENERATOR_GENERATION_RUN_H_
#define KEYSEQ_GENERATOR_GENERATION_RUN_H_

// The run: its host (RunHost), the order of each file, and GenerationRun.

#include <cstdint>

#include "generator/key_table.h"
#include "platform/line_buffer.h"

namespace keyseq {

/// What a run needs of the window it runs in, and nothing more. The window,
/// the terminal front end and the tests each supply one.
class RunHost {
 public:
  virtual ~RunHost() = default;
  /// The line buffer that each sequence file is built in.
  virtual LineBuffer& Lines() = 0;
  /// The run begins sequence file `SequenceNumber`, one of `file_count`
  /// (numbered 0 to file_count - 1); the files before it are written. The
  /// window shows the number's decimal text as its title from now on.
  virtual void BeginFile(std::int32_t SequenceNumber,
                         std::int32_t file_count) = 0;
  /// Dispatches every event waiting now (a STOP among them) and returns
  /// without waiting for new ones.
  virtual void ProcessMessages() = 0;
};

/// The position in the key table where sequence file `n` starts: the low
/// four bits of n (bits 4 to 7 take no part).
inline std::uint8_t StartIndexOf(std::int32_t n) {
  return static_cast<std::uint8_t>(n & 0x0F);
}

/// The odd stride of sequence file `n`: 2 * (n div 256) + 1, from 1 to 255.
inline std::uint8_t StepOf(std::int32_t n) {
  return static_cast<std::uint8_t>(2 * (n / 256) + 1);
}

/// One generation run, as one press of START makes it. Clears
/// `StopRequested`, loads KEY.TXT into `KeyTable` (servicing no events),
/// then for each SequenceNumber from 0 to 32767 clears the line buffer, tells
/// the host that it begins that file of kSequenceFileCount (BeginFile),
/// appends the 256 reordered entries, servicing events before each, and
/// saves the buffer as the sequence file. Tests `StopRequested` only after
/// a file is written and ends there when it is set. Every failure is thrown on,
/// as it comes, from the load or a save; every file before it is then complete
/// and none after it is written.
void GenerationRun(RunHost& host, KeyTableEntries& KeyTable,
                   bool& StopRequested);

}  // namespace keyseq

#endif  // KEYSEQ_GENERATOR_GENERATION_RUN_H_
