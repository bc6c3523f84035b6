#include "win/application.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

namespace keyseq::win {
namespace {

using Clock = Application::Clock;
using std::chrono::microseconds;
using std::chrono::nanoseconds;

constexpr UINT kProbe = WM_APP + 1;

// The servicing's time while it runs, for the probe window to note.
Clock::time_point g_now{};
std::optional<Clock::time_point> g_dispatched_at;

LRESULT CALLBACK ProbeProcedure(HWND window, UINT message, WPARAM wparam,
                                LPARAM lparam) {
  if (message == kProbe) {
    g_dispatched_at = g_now;
    return 0;
  }
  return ::DefWindowProcW(window, message, wparam, lparam);
}

// A message-only window of this thread that notes when the probe reaches
// it, by the time the servicing was given.
class ProbeWindow {
 public:
  ProbeWindow() {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = ProbeProcedure;
    window_class.hInstance = ::GetModuleHandleW(nullptr);
    window_class.lpszClassName = L"keyseq_probe";
    ::RegisterClassExW(&window_class);
    handle_ =
        ::CreateWindowExW(0, L"keyseq_probe", L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                          nullptr, window_class.hInstance, nullptr);
  }
  ProbeWindow(const ProbeWindow&) = delete;
  ProbeWindow& operator=(const ProbeWindow&) = delete;
  ~ProbeWindow() { ::DestroyWindow(handle_); }
  HWND handle() const { return handle_; }

 private:
  HWND handle_ = nullptr;
};

// The servicings of a run come `gap` apart (a line's work, or a file's
// write between two lines); the probe is posted `after_look` after the
// servicing that last looked at the queue, just before the next servicing.
// It must be dispatched by the first servicing 1 ms or more after it
// arrived, and by no servicing less than the interval after the
// last look, which is what keeps the servicing cheap.
TEST(QueueLookTest, AnEventIsDispatchedAtMostTheIntervalLate) {
  struct Case {
    const char* name;
    nanoseconds gap;
    nanoseconds after_look;
  };
  const Case cases[] = {
      {"lines, posted right after a look", nanoseconds(20), nanoseconds(0)},
      {"lines, posted mid-interval", nanoseconds(20), microseconds(500)},
      {"lines, posted just before the next look", nanoseconds(20),
       Application::kQueueLookInterval - nanoseconds(20)},
      {"microsecond gaps", microseconds(1), microseconds(300)},
      {"gaps of 0.4 ms", microseconds(400), microseconds(0)},
      {"gaps just short of the interval", microseconds(999), microseconds(0)},
      {"gaps of the interval", Application::kQueueLookInterval, nanoseconds(0)},
      {"a file's write of 3 ms", microseconds(3000), nanoseconds(0)},
  };
  Application application;
  ProbeWindow probe;
  // Any start; the clock of the servicing is the test's own.
  g_now = Clock::time_point{} + std::chrono::hours(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Run past the interval so that the next servicing looks.
    g_now += Application::kQueueLookInterval;
    application.ProcessMessagesAt(g_now);
    const Clock::time_point looked_at = g_now;
    g_dispatched_at.reset();
    while (g_now + c.gap <= looked_at + c.after_look) {
      g_now += c.gap;
      application.ProcessMessagesAt(g_now);
    }
    // Arrived at once after the last servicing: the latest dispatch allowed.
    const Clock::time_point arrived_at = g_now;
    ASSERT_TRUE(::PostMessageW(probe.handle(), kProbe, 0, 0));
    Clock::time_point last_servicing = g_now;
    for (int i = 0; i < 10'000'000 && !g_dispatched_at; ++i) {
      last_servicing = g_now;
      g_now += c.gap;
      application.ProcessMessagesAt(g_now);
    }
    ASSERT_TRUE(g_dispatched_at.has_value())
        << "the probe was never dispatched";
    // No servicing 1 ms or more after its arrival passed it by.
    EXPECT_LT(last_servicing - arrived_at, std::chrono::milliseconds(1));
    // And none that came sooner than the interval after the last look
    // looked.
    EXPECT_GE(*g_dispatched_at - looked_at, Application::kQueueLookInterval);
  }
}

}  // namespace
}  // namespace keyseq::win
