#include "platform/stop_signals.h"

#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace keyseq {

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

std::atomic<int> g_stop_signal{0};

// Set before the signal thread starts.
StopSignalHook g_on_stop = nullptr;

// The stop signals the signal thread takes; set before it starts.
sigset_t g_taken;

// Those of them that were blocked before.
sigset_t g_blocked_before;

// A child (a program a library starts, through fork) is not taken care of
// by the signal thread, and a signal mask outlives exec: there the stop
// signals get the mask they had when the process started.
void RestoreMaskInChild() {
  sigset_t unblock = g_taken;
  for (const int signal_number : kStopSignals) {
    if (sigismember(&g_blocked_before, signal_number))
      sigdelset(&unblock, signal_number);
  }
  ::pthread_sigmask(SIG_UNBLOCK, &unblock, nullptr);
}

// Ends the process by `signal_number`, from any thread. The signal gets its
// default action and is unblocked in the calling thread alone: sent then,
// it is fatal, and the kernel ends every thread of the process, also one
// asleep in a wait that only a fatal signal breaks (a FUSE request, a
// terminal whose output is suspended). Sent while every thread blocks it,
// it would only wait, pending.
[[noreturn]] void DieOf(int signal_number) {
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  ::sigaction(signal_number, &default_action, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal_number);
  ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(signal_number);
  // Only a tracer that holds the signal back gets here.
  ::_exit(128 + signal_number);
}

long MillisecondsSince(const timespec& start) {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return (now.tv_sec - start.tv_sec) * 1000L +
         (now.tv_nsec - start.tv_nsec) / 1000000L;
}

// The signal thread: notes the first stop signal, gives the run its grace
// and then ends the process by that signal; a second one during the grace
// ends it at once.
void* TakeStopSignals(void*) {
  int first = 0;
  while (first == 0) {
    int taken = 0;
    if (::sigwait(&g_taken, &taken) == 0) first = taken;
  }
  timespec came{};
  ::clock_gettime(CLOCK_MONOTONIC, &came);
  g_stop_signal.store(first);
  if (g_on_stop != nullptr) g_on_stop();
  for (;;) {
    const long left = kStopGraceMilliseconds - MillisecondsSince(came);
    if (left <= 0) break;
    const timespec wait{left / 1000, (left % 1000) * 1000000L};
    const int second = ::sigtimedwait(&g_taken, nullptr, &wait);
    if (second > 0) DieOf(second);
    if (errno == EAGAIN) break;  // EINTR: another signal's handler ran
  }
  DieOf(first);
}

}  // namespace

void CatchStopSignals(StopSignalHook on_stop) {
  g_on_stop = on_stop;
  sigemptyset(&g_taken);
  bool any = false;
  for (const int signal_number : kStopSignals) {
    struct sigaction current {};
    if (::sigaction(signal_number, nullptr, &current) != 0) continue;
    if (!(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_IGN)
      continue;
    sigaddset(&g_taken, signal_number);
    any = true;
  }
  if (!any) return;
  // A signal that comes from now on waits, pending, for the thread.
  ::pthread_sigmask(SIG_BLOCK, &g_taken, &g_blocked_before);
  pthread_t thread;
  if (::pthread_create(&thread, nullptr, TakeStopSignals, nullptr) != 0) {
    ::pthread_sigmask(SIG_UNBLOCK, &g_taken, nullptr);
    return;
  }
  ::pthread_detach(thread);
  ::pthread_atfork(nullptr, nullptr, RestoreMaskInChild);
}

int ReceivedStopSignal() { return g_stop_signal.load(); }

void DieOfReceivedStopSignal() {
  const int signal_number = g_stop_signal.load();
  if (signal_number != 0) DieOf(signal_number);
}

}  // namespace keyseq
