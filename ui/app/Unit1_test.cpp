#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontInfo>
#include <QObject>
#include <QPalette>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "tests/ui_harness/form_fixture.h"
#include "tests/ui_harness/ui_test_main.h"
#include "ui/app/Unit1.h"

/// The main window over a scratch folder: its form, START and STOP, and the
/// error box that ends a run. Each test gets a fresh Form1, shown, in a
/// fresh empty working directory.
class Unit1Test : public QObject {
  Q_OBJECT

 private slots:
  void init() { fixture_.SetUp(); }
  void cleanup() { fixture_.TearDown(); }

  void formMatchesItsDescription();
  void stopEndsRunAfterCurrentFile_data();
  void stopEndsRunAfterCurrentFile();
  void errorShowsOneBoxAndStartReadsKeyAfresh_data();
  void errorShowsOneBoxAndStartReadsKeyAfresh();
  void returnAndEnterPressTheFocusedButton_data();
  void returnAndEnterPressTheFocusedButton();
  void startDuringRunIsIgnored();

 private:
  keyseq::ui::testing::FormFixture fixture_;
};

using namespace keyseq::ui::testing;

void Unit1Test::formMatchesItsDescription() {
  QCOMPARE(Form1->windowTitle(), QStringLiteral("Form1"));
  // Offscreen there is no frame: the outer size is the client area's.
  QCOMPARE(Form1->frameGeometry(), QRect(433, 539, 119, 124));
  QCOMPARE(Form1->backgroundRole(), QPalette::Button);
  QCOMPARE(Form1->font().pixelSize(), 11);
  QVERIFY(!QFontInfo(Form1->font()).family().isEmpty());

  QVERIFY(Form1->Memo1->isHidden());
  QCOMPARE(Form1->Memo1->Lines().Count(), std::size_t{1});
  QCOMPARE(Form1->Memo1->Lines().Line(0), std::string_view("Memo1"));

  struct Expected {
    QPushButton* button;
    QRect geometry;
    const char* caption;
  };
  for (const Expected& e :
       {Expected{Form1->Button1, {16, 16, 73, 25}, "START"},
        Expected{Form1->Button2, {16, 56, 75, 25}, "STOP"}}) {
    QCOMPARE(e.button->geometry(), e.geometry);
    QCOMPARE(e.button->text(), QString::fromLatin1(e.caption));
    QVERIFY(e.button->isVisible());
    QVERIFY(!e.button->isDefault());
    QVERIFY(!e.button->autoDefault());
  }
  QCOMPARE(Form1->Button1->nextInFocusChain(), Form1->Button2);

  Form1->resize(300, 200);
  QCOMPARE(Form1->Button1->geometry(), QRect(16, 16, 73, 25));
  QCOMPARE(Form1->Button2->geometry(), QRect(16, 56, 75, 25));
}

void Unit1Test::stopEndsRunAfterCurrentFile_data() {
  QTest::addColumn<bool>("stop_while_idle");
  QTest::addColumn<int>("stops_posted");
  QTest::newRow("STOP once") << false << 1;
  QTest::newRow("STOP twice") << false << 2;
  QTest::newRow("after STOP while idle") << true << 1;
}

// STOP posted while file 40 is built: 40.TXT is complete and the last, the
// title stays 40. A STOP while idle does not stop the next run early.
void Unit1Test::stopEndsRunAfterCurrentFile() {
  QFETCH(bool, stop_while_idle);
  QFETCH(int, stops_posted);
  WriteFile("KEY.TXT", IdentityKey());
  if (stop_while_idle) {
    QTest::mouseClick(Form1->Button2, Qt::LeftButton);
    QVERIFY(StopRequested);
    QCOMPARE(Form1->windowTitle(), QStringLiteral("Form1"));
  }
  OnTitle([stops_posted](const QString& title) {
    if (title != QLatin1String("40")) return;
    for (int i = 0; i < stops_posted; ++i) PostClick(Form1->Button2);
  });

  QTest::mouseClick(Form1->Button1, Qt::LeftButton);

  QCOMPARE(Form1->windowTitle(), QStringLiteral("40"));
  VerifyFilesUpTo(40);
  QVERIFY(Boxes().boxes.empty());
}

