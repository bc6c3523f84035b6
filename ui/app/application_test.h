#ifndef KEYSEQ_UI_APP_APPLICATION_TEST_H_
#define KEYSEQ_UI_APP_APPLICATION_TEST_H_

#include <QObject>

#include "tests/ui/form_fixture.h"

/// The application: its title taken from the program's path, its desktop
/// entry and icon, the dispatch that keeps whatever a handler throws out of
/// Qt's loop, and closing the main window, idle and during a run.
class ApplicationTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { fixture_.SetUp(); }
  void cleanup() { fixture_.TearDown(); }

  void titleOfProgramPath_data();
  void titleOfProgramPath();
  void namesItsDesktopEntryAndIcon();
  void dispatchShowsWhateverEndsAHandler_data();
  void dispatchShowsWhateverEndsAHandler();
  void failingErrorBoxStaysInTheDispatch();
  void closeWhileIdleExits();
  void closeDuringRunExitsWhenRunEnds_data();
  void closeDuringRunExitsWhenRunEnds();

 private:
  keyseq::ui::testing::FormFixture fixture_;
};

#endif  // KEYSEQ_UI_APP_APPLICATION_TEST_H_
