#ifndef KEYSEQ_UI_APPLICATION_H_
#define KEYSEQ_UI_APPLICATION_H_

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "ui/taskbar_progress.h"

namespace keyseq::ui {

class EventWatch;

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

  /// How often at most a title reaches the window system during a run: as
  /// often as a display shows it. A window manager redraws the frame for
  /// each change, and one flooded with them falls behind and holds back the
  /// user's clicks.
  static constexpr std::chrono::nanoseconds kTitleInterval{16'666'667};

  Application(int& argc, char** argv);
  ~Application() override;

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
  /// frame, the frame takes the size the form has now once it is shown. It
  /// is a frame named by its title to screen readers, and under Wayland
  /// its title bar follows its title.
  void SetMainForm(QWidget* form);

  /// Dispatches every event waiting now and returns without waiting for
  /// new ones. When nothing is waiting (see EventWatch) it returns at once.
  static void ProcessMessages();

  /// Makes `title`, Latin-1 text, the title of `window`. The window system
  /// sees it at once when the last title it saw is older than the title
  /// interval, otherwise when the interval has passed (at a later
  /// servicing), unless a newer title has replaced it by then;
  /// FlushWindowTitle() shows it at once. A title held back costs no
  /// allocation. Keeps the memory that the window system's client library
  /// spends on title changes bounded.
  void SetWindowTitle(QWidget& window, std::string_view title);

  /// Shows the title waiting for its interval now, if there is one.
  void FlushWindowTitle();

  /// Replaces the title interval (kTitleInterval by default); zero shows
  /// every title at once.
  void SetTitleInterval(std::chrono::nanoseconds interval) {
    title_interval_ = interval;
  }

  /// The run's progress on the task bar entry.
  TaskbarProgress& Taskbar() { return taskbar_; }

  /// True when event servicing takes the fast path when nothing waits.
  bool FastServicing() const;

  /// Runs `handler` as the dispatch of one user event. An exception that
  /// ends it is shown in the error box and goes no further.
  void Dispatch(const std::function<void()>& handler);

  /// The error box for `error` (an ErrorBox, which wraps the message so
  /// that all of it shows): modal, the error icon, a single OK, the title
  /// as caption and the message, with its full stop, as plain text decoded
  /// from the locale's 8-bit encoding. A key line longer than a box can
  /// usefully show (200 characters) shows its start and an ellipsis.
  /// Returns after OK.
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

  // Shows the waiting title, if any.
  void ShowWaitingTitle();

  // The watch of the main thread's loop; the servicing reads it without
  // going through the instance.
  static EventWatch* event_watch_;

  QString title_;
  std::unique_ptr<EventWatch> watch_;
  TaskbarProgress taskbar_;
  std::chrono::nanoseconds title_interval_ = kTitleInterval;
  QTimer title_timer_;
  QPointer<QWidget> titled_window_;
  std::string waiting_title_;
  bool title_waiting_ = false;
  std::chrono::steady_clock::time_point title_shown_at_;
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
