#ifndef KEYSEQ_UI_DESKTOP_TITLE_ECHO_H_
#define KEYSEQ_UI_DESKTOP_TITLE_ECHO_H_

// The title shown inside the main window where the desktop's title bar
// has no room for it.

class QWidget;

namespace keyseq::ui {

/// Where the window manager is KWin (KDE Plasma: on X11 the window manager
/// that names itself so, under Wayland a session whose
/// XDG_CURRENT_DESKTOP holds "KDE"), shows the title of `form`, a top-level
/// window, in a strip along the top of its client area, above START, and
/// keeps it there as the title changes: at an outer width of 119 pixels,
/// KWin's frame (Breeze) holds the icon, the minimise, maximise and close
/// boxes and no text, and it keeps those boxes whatever the window asks.
/// The strip is drawn only, so screen readers, which hear the window's
/// title, do not hear it twice. Does nothing elsewhere.
void EchoTitleWhereTitleBarHasNoRoom(QWidget& form);

}  // namespace keyseq::ui

#endif  // KEYSEQ_UI_DESKTOP_TITLE_ECHO_H_
