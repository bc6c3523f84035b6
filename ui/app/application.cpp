#include "ui/app/application.h"

#include <QEvent>
#include <QIcon>
#include <QtGlobal>
#include <cstdio>
#include <stdexcept>
#include <string>

// The icon's resource sits in a static library that nothing refers to by
// name, so it is registered by hand.
static void RegisterIconResource() { Q_INIT_RESOURCE(keyseq_icons); }

namespace keyseq::ui {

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
    icon.addFile(QStringLiteral(":/keyseq/%1.png").arg(size),
                 QSize(size, size));
  }
  return icon;
}

// Counts a dispatch as running for as long as it lives, however it ends.
class DispatchDepth {
 public:
  explicit DispatchDepth(int& depth) : depth_(depth) { ++depth_; }
  ~DispatchDepth() { --depth_; }
  DispatchDepth(const DispatchDepth&) = delete;
  DispatchDepth& operator=(const DispatchDepth&) = delete;

 private:
  int& depth_;
};

}  // namespace

Application::Application(int& argc, char** argv, const ApplicationSetup& setup)
    : QApplication(argc, argv),
      title_(TitleOf(QString::fromLocal8Bit(argc > 0 ? argv[0] : ""))),
      local_title_(title_.toLocal8Bit()),
      titles_(setup.title_interval),
      taskbar_(SessionBusIfKnown),
      error_boxes_(setup.error_boxes != nullptr ? *setup.error_boxes
                                                : modal_boxes_) {
  // The window system learns the program's name from these: the class part
  // of WM_CLASS is the application name, the instance part RESOURCE_NAME
  // unless the user set it.
  setApplicationName(title_);
  if (!qEnvironmentVariableIsSet("RESOURCE_NAME")) {
    qputenv("RESOURCE_NAME", local_title_);
  }
  setDesktopFileName(QLatin1String(kDesktopFileName));
  setWindowIcon(ProgramIcon());
}

Application::~Application() = default;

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
}

void Application::Dispatch(const std::function<void()>& handler) {
  {
    const DispatchDepth depth(dispatch_depth_);
    try {
      handler();
    } catch (...) {
      ShowCurrentException();
    }
  }
  // Ending the event loop only now lets a run that was asked to close go on
  // to its end and show its error box first.
  if (dispatch_depth_ == 0 && terminate_requested_) {
    terminate_requested_ = false;
    QCoreApplication::exit(0);
  }
}

void Application::ShowCurrentException() noexcept {
  constexpr char kUnknownError[] = "Unknown error";
  std::string message;
  try {
    try {
      throw;
    } catch (const std::exception& error) {
      message = error.what();
      ShowErrorBox(error, title_, main_form_, error_boxes_);
    } catch (...) {
      message = kUnknownError;
      ShowErrorBox(std::runtime_error(kUnknownError), title_, main_form_,
                   error_boxes_);
    }
  } catch (...) {
    // No box could be shown; the error is not lost for that.
    std::fprintf(stderr, "%s: %s\n", local_title_.constData(),
                 message.empty() ? kUnknownError : message.c_str());
  }
}

bool Application::eventFilter(QObject* watched, QEvent* event) {
  if (watched != main_form_ || event->type() != QEvent::Close) {
    return QApplication::eventFilter(watched, event);
  }
  if (HandlerRunning()) {
    // The run goes on, title and STOP working; Dispatch ends the program
    // when it returns.
    terminate_requested_ = true;
    event->ignore();
    return true;
  }
  QCoreApplication::exit(0);
  return false;
}

}  // namespace keyseq::ui
