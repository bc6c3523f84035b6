#ifndef KEYSEQ_CLI_TERMINAL_HOST_H_
#define KEYSEQ_CLI_TERMINAL_HOST_H_

#include <cstdint>
#include <memory>
#include <string_view>

#include "cli/progress.h"
#include "generator/generation_run.h"
#include "platform/line_buffer.h"

namespace keyseq::cli {

/// The run's window in a terminal. Each title begins a file, so the host
/// counts titles to feed the progress line (when there is one); servicing
/// events means taking note of a stop signal (see stop_signals.h), which
/// acts as STOP.
class TerminalHost final : public RunHost {
 public:
  /// `stop_requested` is the run's StopRequested; `progress` may be null;
  /// the line buffer reaches files through `file_system`.
  TerminalHost(bool& stop_requested, std::unique_ptr<ProgressLine> progress,
               FileSystem& file_system);

  LineBuffer& Lines() override { return lines_; }
  void SetTitle(std::string_view title) override;
  void ProcessMessages() override;

  /// Takes the progress line off the terminal.
  void ClearProgress();

 private:
  LineBuffer lines_;
  bool& stop_requested_;
  std::unique_ptr<ProgressLine> progress_;
  // The files begun so far; all but the one being built are done.
  std::int32_t files_begun_ = 0;
};

}  // namespace keyseq::cli

#endif  // KEYSEQ_CLI_TERMINAL_HOST_H_
