// Stop signals as STOP, also while the run waits on something that does not
// answer, in waits a caught signal cannot break.

#include "platform/stop_signals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace keyseq {
namespace {

using namespace std::chrono_literals;

// What the run does once the signal has come.
enum class Then {
  kWaitForEver,   // sleeps, a signal cuts each sleep and it sleeps on
  kWaitKillable,  // waits as a FUSE request does: only a fatal signal ends it
  kFinishSoon,    // finishes within the grace
  kSignalAgain,   // a second, other stop signal comes
};

// Sends `signal_number` to the whole process, as a signal from outside
// comes: any thread that does not block it may take it.
void SendToProcess(int signal_number) { ::kill(::getpid(), signal_number); }

// How often the hook was called.
std::atomic<int> g_hook_calls{0};
void CountHookCall() { g_hook_calls.fetch_add(1); }

// Waits until the stop is noted; the signal thread takes it in its time.
void WaitForTheNote() {
  while (ReceivedStopSignal() == 0) std::this_thread::sleep_for(1ms);
}

// Waits in vfork's wait for a child that stays until this process ends: a
// wait of the kernel that neither a caught signal breaks nor one that is
// blocked, only a fatal one, as a request to a FUSE server that does not
// answer waits.
void WaitKillable() {
  int ends[2];
  if (::pipe(ends) != 0) std::_Exit(2);
  if (::vfork() == 0) {
    ::close(ends[1]);
    char byte;
    // Returns once the parent's end closes, that is once it has ended.
    while (::read(ends[0], &byte, 1) != 0) {
    }
    ::_exit(0);
  }
  std::_Exit(3);  // the child ended while the parent lived
}

// In a child process of its own: a stop signal ends the process by that
// signal once the grace is over, whatever the run waits in; a run that gets
// to its end within the grace is let finish, and the stop waits for it, as
// STOP does, and the hook was called once; a second stop signal ends it at
// once, by the second.
TEST(StopSignalsTest, AStopEndsTheProcessWhateverTheRunWaitsIn) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const struct {
    const char* label;
    int signal_number;
    Then then;
    bool blocked_before;  // blocked by whoever started the process
    int dies_of;          // 0: exits 0, having seen the stop
  } cases[] = {
      {"a wait that never ends", SIGINT, Then::kWaitForEver, false, SIGINT},
      {"a wait only a fatal signal ends", SIGTERM, Then::kWaitKillable, false,
       SIGTERM},
      {"a wait only a fatal signal ends, blocked before", SIGHUP,
       Then::kWaitKillable, true, SIGHUP},
      {"a run that finishes within the grace", SIGTERM, Then::kFinishSoon,
       false, 0},
      {"a second signal", SIGTERM, Then::kSignalAgain, false, SIGINT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto run = [&c] {
      ::alarm(10);  // a stop that never comes ends the child all the same
      if (c.blocked_before) {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, c.signal_number);
        ::sigprocmask(SIG_BLOCK, &set, nullptr);
      }
      CatchStopSignals(CountHookCall);
      SendToProcess(c.signal_number);
      // Asleep in that wait well before the grace is over.
      if (c.then == Then::kWaitKillable) WaitKillable();
      WaitForTheNote();
      switch (c.then) {
        case Then::kWaitForEver:
          for (;;) std::this_thread::sleep_for(10ms);
        case Then::kFinishSoon:
          std::this_thread::sleep_for(100ms);
          std::_Exit(ReceivedStopSignal() == c.signal_number &&
                             g_hook_calls.load() == 1
                         ? 0
                         : 1);
        case Then::kSignalAgain:
          SendToProcess(SIGINT);
          for (;;) std::this_thread::sleep_for(10ms);
        case Then::kWaitKillable:
          break;
      }
      std::_Exit(4);
    };
    if (c.dies_of == 0) {
      EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
    } else {
      EXPECT_EXIT(run(), ::testing::KilledBySignal(c.dies_of), "");
    }
  }
}

// A program the process starts gets the stop signals unblocked, as they
// were when the process started: the mask outlives exec, and no signal
// thread takes them there.
TEST(StopSignalsTest, AChildGetsTheStopSignalsUnblocked) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto run = [] {
    sigset_t before;
    sigemptyset(&before);
    sigaddset(&before, SIGHUP);
    ::sigprocmask(SIG_BLOCK, &before, nullptr);
    CatchStopSignals();
    const pid_t child = ::fork();
    if (child == 0) {
      sigset_t mask;
      ::pthread_sigmask(SIG_BLOCK, nullptr, &mask);
      ::_exit(!sigismember(&mask, SIGINT) && !sigismember(&mask, SIGTERM) &&
                      sigismember(&mask, SIGHUP)
                  ? 0
                  : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    std::_Exit(WIFEXITED(status) ? WEXITSTATUS(status) : 2);
  };
  EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace keyseq
