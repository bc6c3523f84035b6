#ifndef KEYSEQ_PLATFORM_STOP_SIGNALS_H_
#define KEYSEQ_PLATFORM_STOP_SIGNALS_H_

#include <string_view>

namespace keyseq::cli {

/// SIGINT, SIGTERM and SIGHUP as keyseq-cli's STOP button.
///
/// The stop signals are blocked in every thread and taken by a thread of
/// their own, so a stop is noted whatever the run waits in: a file call, a
/// write to a terminal whose output is suspended, a request to a network or
/// FUSE server that does not answer. The run asks for the note while it
/// services events and stops after the file it is building; once everything
/// is written, DieOfReceivedStopSignal ends the process by that very signal,
/// so whoever started keyseq-cli (a shell loop, a script) sees it was
/// interrupted and stops too. A run that has not got there
/// kStopGraceMilliseconds after the signal came, because it waits on
/// something that does not answer, is ended by the signal's thread, by the
/// same signal, the file it was writing left as the wait left it. A second
/// stop signal ends the process at once, by that signal.

/// Starts taking the stop signals. Each stop signal that is not ignored now
/// is blocked in this thread, and so in every thread it starts later, and
/// taken by a thread started here; call it before any other thread is
/// started. A stop signal that was blocked when the process started acts as
/// any other; one that is ignored (nohup, a background job of a shell
/// without job control) stays ignored. Where no thread can be had, the stop
/// signals keep their default action and end the process at once.
void CatchStopSignals();

/// The stop signal received, or 0 while none was.
int ReceivedStopSignal();

/// When a stop signal was received, ends the process by it. Returns only
/// when none was received.
void DieOfReceivedStopSignal();

/// The help's paragraph on how the stop signals end a run, and its entry
/// in the list of exit statuses, each ending in a line break.
std::string_view StopHelp();
std::string_view StoppedStatusHelp();

/// How long the run may still take once a stop signal has come.
inline constexpr long kStopGraceMilliseconds = 500;

}  // namespace keyseq::cli

#endif  // KEYSEQ_PLATFORM_STOP_SIGNALS_H_
