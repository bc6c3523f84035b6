#include "ui/app/memo.h"

#include <QByteArray>
#include <QList>

TMemo::TMemo(QWidget* parent) : QWidget(parent) {}

void TMemo::setText(const QString& text) {
  lines_.Clear();
  if (text.isEmpty()) return;
  const QList<QByteArray> lines = text.toLocal8Bit().split('\n');
  for (QByteArray line : lines) {
    if (line.endsWith('\r')) line.chop(1);
    lines_.Append(std::string_view(line.constData(), std::size_t(line.size())));
  }
}
