#include "ui/app/error_box.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QScreen>
#include <QSizePolicy>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <cmath>
#include <string_view>

#include "platform/exceptions.h"
#include "ui/app/locale_text.h"

namespace keyseq::ui {

namespace {

// A box shows at most this many characters of a key line: a longer one
// shows its start and an ellipsis, and the box still opens at once.
constexpr std::size_t kShownLineCharacters = 200;

// The text of the box for `error`: its message with the full stop, decoded;
// a key line in it isolated and shown as keyseq-cli shows it.
QString BoxText(const std::exception& error) {
  const std::string_view message = error.what();
  const auto* convert = dynamic_cast<const ConvertError*>(&error);
  if (convert == nullptr) return DecodeLocaleText(WithFullStop(message));
  const std::string_view line = convert->text();
  const std::size_t line_start = std::size_t(line.data() - message.data());
  QString text = DecodeLocaleText(message.substr(0, line_start));
  text += QString::fromStdU16String(
      IsolatedLine(ShowLocaleTextStart(line, kShownLineCharacters)));
  return text + DecodeLocaleText(
                    WithFullStop(message.substr(line_start + line.size())));
}

// The widest a line of the message may be, as Qt wraps a message box's text:
// half the screen's width, and no more than 500 pixels.
constexpr int kLineWidthLimit = 500;

// The message as the box shows it. Qt's own label wraps only between words,
// so a long word runs off the box's edge; this one also breaks inside a
// word that a line cannot hold.
class WrappedText final : public QLabel {
 public:
  WrappedText(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setTextFormat(Qt::PlainText);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
  }

  bool hasHeightForWidth() const override { return true; }

  int heightForWidth(int width) const override {
    QTextLayout layout;
    const QMargins margins = contentsMargins();
    const qreal height =
        LayOut(layout, width - margins.left() - margins.right());
    return int(std::ceil(height)) + margins.top() + margins.bottom();
  }

  // The width of the message in one line, or of the widest line the
  // screen allows, whichever is less.
  QSize sizeHint() const override {
    QTextLayout layout;
    LayOut(layout, 1e9);
    const QMargins margins = contentsMargins();
    const int width =
        std::min(int(std::ceil(layout.maximumWidth())), LineWidthLimit()) +
        margins.left() + margins.right();
    return {width, heightForWidth(width)};
  }

  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    drawFrame(&painter);
    const QRect area = contentsRect();
    QTextLayout layout;
    LayOut(layout, area.width());
    painter.setPen(palette().color(foregroundRole()));
    layout.draw(&painter, area.topLeft());
  }

 private:
  // Lays the text out in lines of `width` pixels; returns their height.
  qreal LayOut(QTextLayout& layout, qreal width) const {
    layout.setText(text());
    layout.setFont(font());
    QTextOption option(Qt::AlignLeft | Qt::AlignTop);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(layoutDirection());
    layout.setTextOption(option);
    const qreal leading = QFontMetricsF(font()).leading();
    qreal height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid();
         line = layout.createLine()) {
      line.setLineWidth(std::max<qreal>(width, 1));
      if (height > 0) height += leading;
      line.setPosition(QPointF(0, height));
      height += line.height();
    }
    layout.endLayout();
    return height;
  }

  int LineWidthLimit() const {
    const QScreen* shown_on = screen();
    const int screen_width =
        shown_on ? shown_on->availableGeometry().width() : 2 * kLineWidthLimit;
    return std::min(screen_width / 2, kLineWidthLimit);
  }
};

}  // namespace

ErrorBox::ErrorBox(const QString& caption, const QString& message,
                   QWidget* parent)
    : QMessageBox(QMessageBox::Critical, caption, message, QMessageBox::Ok,
                  parent) {
  // A key file's line may look like markup; it is shown as it is.
  setTextFormat(Qt::PlainText);
  // Qt's label keeps the text (text() and copying read it) but gives its
  // place, and its place among the box's accessible children, to the
  // wrapped one; a Qt without that label shows its own.
  auto* own_label = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
  if (own_label == nullptr || layout() == nullptr) return;
  auto* wrapped = new WrappedText(message, this);
  // The layout hands back the item that held Qt's label; it is ours now.
  QLayoutItem* own_item = layout()->replaceWidget(own_label, wrapped);
  if (own_item == nullptr) {
    delete wrapped;
    return;
  }
  delete own_item;
  // A hidden child is still one of the box's children to screen readers,
  // which would read the message twice; as a window of its own that is
  // never shown, it is none.
  own_label->setParent(this, Qt::Window);
  own_label->hide();
}

void ShowErrorBox(const std::exception& error, const QString& caption,
                  QWidget* parent, ErrorBoxPresenter& presenter) {
  ErrorBox box(caption, BoxText(error), parent);
  box.setWindowModality(Qt::ApplicationModal);
  presenter.Present(box);
}

}  // namespace keyseq::ui
