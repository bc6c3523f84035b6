#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QMessageBox>
#include <QObject>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QRectF>
#include <QScreen>
#include <QTest>
#include <QTextItem>
#include <QTimer>
#include <QTransform>

#include <algorithm>
#include <climits>
#include <clocale>
#include <string>
#include <vector>

#include "platform/exceptions.h"
#include "tests/support/test_locales_posix.h"
#include "tests/ui_harness/ui_test_main.h"
#include "ui/app/error_box.h"

/// The error box as it is drawn: all of its message inside it, the box
/// inside the screen, for key lines of every shape.
class ErrorBoxTest : public QObject {
  Q_OBJECT

 private slots:
  void showsAllOfItsText_data();
  void showsAllOfItsText();
  void showsTheKeyLineAsItsOwn_data();
  void showsTheKeyLineAsItsOwn();
  void showsTheKeyLineAsItsOwnInALanguageLocale_data();
  void showsTheKeyLineAsItsOwnInALanguageLocale();
};

namespace {

// A run of text as a widget drew it, and where, in the widget's pixels.
struct DrawnText {
  QString text;
  QRectF place;
  bool right_to_left;
};

// A paint engine that draws nothing and records each run of text it is
// given, with the box its glyphs take (advance by ascent and descent).
class TextRecorder final : public QPaintEngine {
 public:
  TextRecorder() : QPaintEngine(AllFeatures) {}
  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  void updateState(const QPaintEngineState& state) override {
    if (state.state() & DirtyTransform) transform_ = state.transform();
  }
  void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
  void drawTextItem(const QPointF& origin, const QTextItem& item) override {
    drawn.push_back({item.text(),
                     transform_.mapRect(
                         QRectF(origin.x(), origin.y() - item.ascent(),
                                item.width(), item.ascent() + item.descent())),
                     bool(item.renderFlags() & QTextItem::RightToLeft)});
  }
  Type type() const override { return User; }

  std::vector<DrawnText> drawn;

 private:
  QTransform transform_;
};

// A device of `size` pixels at 96 dpi that paints into a TextRecorder.
class RecordingDevice final : public QPaintDevice {
 public:
  explicit RecordingDevice(QSize size) : size_(size) {}
  QPaintEngine* paintEngine() const override { return &recorder_; }
  const std::vector<DrawnText>& Drawn() const { return recorder_.drawn; }

 protected:
  int metric(PaintDeviceMetric metric) const override {
    switch (metric) {
      case PdmWidth:
        return size_.width();
      case PdmHeight:
        return size_.height();
      case PdmWidthMM:
        return size_.width() * 254 / 960;
      case PdmHeightMM:
        return size_.height() * 254 / 960;
      case PdmDpiX:
      case PdmDpiY:
      case PdmPhysicalDpiX:
      case PdmPhysicalDpiY:
        return 96;
      case PdmDepth:
        return 32;
      case PdmNumColors:
        return INT_MAX;
      case PdmDevicePixelRatio:
        return 1;
      case PdmDevicePixelRatioScaled:
        return int(devicePixelRatioFScale());
    }
    return 0;
  }

 private:
  QSize size_;
  mutable TextRecorder recorder_;
};

QString WithoutSpaces(QString text) {
  text.remove(QLatin1Char(' '));
  return text;
}

// Checks the box as drawn: a single label holds the box's text, every run
// of its text is drawn inside that label, in order and with no character
// left out (the closing quote and an ellipsis among them), the label lies
// inside the box and the box inside the screen's available area.
void VerifyAllTextShows(QMessageBox& box) {
  QVERIFY(box.isVisible());
  const QRect frame = box.frameGeometry();
  QVERIFY2(box.screen()->availableGeometry().contains(frame),
           qPrintable(QStringLiteral("box at %1,%2 %3x%4")
                          .arg(frame.x())
                          .arg(frame.y())
                          .arg(frame.width())
                          .arg(frame.height())));
  std::vector<QLabel*> texts;
  for (QLabel* label : box.findChildren<QLabel*>()) {
    if (label->isVisible() && !label->text().isEmpty()) texts.push_back(label);
  }
  QCOMPARE(texts.size(), std::size_t{1});
  QLabel& label = *texts.front();
  QCOMPARE(label.text(), box.text());
  QVERIFY(box.rect().contains(label.geometry()));
  RecordingDevice device(label.size());
  label.render(&device);
  QString drawn;
  for (const DrawnText& run : device.Drawn()) {
    QVERIFY2(QRectF(label.rect()).contains(run.place),
             qPrintable(
                 QStringLiteral("'%1' drawn at %2,%3 %4x%5 in a label of %6x%7")
                     .arg(run.text.left(20))
                     .arg(run.place.x())
                     .arg(run.place.y())
                     .arg(run.place.width())
                     .arg(run.place.height())
                     .arg(label.width())
                     .arg(label.height())));
    drawn += run.text;
  }
  QCOMPARE(WithoutSpaces(drawn), WithoutSpaces(box.text()));
}

// Checks each box once it is shown; OK closes it however the check went.
class MeasuringPresenter final : public keyseq::ui::ErrorBoxPresenter {
 public:
  void Present(QMessageBox& box) override {
    QTimer::singleShot(0, &box, [this, &box] {
      measured = true;
      VerifyAllTextShows(box);
      box.button(QMessageBox::Ok)->click();
    });
    box.exec();
  }
  bool measured = false;
};

}  // namespace

