#include "ui/desktop/wayland_window.h"

#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <QString>
#include <QWidget>

namespace keyseq::ui {

namespace {

// Repaints the form after each change of its title.
class TitleBarRedraw final : public QObject {
 public:
  explicit TitleBarRedraw(QWidget& form) : QObject(&form) {
    form.installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::WindowTitleChange) {
      static_cast<QWidget*>(watched)->update();
    }
    return false;
  }
};

}  // namespace

void RedrawTitleBarWithTitle(QWidget& form) {
  if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
    return;
  }
  new TitleBarRedraw(form);
}

}  // namespace keyseq::ui
