#ifndef KEYSEQ_UI_APPLICATION_TEST_H_
#define KEYSEQ_UI_APPLICATION_TEST_H_

#include <QObject>

#include "ui/application.h"

/// The application title taken from the program's path, the program's
/// desktop entry and icon, and 8-bit text decoded as the locale decodes
/// it, whole or only its start.
class ApplicationTest : public QObject {
  Q_OBJECT

 private slots:
  void titleOfProgramPath_data();
  void titleOfProgramPath();
  void namesItsDesktopEntryAndIcon();
  void decodesTheLocalesCharacterSet_data();
  void decodesTheLocalesCharacterSet();
  void decodesTheStartOfALongText_data();
  void decodesTheStartOfALongText();
  void decodingTheStartReadsNoFurther();
};

#endif  // KEYSEQ_UI_APPLICATION_TEST_H_
