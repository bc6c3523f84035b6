#ifndef KEYSEQ_UI_APP_COMMAND_LINE_TEST_H_
#define KEYSEQ_UI_APP_COMMAND_LINE_TEST_H_

#include <QObject>

/// keyseq's command line, on the real program started as a child process:
/// what it prints and how it exits without a display, and the folder it
/// works in when given a folder or a file.
class CommandLineTest : public QObject {
  Q_OBJECT

 private slots:
  void endsBeforeTheWindow_data();
  void endsBeforeTheWindow();
  void worksInTheFolderGiven_data();
  void worksInTheFolderGiven();
};

#endif  // KEYSEQ_UI_APP_COMMAND_LINE_TEST_H_
