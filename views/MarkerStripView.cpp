/*
 * Feeds Qt mouse events to the marker rules and reports the results as notifications. A press in
 * the handle strip starts a drag, each move stores a value, posts it and repaints, and the release
 * posts once for each handle that was dragged. Hit tests use the geometry and handle rectangles
 * kept from the latest layout and draw.
 */
#include "views/MarkerStripView.h"

#include "views/ViewSupport.h"

#include <QMouseEvent>

using views::Marker;

MarkerStripView::MarkerStripView(QWidget* parent, const char* notificationPrefix, float cpp,
                                 float cpm, float drp, float drm)
    : QWidget(parent), _markers(cpp, cpm, drp, drm), _prefix(notificationPrefix) {}

// Posts no notification, so an observer that sets a value from its own handler does not trigger
// itself again.
void MarkerStripView::setMarkerValue(Marker marker, float deltaEV) {
  _markers.setValue(marker, deltaEV);
  _markers.bringToTop(marker);
  update();
}

QRectF MarkerStripView::handleRect(Marker marker) const {
  const views::HandleRect& r = _markers.handleRect(marker);
  return QRectF(r.x, r.y, r.width, r.height);
}

const views::GraphGeometry& MarkerStripView::layoutGeometry() {
  _geometry = views::GraphGeometry(width(), height());
  return _geometry;
}

void MarkerStripView::resizeEvent(QResizeEvent* event) {
  layoutGeometry();
  QWidget::resizeEvent(event);
}

void MarkerStripView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !handlesDraggable()) return;
  const QPointF p = views::toUnflipped(event->position(), height());
  // The press itself compares x only, so this test is what keeps clicks above or below the strip
  // from taking a handle.
  if (!_geometry.inPointArea(p)) return;
  _markers.press(static_cast<float>(p.x()));
  repaint();
}

void MarkerStripView::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton) || !handlesDraggable()) return;
  const float x = static_cast<float>(event->position().x());
  const std::optional<Marker> moved = _markers.drag(x, _geometry.plotWidth, dragLimits());
  if (!moved) return;
  // Observers read the stored value back before the view redraws.
  views::postMarkerNotification(_prefix, *moved, "ValueChanged");
  repaint();
}

void MarkerStripView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // The flags are cleared before the first notification goes out, and a release ends the drag even
  // if dragging has been disabled meanwhile.
  for (Marker marker : _markers.release())
    views::postMarkerNotification(_prefix, marker, "ValueMouseUp");
}
