#include "ui/desktop/title_echo.h"

#include <QByteArray>
#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QString>
#include <QWidget>
#include <QtGlobal>

#if KEYSEQ_HAVE_XLIB
// Last: Xlib's macros (Bool, Status, None...) must not reach Qt's headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

namespace keyseq::ui {

namespace {

// The strip: above START (top 16), as wide as the window.
constexpr int kStripLeft = 16;
constexpr int kStripHeight = 16;

#if KEYSEQ_HAVE_XLIB
// The name the running X11 window manager gives itself
// (_NET_SUPPORTING_WM_CHECK's _NET_WM_NAME), or an empty one.
QByteArray WindowManagerName() {
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr || x11->display() == nullptr) return {};
  Display* display = x11->display();
  const auto window_of = [display](Window window, Atom name, Atom type,
                                   QByteArray& value) {
    Atom got_type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, name, 0, 1024, False, type,
                           &got_type, &format, &count, &after,
                           &data) != Success) {
      return false;
    }
    const bool found = data != nullptr && got_type == type && count > 0;
    if (found) {
      value =
          format == 32
              ? QByteArray(reinterpret_cast<const char*>(data), sizeof(long))
              : QByteArray(reinterpret_cast<const char*>(data), int(count));
    }
    if (data != nullptr) XFree(data);
    return found;
  };
  QByteArray check;
  if (!window_of(DefaultRootWindow(display),
                 XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False),
                 XA_WINDOW, check)) {
    return {};
  }
  const Window manager = *reinterpret_cast<const long*>(check.constData());
  QByteArray name;
  window_of(manager, XInternAtom(display, "_NET_WM_NAME", False),
            XInternAtom(display, "UTF8_STRING", False), name);
  return name;
}
#else
QByteArray WindowManagerName() { return {}; }
#endif

bool TitleBarHasNoRoom() {
  const QString platform = QGuiApplication::platformName();
  if (platform == QLatin1String("xcb")) return WindowManagerName() == "KWin";
  if (platform.startsWith(QLatin1String("wayland"))) {
    return qgetenv("XDG_CURRENT_DESKTOP").split(':').contains("KDE");
  }
  return false;
}

// The strip, a child of the form, drawing the form's title.
class TitleEcho final : public QWidget {
 public:
  explicit TitleEcho(QWidget& form) : QWidget(&form), form_(form) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(kStripLeft, 0, form.width() - kStripLeft, kStripHeight);
    form.installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::WindowTitleChange) {
      update();
    } else if (event->type() == QEvent::Resize) {
      resize(form_.width() - kStripLeft, kStripHeight);
    }
    return false;
  }

  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
                     form_.windowTitle());
  }

 private:
  QWidget& form_;
};

}  // namespace

void EchoTitleWhereTitleBarHasNoRoom(QWidget& form) {
  if (!TitleBarHasNoRoom()) return;
  new TitleEcho(form);
}

}  // namespace keyseq::ui
