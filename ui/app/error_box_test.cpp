#include "ui/app/error_box_test.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QRectF>
#include <QScreen>
#include <QCoreApplication>
#include <QTest>
#include <QTextItem>
#include <QTimer>
#include <QTransform>
#include <climits>
#include <string>
#include <vector>

#include "platform/exceptions.h"
#include "tests/ui/ui_test_main.h"
#include "ui/app/error_box.h"

namespace {

// A run of text as a widget drew it, and where, in the widget's pixels.
struct DrawnText {
  QString text;
  QRectF place;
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
    drawn.push_back({item.text(), transform_.mapRect(QRectF(
                                      origin.x(), origin.y() - item.ascent(), item.width(),
                                      item.ascent() + item.descent()))});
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
      case PdmWidth: return size_.width();
      case PdmHeight: return size_.height();
      case PdmWidthMM: return size_.width() * 254 / 960;
      case PdmHeightMM: return size_.height() * 254 / 960;
      case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return 96;
      case PdmDepth: return 32;
      case PdmNumColors: return INT_MAX;
      case PdmDevicePixelRatio: return 1;
      case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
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
                          .arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())));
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
             qPrintable(QStringLiteral("'%1' drawn at %2,%3 %4x%5 in a label of %6x%7")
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
  for (int n = 1; commas.size() < 180; ++n) commas += QByteArray::number(n) + ",";
  QByteArray words;
  while (words.size() < 180) words += "not a number at all ";
  QByteArray utf8;
  while (utf8.size() < 300) utf8 += "Gr\xc3\xb6\xc3\x9f" "e\xe2\x82\xac\xe6\x97\xa5\xe6\x9c\xac";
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

KEYSEQ_UI_TEST_MAIN(ErrorBoxTest)
