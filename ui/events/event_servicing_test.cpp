#include <unistd.h>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QSocketNotifier>
#include <QTest>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include "generator/generation_run.h"
#include "tests/ui_harness/form_fixture.h"
#include "tests/ui_harness/ui_test_main.h"
#include "ui/app/Unit1.h"

/// Event servicing during a run in the window: posted events, other
/// threads' posts, timers, ready sockets, moves and repaints are each
/// handled at the next servicing, or once they fall due.
class EventServicingTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { fixture_.SetUp(); }
  void cleanup() { fixture_.TearDown(); }

  void postedEventIsDispatchedAtTheNextLine();
  void eventPostedFromAnotherThreadIsDispatchedAtTheNextLine();
  void timerFallingDueDuringRunFires();
  void readySocketIsServicedDuringRun();
  void moveAndRepaintDuringRunAreHandled();

 private:
  keyseq::ui::testing::FormFixture fixture_;
};

using namespace keyseq::ui::testing;

namespace {

// Posted to itself again at each dispatch, up to `count` times, recording
// how many lines Memo1 held at each: a servicing comes before each line,
// so an event posted at the servicing before line k is dispatched at the
// one before line k + 1.
class LineProbe : public QObject {
 public:
  static constexpr QEvent::Type kType = QEvent::User;

  explicit LineProbe(int count) : remaining_(count) {}
  void Post() { QCoreApplication::postEvent(this, new QEvent(kType)); }

  std::vector<std::size_t> lines_seen;
  std::function<void(std::size_t)> at_line;

 protected:
  bool event(QEvent* event) override {
    if (event->type() != kType) return QObject::event(event);
    const std::size_t lines = Form1->Memo1->Lines().Count();
    lines_seen.push_back(lines);
    if (at_line) at_line(lines);
    if (--remaining_ > 0) Post();
    return true;
  }

 private:
  int remaining_;
};

// Records the title the form shows when it gets a move or a paint.
class MoveAndPaintSpy : public QObject {
 public:
  bool armed = false;
  QString moved_at, painted_at;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (!armed) return false;
    if (event->type() == QEvent::Move && moved_at.isEmpty()) {
      moved_at = Form1->windowTitle();
    }
    if (event->type() == QEvent::Paint && painted_at.isEmpty()) {
      painted_at = Form1->windowTitle();
    }
    return false;
  }
};

}  // namespace

// An event posted at one servicing is dispatched at the next, so each
// line of file 5 from its first sees the probe once; STOP posted in the
// middle of the file ends the run after it.
void EventServicingTest::postedEventIsDispatchedAtTheNextLine() {
  WriteFile("KEY.TXT", IdentityKey());
  LineProbe probe(200);
  probe.at_line = [](std::size_t lines) {
    if (lines == 128) PostClick(Form1->Button2);
  };
  OnTitle([&probe](const QString& title) {
    if (title == QLatin1String("5")) probe.Post();
  });

  QTest::mouseClick(Form1->Button1, Qt::LeftButton);

  std::vector<std::size_t> expected(200);
  for (std::size_t k = 0; k < expected.size(); ++k) expected[k] = k;
  QCOMPARE(probe.lines_seen, expected);
  QCOMPARE(Form1->windowTitle(), QStringLiteral("5"));
  VerifyFilesUpTo(5);
}

namespace {

// The window's host, with an event posted from another thread, which the
// servicing waits for, before each of the servicings `first` to `last`.
// Each is to be dispatched at that servicing.
class CrossThreadPostingHost final : public keyseq::RunHost {
 public:
  static constexpr QEvent::Type kType = QEvent::User;

  CrossThreadPostingHost(int first, int last)
      : window_(*Form1, App().Titles(), App().Taskbar()),
        first_(first),
        last_(last),
        receiver_(*this) {}

  keyseq::LineBuffer& Lines() override { return window_.Lines(); }
  void BeginFile(std::int32_t SequenceNumber,
                 std::int32_t file_count) override {
    window_.BeginFile(SequenceNumber, file_count);
  }
  void ProcessMessages() override {
    if (servicing_ >= first_ && servicing_ <= last_) {
      posted.push_back(servicing_);
      std::thread([this] {
        QCoreApplication::postEvent(&receiver_, new QEvent(kType));
      }).join();
    }
    window_.ProcessMessages();
    if (++servicing_ > last_) StopRequested = true;
  }

  std::vector<int> posted, dispatched;

 private:
  class Receiver : public QObject {
   public:
    explicit Receiver(CrossThreadPostingHost& host) : host_(host) {}
    bool event(QEvent* event) override {
      if (event->type() != kType) return QObject::event(event);
      host_.dispatched.push_back(host_.servicing_);
      return true;
    }

   private:
    CrossThreadPostingHost& host_;
  };

  FormRunHost window_;
  int first_, last_;
  int servicing_ = 0;
  Receiver receiver_;
};

}  // namespace

