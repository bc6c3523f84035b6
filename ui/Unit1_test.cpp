#include "ui/Unit1_test.h"

#include <unistd.h>

#include <QAbstractButton>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFontInfo>
#include <QMouseEvent>
#include <QPalette>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QSocketNotifier>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>

#include "ui/Unit1.h"
#include "generator/sequence_file.h"
#include "ui/application.h"
#include "tests/support/key_texts.h"
#include "ui/taskbar_progress.h"

namespace {

keyseq::ui::Application& App() { return keyseq::ui::Application::Instance(); }

// The key file with the values 0 to 255 in order, one per line.
QByteArray IdentityKey() {
  return QByteArray::fromStdString(keyseq::testing::IdentityKeyText());
}

// Sequence file n as a run over the identity key writes it.
QByteArray ExpectedFile(int n) {
  return QByteArray::fromStdString(keyseq::testing::ExpectedSequenceFile(n));
}

QString FileName(int n) { return QString::number(n) + QStringLiteral(".TXT"); }

void WriteFile(const QString& name, const QByteArray& content) {
  QFile file(name);
  QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  QCOMPARE(file.write(content), content.size());
}

QByteArray ReadFile(const QString& name) {
  QFile file(name);
  if (!file.open(QIODevice::ReadOnly)) return QByteArray("<cannot read>");
  return file.readAll();
}

// Checks that sequence files 0 to `last` are complete and that no file
// follows them.
void VerifyFilesUpTo(int last) {
  for (int n = 0; n <= last; ++n) {
    QVERIFY2(ReadFile(FileName(n)) == ExpectedFile(n), qPrintable(FileName(n)));
  }
  QVERIFY2(!QFileInfo(FileName(last + 1)).isFile(),
           qPrintable(FileName(last + 1)));
}

// Checks that sequence file `last` is complete and that no file follows it.
void VerifyLastFile(int last) {
  QVERIFY2(ReadFile(FileName(last)) == ExpectedFile(last),
           qPrintable(FileName(last)));
  QVERIFY2(!QFileInfo(FileName(last + 1)).isFile(),
           qPrintable(FileName(last + 1)));
}

// Queues a left click on `button`, as the window system delivers one: it
// is dispatched at the next event servicing.
void PostClick(QAbstractButton* button) {
  const QPointF centre = QRectF(button->rect()).center();
  const QPointF global = button->mapToGlobal(centre);
  QCoreApplication::postEvent(
      button, new QMouseEvent(QEvent::MouseButtonPress, centre, global,
                              Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
  QCoreApplication::postEvent(
      button, new QMouseEvent(QEvent::MouseButtonRelease, centre, global,
                              Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
}

// Queues a close request to `form`'s window, as its close box makes one.
void PostClose(QWidget* form) {
  QCoreApplication::postEvent(form->windowHandle(), new QCloseEvent);
}

// Calls `on_title` with each title the form is given, while it lives.
void OnTitle(const std::function<void(const QString&)>& on_title) {
  QObject::connect(Form1, &QWidget::windowTitleChanged, Form1, on_title);
}

// A STOP posted while file `n` is built.
void StopAtFile(int n) {
  OnTitle([n](const QString& title) {
    if (title == QString::number(n)) PostClick(Form1->Button2);
  });
}

// Runs the event loop until the program is told to exit; gives up, ending
// any run, after a time no test needs. Returns exec()'s result, or -1 on
// giving up.
int ExecUntilExit(const std::function<void()>& first) {
  bool gave_up = false;
  QTimer::singleShot(0, Form1, first);
  QTimer watchdog;
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, [&gave_up] {
    gave_up = true;
    StopRequested = true;
    QCoreApplication::exit(-1);
  });
  watchdog.start(60000);
  const int result = App().exec();
  return gave_up ? -1 : result;
}

}  // namespace

void Unit1Test::init() {
  scratch_ = std::make_unique<QTemporaryDir>();
  QVERIFY(scratch_->isValid());
  previous_directory_ = QDir::currentPath();
  QVERIFY(QDir::setCurrent(scratch_->path()));
  boxes_.clear();
  // Each title reaches the window, so that a test can act at any file.
  App().SetTitleInterval(std::chrono::nanoseconds::zero());
  App().SetErrorBoxObserver([this](QMessageBox& box) {
    boxes_.push_back({box.windowTitle(), box.text(), box.icon(),
                      box.standardButtons(), box.textFormat(), false});
    // Pressed once the box's own event loop runs, as a user would.
    QTimer::singleShot(0, &box, [this, &box] {
      boxes_.back().modal = QApplication::activeModalWidget() == &box;
      box.button(QMessageBox::Ok)->click();
    });
  });
  Form1 = new TForm1;
  App().SetMainForm(Form1);
  Form1->show();
  QVERIFY(QTest::qWaitForWindowExposed(Form1));
}

void Unit1Test::cleanup() {
  App().SetTitleInterval(keyseq::ui::Application::kTitleInterval);
  App().SetErrorBoxObserver(nullptr);
  delete Form1;
  Form1 = nullptr;
  QDir::setCurrent(previous_directory_);
  scratch_.reset();
}

void Unit1Test::formMatchesItsDescription() {
  QCOMPARE(Form1->windowTitle(), QStringLiteral("Form1"));
  // Offscreen there is no frame: the outer size is the client area's.
  QCOMPARE(Form1->frameGeometry(), QRect(433, 539, 119, 124));
  QCOMPARE(Form1->backgroundRole(), QPalette::Button);
  QCOMPARE(Form1->font().pixelSize(), 11);
  QVERIFY(!QFontInfo(Form1->font()).family().isEmpty());

  QVERIFY(Form1->Memo1->isHidden());
  QCOMPARE(Form1->Memo1->Lines().Count(), std::size_t{1});
  QCOMPARE(Form1->Memo1->Lines().Line(0), std::string_view("Memo1"));

  struct Expected {
    QPushButton* button;
    QRect geometry;
    const char* caption;
  };
  for (const Expected& e :
       {Expected{Form1->Button1, {16, 16, 73, 25}, "START"},
        Expected{Form1->Button2, {16, 56, 75, 25}, "STOP"}}) {
    QCOMPARE(e.button->geometry(), e.geometry);
    QCOMPARE(e.button->text(), QString::fromLatin1(e.caption));
    QVERIFY(e.button->isVisible());
    QVERIFY(!e.button->isDefault());
    QVERIFY(!e.button->autoDefault());
  }
  QCOMPARE(Form1->Button1->nextInFocusChain(), Form1->Button2);

  Form1->resize(300, 200);
  QCOMPARE(Form1->Button1->geometry(), QRect(16, 16, 73, 25));
  QCOMPARE(Form1->Button2->geometry(), QRect(16, 56, 75, 25));
}

void Unit1Test::stopEndsRunAfterCurrentFile_data() {
  QTest::addColumn<bool>("stop_while_idle");
  QTest::addColumn<int>("stops_posted");
  QTest::newRow("STOP once") << false << 1;
  QTest::newRow("STOP twice") << false << 2;
  QTest::newRow("after STOP while idle") << true << 1;
}

// STOP posted while file 40 is built: 40.TXT is complete and the last, the
// title stays 40. A STOP while idle does not stop the next run early.
void Unit1Test::stopEndsRunAfterCurrentFile() {
  QFETCH(bool, stop_while_idle);
  QFETCH(int, stops_posted);
  WriteFile("KEY.TXT", IdentityKey());
  if (stop_while_idle) {
    QTest::mouseClick(Form1->Button2, Qt::LeftButton);
    QVERIFY(StopRequested);
    QCOMPARE(Form1->windowTitle(), QStringLiteral("Form1"));
  }
  OnTitle([stops_posted](const QString& title) {
    if (title != QLatin1String("40")) return;
    for (int i = 0; i < stops_posted; ++i) PostClick(Form1->Button2);
  });

  QTest::mouseClick(Form1->Button1, Qt::LeftButton);

  QCOMPARE(Form1->windowTitle(), QStringLiteral("40"));
  VerifyFilesUpTo(40);
  QVERIFY(boxes_.empty());
}

void Unit1Test::errorShowsOneBoxAndStartReadsKeyAfresh_data() {
  QTest::addColumn<QByteArray>("key");     // null: no KEY.TXT
  QTest::addColumn<QString>("directory");  // a folder made in the way
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("files_written");
  QTest::addColumn<QString>("title");

  QByteArray markup = IdentityKey();
  markup.replace("\r\n7\r\n", "\r\n<b>7</b>\r\n");
  QByteArray eight_bit = IdentityKey();
  eight_bit.replace("\r\n7\r\n", "\r\ncaf\xc3\xa9\r\n");

  QTest::newRow("KEY.TXT missing")
      << QByteArray() << QString() << "Cannot open file KEY.TXT." << 0
      << "Form1";
  QTest::newRow("key line that looks like markup")
      << markup << QString() << "'<b>7</b>' is not a valid integer value." << 0
      << "Form1";
  QTest::newRow("key line in 8-bit text")
      << eight_bit << QString()
      << QString::fromUtf8("'café' is not a valid integer value.") << 0
      << "Form1";
  // A box shows up to 200 characters of a key line, the start of a longer
  // one and an ellipsis; a line as long as the key file may be shows so at
  // once.
  const QByteArray lines_0_to_6 = IdentityKey().left(IdentityKey().indexOf("7\r\n"));
  const QString suffix = QStringLiteral("' is not a valid integer value.");
  struct LongLine {
    const char* name;
    qsizetype length;
  };
  for (const LongLine& line :
       {LongLine{"key line of 200 characters", 200},
        LongLine{"key line of 201 characters", 201},
        LongLine{"key line filling the key file's capacity",
                 (qsizetype{16} << 20) - lines_0_to_6.size()}}) {
    const QString shown = line.length > 200 ? QString(200, 'x') + QChar(0x2026)
                                            : QString(line.length, 'x');
    QTest::newRow(line.name) << lines_0_to_6 + QByteArray(line.length, 'x') << QString()
                             << "'" + shown + suffix << 0 << "Form1";
  }
  QTest::newRow("5.TXT is a folder") << IdentityKey() << "5.TXT"
                                     << "Cannot create file 5.TXT." << 5 << "5";
}

// An error ends the run with exactly one box; after OK the window is idle,
// and START reads KEY.TXT again and starts from file 0.
void Unit1Test::errorShowsOneBoxAndStartReadsKeyAfresh() {
  QFETCH(QByteArray, key);
  QFETCH(QString, directory);
  QFETCH(QString, text);
  QFETCH(int, files_written);
  QFETCH(QString, title);
  if (!key.isNull()) WriteFile("KEY.TXT", key);
  if (!directory.isEmpty()) QVERIFY(QDir().mkdir(directory));

  QTest::mouseClick(Form1->Button1, Qt::LeftButton);

  QCOMPARE(boxes_.size(), std::size_t{1});
  const Box& box = boxes_.front();
  QCOMPARE(box.caption, App().Title());
  QCOMPARE(box.text, text);
  QCOMPARE(box.icon, QMessageBox::Critical);
  QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
  QCOMPARE(box.text_format, Qt::PlainText);
  QVERIFY(box.modal);
  QCOMPARE(Form1->windowTitle(), title);
  if (files_written == 0) {
    QCOMPARE(QDir().entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot),
             QStringList{} << (key.isNull() ? QStringList{}
                                            : QStringList{"KEY.TXT"}));
  } else {
    VerifyFilesUpTo(files_written - 1);
    QVERIFY(!QFileInfo::exists(FileName(files_written + 1)));
  }

  // The fault mended, START runs from the start.
  WriteFile("KEY.TXT", IdentityKey());
  if (!directory.isEmpty()) QVERIFY(QDir().rmdir(directory));
  StopAtFile(6);
  QTest::mouseClick(Form1->Button1, Qt::LeftButton);
  QCOMPARE(boxes_.size(), std::size_t{1});
  QCOMPARE(Form1->windowTitle(), QStringLiteral("6"));
  VerifyFilesUpTo(6);
}

void Unit1Test::returnAndEnterPressTheFocusedButton_data() {
  QTest::addColumn<bool>("start");  // START focused, else STOP
  QTest::addColumn<int>("key");
  QTest::addColumn<int>("modifiers");
  QTest::newRow("START, Return") << true << int(Qt::Key_Return) << int(Qt::NoModifier);
  QTest::newRow("START, keypad Enter") << true << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
  QTest::newRow("START, Space") << true << int(Qt::Key_Space) << int(Qt::NoModifier);
  QTest::newRow("STOP, Return") << false << int(Qt::Key_Return) << int(Qt::NoModifier);
  QTest::newRow("STOP, keypad Enter") << false << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
}

// The key presses the focused button and no other: START runs (stopped
// at file 2), STOP sets StopRequested and starts nothing. Neither button
// becomes a default button.
void Unit1Test::returnAndEnterPressTheFocusedButton() {
  QFETCH(bool, start);
  QFETCH(int, key);
  QFETCH(int, modifiers);
  WriteFile("KEY.TXT", IdentityKey());
  StopRequested = false;
  QPushButton* button = start ? Form1->Button1 : Form1->Button2;
  Form1->activateWindow();
  button->setFocus();
  QVERIFY(button->hasFocus());
  if (start) StopAtFile(2);

  QTest::keyClick(button, Qt::Key(key), Qt::KeyboardModifiers(modifiers));

  if (start) {
    QCOMPARE(Form1->windowTitle(), QStringLiteral("2"));
    VerifyFilesUpTo(2);
  } else {
    QVERIFY(StopRequested);
    QCOMPARE(Form1->windowTitle(), QStringLiteral("Form1"));
    QVERIFY(!QFileInfo::exists(FileName(0)));
  }
  QVERIFY(!Form1->Button1->isDefault());
  QVERIFY(!Form1->Button2->isDefault());
  QVERIFY(boxes_.empty());
}

// A second START while a run is in progress is dispatched and changes
// nothing: the files are those of the first run alone, and STOP still ends
// it after the current file.
void Unit1Test::startDuringRunIsIgnored() {
  WriteFile("KEY.TXT", IdentityKey());
  QSignalSpy starts(Form1->Button1, &QAbstractButton::clicked);
  bool started_again = false;
  OnTitle([&started_again](const QString& title) {
    if (title == QLatin1String("3") && !started_again) {
      started_again = true;
      PostClick(Form1->Button1);
    }
    if (title == QLatin1String("6")) PostClick(Form1->Button2);
  });

  QTest::mouseClick(Form1->Button1, Qt::LeftButton);
  QCoreApplication::processEvents();  // nothing queued may start a run now

  QCOMPARE(starts.count(), 2);
  QCOMPARE(Form1->windowTitle(), QStringLiteral("6"));
  VerifyFilesUpTo(6);
  QVERIFY(boxes_.empty());
}

void Unit1Test::closeWhileIdleExits() {
  WriteFile("KEY.TXT", IdentityKey());
  QCOMPARE(ExecUntilExit([] { PostClose(Form1); }), 0);
  QVERIFY(!Form1->isVisible());
  QVERIFY(!QFileInfo::exists(FileName(0)));
}

void Unit1Test::closeDuringRunExitsWhenRunEnds_data() {
  QTest::addColumn<bool>("by_error");
  QTest::newRow("run ended by STOP") << false;
  QTest::newRow("run ended by an error") << true;
}

// Closed while file 3 is built, the window stays and the run goes on; the
// program exits when the run ends: after STOP at file 6, or after the box
// of the error at file 8.
void Unit1Test::closeDuringRunExitsWhenRunEnds() {
  QFETCH(bool, by_error);
  WriteFile("KEY.TXT", IdentityKey());
  if (by_error) QVERIFY(QDir().mkdir(FileName(8)));
  bool visible_at_6 = false;
  OnTitle([&visible_at_6, by_error](const QString& title) {
    if (title == QLatin1String("3")) PostClose(Form1);
    if (title == QLatin1String("6")) {
      visible_at_6 = Form1->isVisible();
      if (!by_error) PostClick(Form1->Button2);
    }
  });

  QCOMPARE(
      ExecUntilExit([] { QTest::mouseClick(Form1->Button1, Qt::LeftButton); }),
      0);

  QVERIFY(visible_at_6);
  QVERIFY(Form1->isVisible());
  if (by_error) {
    QCOMPARE(boxes_.size(), std::size_t{1});
    QCOMPARE(boxes_.front().text, QStringLiteral("Cannot create file 8.TXT."));
    QVERIFY(boxes_.front().modal);  // it waited for OK
    QCOMPARE(Form1->windowTitle(), QStringLiteral("8"));
    VerifyFilesUpTo(7);
    QVERIFY(!QFileInfo::exists(FileName(9)));
  } else {
    QVERIFY(boxes_.empty());
    QCOMPARE(Form1->windowTitle(), QStringLiteral("6"));
    VerifyFilesUpTo(6);
  }
}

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
void Unit1Test::postedEventIsDispatchedAtTheNextLine() {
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
      : window_(*Form1), first_(first), last_(last), receiver_(*this) {}

  keyseq::LineBuffer& Lines() override { return window_.Lines(); }
  void SetTitle(std::string_view title) override { window_.SetTitle(title); }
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
void Unit1Test::eventPostedFromAnotherThreadIsDispatchedAtTheNextLine() {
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
      : window_(*Form1), before_servicing_(std::move(before_servicing)) {}

  keyseq::LineBuffer& Lines() override { return window_.Lines(); }
  void SetTitle(std::string_view) override {}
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
void Unit1Test::timerFallingDueDuringRunFires() {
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
void Unit1Test::readySocketIsServicedDuringRun() {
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
void Unit1Test::moveAndRepaintDuringRunAreHandled() {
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

void Unit1Test::titleReachesWindowAtDisplayPace_data() {
  QTest::addColumn<QString>("ending");
  QTest::newRow("run completes") << "complete";
  QTest::newRow("run ended by STOP") << "stop";
  QTest::newRow("run ended by an error") << "error";
}

// With the title interval of a real run, the window sees a new title at
// most once an interval, each time the number of the file being built
// then, and the exact number of the last file once the run ends: before
// the error box, when an error ends it.
void Unit1Test::titleReachesWindowAtDisplayPace() {
  QFETCH(QString, ending);
  App().SetTitleInterval(keyseq::ui::Application::kTitleInterval);
  WriteFile("KEY.TXT", IdentityKey());
  constexpr int kFailingFile = 20000;
  if (ending == QLatin1String("error")) QVERIFY(QDir().mkdir(FileName(kFailingFile)));
  QTimer stop_timer;
  if (ending == QLatin1String("stop")) {
    stop_timer.setSingleShot(true);
    QObject::connect(&stop_timer, &QTimer::timeout,
                     [] { PostClick(Form1->Button2); });
    QTimer::singleShot(0, Form1, [&stop_timer] { stop_timer.start(150); });
  }
  struct Change {
    std::int64_t at_ns;
    QString title;
    bool being_built;
  };
  std::vector<Change> changes;
  QElapsedTimer clock;
  clock.start();
  OnTitle([&changes, &clock](const QString& title) {
    const int n = title.toInt();
    changes.push_back(
        {clock.nsecsElapsed(), title,
         !QFileInfo(FileName(n)).isFile() &&
             (n == 0 || QFileInfo(FileName(n - 1)).isFile())});
  });
  QString title_at_box;
  App().SetErrorBoxObserver([&title_at_box](QMessageBox& box) {
    title_at_box = Form1->windowTitle();
    QTimer::singleShot(0, &box, [&box] { box.button(QMessageBox::Ok)->click(); });
  });

  if (ending == QLatin1String("stop")) {
    // Started from the loop, so that the timer's start runs first.
    QTimer::singleShot(0, Form1, [] { Form1->Button1->click(); });
    QTRY_VERIFY_WITH_TIMEOUT(!changes.empty(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!stop_timer.isActive(), 10000);
  } else {
    QTest::mouseClick(Form1->Button1, Qt::LeftButton);
  }

  QVERIFY(changes.size() >= 2);
  const auto interval_ns = std::chrono::nanoseconds(
      keyseq::ui::Application::kTitleInterval).count();
  for (std::size_t i = 0; i + 1 < changes.size(); ++i) {
    QVERIFY2(changes[i].being_built, qPrintable(changes[i].title));
    if (i > 0) {
      QVERIFY2(changes[i].at_ns - changes[i - 1].at_ns >= interval_ns,
               qPrintable(changes[i].title));
    }
  }
  int last_written = 0;
  if (ending == QLatin1String("complete")) {
    last_written = keyseq::kSequenceFileCount - 1;
  } else if (ending == QLatin1String("error")) {
    QCOMPARE(title_at_box, QString::number(kFailingFile));
    last_written = kFailingFile - 1;
  } else {
    last_written = Form1->windowTitle().toInt();
    QVERIFY(last_written < keyseq::kSequenceFileCount - 1);
  }
  VerifyLastFile(last_written);
  QCOMPARE(Form1->windowTitle(),
           QString::number(ending == QLatin1String("error") ? kFailingFile
                                                            : last_written));
}

void LauncherEntryListener::OnUpdate(const QString& app_uri,
                                     const QVariantMap& properties) {
  updates.push_back({app_uri, properties.value("progress").toDouble(),
                     properties.value("progress-visible").toBool()});
}

void Unit1Test::taskbarProgressClimbsAndHides_data() {
  QTest::addColumn<bool>("key_present");
  QTest::addColumn<double>("final_progress");
  QTest::newRow("run completes") << true << 1.0;
  QTest::newRow("run ended by an error") << false << 0.0;
}

// On a private session bus, a run's updates climb from 0, shown until the
// last, which hides the bar at the run's final count: 1 for a full run;
// at most ten a second.
void Unit1Test::taskbarProgressClimbsAndHides() {
  QFETCH(bool, key_present);
  QFETCH(double, final_progress);
  QProcess daemon;
  daemon.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
  if (!daemon.waitForStarted(10000)) QSKIP("dbus-daemon is not installed");
  QVERIFY(daemon.waitForReadyRead(10000));
  const QString address = QString::fromUtf8(daemon.readLine()).trimmed();
  {
    QDBusConnection sender =
        QDBusConnection::connectToBus(address, "keyseq-test-sender");
    QDBusConnection receiver =
        QDBusConnection::connectToBus(address, "keyseq-test-receiver");
    QVERIFY(sender.isConnected());
    LauncherEntryListener listener;
    QVERIFY(receiver.connect(
        QString(), keyseq::ui::TaskbarProgress::kObjectPath,
        keyseq::ui::TaskbarProgress::kInterface, "Update", &listener,
        SLOT(OnUpdate(QString, QVariantMap))));
    App().Taskbar().UseBus(sender);
    if (key_present) WriteFile("KEY.TXT", IdentityKey());

    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(Form1->Button1, Qt::LeftButton);
    const double run_s = clock.nsecsElapsed() / 1e9;

    QTRY_VERIFY_WITH_TIMEOUT(
        !listener.updates.empty() && !listener.updates.back().visible, 10000);
    const auto& updates = listener.updates;
    QCOMPARE(updates.front().progress, 0.0);
    QCOMPARE(updates.back().progress, final_progress);
    for (std::size_t i = 0; i < updates.size(); ++i) {
      QCOMPARE(updates[i].app_uri, QStringLiteral("application://keyseq.desktop"));
      QCOMPARE(updates[i].visible, i + 1 < updates.size());
      if (i > 0) QVERIFY(updates[i].progress >= updates[i - 1].progress);
    }
    QVERIFY2(updates.size() <= std::size_t(run_s * 10) + 3,
             qPrintable(QString::number(updates.size())));
    App().Taskbar().UseBus(QDBusConnection(QString()));
  }
  QDBusConnection::disconnectFromBus("keyseq-test-sender");
  QDBusConnection::disconnectFromBus("keyseq-test-receiver");
  daemon.terminate();
  daemon.waitForFinished(10000);
}

// Where the environment names no session bus, a run neither connects nor
// complains.
void Unit1Test::taskbarWithoutSessionBusDoesNothing() {
  const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
  const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
  qunsetenv("DBUS_SESSION_BUS_ADDRESS");
  qputenv("XDG_RUNTIME_DIR", scratch_->path().toLocal8Bit());
  keyseq::ui::TaskbarProgress taskbar;
  taskbar.Begin();
  taskbar.Report(100);
  taskbar.End(200);
  QVERIFY(!taskbar.Connected());
  if (!address.isNull()) qputenv("DBUS_SESSION_BUS_ADDRESS", address);
  if (!runtime.isNull()) {
    qputenv("XDG_RUNTIME_DIR", runtime);
  } else {
    qunsetenv("XDG_RUNTIME_DIR");
  }
}
