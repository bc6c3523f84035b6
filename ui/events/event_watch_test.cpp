#include <QDir>
#include <QFile>
#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "tests/support/key_texts.h"
#include "tests/ui_harness/post_stress.h"
#include "tests/ui_harness/ui_test_main.h"
#include "ui/app/Unit1.h"
#include "ui/app/application.h"
#include "ui/events/event_watch.h"

/// The event watch of the window tests' application: its fast path is on
/// where GLib is used, another thread's posts are never dispatched late,
/// also while a second watch is refused.
class EventWatchTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void fastPathIsOnWhereGlibIsUsed();
  void postsFromAnotherThreadAreNeverLate();
  void secondWatchIsRefused();

 private:
  std::unique_ptr<QTemporaryDir> scratch_;
  QString previous_directory_;
  std::unique_ptr<TForm1, MainFormDeleter> form_;
};

namespace {

keyseq::ui::Application& App() { return keyseq::ui::Application::Instance(); }

// Another thread's posts in one run: about 30 times the posts the window
// system makes in a busy second.
constexpr std::size_t kStressPosts = 100'000;

QByteArray Describe(const keyseq::ui::testing::PostStressResult& result) {
  return QByteArray::number(qulonglong(result.late)) + " of " +
         QByteArray::number(qulonglong(result.posted)) +
         " posts late, the worst by " +
         QByteArray::number(result.worst_servicings_late) + " servicings; " +
         QByteArray::number(qulonglong(result.dispatched)) + " dispatched in " +
         QByteArray::number(result.servicings) + " servicings";
}

}  // namespace

void EventWatchTest::init() {
  scratch_ = std::make_unique<QTemporaryDir>();
  QVERIFY(scratch_->isValid());
  previous_directory_ = QDir::currentPath();
  QVERIFY(QDir::setCurrent(scratch_->path()));
  QFile key("KEY.TXT");
  QVERIFY(key.open(QIODevice::WriteOnly));
  const std::string text = keyseq::testing::IdentityKeyText();
  QCOMPARE(key.write(text.data(), qint64(text.size())), qint64(text.size()));
  key.close();
  form_ = ShowMainForm(App());
  QVERIFY(QTest::qWaitForWindowExposed(Form1));
}

void EventWatchTest::cleanup() {
  form_.reset();
  QDir::setCurrent(previous_directory_);
  scratch_.reset();
}

// keyseq is built with GLib and Qt's dispatcher is GLib's, so a fallback to
// the full dispatch at every line (some 20 times slower) is a fault here:
// QT_NO_GLIB set, a wake-up hook that does not take, a thread not started.
void EventWatchTest::fastPathIsOnWhereGlibIsUsed() {
#if KEYSEQ_HAVE_GLIB
  QVERIFY2(keyseq::ui::testing::FastPathInUse(),
           qEnvironmentVariableIsSet("QT_NO_GLIB")
               ? "QT_NO_GLIB is set: Qt's dispatcher is not GLib's"
               : "the event watch fell back to a full dispatch at every line");
#else
  QSKIP("built without GLib's headers: every servicing is a full dispatch");
#endif
}

// Another thread posts back to back while a run goes on: each post is
// dispatched at the first servicing begun after its postEvent() returned.
void EventWatchTest::postsFromAnotherThreadAreNeverLate() {
  const auto result = keyseq::ui::testing::PostDuringRun(*Form1, kStressPosts);
  QVERIFY2(result.late == 0 && result.dispatched == result.posted,
           Describe(result).constData());
}

// A second watch made while the application's lives takes no fast path of
// its own: arming it never lowers the flag, as the application's does once
// nothing waits. Its end leaves the application's working.
void EventWatchTest::secondWatchIsRefused() {
  {
    keyseq::ui::EventWatch second;
    for (int attempt = 0; attempt < 100; ++attempt) {
      second.Invalidate();
      second.Arm();
      QVERIFY(keyseq::ui::EventWatch::Waiting());
    }
  }
#if KEYSEQ_HAVE_GLIB
  QVERIFY(keyseq::ui::testing::FastPathInUse());
#endif
  const auto result = keyseq::ui::testing::PostDuringRun(*Form1, 10'000);
  QVERIFY2(result.late == 0 && result.dispatched == result.posted,
           Describe(result).constData());
}

KEYSEQ_UI_TEST_MAIN(EventWatchTest)

#include "event_watch_test.moc"
