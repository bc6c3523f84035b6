#include "tests/ui_harness/ui_test_main.h"

#include <unistd.h>

#include <csignal>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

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

namespace {

// Where endsBeforeTheWindow's keyseq writes its stdout, besides a pipe the
// test reads.
const QString kFullDisk = QStringLiteral("/dev/full");
const QString kClosedPipe = QStringLiteral("a closed pipe");

// The environment of a machine with no display at all.
QProcessEnvironment WithoutDisplay() {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    environment.remove(QString::fromLatin1(name));
  }
  return environment;
}

// The working directory of process `pid`.
QString WorkingDirectoryOf(qint64 pid) {
  return QFileInfo(QStringLiteral("/proc/%1/cwd").arg(pid)).symLinkTarget();
}

}  // namespace

void CommandLineTest::endsBeforeTheWindow_data() {
  QTest::addColumn<QStringList>("arguments");
  QTest::addColumn<QString>("stdout_to");  // empty: a pipe the test reads
  QTest::addColumn<int>("status");
  QTest::addColumn<QByteArray>("out");  // what stdout starts with
  QTest::addColumn<QByteArray>("err");
  const QByteArray usage = "Usage: keyseq [FOLDER | FILE]\n";
  // GNU's form: name and version, the copyright of LICENSE, the licence.
  const QByteArray version =
      "keyseq " KEYSEQ_VERSION
      "\n"
      "Copyright (C) 2026 the keyseq authors\n"
      "License MIT: <https://spdx.org/licenses/MIT.html>.\n"
      "This is free software: you are free to change and redistribute it.\n"
      "There is NO WARRANTY, to the extent permitted by law.\n";
  const QByteArray hint = "Try 'keyseq --help' for more information.\n";
  QTest::newRow("--help") << QStringList{"--help"} << QString() << 0 << usage
                          << QByteArray();
  QTest::newRow("-h") << QStringList{"-h"} << QString() << 0 << usage
                      << QByteArray();
  QTest::newRow("--help after a folder")
      << QStringList{"/", "--help"} << QString() << 0 << usage << QByteArray();
  QTest::newRow("--version")
      << QStringList{"--version"} << QString() << 0 << version << QByteArray();
  QTest::newRow("--vers, abbreviated")
      << QStringList{"--vers"} << QString() << 0 << version << QByteArray();
  QTest::newRow("--help into a full disk")
      << QStringList{"--help"} << kFullDisk << 1 << QByteArray()
      << QByteArray(
             "keyseq: Cannot write to standard output: No space left on "
             "device.\n");
  for (const char* option : {"--help", "--version"}) {
    QTest::newRow(
        qPrintable(QStringLiteral("%1 into a closed pipe").arg(option)))
        << QStringList{option} << kClosedPipe << 1 << QByteArray()
        << QByteArray(
               "keyseq: Cannot write to standard output: Broken pipe.\n");
  }
  QTest::newRow("unknown long option")
      << QStringList{"--bogus"} << QString() << 2 << QByteArray()
      << "keyseq: unrecognized option '--bogus'\n" + hint;
  QTest::newRow("unknown short option")
      << QStringList{"-x"} << QString() << 2 << QByteArray()
      << "keyseq: invalid option -- 'x'\n" + hint;
  QTest::newRow("two folders")
      << QStringList{"/", "/tmp"} << QString() << 2 << QByteArray()
      << "keyseq: only one folder or file may be given\n" + hint;
  QTest::newRow("no such folder or file")
      << QStringList{"/no/such/place"} << QString() << 1 << QByteArray()
      << QByteArray(
             "keyseq: Cannot open /no/such/place: No such file or "
             "directory.\n");
  const QByteArray no_display =
      "keyseq: Cannot show the window: there is no display (neither DISPLAY "
      "nor WAYLAND_DISPLAY is set).\n";
  QTest::newRow("no display")
      << QStringList{} << QString() << 1 << QByteArray() << no_display;
  QTest::newRow("no display, a folder given")
      << QStringList{"/"} << QString() << 1 << QByteArray() << no_display;
}

