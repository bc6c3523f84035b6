#ifndef KEYSEQ_UI_APPLICATION_H_
#define KEYSEQ_UI_APPLICATION_H_

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>
#include <exception>
#include <functional>

namespace keyseq::ui {

/// The program's application object. Beyond QApplication it keeps the
/// application title, runs the window's click handlers through its own
/// dispatch, which shows the error that ends a handler in the error box and
/// lets no exception into Qt's event loop, and ends the program when the
/// main window is closed: at once when no handler is running, otherwise as
/// soon as the outermost handler has returned.
class Application final : public QApplication {
  Q_OBJECT

 public:
  /// Sees every error box just before it is shown, so that a test can
  /// read it and close it. The box belongs to the application.
  using ErrorBoxObserver = std::function<void(QMessageBox& box)>;

  Application(int& argc, char** argv);

  /// The one Application; the process must have made it.
  static Application& Instance();

  /// The application title of the executable at `program_path`: its file
  /// name without folder and without everything from its first full stop
  /// on, every character after the first in lower case.
  static QString TitleOf(const QString& program_path);

  /// The title of this program, the caption of its error boxes and its
  /// name to the window system (the taskbar entry). Qt's application
  /// display name stays unset, so window titles are shown as they are set.
  const QString& Title() const { return title_; }

  /// Makes `form` the main window: a close request to it ends the program
  /// (see the class comment), and under a window manager that reports the
  /// frame, the frame takes the size the form has now once it is shown.
  void SetMainForm(QWidget* form);

  /// Dispatches every event waiting now and returns without waiting for
  /// new ones.
  static void ProcessMessages();

  /// Shows `title` as the title of `window`. Keeps the memory that the
  /// window system's client library spends on title changes bounded, so a
  /// run's 32,768 changes do not make the program grow.
  void SetWindowTitle(QWidget& window, const QString& title);

  /// Runs `handler` as the dispatch of one user event. An exception that
  /// ends it is shown in the error box and goes no further.
  void Dispatch(const std::function<void()>& handler);

  /// The error box for `error`: modal, the error icon, a single OK, the
  /// title as caption and the message, with its full stop, as plain text
  /// decoded from the locale's 8-bit encoding. A key line longer than a
  /// box can usefully show (200 characters) shows its start and an
  /// ellipsis. Returns after OK.
  void ShowException(const std::exception& error);

  /// Replaces the observer of error boxes (none by default).
  void SetErrorBoxObserver(ErrorBoxObserver observer);

  /// True while a handler dispatched by Dispatch has not returned.
  bool HandlerRunning() const { return dispatch_depth_ > 0; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Gives the main form's frame the outer size once the window manager has
  // put a frame around it; does nothing while there is none.
  void FitFrameToOuterSize();

  QString title_;
  QPointer<QWidget> main_form_;
  QSize outer_size_;
  bool frame_fitted_ = false;
  int dispatch_depth_ = 0;
  unsigned title_changes_ = 0;
  bool terminate_requested_ = false;
  ErrorBoxObserver error_box_observer_;
};

/// Connects a click of `button` to `handler` of `form` through the
/// application's dispatch.
template <typename Form>
void ConnectClick(QAbstractButton* button, Form* form,
                  void (Form::*handler)()) {
  QObject::connect(button, &QAbstractButton::clicked, form, [form, handler] {
    Application::Instance().Dispatch([form, handler] { (form->*handler)(); });
  });
}

}  // namespace keyseq::ui

#endif  // KEYSEQ_UI_APPLICATION_H_
