#include "ui/desktop/frame_buttons.h"

#include <QGuiApplication>
#include <QString>
#include <QWidget>

#if KEYSEQ_HAVE_XLIB
// Last: Xlib's macros (Bool, Status, None...) must not reach Qt's headers.
#include <X11/Xlib.h>
#endif

namespace keyseq::ui {

namespace {

// The Motif window manager hint: which of `functions` and `decorations` it
// sets, and their bits.
constexpr long kHintsFunctions = 1L << 0;
constexpr long kHintsDecorations = 1L << 1;
constexpr long kFunctionResize = 1L << 1;
constexpr long kFunctionMove = 1L << 2;
constexpr long kFunctionClose = 1L << 5;
constexpr long kDecorationBorder = 1L << 1;
constexpr long kDecorationResizeHandles = 1L << 2;
constexpr long kDecorationTitle = 1L << 3;

}  // namespace

void AskForTitleAndCloseOnly(QWidget& form) {
#if KEYSEQ_HAVE_XLIB
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr || x11->display() == nullptr) return;
  Display* display = x11->display();
  // Makes the native window, and Qt's hint with it, so that this one stays.
  const auto window = static_cast<Window>(form.winId());
  // flags, functions, decorations, input mode, status
  const long hints[5] = {
      kHintsFunctions | kHintsDecorations,
      kFunctionResize | kFunctionMove | kFunctionClose,
      kDecorationBorder | kDecorationResizeHandles | kDecorationTitle, 0, 0};
  const Atom name = XInternAtom(display, "_MOTIF_WM_HINTS", False);
  XChangeProperty(display, window, name, name, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(hints), 5);
  XFlush(display);
#else
  (void)form;
#endif
}

}  // namespace keyseq::ui
