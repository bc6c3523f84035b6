#ifndef KEYSEQ_UI_EVENTS_EVENT_WATCH_H_
#define KEYSEQ_UI_EVENTS_EVENT_WATCH_H_

// The event watch: whether the event loop may have anything to dispatch.

#include <QObject>
#include <atomic>
#include <memory>

namespace keyseq::ui {

/// Knows whether the main thread's event loop may have anything to
/// dispatch: a posted event, a window-system event, a due timer, a ready
/// socket or any other ready source of the loop.
///
/// Guarantees, with the fast path on: a wakeUp() that returns after Arm()
/// has lowered the flag leaves it raised, so an event posted from any
/// thread is dispatched at the first servicing begun after its postEvent()
/// returned; what was ready before shows to Arm() itself. A ready
/// descriptor or a due timer raises it once the watcher thread has seen it
/// (some microseconds later).
///
/// Limits:
/// - It relies on Qt's behaviour, not its API: that its GLib dispatcher
///   wakes through g_main_context_wakeup(). Where the fast path cannot be
///   had (Qt's dispatcher is not GLib's, as with QT_NO_GLIB; GLib's own
///   wake-up function is not found; wakeUp() does not reach this
///   program's; the watcher thread cannot be started) the watch says so
///   once on stderr and Waiting() stays true: every servicing is a full
///   dispatch, exact and slower. Built without GLib, it stays true without
///   a word.
/// - Registering a timer wakes nothing, so code that runs outside a
///   dispatch and may start one calls Invalidate().
/// - One watch at a time uses the fast path: a watch made while another
///   lives is refused, and Waiting() is then the first one's.
///
/// Cost: asking is one memory read; a watcher thread polls the loop's
/// descriptors between dispatches.
///
/// How: Qt's main-thread event dispatcher on Linux iterates a GLib main
/// context (QEventDispatcherGlib; under X11 and Wayland the platform's
/// subclass of it), and everything a full dispatch would handle shows
/// there:
/// - every wakeUp() (each postEvent from any thread, each batch of events
///   a platform's reader thread has queued) calls g_main_context_wakeup(),
///   which this program defines to raise the flag before it calls GLib's;
/// - Arm(), after each full dispatch, lowers the flag and then asks the
///   context whether a source is ready, which descriptors its sources wait
///   on and when its earliest timer is due; a watcher thread polls those
///   descriptors until one is ready or the time has come, and raises it.
/// Any loop run elsewhere (exec(), a nested loop) makes the picture stale:
/// the dispatcher's awake() and aboutToBlock() raise the flag.
class EventWatch final : public QObject {
  Q_OBJECT

 public:
  /// Watches the event loop of the calling thread, which must be the main
  /// thread with its dispatcher made. Never throws for want of a thread or
  /// a descriptor: it falls back to the full dispatch instead.
  EventWatch();
  /// Stops the watcher thread and waits for it; no wake-up raises the flag
  /// for this watch afterwards.
  ~EventWatch() override;

  EventWatch(const EventWatch&) = delete;
  EventWatch& operator=(const EventWatch&) = delete;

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
    waiting_.store(true, std::memory_order_seq_cst);
  }

 private:
  struct Watcher;

  // Static, so that a wake-up from another thread racing the watch's end
  // never writes into freed memory.
  static std::atomic<bool> waiting_;
  // The watch that holds the process's one place, for its life.
  static std::atomic<EventWatch*> owner_;
  std::unique_ptr<Watcher> watcher_;
};

}  // namespace keyseq::ui

#endif  // KEYSEQ_UI_EVENTS_EVENT_WATCH_H_
