#ifndef KEYSEQ_CLI_STOP_SIGNALS_H_
#define KEYSEQ_CLI_STOP_SIGNALS_H_

namespace keyseq::cli {

/// SIGINT, SIGTERM and SIGHUP as keyseq-cli's STOP button.
///
/// Catching a signal only notes it; the run asks for the note while it
/// services events and stops after the file it is building. Once everything
/// is written, DieOfReceivedStopSignal ends the process by that very signal,
/// so whoever started keyseq-cli (a shell loop, a script) sees it was
/// interrupted and stops too.

/// Makes each stop signal note itself instead of ending the process. A stop
/// signal that is ignored now (nohup, a background job of a shell without
/// job control) stays ignored.
void CatchStopSignals();

/// The stop signal received last, or 0 when none was.
int ReceivedStopSignal();

/// When a stop signal was received, restores its default action and raises
/// it, so the process ends by it. Returns only when none was received.
void DieOfReceivedStopSignal();

}  // namespace keyseq::cli

#endif  // KEYSEQ_CLI_STOP_SIGNALS_H_
