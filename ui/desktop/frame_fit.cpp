#include "ui/desktop/frame_fit.h"

#include <QEvent>
#include <QObject>
#include <QRect>
#include <QSize>
#include <QWidget>

namespace keyseq::ui {

namespace {

// Watches the form, a child of it, until the frame is known.
class FrameFit final : public QObject {
 public:
  explicit FrameFit(QWidget& form)
      : QObject(&form), form_(form), outer_size_(form.size()) {
    form.installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != &form_ || fitted_) return false;
    switch (event->type()) {
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::WindowActivate:
        Fit();
        return false;
      default:
        return false;
    }
  }

 private:
  void Fit() {
    // The frame is known once the window manager has reparented the
    // window.
    const QRect frame = form_.frameGeometry();
    const QRect client = form_.geometry();
    if (frame == client) return;
    fitted_ = true;
    // A window manager that sized the window itself (a tiling one gives it
    // its tile) refuses a new size without a word, and the form would take
    // the refused size as its own: paint only that corner of its window,
    // and place START and STOP for it.
    if (client.size() != outer_size_) return;
    form_.resize(outer_size_ - (frame.size() - client.size()));
  }

  QWidget& form_;
  const QSize outer_size_;
  bool fitted_ = false;
};

}  // namespace

void FitFrameToOuterSize(QWidget& form) { new FrameFit(form); }

}  // namespace keyseq::ui
