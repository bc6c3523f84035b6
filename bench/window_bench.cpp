// What the window costs a run. In one process, on the platform Qt is given
// (QT_QPA_PLATFORM): headless runs (a host that lends the run its lines and
// nothing else) and full window runs started by a click on START, in
// alternating rounds; the bare cost of one event servicing with nothing
// waiting, of one title change that reaches the window system and of one
// the title interval holds back; the gaps between two event servicings
// during a window run; the peak RSS at file 1,000 and at the end. Prints
// one "name value" line per figure, the run times as medians of the
// rounds; bench/window_bench.sh runs it offscreen and under Xvfb and puts
// the figures side by side.
//
// Usage: window_bench FOLDER [ROUNDS]   (FOLDER: on the disk to measure)
//        window_bench --first-frame     the time from main() to the
//                                       window's first frame, and the peak
//                                       RSS then (with keyseq's Wayland
//                                       defaults, as keyseq starts)

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/median.h"
#include "generator/generation_run.h"
#include "generator/sequence_file.h"
#include "tests/ui_harness/post_stress.h"
#include "ui/app/Unit1.h"
#include "ui/app/application.h"
#include "ui/app/error_box.h"
#include "ui/desktop/title_pacer.h"
#include "ui/events/event_servicing.h"
#include "ui/startup/platform_choice.h"

namespace {

using keyseq::bench::Median;
using Clock = std::chrono::steady_clock;

constexpr int kBareServicings = 1'000'000;
constexpr int kBareTitleChanges = 4096;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double ThreadCpuSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The process's peak resident set so far (VmHWM), in KiB. Reads into a
// buffer on the stack, so that taking the figure does not move it.
long PeakRssKib() {
  char text[4096];
  const int fd = ::open("/proc/self/status", O_RDONLY);
  if (fd < 0) return -1;
  const ssize_t size = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (size <= 0) return -1;
  text[size] = '\0';
  const char* line = std::strstr(text, "VmHWM:");
  return line != nullptr ? std::strtol(line + 6, nullptr, 10) : -1;
}

// Gaps between consecutive event servicings, in 1 us bins up to 100 ms
// (beyond that in the last bin) and the longest exactly. Allocated before
// the run, so recording allocates nothing.
class GapRecorder {
 public:
  GapRecorder() : bins_(100'001, 0) {}

  void Record(Clock::time_point now) {
    if (count_++ > 0) {
      const auto gap =
          std::chrono::duration_cast<std::chrono::nanoseconds>(now - last_)
              .count();
      longest_ns_ = std::max<std::int64_t>(longest_ns_, gap);
      bins_[std::min<std::size_t>(gap / 1000, bins_.size() - 1)]++;
    }
    last_ = now;
  }

  // The gap below which `fraction` of all gaps fall, in microseconds (the
  // upper edge of its bin).
  double PercentileUs(double fraction) const {
    const std::uint64_t gaps = count_ > 0 ? count_ - 1 : 0;
    const auto wanted = static_cast<std::uint64_t>(fraction * gaps);
    std::uint64_t seen = 0;
    for (std::size_t us = 0; us < bins_.size(); ++us) {
      seen += bins_[us];
      if (seen >= wanted) return double(us + 1);
    }
    return double(bins_.size());
  }
  double LongestUs() const { return longest_ns_ / 1000.0; }
  std::uint64_t count() const { return count_; }

 private:
  std::vector<std::uint64_t> bins_;
  std::uint64_t count_ = 0;
  std::int64_t longest_ns_ = 0;
  Clock::time_point last_;
};

// The window's own host with a clock read before each event servicing and
// the peak RSS taken when file 1,000 begins.
class TimedWindowHost final : public keyseq::RunHost {
 public:
  TimedWindowHost(TForm1& form, GapRecorder& gaps)
      : window_(form, keyseq::ui::Application::Instance().Titles(),
                keyseq::ui::Application::Instance().Taskbar()),
        gaps_(gaps) {}
  keyseq::LineBuffer& Lines() override { return window_.Lines(); }
  void EndRun(bool completed) { window_.EndRun(completed); }
  void BeginFile(std::int32_t SequenceNumber,
                 std::int32_t file_count) override {
    window_.BeginFile(SequenceNumber, file_count);
    if (SequenceNumber == 1000) peak_rss_at_1000_kib = PeakRssKib();
  }
  void ProcessMessages() override {
    gaps_.Record(Clock::now());
    window_.ProcessMessages();
  }
  long peak_rss_at_1000_kib = -1;

 private:
  FormRunHost window_;
  GapRecorder& gaps_;
};

// The run without a window: its lines, files begun that nobody sees, and
// a servicing that reads one flag, as a terminal's host does.
class HeadlessHost final : public keyseq::RunHost {
 public:
  keyseq::LineBuffer& Lines() override { return lines_; }
  void BeginFile(std::int32_t, std::int32_t) override {}
  void ProcessMessages() override {
    if (stop_signal_ != 0) StopRequested = true;
  }

