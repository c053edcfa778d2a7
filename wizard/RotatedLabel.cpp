#include "wizard/RotatedLabel.h"

#include <QPainter>

RotatedLabel::RotatedLabel(QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
}

void RotatedLabel::setFrameRotation(int degrees) {
  _degrees = degrees;
  update();
}

void RotatedLabel::paintEvent(QPaintEvent* event) {
  if (_degrees != 90) {
    QLabel::paintEvent(event);
    return;
  }
  QPainter painter(this);
  // Counter-clockwise on the screen: the text runs up the widget, its top towards the left.
  painter.translate(0, height());
  painter.rotate(-90);
  painter.setFont(font());
  painter.setPen(palette().color(QPalette::WindowText));
  painter.drawText(QRectF(0, 0, height(), width()), static_cast<int>(Qt::AlignCenter), text());
}
