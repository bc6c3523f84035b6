#include "ui/wayland_window.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMessageLogContext>
#include <QObject>
#include <QString>
#include <QWidget>
#include <QtGlobal>
#include <cstring>

namespace keyseq::ui {

namespace {

constexpr char kBufferIntegration[] = "QT_WAYLAND_CLIENT_BUFFER_INTEGRATION";

QtMessageHandler next_handler = nullptr;

// Qt's Wayland client says that it loaded no buffer integration named
// "none" and lists those it has: with keyseq's default, that is the point.
// Everything else goes on to the handler before.
void DropNoBufferIntegrationNotes(QtMsgType type,
                                  const QMessageLogContext& context,
                                  const QString& message) {
  if (type == QtWarningMsg && context.category != nullptr &&
      std::strcmp(context.category, "qt.qpa.wayland") == 0 &&
      (message.startsWith(QLatin1String(
           "Failed to load client buffer integration: \"none\"")) ||
       message.startsWith(
           QLatin1String("Available client buffer integrations:")))) {
    return;
  }
  next_handler(type, context, message);
}

// Repaints the form after each change of its title.
class TitleBarRedraw final : public QObject {
 public:
  explicit TitleBarRedraw(QWidget& form) : QObject(&form) {
    form.installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::WindowTitleChange) {
      static_cast<QWidget*>(watched)->update();
    }
    return false;
  }
};

}  // namespace

void SetWaylandDefaults() {
  if (qEnvironmentVariableIsSet(kBufferIntegration)) return;
  qputenv(kBufferIntegration, "none");
  next_handler = qInstallMessageHandler(DropNoBufferIntegrationNotes);
}

void RedrawTitleBarWithTitle(QWidget& form) {
  if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
    return;
  }
  new TitleBarRedraw(form);
}

}  // namespace keyseq::ui
