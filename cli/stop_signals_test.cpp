// Stop signals as STOP, also while a file call waits on a file that does
// not answer.

#include "cli/stop_signals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>

namespace keyseq::cli {
namespace {

using namespace std::chrono_literals;

// A file system whose calls wait as a hung one does: a signal does not end
// the wait, only the process's end does. With `finish_after`, the call
// returns after that long instead. Each call takes `signal_number` first,
// when set, as if it came from outside while the call was under way.
class WaitingFileSystem final : public FileSystem {
 public:
  WaitingFileSystem(int signal_number, std::chrono::milliseconds finish_after)
      : signal_number_(signal_number), finish_after_(finish_after) {}
  void ReadFile(const std::string&, std::size_t, std::string&) override { Wait(); }
  void WriteFile(const std::string&, std::string_view) override { Wait(); }

 private:
  void Wait() {
    if (signal_number_ != 0) ::raise(signal_number_);
    const auto end = std::chrono::steady_clock::now() + finish_after_;
    while (finish_after_.count() == 0 || std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(10ms);  // a signal cuts the sleep; it goes on
    }
  }
  int signal_number_;
  std::chrono::milliseconds finish_after_;
};

// In a child process of its own: a stop signal that comes during a file
// call that waits, or just before it, ends the process by that signal once
// the grace is over; a call that finishes within the grace is let finish,
// and the stop waits for the run, as STOP does.
TEST(CliStopSignalsTest, AFileCallThatWaitsCannotHoldUpAStop) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  enum class When { kBeforeTheCall, kDuringTheCall };
  const struct {
    const char* label;
    int signal_number;
    When when;
    std::chrono::milliseconds finish_after;  // 0: never
    bool write;
  } cases[] = {
      {"during a write that hangs", SIGINT, When::kDuringTheCall, 0ms, true},
      {"during a read that hangs", SIGHUP, When::kDuringTheCall, 0ms, false},
      {"just before a write that hangs", SIGTERM, When::kBeforeTheCall, 0ms, true},
      {"during a write that finishes", SIGINT, When::kDuringTheCall, 100ms, true},
      {"before a write that finishes", SIGTERM, When::kBeforeTheCall, 100ms, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto call = [&c] {
      ::alarm(10);  // a stop that never comes ends the child all the same
      CatchStopSignals();
      if (c.when == When::kBeforeTheCall) ::raise(c.signal_number);
      WaitingFileSystem waiting(c.when == When::kDuringTheCall ? c.signal_number : 0,
                                c.finish_after);
      StoppableFileSystem disk(waiting);
      std::string content;
      c.write ? disk.WriteFile("0.TXT", "0\r\n") : disk.ReadFile("KEY.TXT", 10, content);
      // Let finish: the signal was noted and still acts as a stop.
      std::_Exit(ReceivedStopSignal() == c.signal_number ? 0 : 1);
    };
    if (c.finish_after.count() == 0) {
      EXPECT_EXIT(call(), ::testing::KilledBySignal(c.signal_number), "");
    } else {
      EXPECT_EXIT(call(), ::testing::ExitedWithCode(0), "");
    }
  }
}

}  // namespace
}  // namespace keyseq::cli
