#ifndef KEYSEQ_UI_DESKTOP_TITLE_ECHO_H_
#define KEYSEQ_UI_DESKTOP_TITLE_ECHO_H_

// The title shown inside the main window as well as in its title bar.

class QWidget;

namespace keyseq::ui {

/// Shows the title of `form`, a top-level window, in a strip along the top
/// of its client area (y 0 to 15, from x 16 to the right edge, above START)
/// and keeps it there as the title changes. The title is the run's progress
/// display, and a title bar 119 pixels wide holds it whole only where the
/// desktop's frame leaves it the room: many frames fill it with their icon
/// and their boxes, cut it to its first digits, or draw no title at all.
/// The strip reads the same on every desktop, whatever its frame holds.
/// It is drawn only, so screen readers, which hear the window's title, do
/// not hear it twice.
void EchoTitleInWindow(QWidget& form);

}  // namespace keyseq::ui

#endif  // KEYSEQ_UI_DESKTOP_TITLE_ECHO_H_
