#ifndef KEYSEQ_UI_DESKTOP_ACCESSIBILITY_TEST_H_
#define KEYSEQ_UI_DESKTOP_ACCESSIBILITY_TEST_H_

#include <QObject>
#include <memory>

#include "ui/app/Unit1.h"

/// The main window as assistive technologies see it through Qt's
/// accessibility interfaces: a frame named by its title, with push buttons.
class AccessibilityTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void formIsAFrameNamedByItsTitle();

 private:
  std::unique_ptr<TForm1, MainFormDeleter> form_;
};

#endif  // KEYSEQ_UI_DESKTOP_ACCESSIBILITY_TEST_H_
