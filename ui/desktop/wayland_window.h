#ifndef KEYSEQ_UI_DESKTOP_WAYLAND_WINDOW_H_
#define KEYSEQ_UI_DESKTOP_WAYLAND_WINDOW_H_

// What the shown window adds to Qt's Wayland platform: a title bar redrawn
// with each title. Which platform Qt starts on is ui/startup/'s choice
// (platform_choice.h).

class QWidget;

namespace keyseq::ui {

/// Has the title bar that Qt draws itself under Wayland (client-side
/// decoration) redrawn whenever the title of `form`, a top-level window,
/// changes: Qt marks it stale but draws it only with the window's next
/// frame, which a run that only changes the title never makes. Does
/// nothing on other platforms.
void RedrawTitleBarWithTitle(QWidget& form);

}  // namespace keyseq::ui

#endif  // KEYSEQ_UI_DESKTOP_WAYLAND_WINDOW_H_
