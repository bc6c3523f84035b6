#include "ui/desktop/wayland_window.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMessageLogContext>
#include <QObject>
#include <QString>
#include <QWidget>
#include <QtGlobal>
#include <cstdint>
#include <cstring>

#if KEYSEQ_HAVE_WAYLAND_CLIENT
#include <wayland-client.h>
#endif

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

#if KEYSEQ_HAVE_WAYLAND_CLIENT
// True when the compositor that Qt will connect to draws windows' title
// bars itself (it offers xdg-decoration, as KDE's and wlroots' do). Qt 6.4
// draws its own title bar only with a client buffer integration, so
// without one a window under Weston or GNOME would have no title bar and
// no close box.
bool CompositorDrawsTitleBars() {
  const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  if (!platform.isEmpty() && !platform.startsWith("wayland")) return false;
  // A socket handed over in WAYLAND_SOCKET is Qt's to take, once.
  if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
      qEnvironmentVariableIsSet("WAYLAND_SOCKET")) {
    return false;
  }
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) return false;
  bool offered = false;
  static const wl_registry_listener listener = {
      [](void* data, wl_registry*, std::uint32_t, const char* interface,
         std::uint32_t) {
        if (std::strcmp(interface, "zxdg_decoration_manager_v1") == 0) {
          *static_cast<bool*>(data) = true;
        }
      },
      [](void*, wl_registry*, std::uint32_t) {}};
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &listener, &offered);
  const bool answered = wl_display_roundtrip(display) >= 0;
  wl_registry_destroy(registry);
  wl_display_disconnect(display);
  return answered && offered;
}
#else
bool CompositorDrawsTitleBars() { return false; }
#endif

}  // namespace

void SetWaylandDefaults() {
  if (qEnvironmentVariableIsSet(kBufferIntegration) ||
      !CompositorDrawsTitleBars()) {
    return;
  }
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
