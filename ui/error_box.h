#ifndef KEYSEQ_UI_ERROR_BOX_H_
#define KEYSEQ_UI_ERROR_BOX_H_

// The error box: the message box that shows the error that ended a run.

#include <QMessageBox>
#include <QString>
#include <QWidget>

namespace keyseq::ui {

/// A message box with the error icon, a single OK, `caption` as its caption
/// and `message`, plain text, as its text. The message wraps at the box's
/// width, between words where it can and anywhere in a word too long for a
/// line, as a terminal breaks it, so that all of it shows; the box keeps
/// to a width its screen holds. The message is given once, here.
class ErrorBox final : public QMessageBox {
 public:
  ErrorBox(const QString& caption, const QString& message, QWidget* parent);
};

}  // namespace keyseq::ui

#endif  // KEYSEQ_UI_ERROR_BOX_H_
