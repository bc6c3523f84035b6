#ifndef KEYSEQ_UI_DESKTOP_FRAME_FIT_H_
#define KEYSEQ_UI_DESKTOP_FRAME_FIT_H_

// Frame fitting: the main form's outer size kept once a window manager has
// put a frame round it.

class QWidget;

namespace keyseq::ui {

/// Under a window manager that reports the frame, gives `form`'s frame the
/// size the form has now, once the form is shown and framed: the client
/// area shrinks by the frame's size. Its position stays where the form was
/// placed. Does nothing while there is no frame, and nothing where the
/// window manager has framed the form at a size of its own choosing (a
/// tiling window manager's tile): that size stays. It acts once, for as
/// long as the form lives.
void FitFrameToOuterSize(QWidget& form);

}  // namespace keyseq::ui

#endif  // KEYSEQ_UI_DESKTOP_FRAME_FIT_H_
