#ifndef KEYSEQ_CLI_TERMINAL_HOST_H_
#define KEYSEQ_CLI_TERMINAL_HOST_H_

#include <csignal>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include "cli/progress.h"
#include "generator/generation_run.h"
#include "platform/line_buffer.h"

namespace keyseq::cli {

/// The run's window in a terminal. The title feeds the progress line (when
/// there is one); servicing events means taking note of SIGINT or SIGTERM,
/// which act as STOP.
class TerminalHost final : public RunHost {
 public:
  /// `stop_requested` is the run's StopRequested; `progress` may be null.
  TerminalHost(bool& stop_requested, std::unique_ptr<ProgressLine> progress);

  LineBuffer& Lines() override { return lines_; }
  void SetTitle(std::string_view title) override;
  void ProcessMessages() override;

  /// Makes SIGINT and SIGTERM request a stop instead of ending the process.
  static void CatchStopSignals();
  /// The stop signal received, or 0.
  static int ReceivedSignal();

  /// Takes the progress line off the terminal.
  void ClearProgress();

 private:
  LineBuffer lines_;
  bool& stop_requested_;
  std::unique_ptr<ProgressLine> progress_;
};

/// The line the terminal shows for an error that ended the run, without the
/// newline: "keyseq-cli: ", "KEY.TXT:N: " for a key line that is not an
/// integer, and the message as the window's box shows it.
std::string ErrorLine(const std::exception& error);

/// keyseq-cli itself: parses the arguments, runs and returns the exit
/// status.
int RunCli(int argc, const char* const* argv);

}  // namespace keyseq::cli

#endif  // KEYSEQ_CLI_TERMINAL_HOST_H_
