#ifndef KEYSEQ_UI_APP_UNIT1_TEST_H_
#define KEYSEQ_UI_APP_UNIT1_TEST_H_

#include <QObject>

#include "tests/ui/form_fixture.h"

/// The main window over a scratch folder: its form, START and STOP, and the
/// error box that ends a run. Each test gets a fresh Form1, shown, in a
/// fresh empty working directory.
class Unit1Test : public QObject {
  Q_OBJECT

 private slots:
  void init() { fixture_.SetUp(); }
  void cleanup() { fixture_.TearDown(); }

  void formMatchesItsDescription();
  void stopEndsRunAfterCurrentFile_data();
  void stopEndsRunAfterCurrentFile();
  void errorShowsOneBoxAndStartReadsKeyAfresh_data();
  void errorShowsOneBoxAndStartReadsKeyAfresh();
  void returnAndEnterPressTheFocusedButton_data();
  void returnAndEnterPressTheFocusedButton();
  void startDuringRunIsIgnored();

 private:
  keyseq::ui::testing::FormFixture fixture_;
};

#endif  // KEYSEQ_UI_APP_UNIT1_TEST_H_
