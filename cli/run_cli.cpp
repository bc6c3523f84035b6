#include "cli/run_cli.h"

#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "cli/cli_host.h"
#include "cli/descriptor_writer.h"
#include "cli/error_line.h"
#include "cli/options.h"
#include "cli/progress.h"
#include "cli/terminal.h"
#include "generator/generation_run.h"
#include "generator/key_table.h"
#include "platform/exceptions.h"
#include "platform/file_system.h"
#include "platform/stop_signals.h"

namespace keyseq::cli {

namespace {

// Writes the answer to --help or --version, as the system's text; an
// answer that cannot be written, also to a standard output that was
// closed, is an error.
int Answer(std::string_view text, bool stdout_was_closed) {
  if (stdout_was_closed) {
    errno = EBADF;
  } else if (WriteAll(STDOUT_FILENO, SystemText(STDOUT_FILENO, text))) {
    return 0;
  }
  WriteErrorLine(STDERR_FILENO, "Cannot write to standard output",
                 SystemCause(errno));
  return 1;
}

int RefuseUsage(std::string_view problem) {
  DescriptorWriter writer(STDERR_FILENO);
  writer.Add("keyseq-cli: ").AddEscaped(problem).Add("\n");
  writer.Add("Try 'keyseq-cli --help' for more information.\n");
  writer.Finish();
  return 2;
}

}  // namespace

int RunCli(int argc, const char* const* argv, bool stdout_was_closed) {
  // Every failed write is reported and ends with exit 1.
  ReportBrokenPipes();
  // The terminal's character set decides which characters of a key line
  // are shown as they are; the messages stay in the program's own words.
  std::setlocale(LC_CTYPE, "");
  const Options options = ParseOptions(argc, argv);
  switch (options.action) {
    case Options::Action::kHelp:
      return Answer(HelpText(), stdout_was_closed);
    case Options::Action::kVersion:
      return Answer(VersionText(), stdout_was_closed);
    case Options::Action::kUsageError:
      return RefuseUsage(options.problem);
    case Options::Action::kRun:
      break;
  }
  std::string cause;
  if (!options.directory.empty() && !ChangeFolder(options.directory, cause)) {
    WriteFolderErrorLine(STDERR_FILENO, options.directory, cause);
    return 1;
  }
  const bool terminal = IsTerminal(STDERR_FILENO);
  // Only a progress line asks for escapes, which may change the terminal's
  // mode until RestoreTerminal below.
  const bool escapes =
      terminal && !options.quiet && TerminalTakesEscapes(STDERR_FILENO);

  CatchStopSignals();
  std::unique_ptr<ProgressLine> progress;
  if (!options.quiet && terminal) {
    progress = std::make_unique<ProgressLine>(
        STDERR_FILENO, ProgressLine::Clock::now(), escapes);
  }
  KeyTableEntries KeyTable{};
  bool StopRequested = false;
  CliHost host(StopRequested, std::move(progress), RealFileSystem());
  int status = 0;
  try {
    GenerationRun(host, KeyTable, StopRequested);
  } catch (const std::exception& error) {
    host.ClearProgress();
    WriteErrorLine(STDERR_FILENO, error, &host.Lines());
    status = 1;
  }
  host.ClearProgress();
  RestoreTerminal();
  DieOfReceivedStopSignal();
  return status;
}

}  // namespace keyseq::cli
