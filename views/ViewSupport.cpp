#include "views/ViewSupport.h"

#include <QPainter>

namespace views {

// Liberation Sans has Helvetica's metrics; fontconfig maps the name itself too, but naming it
// keeps the layout the same where another substitute would win.
constexpr const char* kHelveticaSubstitute = "Liberation Sans";

QTransform unflippedTransform(qreal height) {
  return QTransform(1, 0, 0, -1, 0, height);
}

void unflip(QPainter& painter, qreal height) {
  painter.setTransform(unflippedTransform(height));
}

QPointF toUnflipped(const QPointF& qtPoint, qreal height) {
  return {qtPoint.x(), height - qtPoint.y()};
}

QPointF fromUnflipped(const QPointF& point, qreal height) {
  return {point.x(), height - point.y()};
}

QRectF fromUnflipped(const QRectF& rect, qreal height) {
  return {rect.x(), height - rect.y() - rect.height(), rect.width(), rect.height()};
}

QFont helvetica(qreal pixelSize, bool bold) {
  QFont font(QString::fromLatin1(kHelveticaSubstitute));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(qMax(1, qRound(pixelSize)));
  font.setBold(bold);
  return font;
}

void drawTextAt(QPainter& painter, const QPointF& baselineLeft, const QString& text) {
  painter.save();
  const QPointF device = painter.transform().map(baselineLeft);
  painter.resetTransform();
  painter.drawText(device, text);
  painter.restore();
}

}  // namespace views
