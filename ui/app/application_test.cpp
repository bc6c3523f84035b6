#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QObject>
#include <QTemporaryFile>
#include <QTest>
#include <cstdio>
#include <new>
#include <stdexcept>

#include "platform/exceptions.h"
#include "tests/ui_harness/form_fixture.h"
#include "tests/ui_harness/ui_test_main.h"
#include "ui/app/Unit1.h"

/// The application: its title taken from the program's path, its desktop
/// entry and icon, the dispatch that keeps whatever a handler throws out of
/// Qt's loop, and closing the main window, idle and during a run.
class ApplicationTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { fixture_.SetUp(); }
  void cleanup() { fixture_.TearDown(); }

  void titleOfProgramPath_data();
  void titleOfProgramPath();
  void namesItsDesktopEntryAndIcon();
  void dispatchShowsWhateverEndsAHandler_data();
  void dispatchShowsWhateverEndsAHandler();
  void failingErrorBoxStaysInTheDispatch();
  void closeWhileIdleExits();
  void closeDuringRunExitsWhenRunEnds_data();
  void closeDuringRunExitsWhenRunEnds();

 private:
  keyseq::ui::testing::FormFixture fixture_;
};

using namespace keyseq::ui::testing;

void ApplicationTest::titleOfProgramPath_data() {
  QTest::addColumn<QString>("path");
  QTest::addColumn<QString>("title");
  QTest::newRow("installed") << "/usr/bin/keyseq"
                             << "keyseq";
  QTest::newRow("bare name") << "keyseq"
                             << "keyseq";
  QTest::newRow("upper case") << "./KEYSEQ"
                              << "Keyseq";
  QTest::newRow("extension") << "/opt/KeySeq.bin"
                             << "Keyseq";
  QTest::newRow("first full stop") << "tool.x.y"
                                   << "tool";
  QTest::newRow("full stop in folder") << "/home/a.b/Tool"
                                       << "Tool";
  QTest::newRow("hidden file") << "/x/.keyseq"
                               << "";
  QTest::newRow("beyond ASCII")
      << QString::fromUtf8("/x/ÉCLAIR.EXE") << QString::fromUtf8("Éclair");
}

void ApplicationTest::titleOfProgramPath() {
  QFETCH(QString, path);
  QFETCH(QString, title);
  QCOMPARE(keyseq::ui::Application::TitleOf(path), title);
}

// The desktop entry keyseq.desktop, and the window icon in every size it
// is installed in.
void ApplicationTest::namesItsDesktopEntryAndIcon() {
  QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("keyseq"));
  const QIcon icon = QApplication::windowIcon();
  for (int size : {16, 32, 48, 64, 128, 256}) {
    QVERIFY2(icon.availableSizes().contains(QSize(size, size)),
             qPrintable(QString::number(size)));
    QCOMPARE(icon.pixmap(QSize(size, size)).size(), QSize(size, size));
  }
}

namespace {

// What a handler of dispatchShowsWhateverEndsAHandler throws.
enum class Thrown { kKeyseqError, kStandardException, kNotAnException };

}  // namespace

void ApplicationTest::dispatchShowsWhateverEndsAHandler_data() {
  QTest::addColumn<int>("thrown");
  QTest::addColumn<QString>("text");
  QTest::newRow("an error of keyseq's")
      << int(Thrown::kKeyseqError) << "Cannot open file KEY.TXT.";
  QTest::newRow("another standard exception")
      << int(Thrown::kStandardException) << "std::bad_alloc.";
  QTest::newRow("something not an exception")
      << int(Thrown::kNotAnException) << "Unknown error.";
}

// Whatever ends a handler by a throw shows one box and goes no further;
// the handler counts as running no more.
void ApplicationTest::dispatchShowsWhateverEndsAHandler() {
  QFETCH(int, thrown);
  QFETCH(QString, text);
  bool escaped = false;
  try {
    App().Dispatch([thrown] {
      switch (Thrown(thrown)) {
        case Thrown::kKeyseqError:
          throw keyseq::OpenError("KEY.TXT");
        case Thrown::kStandardException:
          throw std::bad_alloc();
        case Thrown::kNotAnException:
          throw 42;
      }
    });
  } catch (...) {
    escaped = true;
  }
  QVERIFY(!escaped);
  QCOMPARE(Boxes().boxes.size(), std::size_t{1});
  QCOMPARE(Boxes().boxes.front().text, text);
  QCOMPARE(Boxes().boxes.front().caption, QCoreApplication::applicationName());
  QVERIFY(!App().HandlerRunning());
}

// An error box that fails to show stays inside the dispatch too: the
// message goes to stderr instead, and the handler counts as running no
// more, so that closing the window then exits at once.
void ApplicationTest::failingErrorBoxStaysInTheDispatch() {
  QTemporaryFile said;
  QVERIFY(said.open());
  std::fflush(stderr);
  const int saved_stderr = ::dup(2);
  QVERIFY(saved_stderr >= 0);
  ::dup2(said.handle(), 2);
  Boxes().on_box = [](QMessageBox&) { throw std::runtime_error("no box"); };
  bool escaped = false;
  try {
    App().Dispatch([] { throw keyseq::CreateError("5.TXT"); });
  } catch (...) {
    escaped = true;
  }
  std::fflush(stderr);
  ::dup2(saved_stderr, 2);
  ::close(saved_stderr);
  Boxes().on_box = nullptr;

  QVERIFY(!escaped);
  QVERIFY(!App().HandlerRunning());
  QFile text(said.fileName());
  QVERIFY(text.open(QIODevice::ReadOnly));
  QCOMPARE(QString::fromLocal8Bit(text.readAll()),
           QCoreApplication::applicationName() +
               QStringLiteral(": Cannot create file 5.TXT\n"));
  QCOMPARE(ExecUntilExit([] { PostClose(Form1); }), 0);
}

void ApplicationTest::closeWhileIdleExits() {
  WriteFile("KEY.TXT", IdentityKey());
  QCOMPARE(ExecUntilExit([] { PostClose(Form1); }), 0);
  QVERIFY(!Form1->isVisible());
  QVERIFY(!QFileInfo::exists(FileName(0)));
}

void ApplicationTest::closeDuringRunExitsWhenRunEnds_data() {
  QTest::addColumn<bool>("by_error");
  QTest::newRow("run ended by STOP") << false;
  QTest::newRow("run ended by an error") << true;
}

// Closed while file 3 is built, the window stays and the run goes on; the
// program exits when the run ends: after STOP at file 6, or after the box
// of the error at file 8.
void ApplicationTest::closeDuringRunExitsWhenRunEnds() {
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
    QCOMPARE(Boxes().boxes.size(), std::size_t{1});
    QCOMPARE(Boxes().boxes.front().text,
             QStringLiteral("Cannot create file 8.TXT."));
    QVERIFY(Boxes().boxes.front().modal);  // it waited for OK
    QCOMPARE(Form1->windowTitle(), QStringLiteral("8"));
    VerifyFilesUpTo(7);
    QVERIFY(!QFileInfo::exists(FileName(9)));
  } else {
    QVERIFY(Boxes().boxes.empty());
    QCOMPARE(Form1->windowTitle(), QStringLiteral("6"));
    VerifyFilesUpTo(6);
  }
}

KEYSEQ_UI_TEST_MAIN(ApplicationTest)

#include "application_test.moc"
