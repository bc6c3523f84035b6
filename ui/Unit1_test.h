#ifndef KEYSEQ_UI_UNIT1_TEST_H_
#define KEYSEQ_UI_UNIT1_TEST_H_

#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <QVariantMap>
#include <memory>
#include <vector>

/// The main window over a scratch folder: its form, START and STOP, the
/// error box and closing. Each test gets a fresh Form1, shown, in a fresh
/// empty working directory.
class Unit1Test : public QObject {
  Q_OBJECT

 public:
  /// What an error box showed.
  struct Box {
    QString caption;
    QString text;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
    Qt::TextFormat text_format;
    // True when the box, shown modally, was still open for OK to be pressed.
    bool modal;
  };

 private slots:
  void init();
  void cleanup();

  void formMatchesItsDescription();
  void stopEndsRunAfterCurrentFile_data();
  void stopEndsRunAfterCurrentFile();
  void errorShowsOneBoxAndStartReadsKeyAfresh_data();
  void errorShowsOneBoxAndStartReadsKeyAfresh();
  void returnAndEnterPressTheFocusedButton_data();
  void returnAndEnterPressTheFocusedButton();
  void startDuringRunIsIgnored();
  void closeWhileIdleExits();
  void closeDuringRunExitsWhenRunEnds_data();
  void closeDuringRunExitsWhenRunEnds();

  void postedEventIsDispatchedAtTheNextLine();
  void eventPostedFromAnotherThreadIsDispatchedAtTheNextLine();
  void timerFallingDueDuringRunFires();
  void readySocketIsServicedDuringRun();
  void moveAndRepaintDuringRunAreHandled();
  void titleReachesWindowAtDisplayPace_data();
  void titleReachesWindowAtDisplayPace();
  void taskbarProgressClimbsAndHides_data();
  void taskbarProgressClimbsAndHides();
  void taskbarWithoutSessionBusDoesNothing();

 private:
  std::unique_ptr<QTemporaryDir> scratch_;
  QString previous_directory_;
  std::vector<Box> boxes_;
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

#endif  // KEYSEQ_UI_UNIT1_TEST_H_
