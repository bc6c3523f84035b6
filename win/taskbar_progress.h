#ifndef KEYSEQ_WIN_TASKBAR_PROGRESS_H_
#define KEYSEQ_WIN_TASKBAR_PROGRESS_H_

// A run's progress on keyseq.exe's task bar button (ITaskbarList3).

#include <windows.h>

#include <chrono>

struct ITaskbarList3;

namespace keyseq::win {

/// A run's progress on the window's task bar button, through ITaskbarList3:
/// a bar that climbs with the files written and goes at the end. At most
/// ten updates a second. Where the shell offers no task bar list it does
/// nothing; it asks for one only when the first run begins.
class TaskbarProgress {
 public:
  static constexpr std::chrono::milliseconds kMinimumInterval{100};

  TaskbarProgress() = default;
  TaskbarProgress(const TaskbarProgress&) = delete;
  TaskbarProgress& operator=(const TaskbarProgress&) = delete;
  ~TaskbarProgress();

  /// A run has begun in `window`: the bar shows, at 0 of `total`.
  void Begin(HWND window, int total);

  /// `files_written` of the run's files are complete.
  void Report(int files_written);

  /// The run has ended, however: the bar goes.
  void End();

 private:
  ITaskbarList3* list_ = nullptr;
  bool looked_for_list_ = false;
  HWND window_ = nullptr;
  int total_ = 0;
  std::chrono::steady_clock::time_point last_report_{};
};

}  // namespace keyseq::win

#endif  // KEYSEQ_WIN_TASKBAR_PROGRESS_H_
