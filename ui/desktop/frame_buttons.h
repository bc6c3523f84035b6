#ifndef KEYSEQ_UI_DESKTOP_FRAME_BUTTONS_H_
#define KEYSEQ_UI_DESKTOP_FRAME_BUTTONS_H_

// The main window's frame on X11 reduced to what leaves its title bar room
// for a five-digit title: a title and a close box.

class QWidget;

namespace keyseq::ui {

/// Under X11, asks the window manager (_MOTIF_WM_HINTS) to give `form`, a
/// top-level window, a border, a title and a close box only, and to let it
/// be moved, resized and closed but not minimised or maximised: at an outer
/// width of 119 pixels, a title bar that also holds an icon, a minimise and
/// a maximise box (xfwm4, openbox) cuts a five-digit title to its first
/// digits. The window menu stays on the window manager's key. Window
/// managers that read no such hint draw what they drew. Call before the form
/// is shown; Qt writes its own hint when it makes the native window, which
/// this makes first. Does nothing on other platforms.
void AskForTitleAndCloseOnly(QWidget& form);

}  // namespace keyseq::ui

#endif  // KEYSEQ_UI_DESKTOP_FRAME_BUTTONS_H_
