#ifndef KEYSEQ_UI_DESKTOP_WAYLAND_WINDOW_H_
#define KEYSEQ_UI_DESKTOP_WAYLAND_WINDOW_H_

// What keyseq adds to Qt's Wayland platform: shared-memory buffers where
// that keeps the window's title bar, X11 through XWayland where the
// compositor leaves title bars to the client, and a title bar redrawn with
// each title.

class QWidget;

namespace keyseq::ui {

/// Makes Qt's Wayland client draw into shared memory, as it does for any
/// widget window anyway, instead of loading EGL and the system's GL driver
/// at start (some 40 ms and 50 MB): QT_WAYLAND_CLIENT_BUFFER_INTEGRATION=
/// none, without Qt's warning that it loaded no integration of that name.
/// Only where the user has not set that variable and the compositor draws
/// title bars itself: Qt draws its own only with a buffer integration.
/// Where the compositor leaves title bars to the client (GNOME, Weston),
/// the user has not set QT_QPA_PLATFORM and DISPLAY names an X server that
/// answers (XWayland), chooses Qt's X11 platform instead: the window gets
/// the desktop's own frame (its boxes, window menu and look, and room for
/// all five digits of the title where Qt's title bar leaves one), and X11
/// needs no GL buffers.
/// Call before the application is made.
void SetWaylandDefaults();

/// Has the title bar that Qt draws itself under Wayland (client-side
/// decoration) redrawn whenever the title of `form`, a top-level window,
/// changes: Qt marks it stale but draws it only with the window's next
/// frame, which a run that only changes the title never makes. Does
/// nothing on other platforms.
void RedrawTitleBarWithTitle(QWidget& form);

}  // namespace keyseq::ui

#endif  // KEYSEQ_UI_DESKTOP_WAYLAND_WINDOW_H_
