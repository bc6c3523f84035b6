#ifndef KEYSEQ_CLI_STOP_SIGNALS_H_
#define KEYSEQ_CLI_STOP_SIGNALS_H_

#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace keyseq::cli {

/// SIGINT, SIGTERM and SIGHUP as keyseq-cli's STOP button.
///
/// Catching a signal only notes it; the run asks for the note while it
/// services events and stops after the file it is building. Once everything
/// is written, DieOfReceivedStopSignal ends the process by that very signal,
/// so whoever started keyseq-cli (a shell loop, a script) sees it was
/// interrupted and stops too. A file call made through StoppableFileSystem
/// cannot hold a stop up: see there.

/// Makes each stop signal note itself instead of ending the process, and
/// unblocks the stop signals that were blocked when the process started. A
/// stop signal that is ignored now (nohup, a background job of a shell
/// without job control) stays ignored.
void CatchStopSignals();

/// The stop signal received last, or 0 when none was.
int ReceivedStopSignal();

/// When a stop signal was received, restores its default action and raises
/// it, so the process ends by it. Returns only when none was received.
void DieOfReceivedStopSignal();

/// The help's paragraph on how the stop signals end a run, and its entry
/// in the list of exit statuses, each ending in a line break.
std::string_view StopHelp();
std::string_view StoppedStatusHelp();

/// How long a file call may still take once a stop signal has come.
inline constexpr long kStopGraceMilliseconds = 500;

/// `disk` as keyseq-cli uses it: a stop signal ends the process even while
/// one of its calls waits on a file that does not answer (a terminal as
/// KEY.TXT, a network or FUSE file system that hangs), with no moment at
/// which a signal can slip by unseen. A call under way when a stop signal
/// comes, or begun after one came, has kStopGraceMilliseconds to finish:
/// one that does has its file complete, and the run stops after it as on
/// STOP; one still waiting then ends with the process, by that signal, its
/// file left as the wait left it. The signal then has its default action,
/// which ends even a wait that only a fatal signal can break.
class StoppableFileSystem final : public FileSystem {
 public:
  explicit StoppableFileSystem(FileSystem& disk) : disk_(disk) {}
  void ReadFile(const std::string& name, std::size_t limit,
                std::string& content) override;
  void WriteFile(const std::string& name, std::string_view content) override;

 private:
  FileSystem& disk_;
};

}  // namespace keyseq::cli

#endif  // KEYSEQ_CLI_STOP_SIGNALS_H_
