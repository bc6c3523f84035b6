#include "ui/desktop/taskbar_progress.h"

#include <QDBusMessage>
#include <QFileInfo>
#include <QVariantMap>
#include <QtGlobal>
#include <utility>

namespace keyseq::ui {

const QString TaskbarProgress::kAppUri =
    QStringLiteral("application://keyseq.desktop");
const QString TaskbarProgress::kObjectPath =
    QStringLiteral("/com/canonical/unity/launcherentry/keyseq");
const QString TaskbarProgress::kInterface =
    QStringLiteral("com.canonical.Unity.LauncherEntry");

namespace {

// `files_written` of `file_count` as the bar's fraction.
double Fraction(int files_written, int file_count) {
  return file_count > 0 ? double(files_written) / file_count : 0.0;
}

}  // namespace

std::optional<QDBusConnection> SessionBusIfKnown() {
  // Without a bus named, libdbus would try to start a bus of its own
  // (autolaunch); the bar is not worth that.
  if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty() ||
        !QFileInfo::exists(runtime + QStringLiteral("/bus"))) {
      return std::nullopt;
    }
  }
  return QDBusConnection::sessionBus();
}

TaskbarProgress::TaskbarProgress(BusFinder find_bus)
    : find_bus_(std::move(find_bus)) {}

void TaskbarProgress::Begin() {
  if (!looked_for_bus_) {
    looked_for_bus_ = true;
    bus_ = find_bus_();
  }
  Send(0.0, true);
}

void TaskbarProgress::Report(int files_written, int file_count) {
  if (!bus_) return;
  if (std::chrono::steady_clock::now() - last_sent_ < kMinimumInterval) return;
  Send(Fraction(files_written, file_count), true);
}

void TaskbarProgress::End(int files_written, int file_count) {
  Send(Fraction(files_written, file_count), false);
}

void TaskbarProgress::Send(double progress, bool visible) {
  if (!bus_ || !bus_->isConnected()) return;
  QDBusMessage update = QDBusMessage::createSignal(kObjectPath, kInterface,
                                                   QStringLiteral("Update"));
  QVariantMap properties;
  properties.insert(QStringLiteral("progress"), progress);
  properties.insert(QStringLiteral("progress-visible"), visible);
  update << kAppUri << properties;
  bus_->send(update);
  last_sent_ = std::chrono::steady_clock::now();
}

}  // namespace keyseq::ui
