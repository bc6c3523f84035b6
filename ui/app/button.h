#ifndef KEYSEQ_UI_APP_BUTTON_H_
#define KEYSEQ_UI_APP_BUTTON_H_

// The form's push button, TButton.

#include <QPushButton>

class QKeyEvent;

/// The form's push button. Return and Enter press it when it has the focus,
/// as Space does; it never becomes a default button, so neither key presses
/// a button that does not have the focus.
class TButton : public QPushButton {
  Q_OBJECT

 public:
  explicit TButton(QWidget* parent = nullptr);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

#endif  // KEYSEQ_UI_APP_BUTTON_H_
