#include "ui/application.h"

#include <QEvent>
#include <QIcon>
#include <QMessageBox>
#include <QRect>
#include <QtGlobal>
#include <string>

#include "platform/exceptions.h"
#include "ui/accessibility.h"
#include "ui/error_box.h"
#include "ui/event_watch.h"
#include "ui/locale_text.h"
#include "ui/wayland_window.h"
#include "ui/xlib_sync.h"

// The icon's resource sits in a static library that nothing refers to by
// name, so it is registered by hand.
static void RegisterIconResource() { Q_INIT_RESOURCE(keyseq_icons); }

namespace keyseq::ui {

EventWatch* Application::event_watch_ = nullptr;

namespace {

// The name of the installed desktop entry, keyseq.desktop, whatever the
// executable is called: desktops find the window's icon and its taskbar
// entry through it.
constexpr char kDesktopFileName[] = "keyseq";

// The icon the desktop entry names, also the window's.
QIcon ProgramIcon() {
  RegisterIconResource();
  QIcon icon;
  for (int size : {16, 32, 48, 64, 128, 256}) {
    icon.addFile(QStringLiteral(":/keyseq/%1.png").arg(size), QSize(size, size));
  }
  return icon;
}

// A box shows at most this many characters of a key line: a longer one
// shows its start and an ellipsis, and the box still opens at once.
constexpr qsizetype kShownLineCharacters = 200;

// The text of the box for `error`: its message with the full stop, decoded.
QString BoxText(const std::exception& error) {
  const std::string_view message = error.what();
  const auto* convert = dynamic_cast<const ConvertError*>(&error);
  if (convert != nullptr && convert->text().size() > kShownLineCharacters) {
    const std::string_view line = convert->text();
    const std::size_t line_start = std::size_t(line.data() - message.data());
    return DecodeLocaleText(message.substr(0, line_start)) +
           DecodeLocaleTextStart(line, kShownLineCharacters) +
           DecodeLocaleText(WithFullStop(message.substr(line_start + line.size())));
  }
  return DecodeLocaleText(WithFullStop(message));
}

}  // namespace

Application::Application(int& argc, char** argv)
    : QApplication(argc, argv),
      title_(TitleOf(QString::fromLocal8Bit(argc > 0 ? argv[0] : ""))),
      watch_(std::make_unique<EventWatch>()) {
  event_watch_ = watch_.get();
  title_timer_.setSingleShot(true);
  title_timer_.setTimerType(Qt::PreciseTimer);
  connect(&title_timer_, &QTimer::timeout, this,
          &Application::ShowWaitingTitle);
  // The window system learns the program's name from these: the class part
  // of WM_CLASS is the application name, the instance part RESOURCE_NAME
  // unless the user set it.
  setApplicationName(title_);
  if (!qEnvironmentVariableIsSet("RESOURCE_NAME")) {
    qputenv("RESOURCE_NAME", title_.toLocal8Bit());
  }
  setDesktopFileName(QLatin1String(kDesktopFileName));
  setWindowIcon(ProgramIcon());
}

Application::~Application() { event_watch_ = nullptr; }

Application& Application::Instance() {
  return *static_cast<Application*>(QCoreApplication::instance());
}

QString Application::TitleOf(const QString& program_path) {
  QString name =
      program_path.mid(program_path.lastIndexOf(QLatin1Char('/')) + 1);
  const qsizetype full_stop = name.indexOf(QLatin1Char('.'));
  if (full_stop >= 0) name.truncate(full_stop);
  return name.left(1) + name.mid(1).toLower();
}

void Application::SetMainForm(QWidget* form) {
  main_form_ = form;
  outer_size_ = form->size();
  frame_fitted_ = false;
  // Closing the main form ends the program, whatever other windows exist;
  // the filter below decides when.
  setQuitOnLastWindowClosed(false);
  // The taskbar entry shows the icon name where the window manager uses
  // it (_NET_WM_ICON_NAME); the title stays the form's.
  form->setWindowIconText(title_);
  // The application's icon alone does not reach the window system on X11
  // (_NET_WM_ICON); given to the form, it does.
  form->setWindowIcon(windowIcon());
  form->installEventFilter(this);
  MakeFrameForScreenReaders(*form);
  RedrawTitleBarWithTitle(*form);
}

void Application::ProcessMessages() {
  EventWatch* watch = event_watch_;
  if (watch != nullptr && !watch->Waiting()) return;
  QCoreApplication::processEvents();
  if (watch != nullptr) watch->Arm();
}

bool Application::FastServicing() const { return watch_->Active(); }

void Application::SetWindowTitle(QWidget& window, std::string_view title) {
  if (titled_window_ != &window) {
    FlushWindowTitle();
    titled_window_ = &window;
  }
  waiting_title_ = title;
  title_waiting_ = true;
  // While the timer runs, it shows the newest title when it fires.
  if (title_timer_.isActive()) return;
  const auto since = std::chrono::steady_clock::now() - title_shown_at_;
  if (since >= title_interval_) {
    ShowWaitingTitle();
  } else {
    title_timer_.start(std::chrono::ceil<std::chrono::milliseconds>(
        title_interval_ - since));
    watch_->Invalidate();
  }
}

void Application::FlushWindowTitle() {
  title_timer_.stop();
  ShowWaitingTitle();
}

void Application::ShowWaitingTitle() {
  if (!title_waiting_) return;
  title_waiting_ = false;
  if (titled_window_ == nullptr) return;
  // One round trip per 1,024 changes: Xlib's records of them stay below
  // 40 KiB, and the round trips cost nothing a user could see.
  constexpr unsigned kChangesPerSync = 1024;
  titled_window_->setWindowTitle(QString::fromLatin1(
      waiting_title_.data(), qsizetype(waiting_title_.size())));
  // Whatever the change set off (the title's signal, its events) may have
  // started a timer.
  watch_->Invalidate();
  title_shown_at_ = std::chrono::steady_clock::now();
  if (++title_changes_ % kChangesPerSync == 0) SyncXlib();
}

void Application::Dispatch(const std::function<void()>& handler) {
  ++dispatch_depth_;
  try {
    handler();
  } catch (const std::exception& error) {
    ShowException(error);
  }
  --dispatch_depth_;
  // Ending the event loop only now lets a run that was asked to close go on
  // to its end and show its error box first.
  if (dispatch_depth_ == 0 && terminate_requested_) {
    terminate_requested_ = false;
    QCoreApplication::exit(0);
  }
}

void Application::ShowException(const std::exception& error) {
  ErrorBox box(title_, BoxText(error), main_form_);
  box.setWindowModality(Qt::ApplicationModal);
  if (error_box_observer_) error_box_observer_(box);
  box.exec();
}

void Application::SetErrorBoxObserver(ErrorBoxObserver observer) {
  error_box_observer_ = std::move(observer);
}

bool Application::eventFilter(QObject* watched, QEvent* event) {
  if (watched != main_form_) return QApplication::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::Close:
      if (HandlerRunning()) {
        // The run goes on, title and STOP working; Dispatch ends the
        // program when it returns.
        terminate_requested_ = true;
        event->ignore();
        return true;
      }
      QCoreApplication::exit(0);
      return false;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::WindowActivate:
      if (!frame_fitted_) FitFrameToOuterSize();
      return false;
    default:
      return false;
  }
}

void Application::FitFrameToOuterSize() {
  // The frame is known once the window manager has reparented the window;
  // its position stays where the form was placed.
  const QRect frame = main_form_->frameGeometry();
  const QRect client = main_form_->geometry();
  if (frame == client) return;
  frame_fitted_ = true;
  main_form_->resize(outer_size_ - (frame.size() - client.size()));
}

}  // namespace keyseq::ui
