#ifndef KEYSEQ_UI_DESKTOP_SCREEN_PLACEMENT_TEST_H_
#define KEYSEQ_UI_DESKTOP_SCREEN_PLACEMENT_TEST_H_

#include <QObject>

/// Where the frame goes among screens of several sizes, panels and
/// arrangements.
class ScreenPlacementTest : public QObject {
  Q_OBJECT

 private slots:
  void placesTheFrameWhereAllOfItShows_data();
  void placesTheFrameWhereAllOfItShows();
};

#endif  // KEYSEQ_UI_DESKTOP_SCREEN_PLACEMENT_TEST_H_