void Unit1Test::errorShowsOneBoxAndStartReadsKeyAfresh_data() {
  QTest::addColumn<QByteArray>("key");     // null: no KEY.TXT
  QTest::addColumn<QString>("directory");  // a folder made in the way
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("files_written");
  QTest::addColumn<QString>("title");

  QByteArray markup = IdentityKey();
  markup.replace("\r\n7\r\n", "\r\n<b>7</b>\r\n");
  QByteArray eight_bit = IdentityKey();
  eight_bit.replace("\r\n7\r\n", "\r\ncaf\xc3\xa9\r\n");
  // A key line stands between U+2068 and U+2069 in the box, in a direction
  // of its own.
  const auto isolated = [](const QString& line) {
    return QChar(0x2068) + line + QChar(0x2069);
  };

  QTest::newRow("KEY.TXT missing")
      << QByteArray() << QString() << "Cannot open file KEY.TXT." << 0
      << "Form1";
  QTest::newRow("key line that looks like markup")
      << markup << QString()
      << "'" + isolated(QStringLiteral("<b>7</b>")) +
             "' is not a valid integer value."
      << 0 << "Form1";
  QTest::newRow("key line in 8-bit text")
      << eight_bit << QString()
      << "'" + isolated(QString::fromUtf8("café")) +
             "' is not a valid integer value."
      << 0 << "Form1";
  // A box shows up to 200 characters of a key line, the start of a longer
  // one and an ellipsis; a line as long as the key file may be shows so at
  // once.
  const QByteArray lines_0_to_6 =
      IdentityKey().left(IdentityKey().indexOf("7\r\n"));
  const QString suffix = QStringLiteral("' is not a valid integer value.");
  struct LongLine {
    const char* name;
    qsizetype length;
  };
  for (const LongLine& line :
       {LongLine{"key line of 200 characters", 200},
        LongLine{"key line of 201 characters", 201},
        LongLine{"key line filling the key file's capacity",
                 (qsizetype{16} << 20) - lines_0_to_6.size()}}) {
    const QString shown = line.length > 200
                              ? isolated(QString(200, 'x')) + QChar(0x2026)
                              : isolated(QString(line.length, 'x'));
    QTest::newRow(line.name)
        << lines_0_to_6 + QByteArray(line.length, 'x') << QString()
        << "'" + shown + suffix << 0 << "Form1";
  }
  QTest::newRow("5.TXT is a folder") << IdentityKey() << "5.TXT"
                                     << "Cannot create file 5.TXT." << 5 << "5";
}

// An error ends the run with exactly one box; after OK the window is idle,
// and START reads KEY.TXT again and starts from file 0.
void Unit1Test::errorShowsOneBoxAndStartReadsKeyAfresh() {
  QFETCH(QByteArray, key);
  QFETCH(QString, directory);
  QFETCH(QString, text);
  QFETCH(int, files_written);
  QFETCH(QString, title);
  if (!key.isNull()) WriteFile("KEY.TXT", key);
  if (!directory.isEmpty()) QVERIFY(QDir().mkdir(directory));

  QTest::mouseClick(Form1->Button1, Qt::LeftButton);

  QCOMPARE(Boxes().boxes.size(), std::size_t{1});
  const Box& box = Boxes().boxes.front();
  QCOMPARE(box.caption, QCoreApplication::applicationName());
  QCOMPARE(box.text, text);
  QCOMPARE(box.icon, QMessageBox::Critical);
  QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
  QCOMPARE(box.text_format, Qt::PlainText);
  QVERIFY(box.modal);
  QCOMPARE(Form1->windowTitle(), title);
  if (files_written == 0) {
    QCOMPARE(QDir().entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot),
             QStringList{} << (key.isNull() ? QStringList{}
                                            : QStringList{"KEY.TXT"}));
  } else {
    VerifyFilesUpTo(files_written - 1);
    QVERIFY(!QFileInfo::exists(FileName(files_written + 1)));
  }

  // The fault mended, START runs from the start.
  WriteFile("KEY.TXT", IdentityKey());
  if (!directory.isEmpty()) QVERIFY(QDir().rmdir(directory));
  StopAtFile(6);
  QTest::mouseClick(Form1->Button1, Qt::LeftButton);
  QCOMPARE(Boxes().boxes.size(), std::size_t{1});
  QCOMPARE(Form1->windowTitle(), QStringLiteral("6"));
  VerifyFilesUpTo(6);
}