 private:
  keyseq::LineBuffer lines_;
  volatile int stop_signal_ = 0;
};

void Print(const char* name, double value) {
  std::printf("%s %.6g\n", name, value);
  std::fflush(stdout);
}

double HeadlessRun() {
  HeadlessHost host;
  const auto start = Clock::now();
  keyseq::GenerationRun(host, KeyTable, StopRequested);
  return SecondsSince(start);
}

double WindowRun() {
  const auto start = Clock::now();
  Form1->Button1->click();  // the real path: dispatch, Button1Click, run
  return SecondsSince(start);
}

double BareServicingNs() {
  const auto start = Clock::now();
  for (int i = 0; i < kBareServicings; ++i) {
    keyseq::ui::EventServicing::ProcessMessages();
  }
  return SecondsSince(start) * 1e9 / kBareServicings;
}

// How late a timer fires when nothing else wakes the loop: servicings in
// a tight loop, as a run's lines make them, with a 2 ms timer started from
// a posted event, as a handler would start it. The lateness of each of
// `count` timers, in microseconds, past the time it fell due.
std::vector<double> TimerLatenessUs(int count) {
  std::vector<double> lateness;
  QTimer timer;
  timer.setSingleShot(true);
  timer.setTimerType(Qt::PreciseTimer);
  Clock::time_point due;
  bool fired = false;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    lateness.push_back(
        std::chrono::duration<double, std::micro>(Clock::now() - due).count());
    fired = true;
  });
  for (int i = 0; i < count; ++i) {
    fired = false;
    QTimer::singleShot(0, Form1, [&] {
      due = Clock::now() + std::chrono::milliseconds(2);
      timer.start(2);
    });
    const auto give_up = Clock::now() + std::chrono::seconds(5);
    while (!fired && Clock::now() < give_up) {
      keyseq::ui::EventServicing::ProcessMessages();
    }
  }
  return lateness;
}

// A title change through the run's own path, a file begun in the window's
// host, with a pacer of `interval`: zero measures a change that reaches the
// window system, the default one that the interval holds back. A few thousand
// changes at a time: a window manager redraws the frame for each, and given
// tens of thousands at once it would still be busy with them during the runs
// measured next.
// `cpu_ns` receives this thread's own processor time per change, without
// the time the window system's processes took from it.
double BareTitleChangeNs(std::chrono::nanoseconds interval, double* cpu_ns) {
  keyseq::ui::TitlePacer titles(interval);
  FormRunHost host(*Form1, titles,
                   keyseq::ui::Application::Instance().Taskbar());
  const double cpu_start = ThreadCpuSeconds();
  const auto start = Clock::now();
  for (std::int32_t n = 0; n < kBareTitleChanges; ++n) {
    host.BeginFile(n, keyseq::kSequenceFileCount);
  }
  const double ns = SecondsSince(start) * 1e9 / kBareTitleChanges;
  *cpu_ns = (ThreadCpuSeconds() - cpu_start) * 1e9 / kBareTitleChanges;
  titles.SetWindowTitle(*Form1, "Form1");
  titles.Flush();
  QTest::qWait(2000);
  return ns;
}

// Prints each error box as the bench's failure; OK closes it.
class FailingPresenter final : public keyseq::ui::ErrorBoxPresenter {
 public:
  explicit FailingPresenter(bool& failed) : failed_(failed) {}
  void Present(QMessageBox& box) override {
    std::fprintf(stderr, "window_bench: %s\n", qPrintable(box.text()));
    failed_ = true;
    QTimer::singleShot(0, &box, &QMessageBox::accept);
    box.exec();
  }

 private:
  bool& failed_;
};

// Notes when the form has painted itself: its first frame is then handed
// to the window system.
class FirstPaint final : public QObject {
 public:
  bool painted = false;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) painted = true;
    return false;
  }
};

