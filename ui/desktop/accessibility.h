#ifndef KEYSEQ_UI_DESKTOP_ACCESSIBILITY_H_
#define KEYSEQ_UI_DESKTOP_ACCESSIBILITY_H_

// The main window to screen readers (AT-SPI): a frame named by its title,
// whose title changes are announced.

class QWidget;

namespace keyseq::ui {

/// Makes `form`, a top-level window, a frame to assistive technologies,
/// named by its title, and announces each change of its title as a change
/// of that name, when the title changes (so at the title's own pace).
void MakeFrameForScreenReaders(QWidget& form);

}  // namespace keyseq::ui

#endif  // KEYSEQ_UI_DESKTOP_ACCESSIBILITY_H_
