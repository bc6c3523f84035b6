#ifndef KEYSEQ_UI_APPLICATION_TEST_H_
#define KEYSEQ_UI_APPLICATION_TEST_H_

#include <QObject>

#include "ui/application.h"

/// The application title taken from the program's path.
class ApplicationTest : public QObject {
  Q_OBJECT

 private slots:
  void titleOfProgramPath_data();
  void titleOfProgramPath();
};

#endif  // KEYSEQ_UI_APPLICATION_TEST_H_
