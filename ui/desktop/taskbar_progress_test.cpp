#include <QByteArray>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QVariantMap>
#include <QtGlobal>
#include <optional>
#include <vector>

#include "tests/ui_harness/form_fixture.h"
#include "tests/ui_harness/ui_test_main.h"
#include "ui/app/Unit1.h"
#include "ui/desktop/taskbar_progress.h"

/// The run's progress on the task bar entry, on a private session bus, and
/// where the environment names no bus.
class TaskbarProgressTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { fixture_.SetUp(); }
  void cleanup() { fixture_.TearDown(); }

  void taskbarProgressClimbsAndHides_data();
  void taskbarProgressClimbsAndHides();
  void taskbarWithoutSessionBusDoesNothing();

 private:
  keyseq::ui::testing::FormFixture fixture_;
};

/// Collects the task bar updates a private session bus carries.
class LauncherEntryListener : public QObject {
  Q_OBJECT

 public:
  struct Update {
    QString app_uri;
    double progress;
    bool visible;
  };
  std::vector<Update> updates;

 public slots:
  void OnUpdate(const QString& app_uri, const QVariantMap& properties);
};

using namespace keyseq::ui::testing;

namespace {

// A session bus of the test's own, with a connection to send on and a
// listener for the task bar's updates; gone with it.
class PrivateBus {
 public:
  ~PrivateBus() {
    QDBusConnection::disconnectFromBus(kSender);
    QDBusConnection::disconnectFromBus(kReceiver);
    if (daemon_.state() != QProcess::NotRunning) {
      daemon_.terminate();
      daemon_.waitForFinished(10000);
    }
  }

  // False when no daemon could be started.
  bool Start() {
    daemon_.start("dbus-daemon",
                  {"--session", "--nofork", "--print-address=1"});
    if (!daemon_.waitForStarted(10000)) return false;
    if (!daemon_.waitForReadyRead(10000)) return false;
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    return true;
  }

