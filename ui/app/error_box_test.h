#ifndef KEYSEQ_UI_APP_ERROR_BOX_TEST_H_
#define KEYSEQ_UI_APP_ERROR_BOX_TEST_H_

#include <QObject>

/// The error box as it is drawn: all of its message inside it, the box
/// inside the screen, for key lines of every shape.
class ErrorBoxTest : public QObject {
  Q_OBJECT

 private slots:
  void showsAllOfItsText_data();
  void showsAllOfItsText();
  void showsTheKeyLineAsItsOwn_data();
  void showsTheKeyLineAsItsOwn();
  void showsTheKeyLineAsItsOwnInALanguageLocale_data();
  void showsTheKeyLineAsItsOwnInALanguageLocale();
};

#endif  // KEYSEQ_UI_APP_ERROR_BOX_TEST_H_
