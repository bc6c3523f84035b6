#include "ui/desktop/screen_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <limits>

namespace keyseq::ui {

namespace {

// The square of the distance from `point` to the nearest pixel of `area`.
qint64 SquaredDistance(const QPoint& point, const QRect& area) {
  const qint64 dx =
      std::max({area.left() - point.x(), 0, point.x() - area.right()});
  const qint64 dy =
      std::max({area.top() - point.y(), 0, point.y() - area.bottom()});
  return dx * dx + dy * dy;
}

// `start` moved the least into [low, low + room - length]; `low` where the
// length exceeds the room.
int Clamp(int start, int length, int low, int room) {
  return std::max(low, std::min(start, low + room - length));
}

}  // namespace

std::vector<ScreenArea> CurrentScreens() {
  std::vector<ScreenArea> screens;
  for (const QScreen* screen : QGuiApplication::screens()) {
    screens.push_back({screen->geometry(), screen->availableGeometry()});
  }
  return screens;
}

QRect PlaceOnScreen(const QRect& frame,
                    const std::vector<ScreenArea>& screens) {
  const ScreenArea* nearest = nullptr;
  qint64 nearest_distance = std::numeric_limits<qint64>::max();
  for (const ScreenArea& screen : screens) {
    const qint64 distance = SquaredDistance(frame.topLeft(), screen.geometry);
    if (distance < nearest_distance) {
      nearest = &screen;
      nearest_distance = distance;
    }
  }
  if (nearest == nullptr) return frame;
  const QRect& area = nearest->available;
  return QRect(
      QPoint(Clamp(frame.x(), frame.width(), area.x(), area.width()),
             Clamp(frame.y(), frame.height(), area.y(), area.height())),
      frame.size());
}

}  // namespace keyseq::ui
