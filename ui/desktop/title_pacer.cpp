#include "ui/desktop/title_pacer.h"

#include <QString>

#include "ui/desktop/x11_window.h"
#include "ui/events/event_servicing.h"

namespace keyseq::ui {

TitlePacer::TitlePacer(std::chrono::nanoseconds interval)
    : interval_(interval) {
  timer_.setSingleShot(true);
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, &TitlePacer::ShowWaitingTitle);
}

void TitlePacer::SetWindowTitle(QWidget& window, std::string_view title) {
  if (window_ != &window) {
    Flush();
    window_ = &window;
  }
  waiting_title_ = title;
  title_waiting_ = true;
  // While the timer runs, it shows the newest title when it fires.
  if (timer_.isActive()) return;
  const auto since = std::chrono::steady_clock::now() - shown_at_;
  if (since >= interval_) {
    ShowWaitingTitle();
  } else {
    timer_.start(
        std::chrono::ceil<std::chrono::milliseconds>(interval_ - since));
    EventServicing::Invalidate();
  }
}

void TitlePacer::Flush() {
  timer_.stop();
  ShowWaitingTitle();
}

void TitlePacer::ShowWaitingTitle() {
  if (!title_waiting_) return;
  title_waiting_ = false;
  if (window_ == nullptr) return;
  // One round trip per 1,024 changes: Xlib's records of them stay below
  // 40 KiB, and the round trips cost nothing a user could see.
  constexpr unsigned kChangesPerSync = 1024;
  window_->setWindowTitle(QString::fromLatin1(
      waiting_title_.data(), qsizetype(waiting_title_.size())));
  // Whatever the change set off (the title's signal, its events) may have
  // started a timer.
  EventServicing::Invalidate();
  shown_at_ = std::chrono::steady_clock::now();
  if (++changes_ % kChangesPerSync == 0) SyncXlib();
}

}  // namespace keyseq::ui
