#include "ui/events/event_watch.h"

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
#include <cstdio>
#include <cstring>
#include <exception>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>
#endif

namespace keyseq::ui {

std::atomic<bool> EventWatch::waiting_{true};
std::atomic<EventWatch*> EventWatch::owner_{nullptr};

#if KEYSEQ_HAVE_GLIB

namespace {

using Clock = std::chrono::steady_clock;

// The context whose wake-ups raise the flag: set by the watch on the fast
// path for as long as it is on it, null otherwise.
std::atomic<GMainContext*> watched_context{nullptr};

using WakeupFunction = void (*)(GMainContext*);

// GLib's own g_main_context_wakeup(), which the one defined below hides;
// null when the dynamic linker finds none after this program.
WakeupFunction GlibWakeup() {
  static const WakeupFunction next = reinterpret_cast<WakeupFunction>(
      ::dlsym(RTLD_NEXT, "g_main_context_wakeup"));
  return next;
}

// Where GLib's own wake-up is not found, a context is woken through a
// source of its own: a change of a source's ready time signals the
// context's wake-up, and the source's dispatch only clears it again.
gboolean ClearReadyTime(GSource* source, GSourceFunc, gpointer) {
  g_source_set_ready_time(source, -1);
  return G_SOURCE_CONTINUE;
}

GSourceFuncs wake_source_functions = {nullptr, nullptr, ClearReadyTime,
                                      nullptr, nullptr, nullptr};

void WakeThroughSource(GMainContext* context) {
  if (context == nullptr) context = g_main_context_default();
  static std::mutex mutex;
  // One source per context, each with a reference of ours; a source whose
  // context has gone is destroyed and let go.
  static std::vector<GSource*> sources;
  GSource* source = nullptr;
  {
    std::lock_guard<std::mutex> lock(mutex);
    for (auto it = sources.begin(); it != sources.end();) {
      if (g_source_is_destroyed(*it)) {
        g_source_unref(*it);
        it = sources.erase(it);
        continue;
      }
      if (g_source_get_context(*it) == context) source = *it;
      ++it;
    }
    if (source == nullptr) {
      source = g_source_new(&wake_source_functions, sizeof(GSource));
      g_source_attach(source, context);
      sources.push_back(source);
    }
    g_source_ref(source);
  }
  g_source_set_ready_time(source, 0);
  g_source_unref(source);
}

// Says once per process, in one line on stderr, that the fast path is off.
void ReportFullDispatch(const std::string& cause) {
  static std::once_flag once;
  std::call_once(once, [&cause] {
    std::fprintf(stderr,
                 "keyseq: %s, so each line of a run services events in full "
                 "(slower).\n",
                 cause.c_str());
  });
}

// An eventfd, closed with its owner.
class EventFd {
 public:
  // Throws std::system_error when the system gives none.
  EventFd() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (fd_ < 0) {
      throw std::system_error(errno, std::generic_category(),
                              "cannot make an eventfd");
    }
  }
  ~EventFd() { ::close(fd_); }
  EventFd(const EventFd&) = delete;
  EventFd& operator=(const EventFd&) = delete;

  int get() const { return fd_; }

 private:
  int fd_;
};

// A reference to a GLib main context, given back with its owner.
struct ContextUnref {
  void operator()(GMainContext* context) const {
    g_main_context_unref(context);
  }
};
using ContextRef = std::unique_ptr<GMainContext, ContextUnref>;

}  // namespace

// The watcher thread and what it shares with the main thread. Owns its
// context reference, its control descriptor and its thread: once
// constructed, the thread runs until the destructor has stopped and joined
// it; a constructor that throws has released everything it took.
struct EventWatch::Watcher {
  // Throws std::system_error when the descriptor or the thread cannot be
  // made.
  Watcher(GMainContext* watched, std::atomic<bool>& waiting_flag)
      : context(g_main_context_ref(watched)), waiting(waiting_flag) {
    queried.resize(16);
    thread = std::thread([this] { Run(); });
  }

