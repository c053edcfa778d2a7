// The common ground of the profile graph and the marker slider: a view with the EV scale's
// handle strip, its four meter-value handles and their dragging. A drag step moves the handle
// by the drag rules, stores the value, posts "<prefix><marker>ValueChanged" and then redraws;
// the release posts "<prefix><marker>ValueMouseUp" (object nil, default notification center).
#pragma once

#include "views/GraphScale.h"
#include "views/MarkerDrag.h"

#include <QWidget>

class MarkerStripView : public QWidget {
public:
  // Each setter takes any value (only drags keep to the order and the range), brings its
  // marker to the top of the click order and marks the view for redisplay.
  void setClippingPointP(float deltaEV) { setMarkerValue(views::Marker::CPP, deltaEV); }
  void setClippingPointM(float deltaEV) { setMarkerValue(views::Marker::CPM, deltaEV); }
  void setDynamicRangeP(float deltaEV) { setMarkerValue(views::Marker::DRP, deltaEV); }
  void setDynamicRangeM(float deltaEV) { setMarkerValue(views::Marker::DRM, deltaEV); }
  float clippingPointP() const { return _markers.value(views::Marker::CPP); }
  float clippingPointM() const { return _markers.value(views::Marker::CPM); }
  float dynamicRangeP() const { return _markers.value(views::Marker::DRP); }
  float dynamicRangeM() const { return _markers.value(views::Marker::DRM); }
  // Brings the marker of that rank to the top of the click order.
  void sortClickNum(int rank) { _markers.sortClickNum(rank); }
  int clickNum(views::Marker marker) const { return _markers.rank(marker); }

  // Geometry of the last draw, in unflipped view coordinates.
  QRectF graphArea() const { return _geometry.graphArea; }
  QRectF pointArea() const { return _geometry.pointArea; }
  QRectF handleRect(views::Marker marker) const;
  bool isDragged(views::Marker marker) const { return _markers.dragged(marker); }
  float mousePointX() const { return _markers.mousePointX(); }
  // The limits a drag of the clipping points keeps to now.
  virtual views::DragLimits dragLimits() const { return {}; }

protected:
  MarkerStripView(QWidget* parent, const char* notificationPrefix, float cpp, float cpm, float drp,
                  float drm);

  // Whether clicks and drags move the handles now.
  virtual bool handlesDraggable() const { return true; }
  void setMarkerValue(views::Marker marker, float deltaEV);
  // Recomputes the plot and strip from the present size (on every draw).
  const views::GraphGeometry& layoutGeometry();

  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

  views::GraphGeometry _geometry;
  views::MarkerDrag _markers;

private:
  const char* _prefix;
};
