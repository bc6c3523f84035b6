#include "ui/app/stop_signal_close.h"

#include <QCoreApplication>
#include <QEvent>
#include <mutex>
#include <utility>

#include "platform/stop_signals.h"

namespace keyseq::ui {

namespace {

// The living StopSignalClose, which the signal's thread posts to; the
// mutex keeps it from going while a post to it is under way.
std::mutex g_receiver_mutex;
StopSignalClose* g_receiver = nullptr;

// On the signal's thread. postEvent wakes the main thread's loop, and the
// event watch with it, so a run takes the stop at its next servicing.
void PostStop() {
  const std::lock_guard<std::mutex> lock(g_receiver_mutex);
  if (g_receiver == nullptr) return;
  QCoreApplication::postEvent(
      g_receiver,
      new QEvent(static_cast<QEvent::Type>(StopSignalClose::EventType())));
}

}  // namespace

void CatchStopSignalsForWindow() { CatchStopSignals(PostStop); }

int StopSignalClose::EventType() {
  static const int type = QEvent::registerEventType();
  return type;
}

StopSignalClose::StopSignalClose(QWidget& form, std::function<bool()> running,
                                 std::function<void()> stop)
    : form_(&form), running_(std::move(running)), stop_(std::move(stop)) {
  EventType();  // registered here, on the main thread
  {
    const std::lock_guard<std::mutex> lock(g_receiver_mutex);
    g_receiver = this;
  }
  // A signal noted before the receiver was there posted nothing; one noted
  // from now on posts, and a second post is taken as nothing.
  if (ReceivedStopSignal() != 0) PostStop();
}

StopSignalClose::~StopSignalClose() {
  const std::lock_guard<std::mutex> lock(g_receiver_mutex);
  if (g_receiver == this) g_receiver = nullptr;
}

bool StopSignalClose::event(QEvent* event) {
  if (event->type() != EventType()) return QObject::event(event);
  if (!taken_) {
    taken_ = true;
    // Nothing to complete: no file is being built.
    if (!running_ || !running_()) DieOfReceivedStopSignal();
    if (stop_) stop_();
    if (form_ != nullptr) form_->close();
  }
  return true;
}

}  // namespace keyseq::ui
