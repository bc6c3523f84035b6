#include "ui/application_test.h"

#include <QTest>

#include "ui/locale_text.h"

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

void ApplicationTest::decodesTheLocalesCharacterSet_data() {
  QTest::addColumn<QByteArray>("codeset");
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<QString>("text");
  const QString e_acute = QString::fromUtf8("\u00e9");
  const QString replacement = QString(QChar(0xFFFD));
  QTest::newRow("utf-8") << QByteArray("UTF-8") << QByteArray("'\xc3\xa9'") << "'" + e_acute + "'";
  QTest::newRow("utf-8, bad byte") << QByteArray("UTF-8") << QByteArray("'\xe9'")
                                   << "'" + replacement + "'";
  QTest::newRow("latin-1") << QByteArray("ISO-8859-1") << QByteArray("'\xe9'")
                           << "'" + e_acute + "'";
  QTest::newRow("latin-1 reads utf-8 bytes as two")
      << QByteArray("ISO-8859-1") << QByteArray("\xc3\xa9")
      << QString::fromUtf8("\u00c3\u00a9");
  QTest::newRow("ascii, high byte") << QByteArray("ANSI_X3.4-1968") << QByteArray("a\xe9" "b")
                                    << "a" + replacement + "b";
  QTest::newRow("unknown codeset") << QByteArray("NO-SUCH-SET") << QByteArray("\xc3\xa9")
                                   << e_acute;
}

void ApplicationTest::decodesTheLocalesCharacterSet() {
  QFETCH(QByteArray, codeset);
  QFETCH(QByteArray, bytes);
  QFETCH(QString, text);
  QCOMPARE(keyseq::ui::DecodeText(std::string_view(bytes.constData(), bytes.size()),
                                  codeset.constData()),
           text);
}
