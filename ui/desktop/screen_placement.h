#ifndef KEYSEQ_UI_DESKTOP_SCREEN_PLACEMENT_H_
#define KEYSEQ_UI_DESKTOP_SCREEN_PLACEMENT_H_

// The frame's placement on screen: where the form puts it when it fits
// there, otherwise the nearest place where all of it can be reached.

#include <QRect>
#include <vector>

namespace keyseq::ui {

/// A screen as placement sees it, in Qt's device-independent pixels: all of
/// it, and the part windows may take (without panels and docks).
struct ScreenArea {
  QRect geometry;
  QRect available;
};

/// The screens Qt knows now.
std::vector<ScreenArea> CurrentScreens();

/// `frame` (a window's outer rectangle) moved the least distance that puts
/// it inside the available area of the screen that holds its top-left
/// corner, or of the screen nearest to that corner when none holds it.
/// Where it fits already it is returned as it is; its size never changes,
/// and a frame larger than the area has its top-left corner at the area's,
/// so that its title bar shows. Without screens, `frame` as it is.
QRect PlaceOnScreen(const QRect& frame, const std::vector<ScreenArea>& screens);

}  // namespace keyseq::ui

#endif  // KEYSEQ_UI_DESKTOP_SCREEN_PLACEMENT_H_
