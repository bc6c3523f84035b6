#ifndef KEYSEQ_UI_DESKTOP_TASKBAR_PROGRESS_H_
#define KEYSEQ_UI_DESKTOP_TASKBAR_PROGRESS_H_

// The task bar's progress: a run's files written, on the program's entry.

#include <QDBusConnection>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

namespace keyseq::ui {

/// The session bus, where the environment names one
/// (DBUS_SESSION_BUS_ADDRESS, or the user bus in XDG_RUNTIME_DIR); nothing
/// otherwise, without trying to start one. May connect, and so wait for
/// the bus.
std::optional<QDBusConnection> SessionBusIfKnown();

/// A run's progress on the program's task bar entry, as the desktop's task
/// managers and docks read it: the signal Update(s app_uri, a{sv}
/// properties) of com.canonical.Unity.LauncherEntry, naming the desktop
/// entry keyseq.desktop, with "progress" (a double from 0 to 1) and
/// "progress-visible". At most ten updates a second. It looks for its bus
/// only when the first run begins, so start-up never waits for one, and
/// where there is none it sends nothing.
class TaskbarProgress {
 public:
  static constexpr std::chrono::milliseconds kMinimumInterval{100};
  static const QString kAppUri;
  static const QString kObjectPath;
  static const QString kInterface;

  /// Finds the bus to send on: nothing for none. The program's is
  /// SessionBusIfKnown.
  using BusFinder = std::function<std::optional<QDBusConnection>()>;

  /// Sends on the bus `find_bus` gives, called once, when the first run
  /// begins.
  explicit TaskbarProgress(BusFinder find_bus);

  /// A run has begun: the bar shows, at 0.
  void Begin();

  /// `files_written` of the run's `file_count` files are complete. Sent
  /// only when the last update is at least kMinimumInterval old.
  void Report(int files_written, int file_count);

  /// The run has ended, however: the bar shows the final count and hides.
  /// A `file_count` of 0 (no file begun) shows 0.
  void End(int files_written, int file_count);

 private:
  void Send(double progress, bool visible);

  BusFinder find_bus_;
  std::optional<QDBusConnection> bus_;
  bool looked_for_bus_ = false;
  std::chrono::steady_clock::time_point last_sent_;
};

}  // namespace keyseq::ui

#endif  // KEYSEQ_UI_DESKTOP_TASKBAR_PROGRESS_H_