void Unit1Test::returnAndEnterPressTheFocusedButton_data() {
  QTest::addColumn<bool>("start");  // START focused, else STOP
  QTest::addColumn<int>("key");
  QTest::addColumn<int>("modifiers");
  QTest::newRow("START, Return")
      << true << int(Qt::Key_Return) << int(Qt::NoModifier);
  QTest::newRow("START, keypad Enter")
      << true << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
  QTest::newRow("START, Space")
      << true << int(Qt::Key_Space) << int(Qt::NoModifier);
  QTest::newRow("STOP, Return")
      << false << int(Qt::Key_Return) << int(Qt::NoModifier);
  QTest::newRow("STOP, keypad Enter")
      << false << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
}

// The key presses the focused button and no other: START runs (stopped
// at file 2), STOP sets StopRequested and starts nothing. Neither button
// becomes a default button.
void Unit1Test::returnAndEnterPressTheFocusedButton() {
  QFETCH(bool, start);
  QFETCH(int, key);
  QFETCH(int, modifiers);
  WriteFile("KEY.TXT", IdentityKey());
  StopRequested = false;
  QPushButton* button = start ? Form1->Button1 : Form1->Button2;
  Form1->activateWindow();
  button->setFocus();
  QVERIFY(button->hasFocus());
  if (start) StopAtFile(2);

  QTest::keyClick(button, Qt::Key(key), Qt::KeyboardModifiers(modifiers));

  if (start) {
    QCOMPARE(Form1->windowTitle(), QStringLiteral("2"));
    VerifyFilesUpTo(2);
  } else {
    QVERIFY(StopRequested);
    QCOMPARE(Form1->windowTitle(), QStringLiteral("Form1"));
    QVERIFY(!QFileInfo::exists(FileName(0)));
  }
  QVERIFY(!Form1->Button1->isDefault());
  QVERIFY(!Form1->Button2->isDefault());
  QVERIFY(Boxes().boxes.empty());
}

// A second START while a run is in progress is dispatched and changes
// nothing: the files are those of the first run alone, and STOP still ends
// it after the current file.
void Unit1Test::startDuringRunIsIgnored() {
  WriteFile("KEY.TXT", IdentityKey());
  QSignalSpy starts(Form1->Button1, &QAbstractButton::clicked);
  bool started_again = false;
  OnTitle([&started_again](const QString& title) {
    if (title == QLatin1String("3") && !started_again) {
      started_again = true;
      PostClick(Form1->Button1);
    }
    if (title == QLatin1String("6")) PostClick(Form1->Button2);
  });

  QTest::mouseClick(Form1->Button1, Qt::LeftButton);
  QCoreApplication::processEvents();  // nothing queued may start a run now

  QCOMPARE(starts.count(), 2);
  QCOMPARE(Form1->windowTitle(), QStringLiteral("6"));
  VerifyFilesUpTo(6);
  QVERIFY(Boxes().boxes.empty());
}

KEYSEQ_UI_TEST_MAIN(Unit1Test)

#include "Unit1_test.moc"
