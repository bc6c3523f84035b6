#include "ui/event_watch.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>

#if KEYSEQ_HAVE_GLIB
#include <dlfcn.h>
#include <glib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>
#endif

namespace keyseq::ui {

std::atomic<bool> EventWatch::waiting_{true};

#if KEYSEQ_HAVE_GLIB

namespace {

using Clock = std::chrono::steady_clock;

// GPollFD and struct pollfd are the same on Linux (GLib's own poll() is
// the system's there), so the context's records are polled as they are.
static_assert(sizeof(GPollFD) == sizeof(pollfd));

// The context whose wake-ups raise the flag; null while no watch uses the
// fast path.
std::atomic<GMainContext*> watched_context{nullptr};

using WakeupFunction = void (*)(GMainContext*);

WakeupFunction GlibWakeup() {
  static const WakeupFunction next = reinterpret_cast<WakeupFunction>(
      ::dlsym(RTLD_NEXT, "g_main_context_wakeup"));
  return next;
}

}  // namespace

struct EventWatch::Watcher {
  explicit Watcher(std::atomic<bool>& waiting_flag) : waiting(waiting_flag) {}

  // The main thread's side: what Arm() asked the context last.
  GMainContext* context = nullptr;
  std::vector<GPollFD> queried;

  // Shared with the thread, under `mutex`.
  std::mutex mutex;
  std::vector<GPollFD> fds;
  bool has_deadline = false;
  Clock::time_point deadline;
  std::uint64_t generation = 0;
  bool stop = false;

  // Written to interrupt the thread's poll: a new picture, or the end.
  int control_fd = -1;
  std::atomic<bool>& waiting;
  std::thread thread;

  void Interrupt() const {
    const std::uint64_t one = 1;
    while (::write(control_fd, &one, sizeof one) < 0 && errno == EINTR) {
    }
  }

  void Run() {
    std::uint64_t seen = 0;
    bool armed = false;
    std::vector<pollfd> polled{pollfd{control_fd, POLLIN, 0}};
    bool has_deadline_now = false;
    Clock::time_point deadline_now;
    for (;;) {
      {
        std::lock_guard<std::mutex> lock(mutex);
        if (stop) return;
        if (generation != seen) {
          seen = generation;
          armed = true;
          polled.assign(1, pollfd{control_fd, POLLIN, 0});
          for (const GPollFD& f : fds) {
            polled.push_back(pollfd{f.fd, static_cast<short>(f.events), 0});
          }
          has_deadline_now = has_deadline;
          deadline_now = deadline;
        }
      }
      const nfds_t count = armed ? polled.size() : 1;
      int timeout_ms = -1;
      if (armed && has_deadline_now) {
        const auto left = deadline_now - Clock::now();
        // Rounded up, so that the timer is due when poll() returns.
        timeout_ms = left <= Clock::duration::zero()
                         ? 0
                         : int(std::chrono::ceil<std::chrono::milliseconds>(left)
                                   .count());
      }
      const int ready = ::poll(polled.data(), count, timeout_ms);
      if (ready < 0 && errno == EINTR) continue;
      if (polled[0].revents != 0) {
        std::uint64_t value;
        while (::read(control_fd, &value, sizeof value) < 0 && errno == EINTR) {
        }
        polled[0].revents = 0;
        continue;  // a newer picture, or the end
      }
      if (!armed) continue;
      const bool due =
          ready != 0 || (has_deadline_now && Clock::now() >= deadline_now);
      if (!due) continue;
      std::lock_guard<std::mutex> lock(mutex);
      if (generation == seen) {
        waiting.store(true, std::memory_order_release);
        armed = false;
      }
    }
  }
};

EventWatch::EventWatch() {
  QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
  if (dispatcher == nullptr) return;
  // Every loop run elsewhere makes the last picture stale.
  const auto stale = [this] {
    waiting_.store(true, std::memory_order_release);
  };
  connect(dispatcher, &QAbstractEventDispatcher::awake, this, stale);
  connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, stale);
  if (!dispatcher->inherits("QEventDispatcherGlib") ||
      QThread::currentThread() != QCoreApplication::instance()->thread()) {
    return;
  }
  auto watcher = std::make_unique<Watcher>(waiting_);
  watcher->control_fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (watcher->control_fd < 0) return;
  // Qt's dispatcher of the main thread iterates the default context and
  // makes it the thread's default.
  watcher->context = g_main_context_ref_thread_default();
  watcher->queried.resize(16);
  watched_context.store(watcher->context, std::memory_order_release);
  // The fast path needs to see every wakeUp() at once; where this Qt does
  // not wake through the context, every servicing stays a full dispatch.
  waiting_.store(false, std::memory_order_release);
  dispatcher->wakeUp();
  if (!waiting_.load(std::memory_order_acquire)) {
    watched_context.store(nullptr, std::memory_order_release);
    g_main_context_unref(watcher->context);
    ::close(watcher->control_fd);
    waiting_.store(true, std::memory_order_release);
    return;
  }
  Watcher* raw = watcher.get();
  watcher->thread = std::thread([raw] { raw->Run(); });
  watcher_ = std::move(watcher);
}

