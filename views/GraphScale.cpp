/*
 * Places an EV scale, its labels and the handle pictures at matching x positions. GraphGeometry
 * derives the rectangles from the view size, scaleStep the spacing and scaleX the pixel of a
 * position; drawEvScale combines them for each label and tick. Painters arrive with y growing
 * upward, and drawHandleImage leaves that transform for its picture.
 */
#include "views/GraphScale.h"

#include "views/ViewSupport.h"

#include "platform/NotificationCenter.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace views {
namespace {

constexpr float kLabelPointSize = 9;

QString artPath(HandleArt art) {
  switch (art) {
    case HandleArt::ClipPoint:
      return QStringLiteral(":/views/ClipPoint.png");
    case HandleArt::Drange:
      return QStringLiteral(":/views/Drange.png");
    case HandleArt::ClipM:
      break;
  }
  return QStringLiteral(":/views/ClipM.png");
}

}  // namespace

// A 330 by 234 view gives a 300 by 200 plot and a strip from x 15 to 325, 5 past the plot on both
// sides. The plot sizes must stay declared before the rects, which are initialised from them.
GraphGeometry::GraphGeometry(float w, float h)
    : width(w),
      height(h),
      plotWidth(w - 30),
      plotHeight(h - 34),
      graphArea(20, 34, plotWidth, plotHeight),
      pointArea(15, 21, plotWidth + 10, 13) {}

bool GraphGeometry::inPointArea(QPointF p) const {
  return pointArea.left() <= p.x() && p.x() <= pointArea.right() && pointArea.top() <= p.y() &&
         p.y() <= pointArea.bottom();
}

const QImage& handleImage(HandleArt art) {
  // Loaded at the first call and then kept. The order must match HandleArt, whose value is the
  // index.
  static const QImage images[] = {QImage(artPath(HandleArt::ClipPoint)),
                                  QImage(artPath(HandleArt::Drange)),
                                  QImage(artPath(HandleArt::ClipM))};
  return images[static_cast<int>(art)];
}

HandleArt artOf(Marker marker) {
  return marker == Marker::CPP || marker == Marker::CPM ? HandleArt::ClipPoint : HandleArt::Drange;
}

void postMarkerNotification(const char* view, Marker marker, const char* what) {
  platform::NotificationCenter::defaultCenter().postNotificationName(std::string(view) +
                                                                     markerName(marker) + what);
}

QFont graphLabelFont() {
  return helvetica(kLabelPointSize);
}

QString evScaleLabel(int position) {
  // Position 0 gives "-10", 10 gives "0" and 13 gives "+3".
  const int value = static_cast<int>(DragLimits::kMinDeltaEV) + position;
  return value > 0 ? QStringLiteral("+%1").arg(value) : QString::number(value);
}

float scaleStep(const GraphGeometry& geometry, int positions) {
  // Needs at least two positions, as it divides by their number less one. A plot 301 wide with 21
  // positions has a step of 15.
  return (geometry.plotWidth - 1) / static_cast<float>(positions - 1);
}

float scaleX(float step, int position) {
  // Truncated in the same way as in drawHandles, so a marker on a whole EV shares its tick's x.
  return std::trunc(static_cast<float>(position) * step) + MarkerDrag::kPlotLeft;
}

void drawLabelAt(QPainter& painter, const QFont& font, QPointF bottomLeft, const QString& text) {
  painter.setFont(font);
  painter.setPen(Qt::black);
  const QFontMetricsF metrics(font);
  drawTextAt(painter, QPointF(bottomLeft.x(), bottomLeft.y() + metrics.descent()), text);
}

void drawEvScale(QPainter& painter, const GraphGeometry& g, int positions, bool gridLines) {
  if (positions <= 0) return;
  const QFont font = graphLabelFont();
  const QFontMetricsF metrics(font);
  const QColor grid = QColor::fromRgbF(0.5f, 0.5f, 0.5f);
  const float t = scaleStep(g, positions);
  QPen tickPen(Qt::black, 2, Qt::SolidLine, Qt::FlatCap);
  for (int i = 0; i < positions; ++i) {
    const float x = scaleX(t, i);
    // The line stops one pixel inside the plot at both ends.
    if (gridLines && i > 0 && i < positions - 1)
      painter.fillRect(QRectF(x, 35, 1, g.plotHeight - 2), grid);
    const QString label = evScaleLabel(i);
    const qreal tw = metrics.horizontalAdvance(label);
    // Puts the top of the label's box at y 15, just under the tick.
    drawLabelAt(painter, font, QPointF(x - tw / 2, 15 - metrics.height()), label);
    painter.fillRect(QRectF(x - 2, 17, 6, 2), Qt::black);
    // Set again in each pass because drawLabelAt leaves its own pen behind.
    painter.setPen(tickPen);
    painter.drawLine(QPointF(x - 2, 17), QPointF(x + 4, 17));
  }
}

void drawHandleImage(QPainter& painter, const QRectF& rect, const QImage& image) {
  painter.save();
  // The rect is mapped before the transform is reset; drawn under the flipped transform, the image
  // would be upside down.
  const QRectF device = painter.transform().mapRect(rect);
  painter.resetTransform();
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  painter.setOpacity(1.0);
  painter.drawImage(device, image, QRectF(0, 0, image.width(), image.height()));
  painter.restore();
}

}  // namespace views
