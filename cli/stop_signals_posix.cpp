#include "cli/stop_signals.h"

#include <time.h>

#include <atomic>
#include <cerrno>
#include <csignal>

namespace keyseq::cli {

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kStopSignalCount = 3;

volatile std::sig_atomic_t g_stop_signal = 0;
// True while a file call is under way.
volatile std::sig_atomic_t g_in_file_call = 0;
// The stop signal whose grace is running, with its default action, or 0.
volatile std::sig_atomic_t g_grace_signal = 0;

// For each stop signal that is caught, a timer that sends that signal at
// the end of its grace; set up before any signal is caught.
timer_t g_timers[kStopSignalCount];
bool g_have_timer[kStopSignalCount] = {};

int IndexOf(int signal_number) {
  for (int i = 0; i < kStopSignalCount; ++i) {
    if (kStopSignals[i] == signal_number) return i;
  }
  return 0;
}

extern "C" void OnStopSignal(int signal_number);

struct sigaction CatchingAction() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a wait that a signal breaks returns, so that the file
  // call finds its way back; StoppableFileSystem decides what follows.
  action.sa_flags = 0;
  return action;
}

// Gives the file call under way its grace: from now on `signal_number`
// has its default action, and its timer sends it once the grace is over.
// Only async-signal-safe calls: it also runs inside the handler.
void StartGrace(int signal_number) {
  if (g_grace_signal != 0) return;
  g_grace_signal = signal_number;
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  ::sigaction(signal_number, &default_action, nullptr);
  const int i = IndexOf(signal_number);
  if (!g_have_timer[i]) {
    ::raise(signal_number);  // no timer to be had: end now
    return;
  }
  struct itimerspec grace {};
  grace.it_value.tv_sec = kStopGraceMilliseconds / 1000;
  grace.it_value.tv_nsec = (kStopGraceMilliseconds % 1000) * 1000000L;
  ::timer_settime(g_timers[i], 0, &grace, nullptr);
}

extern "C" void OnStopSignal(int signal_number) {
  const int saved_errno = errno;
  g_stop_signal = signal_number;
  if (g_in_file_call) StartGrace(signal_number);
  errno = saved_errno;
}

// Marks a file call from its start to its end. A signal that comes after
// the mark is set finds it in the handler; one that came before is found
// by the test after it, so none goes unseen.
class FileCall {
 public:
  FileCall() {
    g_in_file_call = 1;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (g_stop_signal != 0) StartGrace(g_stop_signal);
  }
  FileCall(const FileCall&) = delete;
  FileCall& operator=(const FileCall&) = delete;
  ~FileCall() {
    g_in_file_call = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    const int signal_number = g_grace_signal;
    if (signal_number == 0) return;
    // The call ended within its grace: the stop now waits for the end of
    // the file, as any stop does.
    const int i = IndexOf(signal_number);
    if (g_have_timer[i]) {
      struct itimerspec off {};
      ::timer_settime(g_timers[i], 0, &off, nullptr);
    }
    const struct sigaction action = CatchingAction();
    ::sigaction(signal_number, &action, nullptr);
    g_grace_signal = 0;
  }
};

}  // namespace

void CatchStopSignals() {
  const struct sigaction action = CatchingAction();
  sigset_t caught;
  sigemptyset(&caught);
  for (int i = 0; i < kStopSignalCount; ++i) {
    const int signal_number = kStopSignals[i];
    struct sigaction previous {};
    if (::sigaction(signal_number, nullptr, &previous) != 0) continue;
    if (!(previous.sa_flags & SA_SIGINFO) && previous.sa_handler == SIG_IGN) {
      continue;
    }
    if (!g_have_timer[i]) {
      struct sigevent event {};
      event.sigev_notify = SIGEV_SIGNAL;
      event.sigev_signo = signal_number;
      g_have_timer[i] =
          ::timer_create(CLOCK_MONOTONIC, &event, &g_timers[i]) == 0;
    }
    ::sigaction(signal_number, &action, nullptr);
    sigaddset(&caught, signal_number);
  }
  // A stop signal blocked by whoever started keyseq-cli would neither stop
  // the run nor end the process.
  ::sigprocmask(SIG_UNBLOCK, &caught, nullptr);
}

int ReceivedStopSignal() { return g_stop_signal; }

void DieOfReceivedStopSignal() {
  const int signal_number = g_stop_signal;
  if (signal_number == 0) return;
  ::signal(signal_number, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal_number);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(signal_number);
}

void StoppableFileSystem::ReadFile(const std::string& name, std::size_t limit,
                                   std::string& content) {
  FileCall call;
  disk_.ReadFile(name, limit, content);
}

void StoppableFileSystem::WriteFile(const std::string& name,
                                    std::string_view content) {
  FileCall call;
  disk_.WriteFile(name, content);
}

std::string_view StopHelp() {
  return "SIGINT (Ctrl-C), SIGTERM and SIGHUP stop the run once the file being\n"
         "built is written; keyseq-cli then ends by that signal, so that a\n"
         "calling shell or script stops too. A stop signal that was ignored when\n"
         "keyseq-cli started (nohup, a background job) stays ignored.\n";
}

std::string_view StoppedStatusHelp() {
  return "Stopped by a signal, keyseq-cli dies of it; a shell shows 128 plus its\n"
         "number: 130 for SIGINT, 143 for SIGTERM, 129 for SIGHUP.\n";
}

}  // namespace keyseq::cli
