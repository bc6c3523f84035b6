#ifndef KEYSEQ_UI_APP_ERROR_BOX_H_
#define KEYSEQ_UI_APP_ERROR_BOX_H_

// The error box: the message box that shows the error that ended a run.

#include <QMessageBox>
#include <QString>
#include <QWidget>
#include <exception>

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

/// Shows error boxes for their owner and returns once each is closed.
class ErrorBoxPresenter {
 public:
  virtual ~ErrorBoxPresenter() = default;
  /// Shows `box`, application-modal, and returns once it is closed.
  virtual void Present(QMessageBox& box) = 0;
};

/// The program's presenter: the box's own modal loop, until OK.
class ModalErrorBoxPresenter final : public ErrorBoxPresenter {
 public:
  void Present(QMessageBox& box) override { box.exec(); }
};

/// Shows the error box for `error` through `presenter`, over `parent`:
/// modal, `caption` as its caption, and the message with its full stop as
/// plain text decoded from the locale's 8-bit encoding. A key line in the
/// message is shown as keyseq-cli shows it, with the characters that would
/// hide, reorder or imitate text as escapes (see ShowTextStart), and in a
/// direction of its own (between U+2068 and U+2069), so that nothing in it
/// moves the message's own words; of a line longer than a box can usefully
/// show (200 characters) the box shows its start and an ellipsis. Returns
/// after OK.
void ShowErrorBox(const std::exception& error, const QString& caption,
                  QWidget* parent, ErrorBoxPresenter& presenter);

}  // namespace keyseq::ui

#endif  // KEYSEQ_UI_APP_ERROR_BOX_H_
