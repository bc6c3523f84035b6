#include "cli/cli_host.h"

#include "platform/stop_signals.h"

namespace keyseq::cli {

CliHost::CliHost(bool& stop_requested, std::unique_ptr<ProgressLine> progress,
                 FileSystem& file_system)
    : lines_(file_system),
      stop_requested_(stop_requested),
      progress_(std::move(progress)) {}

void CliHost::BeginFile(std::int32_t SequenceNumber, std::int32_t file_count) {
  // The files before this one are done.
  if (progress_) {
    progress_->Update(SequenceNumber, file_count, ProgressLine::Clock::now());
  }
}

void CliHost::ProcessMessages() {
  if (ReceivedStopSignal() != 0) stop_requested_ = true;
}

void CliHost::ClearProgress() {
  if (progress_) progress_->Clear();
}

}  // namespace keyseq::cli