// Another thread's post (as the X reader thread's, or STOP's click from
// the window system) made between two servicings is dispatched at the
// second, not when a helper thread notices it.
void EventServicingTest::
    eventPostedFromAnotherThreadIsDispatchedAtTheNextLine() {
  WriteFile("KEY.TXT", IdentityKey());
  CrossThreadPostingHost host(1000, 1199);
  keyseq::GenerationRun(host, KeyTable, StopRequested);
  QCOMPARE(host.dispatched, host.posted);
  QCOMPARE(host.posted.size(), std::size_t{200});
}

namespace {

// The window's host without its title, so that nothing but what a test
// starts gives the loop work; calls `before_servicing` with the number of
// each servicing before it.
class UntitledHost final : public keyseq::RunHost {
 public:
  explicit UntitledHost(std::function<void(int)> before_servicing)
      : window_(*Form1, App().Titles(), App().Taskbar()),
        before_servicing_(std::move(before_servicing)) {}

  keyseq::LineBuffer& Lines() override { return window_.Lines(); }
  void BeginFile(std::int32_t, std::int32_t) override {}
  void ProcessMessages() override {
    before_servicing_(servicing_++);
    window_.ProcessMessages();
  }

 private:
  FormRunHost window_;
  std::function<void(int)> before_servicing_;
  int servicing_ = 0;
};

// Calls `handler` when dispatched.
class Callback : public QObject {
 public:
  explicit Callback(std::function<void()> handler)
      : handler_(std::move(handler)) {}
  void Post() { QCoreApplication::postEvent(this, new QEvent(QEvent::User)); }

 protected:
  bool event(QEvent* event) override {
    if (event->type() != QEvent::User) return QObject::event(event);
    handler_();
    return true;
  }

 private:
  std::function<void()> handler_;
};

}  // namespace

// A timer started during a run fires when it falls due, though nothing
// else happens: it ends the run there.
void EventServicingTest::timerFallingDueDuringRunFires() {
  WriteFile("KEY.TXT", IdentityKey());
  QTimer timer;
  timer.setSingleShot(true);
  timer.setTimerType(Qt::PreciseTimer);
  int fired_at = -1;
  int servicing_now = 0;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    fired_at = servicing_now;
    StopRequested = true;
  });
  Callback start_timer([&timer] { timer.start(20); });
  UntitledHost host([&](int servicing) {
    servicing_now = servicing;
    if (servicing == 1000) start_timer.Post();
  });

  keyseq::GenerationRun(host, KeyTable, StopRequested);

  QVERIFY(fired_at > 1000);
  // The run ended after the file in which the timer fired.
  VerifyFilesUpTo(fired_at / 256);
}

// A socket notifier registered before a run (as the session manager's
// connection is) is activated during it once its socket is ready, though
// nothing else happens: it ends the run there.
void EventServicingTest::readySocketIsServicedDuringRun() {
  WriteFile("KEY.TXT", IdentityKey());
  int pipe_fds[2];
  QCOMPARE(::pipe(pipe_fds), 0);
  int activated_at = -1;
  int servicing_now = 0;
  {
    QSocketNotifier notifier(pipe_fds[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, [&] {
      char byte;
      QCOMPARE(::read(pipe_fds[0], &byte, 1), ssize_t{1});
      activated_at = servicing_now;
      StopRequested = true;
    });
    QCoreApplication::processEvents();  // as the idle window's loop would
    UntitledHost host([&](int servicing) {
      servicing_now = servicing;
      if (servicing == 1000) QCOMPARE(::write(pipe_fds[1], "x", 1), ssize_t{1});
    });

    keyseq::GenerationRun(host, KeyTable, StopRequested);
  }
  ::close(pipe_fds[0]);
  ::close(pipe_fds[1]);
  QVERIFY(activated_at >= 1000);
  VerifyFilesUpTo(activated_at / 256);
}

// A move and a repaint asked for while file 3 is built are handled while
// it is built.
void EventServicingTest::moveAndRepaintDuringRunAreHandled() {
  WriteFile("KEY.TXT", IdentityKey());
  MoveAndPaintSpy spy;
  Form1->installEventFilter(&spy);
  const QPoint moved_to = Form1->pos() + QPoint(40, 30);
  OnTitle([&moved_to, &spy](const QString& title) {
    if (title == QLatin1String("3")) {
      spy.armed = true;
      Form1->move(moved_to);
      Form1->update();
    }
    if (title == QLatin1String("10")) PostClick(Form1->Button2);
  });

  QTest::mouseClick(Form1->Button1, Qt::LeftButton);

  QCOMPARE(spy.moved_at, QStringLiteral("3"));
  QCOMPARE(spy.painted_at, QStringLiteral("3"));
  QCOMPARE(Form1->pos(), moved_to);
  VerifyFilesUpTo(10);
}

KEYSEQ_UI_TEST_MAIN(EventServicingTest)

#include "event_servicing_test.moc"
