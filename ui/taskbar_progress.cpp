#include "ui/taskbar_progress.h"

#include <QDBusMessage>
#include <QFileInfo>
#include <QVariantMap>
#include <QtGlobal>

#include "generator/sequence_file.h"

namespace keyseq::ui {

const QString TaskbarProgress::kAppUri =
    QStringLiteral("application://keyseq.desktop");
const QString TaskbarProgress::kObjectPath =
    QStringLiteral("/com/canonical/unity/launcherentry/keyseq");
const QString TaskbarProgress::kInterface =
    QStringLiteral("com.canonical.Unity.LauncherEntry");

namespace {

// True when the environment names a session bus. Without one, libdbus
// would try to start a bus of its own (autolaunch); the bar is not worth
// that.
bool SessionBusKnown() {
  if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return true;
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
}

}  // namespace

void TaskbarProgress::Begin() {
  if (!looked_for_bus_) {
    looked_for_bus_ = true;
    if (!bus_ && SessionBusKnown()) bus_ = QDBusConnection::sessionBus();
  }
  Send(0, true);
}

void TaskbarProgress::Report(int files_written) {
  if (!bus_) return;
  if (std::chrono::steady_clock::now() - last_sent_ < kMinimumInterval) return;
  Send(files_written, true);
}

void TaskbarProgress::End(int files_written) { Send(files_written, false); }

void TaskbarProgress::Send(int files_written, bool visible) {
  if (!bus_ || !bus_->isConnected()) return;
  QDBusMessage update =
      QDBusMessage::createSignal(kObjectPath, kInterface, QStringLiteral("Update"));
  QVariantMap properties;
  properties.insert(QStringLiteral("progress"),
                    double(files_written) / keyseq::kSequenceFileCount);
  properties.insert(QStringLiteral("progress-visible"), visible);
  update << kAppUri << properties;
  bus_->send(update);
  last_sent_ = std::chrono::steady_clock::now();
}

}  // namespace keyseq::ui
