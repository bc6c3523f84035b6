#ifndef KEYSEQ_UI_APP_APPLICATION_H_
#define KEYSEQ_UI_APP_APPLICATION_H_

// The application: the program's name and icon, the main form's close
// policy, and the dispatch of the form's handlers.

#include <QAbstractButton>
#include <QApplication>
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <chrono>
#include <exception>
#include <functional>

#include "ui/app/error_box.h"
#include "ui/desktop/taskbar_progress.h"
#include "ui/desktop/title_pacer.h"
#include "ui/events/event_servicing.h"

namespace keyseq::ui {

/// What an application is made with beyond its arguments; the program
/// takes the defaults.
struct ApplicationSetup {
  /// Shows the error boxes; null: each box's own modal loop
  /// (ModalErrorBoxPresenter). It must outlive the application.
  ErrorBoxPresenter* error_boxes = nullptr;
  /// The interval of the title pacer.
  std::chrono::nanoseconds title_interval = TitlePacer::kTitleInterval;
};

/// The program's application object: QApplication with keyseq's title,
/// icon, handler dispatch and close policy.
/// - The application title is TitleOf the program's path: the caption of
///   its error boxes and, as the application name, its name to the window
///   system and the task bar entry. Qt's application display name stays
///   unset, so window titles are shown as they are set.
/// - The window's click handlers run through its own dispatch, which shows
///   the error that ends a handler in the error box and lets no exception
///   of any kind into Qt's event loop.
/// - Closing the main window ends the program: at once when no handler is
///   running, otherwise as soon as the outermost handler has returned.
/// It owns the parts the window lends a run: the event servicing, the
/// title pacer and the task bar's progress.
class Application final : public QApplication {
  Q_OBJECT

 public:
  Application(int& argc, char** argv, const ApplicationSetup& setup = {});
  ~Application() override;

  /// The one Application; the process must have made it.
  static Application& Instance();

  /// The application title of the executable at `program_path`: its file
  /// name without folder and without everything from its first full stop
  /// on, every character after the first in lower case.
  static QString TitleOf(const QString& program_path);

  /// Makes `form` the main window: a close request to it ends the program
  /// (see the class comment), and the task bar shows it with the
  /// application's title and icon.
  void SetMainForm(QWidget* form);

  /// The pacer of the window titles a run sets.
  TitlePacer& Titles() { return titles_; }

  /// The run's progress on the task bar entry, on the session bus.
  TaskbarProgress& Taskbar() { return taskbar_; }

  /// Runs `handler` as the dispatch of one user event. Whatever ends it by
  /// a throw goes no further: an exception's message is shown in the error
  /// box, and anything else thrown as "Unknown error". Should the box
  /// itself fail, the message goes to stderr instead.
  void Dispatch(const std::function<void()>& handler);

  /// True while a handler dispatched by Dispatch has not returned.
  bool HandlerRunning() const { return dispatch_depth_ > 0; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Shows the error box for the exception being handled; never throws.
  void ShowCurrentException() noexcept;

  QString title_;
  // The title in the locale's encoding, for stderr.
  QByteArray local_title_;
  EventServicing servicing_;
  TitlePacer titles_;
  TaskbarProgress taskbar_;
  ModalErrorBoxPresenter modal_boxes_;
  ErrorBoxPresenter& error_boxes_;
  QPointer<QWidget> main_form_;
  int dispatch_depth_ = 0;
  bool terminate_requested_ = false;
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

#endif  // KEYSEQ_UI_APP_APPLICATION_H_
