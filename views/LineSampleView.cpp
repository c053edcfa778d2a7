#include "views/LineSampleView.h"

#include "views/GraphStyle.h"
#include "views/ViewSupport.h"

#include <QPainter>

LineSampleView::LineSampleView(QWidget* parent) : QWidget(parent) {}

void LineSampleView::setColor(const QColor& color, float lineWidth) {
  _color = color;
  _lineWidth = lineWidth;
}

void LineSampleView::setLineDash(const qreal* pattern, int count, float phase) {
  _dash.clear();
  for (int i = 0; pattern && i < count; ++i) _dash.append(pattern[i]);
  _phase = phase;
}

// An interface file gives the view its size after making it, so the line is made from the
// first size it is shown at rather than at construction.
void LineSampleView::makePath() {
  if (_path) return;
  const qreal w = width(), h = height();
  _path = QLineF(0, h / 2, w, h / 2);
}

void LineSampleView::resizeEvent(QResizeEvent* event) {
  makePath();
  QWidget::resizeEvent(event);
}

void LineSampleView::paintEvent(QPaintEvent*) {
  makePath();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  views::unflip(painter, height());
  // With no colour of its own the line takes the painter's, black.
  const QColor color = _color.value_or(QColor(Qt::black));
  painter.setPen(views::dashedPen(color, _lineWidth, _dash, _phase));
  painter.drawLine(*_path);
}
