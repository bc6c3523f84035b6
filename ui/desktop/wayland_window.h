#ifndef KEYSEQ_UI_DESKTOP_WAYLAND_WINDOW_H_
#define KEYSEQ_UI_DESKTOP_WAYLAND_WINDOW_H_

// What keyseq adds to Qt's Wayland platform: shared-memory buffers where
// that keeps the window's title bar, and a title bar redrawn with each
// title.

class QWidget;

namespace keyseq::ui {

/// Makes Qt's Wayland client draw into shared memory, as it does for any
/// widget window anyway, instead of loading EGL and the system's GL driver
/// at start (some 40 ms and 50 MB): QT_WAYLAND_CLIENT_BUFFER_INTEGRATION=
/// none, without Qt's warning that it loaded no integration of that name.
/// Only where the user has not set that variable and the compositor draws
/// title bars itself: Qt draws its own only with a buffer integration.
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
