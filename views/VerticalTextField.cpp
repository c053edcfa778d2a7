#include "views/VerticalTextField.h"

#include <QPainter>

namespace {
// The inset of a plain text field's text from its ends.
constexpr qreal kFieldTextInset = 2;
}  // namespace

VerticalTextField::VerticalTextField(QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

QRectF VerticalTextField::turnedBounds() const {
  return QRectF(0, 0, height(), width());
}

void VerticalTextField::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), _isBGWhite ? QColor(Qt::white) : palette().color(QPalette::Window));
  // Turned clockwise: the text runs down the widget, its top towards the right edge.
  painter.translate(width(), 0);
  painter.rotate(90);
  painter.setFont(font());
  painter.setPen(palette().color(QPalette::WindowText));
  const QRectF box = turnedBounds().adjusted(kFieldTextInset, 0, -kFieldTextInset, 0);
  painter.drawText(box, static_cast<int>(alignment()), text());
}
