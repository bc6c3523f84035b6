#ifndef KEYSEQ_UI_EVENT_WATCH_H_
#define KEYSEQ_UI_EVENT_WATCH_H_

#include <QObject>
#include <atomic>
#include <memory>

namespace keyseq::ui {

/// Knows, at the cost of one memory read, whether the main thread's event
/// loop has anything to dispatch: a posted event, a window-system event, a
/// due timer, a ready socket or any other ready source of the loop.
///
/// Qt's main-thread event dispatcher on Linux iterates a GLib main context,
/// and everything a full dispatch would handle shows there: a source that
/// is ready says so when the context is prepared, every file descriptor the
/// sources wait on and the time of the earliest timer are what the context
/// gives to poll(), and every wakeUp() (each postEvent, each batch of X
/// events read by the xcb reader thread) makes the context's wake-up
/// descriptor readable. Arm() takes that picture after a full dispatch and
/// hands it to a watcher thread, which polls the same descriptors until
/// one is ready or the timeout passes, then raises the flag that Waiting()
/// reads. Any event loop run elsewhere (exec(), a nested loop) lowers the
/// picture's worth: the dispatcher's awake() and aboutToBlock() raise the
/// flag too.
///
/// Where Qt's dispatcher is not GLib's (QT_NO_GLIB, another platform) or
/// keyseq was built without GLib, Waiting() is always true: every servicing
/// is a full dispatch, exact and slower.
class EventWatch final : public QObject {
  Q_OBJECT

 public:
  /// Watches the event loop of the calling thread, which must be the main
  /// thread with its dispatcher made.
  EventWatch();
  ~EventWatch() override;

  /// False only when nothing has become ready since the last Arm(): a full
  /// dispatch would then find nothing to do.
  bool Waiting() const { return waiting_.load(std::memory_order_acquire); }

  /// Call right after a full dispatch, on the main thread: takes what the
  /// loop waits on now and watches it.
  void Arm();

  /// Makes the next servicing a full dispatch. For code that runs on the
  /// main thread outside a dispatch and may have started a timer there:
  /// registering one wakes nothing.
  void Invalidate() { waiting_.store(true, std::memory_order_release); }

  /// True when the fast path is in use (see the class comment).
  bool Active() const { return watcher_ != nullptr; }

 private:
  struct Watcher;

  std::atomic<bool> waiting_{true};
  std::unique_ptr<Watcher> watcher_;
};

}  // namespace keyseq::ui

#endif  // KEYSEQ_UI_EVENT_WATCH_H_
