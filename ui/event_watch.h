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
/// Qt's main-thread event dispatcher on Linux iterates a GLib main context
/// (QEventDispatcherGlib; under X11 the xcb plugin's subclass of it), and
/// everything a full dispatch would handle shows there:
/// - every wakeUp() (each postEvent from any thread, each batch of X events
///   the xcb reader thread has queued, each queued window-system event)
///   calls g_main_context_wakeup(), which this file defines in the program
///   to raise the flag at once before calling GLib's own;
/// - a source that is ready says so when the context is prepared, every
///   descriptor the sources wait on (socket notifiers, third-party GLib
///   sources) and the time of the earliest timer are what the context gives
///   to poll(): Arm() takes that picture after each full dispatch and hands
///   it to a watcher thread, which polls the same descriptors until one is
///   ready or the timeout passes, and then raises the flag.
/// Any loop run elsewhere (exec(), a nested loop) makes the picture stale:
/// the dispatcher's awake() and aboutToBlock() raise the flag. Registering
/// a timer wakes nothing, so code that runs outside a dispatch and may
/// start one calls Invalidate().
///
/// This relies on Qt's behaviour, not its API: that its GLib dispatcher
/// wakes through g_main_context_wakeup(). The constructor checks it (it
/// calls wakeUp() and looks for the flag) and, where Qt's dispatcher is not
/// GLib's (QT_NO_GLIB, another platform), the check fails or keyseq was
/// built without GLib, Waiting() is always true: every servicing is a full
/// dispatch, exact and slower. The window tests fail when a wake-up, a due
/// timer or a ready socket is missed.
class EventWatch final : public QObject {
  Q_OBJECT

 public:
  /// Watches the event loop of the calling thread, which must be the main
  /// thread with its dispatcher made.
  EventWatch();
  ~EventWatch() override;

  /// False only when nothing has become ready since the last Arm(): a full
  /// dispatch would then find nothing to do.
  static bool Waiting() { return waiting_.load(std::memory_order_acquire); }

  /// Call right after a full dispatch, on the main thread: takes what the
  /// loop waits on now and watches it.
  void Arm();

  /// Makes the next servicing a full dispatch. For code that runs on the
  /// main thread outside a dispatch and may have started a timer there:
  /// registering one wakes nothing.
  void Invalidate() { waiting_.store(true, std::memory_order_release); }

  /// Raises the flag; for the wake-up hook, from any thread.
  static void RaiseFromWakeup() {
    waiting_.store(true, std::memory_order_release);
  }

  /// True when the fast path is in use (see the class comment).
  bool Active() const { return watcher_ != nullptr; }

 private:
  struct Watcher;

  // Static, so that a wake-up from another thread racing the watch's end
  // never writes into freed memory. There is one watch at a time.
  static std::atomic<bool> waiting_;
  std::unique_ptr<Watcher> watcher_;
};

}  // namespace keyseq::ui

#endif  // KEYSEQ_UI_EVENT_WATCH_H_
