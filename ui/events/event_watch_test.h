#ifndef KEYSEQ_UI_EVENTS_EVENT_WATCH_TEST_H_
#define KEYSEQ_UI_EVENTS_EVENT_WATCH_TEST_H_

#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <memory>

#include "ui/app/Unit1.h"

/// The event watch of the window tests' application: its fast path is on
/// where GLib is used, another thread's posts are never dispatched late,
/// also while a second watch is refused.
class EventWatchTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void fastPathIsOnWhereGlibIsUsed();
  void postsFromAnotherThreadAreNeverLate();
  void secondWatchIsRefused();

 private:
  std::unique_ptr<QTemporaryDir> scratch_;
  QString previous_directory_;
  std::unique_ptr<TForm1, MainFormDeleter> form_;
};

#endif  // KEYSEQ_UI_EVENTS_EVENT_WATCH_TEST_H_