void ErrorBoxTest::showsAllOfItsText_data() {
  QTest::addColumn<QByteArray>("line");  // the key line that is no integer
  QByteArray digits;
  while (digits.size() < 200) digits += "1234567890";
  QByteArray commas;
  for (int n = 1; commas.size() < 180; ++n)
    commas += QByteArray::number(n) + ",";
  QByteArray words;
  while (words.size() < 180) words += "not a number at all ";
  QByteArray utf8;
  while (utf8.size() < 300)
    utf8 +=
        "Gr\xc3\xb6\xc3\x9f"
        "e\xe2\x82\xac\xe6\x97\xa5\xe6\x9c\xac";
  QTest::newRow("a short line") << QByteArray("42 ");
  QTest::newRow("200 digits") << digits;
  QTest::newRow("a comma list") << commas;
  QTest::newRow("words with spaces") << words;
  QTest::newRow("200 characters without a space") << QByteArray(200, 'x');
  QTest::newRow("201 characters without a space") << QByteArray(201, 'x');
  QTest::newRow("UTF-8 text without a space") << utf8;
}

// The box for the key line's error shows all of its text (see
// VerifyAllTextShows).
void ErrorBoxTest::showsAllOfItsText() {
  QFETCH(QByteArray, line);
  MeasuringPresenter presenter;
  keyseq::ui::ShowErrorBox(
      keyseq::ConvertError(std::string_view(line.constData(), line.size())),
      QCoreApplication::applicationName(), nullptr, presenter);
  QVERIFY(presenter.measured);
}

namespace {

// `escapes` in the left-to-right isolate a run of escapes is shown in.
QString Escapes(const char* escapes) {
  return QChar(0x2066) + QString::fromLatin1(escapes) + QChar(0x2069);
}

// Checks the box's one text as drawn: the message's own words are drawn
// last, left to right, after everything of the key line, and the opening
// quote first.
class OrderCheckingPresenter final : public keyseq::ui::ErrorBoxPresenter {
 public:
  void Present(QMessageBox& box) override {
    QTimer::singleShot(0, &box, [this, &box] {
      text = box.text();
      for (QLabel* label : box.findChildren<QLabel*>()) {
        if (!label->isVisible() || label->text().isEmpty()) continue;
        RecordingDevice device(label->size());
        label->render(&device);
        drawn = device.Drawn();
      }
      box.button(QMessageBox::Ok)->click();
    });
    box.exec();
  }
  QString text;
  std::vector<DrawnText> drawn;
};

}  // namespace