// Without a display: these end before Qt is started, which would abort.
void CommandLineTest::endsBeforeTheWindow() {
  QFETCH(QStringList, arguments);
  QFETCH(QString, stdout_to);
  QFETCH(int, status);
  QFETCH(QByteArray, out);
  QFETCH(QByteArray, err);
  QProcess keyseq;
  keyseq.setProcessEnvironment(WithoutDisplay());
  if (stdout_to == kFullDisk) keyseq.setStandardOutputFile(kFullDisk);
  if (stdout_to == kClosedPipe) {
    // A pipe whose reader is gone before keyseq writes, with the default
    // action of SIGPIPE, which ends a program that does not take care.
    keyseq.setChildProcessModifier([] {
      int ends[2];
      if (::pipe(ends) != 0) ::_exit(99);
      ::close(ends[0]);
      ::dup2(ends[1], STDOUT_FILENO);
      ::signal(SIGPIPE, SIG_DFL);
    });
  }
  keyseq.start(QStringLiteral(KEYSEQ_PATH), arguments);
  QVERIFY(keyseq.waitForFinished(30000));
  QCOMPARE(keyseq.exitStatus(), QProcess::NormalExit);
  QCOMPARE(keyseq.exitCode(), status);
  const QByteArray printed = keyseq.readAllStandardOutput();
  QVERIFY2(printed.startsWith(out) && printed.isEmpty() == out.isEmpty(),
           printed.constData());
  QCOMPARE(keyseq.readAllStandardError(), err);
}

void CommandLineTest::worksInTheFolderGiven_data() {
  QTest::addColumn<QStringList>("arguments");
  QTest::addColumn<QString>("folder");  // relative to the starting folder
  QTest::newRow("nothing") << QStringList{} << ".";
  QTest::newRow("a folder") << QStringList{"work"} << "work";
  QTest::newRow("a folder with a slash") << QStringList{"work/"} << "work";
  QTest::newRow("a file in a folder") << QStringList{"work/KEY.TXT"} << "work";
  QTest::newRow("a file here") << QStringList{"KEY.TXT"} << ".";
  QTest::newRow("a folder named like an option")
      << QStringList{"--", "-work"} << "-work";
}

// keyseq started in a scratch folder holding KEY.TXT, work/KEY.TXT and
// -work/, with the offscreen platform: the program's working folder becomes
// the one given, before the window opens.
void CommandLineTest::worksInTheFolderGiven() {
  QFETCH(QStringList, arguments);
  QFETCH(QString, folder);
  QTemporaryDir scratch;
  QVERIFY(scratch.isValid());
  const QDir start(scratch.path());
  QVERIFY(start.mkdir(QStringLiteral("work")));
  QVERIFY(start.mkdir(QStringLiteral("-work")));
  for (const char* key : {"KEY.TXT", "work/KEY.TXT"}) {
    QFile file(start.filePath(QString::fromLatin1(key)));
    QVERIFY(file.open(QIODevice::WriteOnly));
  }
  const QString expected =
      QFileInfo(start.filePath(folder)).canonicalFilePath();

  QProcess keyseq;
  QProcessEnvironment environment = WithoutDisplay();
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"),
                     QStringLiteral("offscreen"));
  keyseq.setProcessEnvironment(environment);
  keyseq.setWorkingDirectory(start.path());
  keyseq.start(QStringLiteral(KEYSEQ_PATH), arguments);
  QVERIFY(keyseq.waitForStarted());
  // The window stays open: look at the running program, then end it.
  QTRY_COMPARE_WITH_TIMEOUT(WorkingDirectoryOf(keyseq.processId()), expected,
                            20000);
  QTest::qWait(100);
  QCOMPARE(keyseq.state(), QProcess::Running);
  keyseq.kill();
  QVERIFY(keyseq.waitForFinished());
}

KEYSEQ_UI_TEST_MAIN(CommandLineTest)

#include "command_line_test.moc"
