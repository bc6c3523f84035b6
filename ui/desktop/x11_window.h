#ifndef KEYSEQ_UI_DESKTOP_X11_WINDOW_H_
#define KEYSEQ_UI_DESKTOP_X11_WINDOW_H_

// What the shown window needs of X11 through Xlib: one round trip.

namespace keyseq::ui {

/// Makes one round trip to the X server through Xlib, when the application
/// runs on X11 and keyseq was built with Xlib; does nothing otherwise.
///
/// Qt's X11 backend sets a window's WM_NAME through Xlib, and Xlib keeps a
/// record of every request it sends until it reads the server's answers
/// past it. Qt reads the connection through xcb, so Xlib never does and the
/// records pile up, some 30 bytes per title change. A round trip lets Xlib
/// drop them.
void SyncXlib();

}  // namespace keyseq::ui

#endif  // KEYSEQ_UI_DESKTOP_X11_WINDOW_H_
