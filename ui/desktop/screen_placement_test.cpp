#include <QObject>
#include <QRect>
#include <QTest>
#include <vector>

#include "tests/ui_harness/ui_test_main.h"
#include "ui/desktop/screen_placement.h"

/// Where the frame goes among screens of several sizes, panels and
/// arrangements.
class ScreenPlacementTest : public QObject {
  Q_OBJECT

 private slots:
  void placesTheFrameWhereAllOfItShows_data();
  void placesTheFrameWhereAllOfItShows();
};

using keyseq::ui::ScreenArea;

Q_DECLARE_METATYPE(std::vector<ScreenArea>)

namespace {

// A screen at `geometry` whose panels leave `available`.
ScreenArea Screen(const QRect& geometry, const QRect& available) {
  return {geometry, available};
}

// A screen without panels.
ScreenArea Screen(const QRect& geometry) { return {geometry, geometry}; }

}  // namespace

void ScreenPlacementTest::placesTheFrameWhereAllOfItShows_data() {
  QTest::addColumn<std::vector<ScreenArea>>("screens");
  QTest::addColumn<QPoint>("placed");  // the frame's top-left corner
  const QRect wide(0, 0, 1024, 768);
  QTest::newRow("fits on 1024x768")
      << std::vector{Screen(wide)} << QPoint(433, 539);
  QTest::newRow("below the bottom of 800x600")
      << std::vector{Screen({0, 0, 800, 600})} << QPoint(433, 476);
  QTest::newRow("corner off 640x480")
      << std::vector{Screen({0, 0, 640, 480})} << QPoint(433, 356);
  QTest::newRow("on a panel at the bottom")
      << std::vector{Screen(wide, {0, 0, 1024, 648})} << QPoint(433, 524);
  QTest::newRow("on a dock at the left")
      << std::vector{Screen(wide, {500, 0, 524, 768})} << QPoint(500, 539);
  QTest::newRow("past the right edge")
      << std::vector{Screen({0, 0, 500, 768})} << QPoint(381, 539);
  QTest::newRow("screen smaller than the frame")
      << std::vector{Screen({0, 0, 100, 100})} << QPoint(0, 0);
  QTest::newRow("second screen holds the corner")
      << std::vector{Screen({0, 0, 400, 300}), Screen({400, 0, 1024, 768})}
      << QPoint(433, 539);
  QTest::newRow("screen below holds the corner, not all of the frame")
      << std::vector{Screen({0, 0, 1024, 500}), Screen({0, 500, 1024, 150})}
      << QPoint(433, 526);
  QTest::newRow("corner on no screen: the nearest one")
      << std::vector{Screen({0, 0, 640, 480}),
                     Screen({640, 0, 1024, 768}, {640, 0, 1024, 700})}
      << QPoint(433, 356);
  QTest::newRow("no screens") << std::vector<ScreenArea>{} << QPoint(433, 539);
}

// The frame, 119x124 at 433,539, where all of it can be reached: as it is
// where it fits, otherwise moved the least into the available area of the
// screen under its corner (or the nearest), never made smaller.
void ScreenPlacementTest::placesTheFrameWhereAllOfItShows() {
  QFETCH(std::vector<ScreenArea>, screens);
  QFETCH(QPoint, placed);
  QCOMPARE(keyseq::ui::PlaceOnScreen(QRect(433, 539, 119, 124), screens),
           QRect(placed, QSize(119, 124)));
}

KEYSEQ_UI_TEST_MAIN(ScreenPlacementTest)

#include "screen_placement_test.moc"
