#include "ui/Unit1_test.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QMouseEvent>
#include <QPalette>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>

#include "ui/Unit1.h"
#include "ui/application.h"

namespace {

keyseq::ui::Application& App() { return keyseq::ui::Application::Instance(); }

// The key file with the values 0 to 255 in order, one per line.
QByteArray IdentityKey() {
  QByteArray text;
  for (int v = 0; v < 256; ++v) text += QByteArray::number(v) + "\r\n";
  return text;
}

// Sequence file n as a run over the identity key writes it.
QByteArray ExpectedFile(int n) {
  QByteArray text;
  const int step = 2 * (n / 256) + 1;
  for (int k = 0; k < 256; ++k) {
    text += QByteArray::number(((n & 0x0F) + k * step) % 256) + "\r\n";
  }
  return text;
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
