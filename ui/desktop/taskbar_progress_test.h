#ifndef KEYSEQ_UI_DESKTOP_TASKBAR_PROGRESS_TEST_H_
#define KEYSEQ_UI_DESKTOP_TASKBAR_PROGRESS_TEST_H_

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <vector>

#include "tests/ui/form_fixture.h"

/// The run's progress on the task bar entry, on a private session bus, and
/// where the environment names no bus.
class TaskbarProgressTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { fixture_.SetUp(); }
  void cleanup() { fixture_.TearDown(); }

  void taskbarProgressClimbsAndHides_data();
  void taskbarProgressClimbsAndHides();
  void taskbarWithoutSessionBusDoesNothing();

 private:
  keyseq::ui::testing::FormFixture fixture_;
};

/// Collects the task bar updates a private session bus carries.
class LauncherEntryListener : public QObject {
  Q_OBJECT

 public:
  struct Update {
    QString app_uri;
    double progress;
    bool visible;
  };
  std::vector<Update> updates;

 public slots:
  void OnUpdate(const QString& app_uri, const QVariantMap& properties);
};

#endif  // KEYSEQ_UI_DESKTOP_TASKBAR_PROGRESS_TEST_H_
