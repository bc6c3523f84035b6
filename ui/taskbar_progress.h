#ifndef KEYSEQ_UI_TASKBAR_PROGRESS_H_
#define KEYSEQ_UI_TASKBAR_PROGRESS_H_

#include <QDBusConnection>
#include <QString>
#include <chrono>
#include <optional>

namespace keyseq::ui {

/// A run's progress on the program's task bar entry, as the desktop's task
/// managers and docks read it: the signal Update(s app_uri, a{sv}
/// properties) of com.canonical.Unity.LauncherEntry on the session bus,
/// naming the desktop entry keyseq.desktop, with "progress" (a double from
/// 0 to 1) and "progress-visible". At most ten updates a second; where no
/// session bus is known it does nothing, and it connects only when the
/// first run begins, so start-up never waits for a bus.
class TaskbarProgress {
 public:
  static constexpr std::chrono::milliseconds kMinimumInterval{100};
  static const QString kAppUri;
  static const QString kObjectPath;
  static const QString kInterface;

  /// Uses the session bus once a run begins, if the environment names one
  /// (DBUS_SESSION_BUS_ADDRESS, or the user bus in XDG_RUNTIME_DIR).
  TaskbarProgress() = default;

  /// Uses `bus` instead (a test's private bus).
  void UseBus(const QDBusConnection& bus) {
    bus_ = bus;
    looked_for_bus_ = true;
  }

  /// True when updates go to a bus.
  bool Connected() const { return bus_ && bus_->isConnected(); }

  /// A run has begun: the bar shows, at 0.
  void Begin();

  /// `files_written` of the run's files are complete. Sent only when the
  /// last update is at least kMinimumInterval old.
  void Report(int files_written);

  /// The run has ended, however: the bar shows the final count and hides.
  void End(int files_written);

 private:
  void Send(int files_written, bool visible);

  std::optional<QDBusConnection> bus_;
  bool looked_for_bus_ = false;
  std::chrono::steady_clock::time_point last_sent_;
};

}  // namespace keyseq::ui

#endif  // KEYSEQ_UI_TASKBAR_PROGRESS_H_
