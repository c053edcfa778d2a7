// What every custom view shares: unflipped coordinates and the fonts.
//
// The views are laid out in unflipped coordinates: y grows upwards, the origin is the view's
// bottom-left corner and one point is one pixel. Every geometry number of the views carries
// over unchanged that way; the painter and the mouse are mapped here, once.
#pragma once

#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QTransform>

class QPainter;
class QWidget;

namespace views {

// The painter's transform that draws unflipped coordinates into a widget of this height.
QTransform unflippedTransform(qreal height);
// Sets that transform on the painter (kept for the painter's life or until reset).
void unflip(QPainter& painter, qreal height);
// A mouse position (Qt, y down) as an unflipped point, and back.
QPointF toUnflipped(const QPointF& qtPoint, qreal height);
QPointF fromUnflipped(const QPointF& point, qreal height);
// A rectangle given by its bottom-left corner in unflipped coordinates, as a Qt rectangle.
QRectF fromUnflipped(const QRectF& rect, qreal height);

// "Helvetica" at a pixel size: the metric-compatible Liberation Sans, so text lays out alike
// on every machine.
QFont helvetica(qreal pixelSize, bool bold = false);

// Draws text with its baseline's left end at an unflipped point, upright, while the painter
// draws unflipped: the text itself must not be mirrored.
void drawTextAt(QPainter& painter, const QPointF& baselineLeft, const QString& text);

}  // namespace views
