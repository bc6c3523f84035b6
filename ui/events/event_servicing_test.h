#ifndef KEYSEQ_UI_EVENTS_EVENT_SERVICING_TEST_H_
#define KEYSEQ_UI_EVENTS_EVENT_SERVICING_TEST_H_

#include <QObject>

#include "tests/ui/form_fixture.h"

/// Event servicing during a run in the window: posted events, other
/// threads' posts, timers, ready sockets, moves and repaints are each
/// handled at the next servicing, or once they fall due.
class EventServicingTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { fixture_.SetUp(); }
  void cleanup() { fixture_.TearDown(); }

  void postedEventIsDispatchedAtTheNextLine();
  void eventPostedFromAnotherThreadIsDispatchedAtTheNextLine();
  void timerFallingDueDuringRunFires();
  void readySocketIsServicedDuringRun();
  void moveAndRepaintDuringRunAreHandled();

 private:
  keyseq::ui::testing::FormFixture fixture_;
};

#endif  // KEYSEQ_UI_EVENTS_EVENT_SERVICING_TEST_H_