EventWatch::~EventWatch() {
  if (!watcher_) return;
  watched_context.store(nullptr, std::memory_order_release);
  {
    std::lock_guard<std::mutex> lock(watcher_->mutex);
    watcher_->stop = true;
  }
  watcher_->Interrupt();
  watcher_->thread.join();
  ::close(watcher_->control_fd);
  g_main_context_unref(watcher_->context);
  waiting_.store(true, std::memory_order_release);
}

void EventWatch::Arm() {
  if (!watcher_) return;
  Watcher& w = *watcher_;
  // The main thread owns the context while Qt's loop runs on it; if
  // another thread held it, nothing could be said.
  if (!g_main_context_acquire(w.context)) {
    waiting_.store(true, std::memory_order_release);
    return;
  }
  gint max_priority = 0;
  if (g_main_context_prepare(w.context, &max_priority)) {
    // A source is ready now: the next servicing dispatches it.
    g_main_context_release(w.context);
    waiting_.store(true, std::memory_order_release);
    return;
  }
  gint timeout_ms = -1;
  gint count = 0;
  for (;;) {
    count = g_main_context_query(w.context, max_priority, &timeout_ms,
                                 w.queried.data(), gint(w.queried.size()));
    if (count <= gint(w.queried.size())) break;
    w.queried.resize(std::size_t(count));
  }
  g_main_context_release(w.context);
  if (timeout_ms == 0) {
    waiting_.store(true, std::memory_order_release);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(w.mutex);
    w.fds.assign(w.queried.begin(), w.queried.begin() + count);
    w.has_deadline = timeout_ms > 0;
    if (w.has_deadline) {
      w.deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    }
    ++w.generation;
    // Lowered before the thread polls the new picture: whatever becomes
    // ready from here on raises it again.
    waiting_.store(false, std::memory_order_release);
  }
  w.Interrupt();
}

#endif  // KEYSEQ_HAVE_GLIB

}  // namespace keyseq::ui

#if KEYSEQ_HAVE_GLIB
// Qt's GLib dispatcher wakes its context with g_main_context_wakeup() on
// every wakeUp(): each postEvent from any thread, each batch of X events
// that the xcb reader thread has queued, each window-system event queued.
// Defined in the program, this one is found before GLib's, so the flag is
// up before postEvent returns, with no thread in between; then GLib's own
// does the waking. EventWatch checks at its start that wakeUp() reaches
// it and uses the fast path only then.
extern "C" void g_main_context_wakeup(GMainContext* context) {
  if (context != nullptr &&
      context == keyseq::ui::watched_context.load(std::memory_order_acquire)) {
    keyseq::ui::EventWatch::RaiseFromWakeup();
  }
  if (const auto next = keyseq::ui::GlibWakeup()) next(context);
}
#endif

namespace keyseq::ui {

#if !KEYSEQ_HAVE_GLIB

struct EventWatch::Watcher {};

EventWatch::EventWatch() = default;
EventWatch::~EventWatch() = default;
void EventWatch::Arm() {}

#endif

}  // namespace keyseq::ui
