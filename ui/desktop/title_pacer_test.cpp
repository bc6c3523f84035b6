#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QObject>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <vector>

#include "generator/sequence_file.h"
#include "tests/ui_harness/form_fixture.h"
#include "tests/ui_harness/ui_test_main.h"
#include "ui/app/Unit1.h"
#include "ui/desktop/title_pacer.h"

/// The title's pacing during a run in the window, however the run ends.
class TitlePacerTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { fixture_.SetUp(); }
  void cleanup() { fixture_.TearDown(); }

  void titleReachesWindowAtDisplayPace_data();
  void titleReachesWindowAtDisplayPace();

 private:
  keyseq::ui::testing::FormFixture fixture_;
};

using namespace keyseq::ui::testing;

void TitlePacerTest::titleReachesWindowAtDisplayPace_data() {
  QTest::addColumn<QString>("ending");
  QTest::newRow("run completes") << "complete";
  QTest::newRow("run ended by STOP") << "stop";
  QTest::newRow("run ended by an error") << "error";
}

// With the title interval of a real run, the window sees a new title at
// most once an interval, each time the number of the file being built
// then, and the exact number of the last file once the run ends: before
// the error box, when an error ends it. The run is a click's, with a pacer
// of a real run's interval.
void TitlePacerTest::titleReachesWindowAtDisplayPace() {
  QFETCH(QString, ending);
  keyseq::ui::TitlePacer titles(keyseq::ui::TitlePacer::kTitleInterval);
  FormRunHost host(*Form1, titles, App().Taskbar());
  const auto click_start = [&host] { App().Dispatch([&host] { host.Run(); }); };
  WriteFile("KEY.TXT", IdentityKey());
  constexpr int kFailingFile = 20000;
  if (ending == QLatin1String("error"))
    QVERIFY(QDir().mkdir(FileName(kFailingFile)));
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
    changes.push_back({clock.nsecsElapsed(), title,
                       !QFileInfo(FileName(n)).isFile() &&
                           (n == 0 || QFileInfo(FileName(n - 1)).isFile())});
  });

  if (ending == QLatin1String("stop")) {
    // Started from the loop, so that the timer's start runs first.
    QTimer::singleShot(0, Form1, click_start);
    QTRY_VERIFY_WITH_TIMEOUT(!changes.empty(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!stop_timer.isActive(), 10000);
  } else {
    click_start();
  }

  QVERIFY(changes.size() >= 2);
  const auto interval_ns =
      std::chrono::nanoseconds(keyseq::ui::TitlePacer::kTitleInterval).count();
  for (std::size_t i = 0; i + 1 < changes.size(); ++i) {
    QVERIFY2(changes[i].being_built, qPrintable(changes[i].title));
    if (i > 0) {
      QVERIFY2(changes[i].at_ns - changes[i - 1].at_ns >= interval_ns,
               qPrintable(changes[i].title));
    }
  }
  int last_written = 0;
  if (ending == QLatin1String("complete")) {
    QVERIFY(Boxes().boxes.empty());
    last_written = keyseq::kSequenceFileCount - 1;
  } else if (ending == QLatin1String("error")) {
    QCOMPARE(Boxes().boxes.size(), std::size_t{1});
    QCOMPARE(Boxes().boxes.front().form_title, QString::number(kFailingFile));
    last_written = kFailingFile - 1;
  } else {
    QVERIFY(Boxes().boxes.empty());
    last_written = Form1->windowTitle().toInt();
    QVERIFY(last_written < keyseq::kSequenceFileCount - 1);
  }
  VerifyLastFile(last_written);
  QCOMPARE(Form1->windowTitle(),
           QString::number(ending == QLatin1String("error") ? kFailingFile
                                                            : last_written));
}

KEYSEQ_UI_TEST_MAIN(TitlePacerTest)

#include "title_pacer_test.moc"