  ~Watcher() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      stop = true;
    }
    Interrupt();
    thread.join();
  }

  Watcher(const Watcher&) = delete;
  Watcher& operator=(const Watcher&) = delete;

  // The main thread's side: what Arm() asked the context last.
  const ContextRef context;
  std::vector<GPollFD> queried;

  // Written to interrupt the thread's poll: a new picture, or the end.
  const EventFd control;
  std::atomic<bool>& waiting;

  // Shared with the thread, under `mutex`.
  std::mutex mutex;
  std::vector<GPollFD> fds;
  bool has_deadline = false;
  Clock::time_point deadline;
  std::uint64_t generation = 0;
  bool stop = false;

  // Last, so that it starts once everything it reads exists.
  std::thread thread;

  void Interrupt() const {
    const std::uint64_t one = 1;
    while (::write(control.get(), &one, sizeof one) < 0 && errno == EINTR) {
    }
  }

  void Run() {
    std::uint64_t seen = 0;
    bool armed = false;
    std::vector<pollfd> polled{pollfd{control.get(), POLLIN, 0}};
    bool has_deadline_now = false;
    Clock::time_point deadline_now;
    for (;;) {
      {
        std::lock_guard<std::mutex> lock(mutex);
        if (stop) return;
        if (generation != seen) {
          seen = generation;
          armed = true;
          // GLib's records are copied field by field into the system's.
          polled.assign(1, pollfd{control.get(), POLLIN, 0});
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
        timeout_ms =
            left <= Clock::duration::zero()
                ? 0
                : int(std::chrono::ceil<std::chrono::milliseconds>(left)
                          .count());
      }
      const int ready = ::poll(polled.data(), count, timeout_ms);
      if (ready < 0 && errno == EINTR) continue;
      if (polled[0].revents != 0) {
        std::uint64_t value;
        while (::read(control.get(), &value, sizeof value) < 0 &&
               errno == EINTR) {
        }
        polled[0].revents = 0;
        continue;  // a newer picture, or the end
      }
      if (!armed) continue;
      const bool due =
          ready != 0 || (has_deadline_now && Clock::now() >= deadline_now);
      if (!due) continue;
      std::lock_guard<std::mutex> lock(mutex);
      // A picture that Arm() has replaced since says nothing.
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
  const auto stale = [] { waiting_.store(true, std::memory_order_release); };
  connect(dispatcher, &QAbstractEventDispatcher::awake, this, stale);
  connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, stale);
  EventWatch* no_owner = nullptr;
  if (QThread::currentThread() != QCoreApplication::instance()->thread() ||
      !owner_.compare_exchange_strong(no_owner, this)) {
    return;
  }
  if (!dispatcher->inherits("QEventDispatcherGlib")) {
    ReportFullDispatch(qEnvironmentVariableIsSet("QT_NO_GLIB")
                           ? "QT_NO_GLIB is set"
                           : "Qt's event dispatcher does not use GLib");
    return;
  }
  if (GlibWakeup() == nullptr) {
    ReportFullDispatch("GLib's g_main_context_wakeup() was not found");
    return;
  }
  // Qt's dispatcher makes the context it iterates the thread's default.
  GMainContext* context = g_main_context_get_thread_default();
  if (context == nullptr) context = g_main_context_default();
  std::unique_ptr<Watcher> watcher;
  try {
    watcher = std::make_unique<Watcher>(context, waiting_);
  } catch (const std::exception& error) {
    ReportFullDispatch(std::string("the event watch cannot start (") +
                       error.what() + ")");
    return;
  }
  // The fast path needs to see every wakeUp() at once: checked here.
  watched_context.store(context, std::memory_order_seq_cst);
  waiting_.store(false, std::memory_order_seq_cst);
  dispatcher->wakeUp();
  if (!waiting_.load(std::memory_order_seq_cst)) {
    watched_context.store(nullptr, std::memory_order_seq_cst);
    waiting_.store(true, std::memory_order_seq_cst);
    ReportFullDispatch("Qt's wake-up does not reach keyseq's event watch");
    return;
  }
  watcher_ = std::move(watcher);
}

EventWatch::~EventWatch() {
  if (watcher_) {
    watched_context.store(nullptr, std::memory_order_seq_cst);
    watcher_.reset();
    waiting_.store(true, std::memory_order_release);
  }
  EventWatch* self = this;
  owner_.compare_exchange_strong(self, nullptr);
}

void EventWatch::Arm() {
  if (!watcher_) return;
  Watcher& w = *watcher_;
  // Lowered before the context is asked: a wake-up from here on raises it
  // again, and whatever a source had ready before (Qt marks a posted event
  // before it wakes) shows below in prepare() or in a timeout of zero.
  // Sequentially consistent, so that neither this store nor the hook's
  // moves past the reads that the sources' prepare() makes.
  waiting_.store(false, std::memory_order_seq_cst);
  // The main thread owns the context while Qt's loop runs on it; if
  // another thread held it, nothing could be said.
  if (!g_main_context_acquire(w.context.get())) {
    waiting_.store(true, std::memory_order_release);
    return;
  }
  gint max_priority = 0;
  if (g_main_context_prepare(w.context.get(), &max_priority)) {
    // A source is ready now: the next servicing dispatches it.
    g_main_context_release(w.context.get());
    waiting_.store(true, std::memory_order_release);
    return;
  }
  gint timeout_ms = -1;
  gint count = 0;
  for (;;) {
    count = g_main_context_query(w.context.get(), max_priority, &timeout_ms,
                                 w.queried.data(), gint(w.queried.size()));
    if (count <= gint(w.queried.size())) break;
    w.queried.resize(std::size_t(count));
  }
  g_main_context_release(w.context.get());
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
  }
  w.Interrupt();
}

#endif  // KEYSEQ_HAVE_GLIB

}  // namespace keyseq::ui

#if KEYSEQ_HAVE_GLIB
// Qt's GLib dispatcher wakes its context with g_main_context_wakeup() on
// every wakeUp(). The program's own definition is the one the dynamic
// linker binds first, so this raises the flag before wakeUp() and postEvent
// return, with no thread in between, when the context is the watched one;
// then GLib's own does the waking (or, where it was not found, a source of
// this file, so that no wake-up of any context is lost).
extern "C" void g_main_context_wakeup(GMainContext* context) {
  if (context != nullptr &&
      context == keyseq::ui::watched_context.load(std::memory_order_acquire)) {
    keyseq::ui::EventWatch::RaiseFromWakeup();
  }
  if (const auto glib = keyseq::ui::GlibWakeup()) {
    glib(context);
  } else {
    keyseq::ui::WakeThroughSource(context);
  }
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
