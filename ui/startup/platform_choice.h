#ifndef KEYSEQ_UI_STARTUP_PLATFORM_CHOICE_H_
#define KEYSEQ_UI_STARTUP_PLATFORM_CHOICE_H_

// The platform Qt starts on under Wayland, chosen before Qt starts: shared
// memory buffers where the compositor draws title bars, XWayland where it
// leaves them to the client.

namespace keyseq::ui {

/// Makes Qt's Wayland client draw into shared memory, as it does for any
/// widget window anyway, instead of loading EGL and the system's GL driver
/// at start (some 40 ms and 50 MB): QT_WAYLAND_CLIENT_BUFFER_INTEGRATION=
/// none, without Qt's warning that it loaded no integration of that name.
/// Only where the user has not set that variable and the compositor draws
/// title bars itself: Qt draws its own only with a buffer integration.
/// Where the compositor leaves title bars to the client (GNOME, Weston),
/// the user has named no platform (PlatformsQtTries) and DISPLAY names an X
/// server that answers (XWayland), chooses Qt's X11 platform instead: the
/// window gets the desktop's own frame (its boxes, window menu and look, and
/// room for all five digits of the title where Qt's title bar leaves one), and
/// X11 needs no GL buffers. Call before the application is made.
void SetWaylandDefaults();

}  // namespace keyseq::ui

#endif  // KEYSEQ_UI_STARTUP_PLATFORM_CHOICE_H_
