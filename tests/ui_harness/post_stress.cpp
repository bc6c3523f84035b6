#include "tests/ui_harness/post_stress.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "generator/generation_run.h"
#include "ui/app/Unit1.h"
#include "ui/app/application.h"
#include "ui/events/event_servicing.h"
#include "ui/events/event_watch.h"

namespace keyseq::ui::testing {

namespace {

// Event `id` of the posting thread.
class NumberedEvent final : public QEvent {
 public:
  static constexpr QEvent::Type kType = QEvent::User;
  explicit NumberedEvent(std::size_t id) : QEvent(kType), id(id) {}
  const std::size_t id;
};

// The window's host, counting the servicings it begins, over as many runs
// as it takes; a run stops once every post has been dispatched.
class CountingHost final : public keyseq::RunHost {
 public:
  CountingHost(TForm1& form, std::size_t posts)
      : window_(form, Application::Instance().Titles(),
                Application::Instance().Taskbar()),
        posts_(posts) {}

  keyseq::LineBuffer& Lines() override { return window_.Lines(); }
  void BeginFile(std::int32_t SequenceNumber,
                 std::int32_t file_count) override {
    window_.BeginFile(SequenceNumber, file_count);
  }
  void ProcessMessages() override {
    begun.fetch_add(1, std::memory_order_seq_cst);
    window_.ProcessMessages();
    if (dispatched.load(std::memory_order_relaxed) == posts_) {
      StopRequested = true;
    }
  }
  void EndRun(bool completed) { window_.EndRun(completed); }

  // Servicings begun so far; read by the posting thread.
  std::atomic<int> begun{0};
  // Posts dispatched so far; written by the window thread only.
  std::atomic<std::size_t> dispatched{0};
  // Set when the run has ended, so that the posting thread waits no more.
  std::atomic<bool> ended{false};
  // Set by the posting thread once its last postEvent() has returned.
  std::atomic<bool> all_posted{false};
  // The number of events made so far: released before each is posted,
  // acquired before each is read. Qt's queue orders the two threads in code
  // that ThreadSanitizer does not see; this shows it the same order.
  std::atomic<std::size_t> made{0};

 private:
  FormRunHost window_;
  std::size_t posts_;
};

// Notes at which servicing each post is dispatched.
class Receiver final : public QObject {
 public:
  Receiver(CountingHost& host, std::vector<int>& dispatched_at)
      : host_(host), dispatched_at_(dispatched_at) {}

 protected:
  bool event(QEvent* event) override {
    host_.made.load(std::memory_order_acquire);
    if (event->type() != NumberedEvent::kType) return QObject::event(event);
    dispatched_at_[static_cast<NumberedEvent*>(event)->id] =
        host_.begun.load(std::memory_order_relaxed);
    host_.dispatched.fetch_add(1, std::memory_order_release);
    return true;
  }

 private:
  CountingHost& host_;
  std::vector<int>& dispatched_at_;
};

}  // namespace

PostStressResult PostDuringRun(TForm1& form, std::size_t posts) {
  CountingHost host(form, posts);
  std::vector<int> returned_at(posts, 0);
  std::vector<int> dispatched_at(posts, -1);
  Receiver receiver(host, dispatched_at);
  std::thread poster([&] {
    while (host.begun.load() == 0) std::this_thread::yield();
    for (std::size_t i = 0; i < posts; ++i) {
      auto* event = new NumberedEvent(i);
      host.made.store(i + 1, std::memory_order_release);
      QCoreApplication::postEvent(&receiver, event);
      returned_at[i] = host.begun.load(std::memory_order_seq_cst);
      // Every other post waits for the one before to be dispatched, so
      // that posts land at every point of a servicing, also while it ends;
      // or until that one is late, when a second servicing has begun since
      // its postEvent() returned.
      if (i % 2 == 1) {
        while (host.dispatched.load(std::memory_order_acquire) < i &&
               host.begun.load(std::memory_order_seq_cst) <
                   returned_at[i - 1] + 2 &&
               !host.ended.load(std::memory_order_acquire)) {
          // On a busy machine the window thread may need this processor.
          std::this_thread::yield();
        }
      }
    }
    host.all_posted.store(true, std::memory_order_seq_cst);
  });
  bool completed = false;
  try {
    // A slow build (a sanitizer's) or a busy machine may post more slowly
    // than a run services, so runs follow one another for as long as the
    // other thread posts, until every post is dispatched. Each post must be
    // dispatched at the first servicing of a run begun after the last post
    // was made: one still waiting after that run was lost.
    bool last_run = false;
    while (!last_run && host.dispatched.load() < posts) {
      last_run = host.all_posted.load(std::memory_order_seq_cst);
      keyseq::GenerationRun(host, KeyTable, StopRequested);
    }
    completed = true;
  } catch (...) {
    host.ended = true;
    poster.join();
    host.EndRun(false);
    throw;
  }
  host.ended = true;
  poster.join();
  host.EndRun(completed);
  // A post the runs left undispatched counts as late.
  QCoreApplication::removePostedEvents(&receiver);

  PostStressResult result;
  result.posted = posts;
  result.dispatched = host.dispatched.load();
  result.servicings = host.begun.load();
  for (std::size_t i = 0; i < posts; ++i) {
    // Servicing returned_at[i] had begun when postEvent() returned; the
    // first to begin after it is the next one.
    const int late_by = dispatched_at[i] < 0
                            ? result.servicings + 1 - returned_at[i]
                            : dispatched_at[i] - (returned_at[i] + 1);
    if (late_by > 0) {
      ++result.late;
      result.worst_servicings_late =
          std::max(result.worst_servicings_late, late_by);
    }
  }
  return result;
}

bool FastPathInUse() {
  // A due timer or a ready descriptor of the loop may raise the flag just
  // after a servicing; the full dispatch never lowers it.
  for (int attempt = 0; attempt < 100; ++attempt) {
    EventServicing::Invalidate();
    EventServicing::ProcessMessages();
    if (!EventWatch::Waiting()) return true;
  }
  return false;
}

}  // namespace keyseq::ui::testing
