#ifndef KEYSEQ_UI_EVENTS_EVENT_SERVICING_H_
#define KEYSEQ_UI_EVENTS_EVENT_SERVICING_H_

// Event servicing: the run's ProcessMessages, a full dispatch only when the
// event watch has seen something that may wait.

#include <memory>

namespace keyseq::ui {

class EventWatch;

/// The main thread's event servicing, with the event watch that lets it
/// skip a dispatch that would find nothing to do. The application makes
/// one; one lives at a time.
class EventServicing {
 public:
  /// Watches the main thread's event loop; call on the main thread once
  /// the application object exists (see EventWatch).
  EventServicing();
  ~EventServicing();

  EventServicing(const EventServicing&) = delete;
  EventServicing& operator=(const EventServicing&) = delete;

  /// Dispatches every event waiting now and returns without waiting for
  /// new ones. When nothing is waiting (see EventWatch) it returns at once;
  /// while no EventServicing lives, every call is a full dispatch.
  static void ProcessMessages();

  /// Makes the next servicing a full dispatch. For code that runs on the
  /// main thread outside a dispatch and may have started a timer there:
  /// registering one wakes nothing.
  static void Invalidate();

 private:
  // The living servicing's watch; ProcessMessages reads it without an
  // instance.
  static EventWatch* watch_;
  std::unique_ptr<EventWatch> own_watch_;
};

}  // namespace keyseq::ui

#endif  // KEYSEQ_UI_EVENTS_EVENT_SERVICING_H_
