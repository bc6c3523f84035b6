#include "ui/application_test.h"

#include <QTest>

void ApplicationTest::titleOfProgramPath_data() {
  QTest::addColumn<QString>("path");
  QTest::addColumn<QString>("title");
  QTest::newRow("installed") << "/usr/bin/keyseq"
                             << "keyseq";
  QTest::newRow("bare name") << "keyseq"
                             << "keyseq";
  QTest::newRow("upper case") << "./KEYSEQ"
                              << "Keyseq";
  QTest::newRow("extension") << "/opt/KeySeq.bin"
                             << "Keyseq";
  QTest::newRow("first full stop") << "tool.x.y"
                                   << "tool";
  QTest::newRow("full stop in folder") << "/home/a.b/Tool"
                                       << "Tool";
  QTest::newRow("hidden file") << "/x/.keyseq"
                               << "";
  QTest::newRow("beyond ASCII")
      << QString::fromUtf8("/x/ÉCLAIR.EXE") << QString::fromUtf8("Éclair");
}

void ApplicationTest::titleOfProgramPath() {
  QFETCH(QString, path);
  QFETCH(QString, title);
  QCOMPARE(keyseq::ui::Application::TitleOf(path), title);
}
