#include "ui/desktop/title_echo.h"

#include <QEvent>
#include <QPainter>
#include <QWidget>

namespace keyseq::ui {

namespace {

// The strip: above START (top 16), as wide as the window.
constexpr int kStripLeft = 16;
constexpr int kStripHeight = 16;

// The strip, a child of the form, drawing the form's title.
class TitleEcho final : public QWidget {
 public:
  explicit TitleEcho(QWidget& form) : QWidget(&form), form_(form) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(kStripLeft, 0, form.width() - kStripLeft, kStripHeight);
    form.installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::WindowTitleChange) {
      update();
    } else if (event->type() == QEvent::Resize) {
      resize(form_.width() - kStripLeft, kStripHeight);
    }
    return false;
  }

  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
                     form_.windowTitle());
  }

 private:
  QWidget& form_;
};

}  // namespace

void EchoTitleInWindow(QWidget& form) { new TitleEcho(form); }

}  // namespace keyseq::ui
