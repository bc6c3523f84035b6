#ifndef KEYSEQ_UI_DESKTOP_TITLE_PACER_TEST_H_
#define KEYSEQ_UI_DESKTOP_TITLE_PACER_TEST_H_

#include <QObject>

#include "tests/ui/form_fixture.h"

/// The title's pacing during a run in the window, however the run ends.
class TitlePacerTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { fixture_.SetUp(); }
  void cleanup() { fixture_.TearDown(); }

  void titleReachesWindowAtDisplayPace_data();
  void titleReachesWindowAtDisplayPace();

 private:
  keyseq::ui::testing::FormFixture fixture_;
};

#endif  // KEYSEQ_UI_DESKTOP_TITLE_PACER_TEST_H_
