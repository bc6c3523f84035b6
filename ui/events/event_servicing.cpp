#include "ui/events/event_servicing.h"

#include <QCoreApplication>

#include "ui/events/event_watch.h"

namespace keyseq::ui {

EventWatch* EventServicing::watch_ = nullptr;

EventServicing::EventServicing() : own_watch_(std::make_unique<EventWatch>()) {
  if (watch_ == nullptr) watch_ = own_watch_.get();
}

EventServicing::~EventServicing() {
  if (watch_ == own_watch_.get()) watch_ = nullptr;
}

void EventServicing::ProcessMessages() {
  EventWatch* watch = watch_;
  if (watch != nullptr && !watch->Waiting()) return;
  QCoreApplication::processEvents();
  if (watch != nullptr) watch->Arm();
}

void EventServicing::Invalidate() {
  if (watch_ != nullptr) watch_->Invalidate();
}

}  // namespace keyseq::ui
