#ifndef KEYSEQ_UI_APP_MEMO_H_
#define KEYSEQ_UI_APP_MEMO_H_

// The form's multi-line text box, TMemo, reduced to its line list.

#include <QString>
#include <QWidget>

#include "platform/line_buffer.h"

/// The form's multi-line text box, reduced to what keyseq uses of it: its
/// line list. The lines live in a keyseq::LineBuffer, not in a Qt text
/// document, so a run's millions of appends cost what the buffer costs.
/// keyseq keeps the box hidden; nothing here paints the lines.
class TMemo : public QWidget {
  Q_OBJECT

 public:
  explicit TMemo(QWidget* parent = nullptr);

  /// The line list, on the real disk.
  keyseq::LineBuffer& Lines() { return lines_; }
  const keyseq::LineBuffer& Lines() const { return lines_; }

  /// Replaces the lines with those of `text`, split at LF or CR LF and encoded
  /// with toLocal8Bit(), which in Qt 6 on Linux is UTF-8 whatever the locale
  /// names (Qt 6 has no other local 8-bit encoding there). The form
  /// description sets the first text this way.
  void setText(const QString& text);

 private:
  keyseq::LineBuffer lines_;
};

#endif  // KEYSEQ_UI_APP_MEMO_H_
