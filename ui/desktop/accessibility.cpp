#include "ui/desktop/accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace keyseq::ui {

namespace {

// The form that is a frame; Qt would make a plain top-level widget a
// filler.
QPointer<QObject> frame_form;

// A frame: role Window, which AT-SPI shows as a frame; its name is the
// window title, as for any top-level widget.
QAccessibleInterface* FrameFactory(const QString&, QObject* object) {
  if (object == nullptr || object != frame_form) return nullptr;
  return new QAccessibleWidget(static_cast<QWidget*>(object),
                               QAccessible::Window);
}

// Qt changes a window's title without a word to assistive technologies;
// this says it, once for each change that reaches the window.
class TitleAnnouncer final : public QObject {
 public:
  explicit TitleAnnouncer(QWidget& form) : QObject(&form) {
    form.installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Said also while accessibility is off, where Qt drops it at once: a
    // title changes at most 60 times a second.
    if (event->type() == QEvent::WindowTitleChange) {
      QAccessibleEvent name_changed(watched, QAccessible::NameChanged);
      QAccessible::updateAccessibility(&name_changed);
    }
    return false;
  }
};

}  // namespace

void MakeFrameForScreenReaders(QWidget& form) {
  static bool factory_installed = false;
  if (!factory_installed) {
    QAccessible::installFactory(FrameFactory);
    factory_installed = true;
  }
  frame_form = &form;
  new TitleAnnouncer(form);
}

}  // namespace keyseq::ui
