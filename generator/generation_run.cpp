#include "generator/generation_run.h"

#include <array>
#include <cstddef>
#include <cstdint>

#include "generator/sequence_file.h"
#include "platform/conversions.h"

namespace keyseq {

void GenerationRun(RunHost& host, KeyTableEntries& KeyTable,
                   bool& StopRequested) {
  StopRequested = false;
  LoadKeyTable(host.Lines(), KeyTable);
  // The table cannot change during the run, so each entry is formatted
  // once instead of once a line.
  std::array<DecimalText, 256> entry_texts;
  for (std::size_t i = 0; i < entry_texts.size(); ++i) {
    entry_texts[i] = DecimalText(KeyTable[i]);
  }

  for (std::int32_t SequenceNumber = 0; SequenceNumber < kSequenceFileCount;
       ++SequenceNumber) {
    LineBuffer& lines = host.Lines();
    lines.Clear();
    host.BeginFile(SequenceNumber, kSequenceFileCount);
    std::uint8_t StartIndex = StartIndexOf(SequenceNumber);
    const std::uint8_t Step = StepOf(SequenceNumber);
    for (int remaining = 256; remaining > 0; --remaining) {
      host.ProcessMessages();
      lines.Append(entry_texts[StartIndex]);
      StartIndex = static_cast<std::uint8_t>(StartIndex + Step);
    }
    SaveSequenceFile(SequenceNumber, lines);
    // STOP is looked at only here, so it never cuts a file short.
    if (StopRequested) return;
  }
}

}  // namespace keyseq
