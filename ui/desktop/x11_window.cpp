#include "ui/desktop/x11_window.h"

#include <QGuiApplication>

#if KEYSEQ_HAVE_XLIB
// Last: Xlib's macros (Bool, Status, None...) must not reach Qt's headers.
#include <X11/Xlib.h>
#endif

namespace keyseq::ui {

void SyncXlib() {
#if KEYSEQ_HAVE_XLIB
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr || x11->display() == nullptr) return;
  XSync(x11->display(), False);
#endif
}

}  // namespace keyseq::ui