void ErrorBoxTest::showsTheKeyLineAsItsOwn_data() {
  QTest::addColumn<QByteArray>("line");  // a key line that is no integer
  QTest::addColumn<QString>("shown");    // as the box shows it
  const QString hebrew = QString::fromUtf8("\u05e9\u05dc");
  QTest::newRow("right-to-left override")
      << QByteArray("2\xe2\x80\xae") << "2" + Escapes("\\xe2\\x80\\xae");
  QTest::newRow("right-to-left embedding") << QByteArray(
                                                  "\xe2\x80\xab"
                                                  "1")
                                           << Escapes("\\xe2\\x80\\xab") + "1";
  QTest::newRow("isolate closed, then an override")
      << QByteArray("1\xe2\x81\xa9\xe2\x80\xae")
      << "1" + Escapes("\\xe2\\x81\\xa9\\xe2\\x80\\xae");
  QTest::newRow("right-to-left mark") << QByteArray(
                                             "\xe2\x80\x8f"
                                             "1")
                                      << Escapes("\\xe2\\x80\\x8f") + "1";
  QTest::newRow("Arabic letter mark")
      << QByteArray("1\xd8\x9c") << "1" + Escapes("\\xd8\\x9c");
  QTest::newRow("zero width space") << QByteArray(
                                           "4\xe2\x80\x8b"
                                           "2")
                                    << "4" + Escapes("\\xe2\\x80\\x8b") + "2";
  QTest::newRow("byte order mark") << QByteArray(
                                          "\xef\xbb\xbf"
                                          "7")
                                   << Escapes("\\xef\\xbb\\xbf") + "7";
  QTest::newRow("combining grapheme joiner")
      << QByteArray("1\xcd\x8f") << "1" + Escapes("\\xcd\\x8f");
  QTest::newRow("tag characters")
      << QByteArray("1\xf3\xa0\x80\x81\xf3\xa0\x81\x81")
      << "1" + Escapes("\\xf3\\xa0\\x80\\x81\\xf3\\xa0\\x81\\x81");
  // Default-ignorable characters that are no format characters.
  QTest::newRow("Hangul filler") << QByteArray(
                                        "4\xe3\x85\xa4"
                                        "2")
                                 << "4" + Escapes("\\xe3\\x85\\xa4") + "2";
  QTest::newRow("Hangul jungseong filler")
      << QByteArray(
             "4\xe1\x85\xa0"
             "2")
      << "4" + Escapes("\\xe1\\x85\\xa0") + "2";
  QTest::newRow("Khmer vowel inherent aa")
      << QByteArray(
             "4\xe1\x9e\xb5"
             "2")
      << "4" + Escapes("\\xe1\\x9e\\xb5") + "2";
  QTest::newRow("variation selector-16")
      << QByteArray(
             "4\xef\xb8\x8f"
             "2")
      << "4" + Escapes("\\xef\\xb8\\x8f") + "2";
  QTest::newRow("variation selector-17")
      << QByteArray(
             "4\xf3\xa0\x84\x80"
             "2")
      << "4" + Escapes("\\xf3\\xa0\\x84\\x80") + "2";
  QTest::newRow("Mongolian free variation selector")
      << QByteArray(
             "4\xe1\xa0\x8b"
             "2")
      << "4" + Escapes("\\xe1\\xa0\\x8b") + "2";
  // A combining mark joins no quote and no escape; on a letter it stays.
  QTest::newRow("acute accent opening the line") << QByteArray(
                                                        "\xcc\x81"
                                                        "5")
                                                 << Escapes("\\xcc\\x81") + "5";
  QTest::newRow("acute accent after an escape")
      << QByteArray("\x01\xcc\x81") << Escapes("\\x01\\xcc\\x81");
  QTest::newRow("letter and its acute accent")
      << QByteArray("5e\xcc\x81") << QString::fromUtf8("5e\u0301");
  QTest::newRow("Hebrew and digits, as they are")
      << QByteArray("\xd7\xa9\xd7\x9c 42") << hebrew + " 42";
  QTest::newRow("Hebrew, then an embedding")
      << QByteArray("\xd7\xa9\xd7\x9c\xe2\x80\xab")
      << hebrew + Escapes("\\xe2\\x80\\xab");
}

// The key line in the box can neither hide a character nor move the
// message's own words: what would is shown escaped, and the line stands in
// an isolate of its own.
void ErrorBoxTest::showsTheKeyLineAsItsOwn() {
  QFETCH(QByteArray, line);
  QFETCH(QString, shown);
  OrderCheckingPresenter presenter;
  keyseq::ui::ShowErrorBox(
      keyseq::ConvertError(std::string_view(line.constData(), line.size())),
      QCoreApplication::applicationName(), nullptr, presenter);
  const QString words = QStringLiteral("' is not a valid integer value.");
  QCOMPARE(presenter.text,
           QLatin1Char('\'') + QChar(0x2068) + shown + QChar(0x2069) + words);
  std::vector<DrawnText> runs = presenter.drawn;
  QVERIFY(!runs.empty());
  std::sort(runs.begin(), runs.end(),
            [](const DrawnText& a, const DrawnText& b) {
              return a.place.left() < b.place.left();
            });
  QVERIFY2(runs.front().text.startsWith(QLatin1Char('\'')),
           qPrintable(runs.front().text));
  const DrawnText& last = runs.back();
  QVERIFY2(!last.right_to_left && last.text.endsWith(words.mid(2)),
           qPrintable(last.text));
  for (const DrawnText& run : runs) {
    QCOMPARE(run.place.top(), runs.front().place.top());  // one line
  }
}

namespace {

// Puts LC_CTYPE back as it was when it goes.
class CtypeKept {
 public:
  CtypeKept() : old_(std::setlocale(LC_CTYPE, nullptr)) {}
  ~CtypeKept() { std::setlocale(LC_CTYPE, old_.c_str()); }

 private:
  std::string old_;
};

}  // namespace

void ErrorBoxTest::showsTheKeyLineAsItsOwnInALanguageLocale_data() {
  showsTheKeyLineAsItsOwn_data();
}

// The box escapes the same characters whatever the language of the
// process's UTF-8 locale, as keyseq-cli does in C.UTF-8 and in such a one.
void ErrorBoxTest::showsTheKeyLineAsItsOwnInALanguageLocale() {
  // A UTF-8 locale of a language: glibc's character classes for the
  // languages, not C.UTF-8's own.
  static keyseq::testing::TestLocales locales;
  static const std::string language =
      locales.Find({"en_US.UTF-8", "de_DE.UTF-8"}, "UTF-8", "utf8");
  if (language.empty()) {
    QSKIP("no UTF-8 locale of a language, and localedef could not make one");
  }
  const CtypeKept kept;
  QVERIFY(std::setlocale(LC_CTYPE, language.c_str()) != nullptr);
  showsTheKeyLineAsItsOwn();
}

KEYSEQ_UI_TEST_MAIN(ErrorBoxTest)

#include "error_box_test.moc"