// Starts as keyseq starts, up to the form's first frame; prints the time
// that took and the peak RSS then.
int FirstFrame(int argc, char* argv[], Clock::time_point start) {
  keyseq::ui::SetWaylandDefaults();
  keyseq::ui::Application application(argc, argv);
  const auto form = ShowMainForm(application);
  // Painting waits for the window system's expose, after show().
  FirstPaint paint;
  Form1->installEventFilter(&paint);
  const auto give_up = Clock::now() + std::chrono::seconds(60);
  while (!paint.painted && Clock::now() < give_up) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
  }
  if (!paint.painted) {
    std::fprintf(stderr, "window_bench: the window was not painted\n");
    return 1;
  }
  std::printf("platform %s\n", qPrintable(QGuiApplication::platformName()));
  Print("first_frame_ms", SecondsSince(start) * 1e3);
  Print("peak_rss_at_first_frame_kib", double(PeakRssKib()));
  return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  const auto main_entered = Clock::now();
  if (argc == 2 && std::strcmp(argv[1], "--first-frame") == 0) {
    return FirstFrame(argc, argv, main_entered);
  }
  keyseq::ui::SetWaylandDefaults();
  bool failed = false;
  FailingPresenter boxes(failed);
  keyseq::ui::ApplicationSetup setup;
  setup.error_boxes = &boxes;
  keyseq::ui::Application application(argc, argv, setup);
  if (argc < 2) {
    std::fprintf(stderr, "usage: window_bench FOLDER [ROUNDS]\n");
    return 2;
  }
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  if (!QDir().mkpath(QString::fromLocal8Bit(argv[1])) ||
      !QDir::setCurrent(QString::fromLocal8Bit(argv[1]))) {
    std::fprintf(stderr, "window_bench: cannot use folder %s\n", argv[1]);
    return 1;
  }
  {
    QFile key("KEY.TXT");
    QByteArray text;
    for (int v = 0; v < 256; ++v) text += QByteArray::number(v) + "\r\n";
    if (!key.open(QIODevice::WriteOnly) || key.write(text) != text.size()) {
      std::fprintf(stderr, "window_bench: cannot write KEY.TXT\n");
      return 1;
    }
  }
  const auto form = ShowMainForm(application);
  if (!QTest::qWaitForWindowExposed(Form1, 60000)) {
    std::fprintf(stderr, "window_bench: the window was not shown\n");
    return 1;
  }
  QTest::qWait(500);  // the window manager's frame, the first paint

  std::printf("platform %s\n", qPrintable(QGuiApplication::platformName()));

  // First, so that the peak RSS is this run's own: the window run as
  // Button1Click makes it, with a clock read at each event servicing.
  GapRecorder gaps;
  TimedWindowHost timed(*Form1, gaps);
  const auto start = Clock::now();
  keyseq::GenerationRun(timed, KeyTable, StopRequested);
  timed.EndRun(true);
  Print("timed_window_run_s", SecondsSince(start));
  const long peak_at_end = PeakRssKib();
  Print("servicings", double(gaps.count()));
  Print("gap_p50_us", gaps.PercentileUs(0.5));
  Print("gap_p99_us", gaps.PercentileUs(0.99));
  Print("gap_p999_us", gaps.PercentileUs(0.999));
  Print("gap_longest_us", gaps.LongestUs());
  Print("peak_rss_at_file_1000_kib", double(timed.peak_rss_at_1000_kib));
  Print("peak_rss_at_end_kib", double(peak_at_end));
  Print("fast_servicing", keyseq::ui::testing::FastPathInUse() ? 1 : 0);
  {
    std::vector<double> lateness = TimerLatenessUs(50);
    if (!lateness.empty()) {
      Print("timer_late_median_us", Median(lateness));
      Print("timer_late_max_us",
            *std::max_element(lateness.begin(), lateness.end()));
    }
  }

  // Rounds of a headless and a window run, their order alternating so that
  // a drift of the machine falls on both alike, each run replacing the
  // files of the one before; the bare servicing measured in each round.
  std::vector<double> servicing, headless, window, title_shown, title_held,
      title_shown_cpu, title_held_cpu;
  for (int i = 0; i < rounds && !failed; ++i) {
    servicing.push_back(BareServicingNs());
    if (i % 2 == 0) {
      headless.push_back(HeadlessRun());
      window.push_back(WindowRun());
    } else {
      window.push_back(WindowRun());
      headless.push_back(HeadlessRun());
    }
  }
  if (failed) return 1;
  for (int i = 0; i < 3; ++i) {
    double cpu_ns = 0;
    title_shown.push_back(
        BareTitleChangeNs(std::chrono::nanoseconds::zero(), &cpu_ns));
    title_shown_cpu.push_back(cpu_ns);
    title_held.push_back(
        BareTitleChangeNs(keyseq::ui::TitlePacer::kTitleInterval, &cpu_ns));
    title_held_cpu.push_back(cpu_ns);
  }
  const double headless_s = Median(headless);
  const double window_s = Median(window);
  Print("rounds", double(rounds));
  Print("servicing_idle_ns", Median(servicing));
  Print("title_change_shown_ns", Median(title_shown));
  Print("title_change_shown_cpu_ns", Median(title_shown_cpu));
  Print("title_change_held_ns", Median(title_held));
  Print("title_change_held_cpu_ns", Median(title_held_cpu));
  Print("headless_run_s", headless_s);
  Print("window_run_s", window_s);
  Print("window_over_headless", window_s / headless_s);
  Print("best_headless_run_s",
        *std::min_element(headless.begin(), headless.end()));
  Print("best_window_run_s", *std::min_element(window.begin(), window.end()));
  return 0;
}
