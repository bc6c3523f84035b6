#include "ui/startup/platform_choice.h"

#include <QMessageLogContext>
#include <QString>
#include <QtGlobal>
#include <cstdint>
#include <cstring>

#include "ui/startup/display_check.h"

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

// Who draws the title bars of the compositor Qt would connect to.
enum class TitleBars {
  kNoCompositor,  // no Wayland platform asked for, or none answered
  kCompositor,    // it offers xdg-decoration, as KDE's and wlroots' do
  kClient,        // it leaves them to the client, as GNOME and Weston do
};

#if KEYSEQ_HAVE_WAYLAND_CLIENT
TitleBars TitleBarsOfCompositor(const QtPlatforms& platforms) {
  if (platforms.entries.empty() ||
      !IsWaylandPlatform(platforms.entries.front())) {
    return TitleBars::kNoCompositor;
  }
  // A socket handed over in WAYLAND_SOCKET is Qt's to take, once.
  if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
      qEnvironmentVariableIsSet("WAYLAND_SOCKET")) {
    return TitleBars::kNoCompositor;
  }
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) return TitleBars::kNoCompositor;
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
  if (!answered) return TitleBars::kNoCompositor;
  return offered ? TitleBars::kCompositor : TitleBars::kClient;
}
#else
TitleBars TitleBarsOfCompositor(const QtPlatforms&) {
  return TitleBars::kNoCompositor;
}
#endif

}  // namespace

void SetWaylandDefaults() {
  const QtPlatforms platforms = PlatformsQtTries();
  switch (TitleBarsOfCompositor(platforms)) {
    case TitleBars::kNoCompositor:
      return;
    case TitleBars::kCompositor:
      if (qEnvironmentVariableIsSet(kBufferIntegration)) return;
      qputenv(kBufferIntegration, "none");
      next_handler = qInstallMessageHandler(DropNoBufferIntegrationNotes);
      return;
    case TitleBars::kClient:
      // The desktop's own frame instead of the one Qt draws, which needs GL
      // buffers and cuts a five-digit title at this width.
      if (!platforms.named_by_user && XServerAnswers()) {
        qputenv("QT_QPA_PLATFORM", "xcb");
      }
      return;
  }
}

}  // namespace keyseq::ui
