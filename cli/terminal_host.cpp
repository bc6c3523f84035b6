#include "cli/terminal_host.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

#include "cli/options.h"
#include "generator/key_table.h"
#include "generator/sequence_file.h"
#include "platform/conversions.h"
#include "platform/exceptions.h"

#ifndef KEYSEQ_VERSION
#define KEYSEQ_VERSION "unknown"
#endif

namespace keyseq::cli {

namespace {

volatile std::sig_atomic_t g_stop_signal = 0;

extern "C" void OnStopSignal(int signal_number) {
  g_stop_signal = signal_number;
}

constexpr std::string_view kProgramName = "keyseq-cli";

// Writes a whole line to stderr in one call, so lines from several
// processes do not mix.
void PrintLine(int fd, const std::string& text) {
  std::string line = text + "\n";
  std::size_t done = 0;
  while (done < line.size()) {
    ssize_t n = ::write(fd, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace

TerminalHost::TerminalHost(bool& stop_requested,
                           std::unique_ptr<ProgressLine> progress)
    : stop_requested_(stop_requested), progress_(std::move(progress)) {}

void TerminalHost::SetTitle(std::string_view title) {
  if (!progress_) return;
  // The title is the number of the file now begun, which is also the
  // number of files finished.
  std::int32_t done = 0;
  TryStrToInt(title, done);
  progress_->Update(done, ProgressLine::Clock::now());
}

void TerminalHost::ProcessMessages() {
  if (g_stop_signal != 0) stop_requested_ = true;
}

void TerminalHost::CatchStopSignals() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
}

int TerminalHost::ReceivedSignal() { return g_stop_signal; }

void TerminalHost::ClearProgress() {
  if (progress_) progress_->Clear();
}

std::string ErrorLine(const std::exception& error) {
  std::string line(kProgramName);
  line += ": ";
  if (auto* key_line = dynamic_cast<const KeyLineError*>(&error)) {
    line += kKeyFileName;
    line += ":" + std::to_string(key_line->line_number()) + ": ";
  }
  line += WithFullStop(error.what());
  return line;
}

int RunCli(int argc, const char* const* argv) {
  const std::string name(kProgramName);
  Options options = ParseOptions(argc, argv);
  switch (options.action) {
    case Options::Action::kHelp:
      std::cout << HelpText() << std::flush;
      return 0;
    case Options::Action::kVersion:
      std::cout << name << " " << KEYSEQ_VERSION << "\n" << std::flush;
      return 0;
    case Options::Action::kUsageError:
      PrintLine(STDERR_FILENO, name + ": " + options.problem);
      PrintLine(STDERR_FILENO, "Try '" + name + " --help' for more information.");
      return 2;
    case Options::Action::kRun:
      break;
  }
  if (!options.directory.empty() && ::chdir(options.directory.c_str()) != 0) {
    PrintLine(STDERR_FILENO, name + ": cannot change to folder " +
                                 options.directory + ": " + std::strerror(errno));
    return 1;
  }

  TerminalHost::CatchStopSignals();
  std::unique_ptr<ProgressLine> progress;
  if (::isatty(STDERR_FILENO)) {
    progress = std::make_unique<ProgressLine>(
        STDERR_FILENO, kSequenceFileCount, ProgressLine::Clock::now());
  }
  static KeyTableEntries KeyTable{};
  static bool StopRequested = false;
  TerminalHost host(StopRequested, std::move(progress));
  try {
    GenerationRun(host, KeyTable, StopRequested);
  } catch (const Error& error) {
    host.ClearProgress();
    PrintLine(STDERR_FILENO, ErrorLine(error));
    return 1;
  } catch (const std::bad_alloc&) {
    host.ClearProgress();
    PrintLine(STDERR_FILENO, name + ": out of memory");
    return 1;
  } catch (const std::exception& error) {
    host.ClearProgress();
    PrintLine(STDERR_FILENO, name + ": " + error.what());
    return 1;
  }
  host.ClearProgress();
  if (int signal_number = TerminalHost::ReceivedSignal()) {
    return 128 + signal_number;
  }
  return 0;
}

}  // namespace keyseq::cli