  // Connects the sender and the listener: true when the listener hears
  // what is sent from then on.
  bool Listen() {
    QDBusConnection receiver =
        QDBusConnection::connectToBus(address_, kReceiver);
    if (!Sender().isConnected() ||
        !receiver.connect(QString(), keyseq::ui::TaskbarProgress::kObjectPath,
                          keyseq::ui::TaskbarProgress::kInterface, "Update",
                          &listener, SLOT(OnUpdate(QString, QVariantMap)))) {
      return false;
    }
    // The listener's match rule goes to the daemon without waiting for its
    // answer, and the daemon drops what the sender's connection sends before
    // it has read the rule. It answers a connection's messages in order: the
    // reply to a call made after the rule means the rule is in place.
    const QDBusMessage reply = receiver.call(QDBusMessage::createMethodCall(
        "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "GetId"));
    return reply.type() == QDBusMessage::ReplyMessage;
  }

  const QString& Address() const { return address_; }
  QDBusConnection Sender() const {
    return QDBusConnection::connectToBus(address_, kSender);
  }

  LauncherEntryListener listener;

 private:
  static constexpr const char* kSender = "keyseq-test-sender";
  static constexpr const char* kReceiver = "keyseq-test-receiver";
  QProcess daemon_;
  QString address_;
};

// Sets an environment variable, or unsets it for a null value, and puts
// back what it was when it ends.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const QByteArray& value)
      : name_(name), saved_(qgetenv(name)) {
    Set(value);
  }
  ~ScopedEnvironment() { Set(saved_); }

 private:
  void Set(const QByteArray& value) const {
    if (value.isNull()) {
      qunsetenv(name_);
    } else {
      qputenv(name_, value);
    }
  }
  const char* name_;
  const QByteArray saved_;
};

// What Qt's messages said while Note was their handler.
QStringList said;

void Note(QtMsgType, const QMessageLogContext&, const QString& message) {
  said.push_back(message);
}

}  // namespace

void LauncherEntryListener::OnUpdate(const QString& app_uri,
                                     const QVariantMap& properties) {
  updates.push_back({app_uri, properties.value("progress").toDouble(),
                     properties.value("progress-visible").toBool()});
}

void TaskbarProgressTest::taskbarProgressClimbsAndHides_data() {
  QTest::addColumn<bool>("key_present");
  QTest::addColumn<double>("final_progress");
  QTest::newRow("run completes") << true << 1.0;
  QTest::newRow("run ended by an error") << false << 0.0;
}

// On a private session bus, a run's updates climb from 0, shown until the
// last, which hides the bar at the run's final count: 1 for a full run;
// at most ten a second. The run is a click's, with its task bar on that
// bus.
void TaskbarProgressTest::taskbarProgressClimbsAndHides() {
  QFETCH(bool, key_present);
  QFETCH(double, final_progress);
  PrivateBus bus;
  if (!bus.Start()) QSKIP("dbus-daemon is not installed");
  QVERIFY(bus.Listen());
  keyseq::ui::TaskbarProgress taskbar(
      [&bus] { return std::optional<QDBusConnection>(bus.Sender()); });
  FormRunHost host(*Form1, App().Titles(), taskbar);
  if (key_present) WriteFile("KEY.TXT", IdentityKey());

  QElapsedTimer clock;
  clock.start();
  App().Dispatch([&host] { host.Run(); });
  const double run_s = clock.nsecsElapsed() / 1e9;

  const auto& updates = bus.listener.updates;
  QTRY_VERIFY_WITH_TIMEOUT(!updates.empty() && !updates.back().visible, 10000);
  QCOMPARE(updates.front().progress, 0.0);
  QCOMPARE(updates.back().progress, final_progress);
  for (std::size_t i = 0; i < updates.size(); ++i) {
    QCOMPARE(updates[i].app_uri,
             QStringLiteral("application://keyseq.desktop"));
    QCOMPARE(updates[i].visible, i + 1 < updates.size());
    if (i > 0) QVERIFY(updates[i].progress >= updates[i - 1].progress);
  }
  QVERIFY2(updates.size() <= std::size_t(run_s * 10) + 3,
           qPrintable(QString::number(updates.size())));
}

// Where the environment names no session bus, a run neither connects nor
// complains, and sends nothing: not even on the session bus connection
// the process already has, which the bus named a moment before gave it.
// That bus's listener sees the updates sent while it was named, then none
// until a marker's two, sent on it after the run without a bus: what that
// connection sent before them arrives before them.
void TaskbarProgressTest::taskbarWithoutSessionBusDoesNothing() {
  PrivateBus bus;
  if (!bus.Start()) QSKIP("dbus-daemon is not installed");
  QVERIFY(bus.Listen());
  const auto& updates = bus.listener.updates;
  {
    ScopedEnvironment named("DBUS_SESSION_BUS_ADDRESS", bus.Address().toUtf8());
    keyseq::ui::TaskbarProgress taskbar(keyseq::ui::SessionBusIfKnown);
    taskbar.Begin();
    taskbar.End(1, 2);
    QTRY_COMPARE_WITH_TIMEOUT(updates.size(), std::size_t{2}, 10000);
  }

  {
    ScopedEnvironment unnamed("DBUS_SESSION_BUS_ADDRESS", QByteArray());
    ScopedEnvironment runtime("XDG_RUNTIME_DIR",
                              fixture_.Scratch().path().toLocal8Bit());
    QVERIFY(!keyseq::ui::SessionBusIfKnown());
    said.clear();
    const QtMessageHandler previous = qInstallMessageHandler(Note);
    keyseq::ui::TaskbarProgress taskbar(keyseq::ui::SessionBusIfKnown);
    taskbar.Begin();
    taskbar.Report(100, 32768);
    taskbar.End(200, 32768);
    qInstallMessageHandler(previous);
    QVERIFY2(said.isEmpty(), qPrintable(said.join('\n')));
  }

  keyseq::ui::TaskbarProgress marker([] {
    return std::optional<QDBusConnection>(QDBusConnection::sessionBus());
  });
  marker.Begin();
  marker.End(1, 4);
  QTRY_VERIFY_WITH_TIMEOUT(!updates.empty() && updates.back().progress == 0.25,
                           10000);
  QCOMPARE(updates.size(), std::size_t{4});
  QCOMPARE(updates[2].visible, true);
  QCOMPARE(updates[2].progress, 0.0);
  QCOMPARE(updates[3].visible, false);
}

KEYSEQ_UI_TEST_MAIN(TaskbarProgressTest)

#include "taskbar_progress_test.moc"
