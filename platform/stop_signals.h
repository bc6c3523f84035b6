#ifndef KEYSEQ_PLATFORM_STOP_SIGNALS_H_
#define KEYSEQ_PLATFORM_STOP_SIGNALS_H_

// The stop signals both programs take: a signal noted, and the end by it.

namespace keyseq {

/// The signals that stop a run as STOP does, for every front end: SIGINT,
/// SIGTERM and SIGHUP on POSIX; on Windows a console's Ctrl+C, Ctrl+Break
/// and close, and the session's log-off and shut-down.
///
/// POSIX: the stop signals are blocked in every thread and taken by a
/// thread of their own, so a stop is noted whatever the run waits in: a
/// file call, a write to a terminal whose output is suspended, a request to
/// a network or FUSE server that does not answer. The run asks for the note
/// while it services events (or the front end is woken by `on_stop`) and
/// stops after the file it is building; once everything is written,
/// DieOfReceivedStopSignal ends the process by that very signal, so whoever
/// started it (a shell loop, a script, a session manager) sees it was
/// interrupted. A process that has not got there kStopGraceMilliseconds
/// after the signal came, because it waits on something that does not
/// answer, is ended by the signal's thread, by the same signal, the file it
/// was writing left as the wait left it. A second stop signal ends the
/// process at once, by that signal.
///
/// Windows: the console calls its handler on a thread of its own, which
/// notes the event; Ctrl+C and Ctrl+Break then return at once, while a
/// close, log-off or shut-down, after which the system ends the process as
/// soon as the handler returns, waits up to kStopGraceMilliseconds for the
/// process to end by itself. DieOfReceivedStopSignal ends it with the
/// status of a program that Ctrl+C ended.

/// Called once, on the thread that took the first stop signal, as soon as
/// it is noted; it must be safe on any thread (post an event, raise a
/// flag).
using StopSignalHook = void (*)();

/// Starts taking the stop signals; `on_stop`, when not null, is called when
/// the first one comes. Each stop signal that is not ignored now is blocked
/// in this thread, and so in every thread it starts later, and taken by a
/// thread started here; call it before any other thread is started. A stop
/// signal that was blocked when the process started acts as any other; one
/// that is ignored (nohup, a background job of a shell without job
/// control) stays ignored. Where no thread can be had, the stop signals
/// keep their default action and end the process at once.
void CatchStopSignals(StopSignalHook on_stop = nullptr);

/// The stop signal received, or 0 while none was.
int ReceivedStopSignal();

/// When a stop signal was received, ends the process by it. Returns only
/// when none was received.
void DieOfReceivedStopSignal();

/// How long the run may still take once a stop signal has come.
inline constexpr long kStopGraceMilliseconds = 500;

}  // namespace keyseq

#endif  // KEYSEQ_PLATFORM_STOP_SIGNALS_H_
