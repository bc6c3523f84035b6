#ifndef KEYSEQ_CLI_CLI_HOST_H_
#define KEYSEQ_CLI_CLI_HOST_H_

// keyseq-cli's RunHost: the run's window, as a terminal program has one.

#include <cstdint>
#include <memory>

#include "cli/progress.h"
#include "generator/generation_run.h"
#include "platform/line_buffer.h"

namespace keyseq::cli {

/// The run's window in a terminal: each file the run begins moves the
/// progress line (when there is one) to the files done before it; servicing
/// events means taking note of a stop signal (see stop_signals.h), which
/// acts as STOP.
class CliHost final : public RunHost {
 public:
  /// `stop_requested` is the run's StopRequested; `progress` may be null;
  /// the line buffer reaches files through `file_system`.
  CliHost(bool& stop_requested, std::unique_ptr<ProgressLine> progress,
          FileSystem& file_system);

  LineBuffer& Lines() override { return lines_; }
  void BeginFile(std::int32_t SequenceNumber, std::int32_t file_count) override;
  void ProcessMessages() override;

  /// Takes the progress line off the terminal.
  void ClearProgress();

 private:
  LineBuffer lines_;
  bool& stop_requested_;
  std::unique_ptr<ProgressLine> progress_;
};

}  // namespace keyseq::cli

#endif  // KEYSEQ_CLI_CLI_HOST_H_
