// What the profile graph and the marker slider draw alike: their geometry, the EV scale along
// the bottom and the marker handles in the strip below the plot. Everything is in unflipped
// view coordinates (see ViewSupport.h).
#pragma once

#include "views/MarkerDrag.h"

#include <QFont>
#include <QImage>
#include <QRectF>

#include <cmath>

class QPainter;

namespace views {

// The plot (20, 34, W − 30, H − 34) and the handle strip below it (15, 21, plot width + 10, 13)
// of a view W × H.
struct GraphGeometry {
  explicit GraphGeometry(float width = 0, float height = 0);
  float width, height;
  float plotWidth, plotHeight;  // gW, gH
  QRectF graphArea, pointArea;
  // The strip with its edges, as the hit test takes it.
  bool inPointArea(QPointF point) const;
};

// The handle art: the clipping points', the dynamic range's and the neutral one shown while
// markers cannot be dragged. Its size sets the handle rectangles.
enum class HandleArt { ClipPoint, Drange, ClipM };
const QImage& handleImage(HandleArt art);

// The scale labels' font: "Helvetica" 9 pt.
QFont graphLabelFont();

// The text of EV scale position i (−10 + i, "+" above 0).
QString evScaleLabel(int position);

// The x of scale position i: trunc(i × t) + 20 with t = (gW − 1)/(positions − 1), in float.
float scaleStep(const GraphGeometry& geometry, int positions);
float scaleX(float step, int position);

// Draws an upright black text with its line box's bottom-left corner at an unflipped point (the
// baseline lies the font's descent above it). The painter draws unflipped.
void drawLabelAt(QPainter& painter, const QFont& font, QPointF bottomLeft, const QString& text);

// The EV scale: per position its label below the strip and a black tick; with grid lines,
// also a grey line through the plot at every position but the two on its frame.
void drawEvScale(QPainter& painter, const GraphGeometry& geometry, int positions, bool gridLines);

// Draws the four handles from the lowest rank to the top one, at their markers' positions on
// the scale, and keeps each rect in the markers. Before each handle, `beforeHandle` (when set)
// draws what belongs to that marker under its handle.
template <class BeforeHandle>
void drawHandles(QPainter& painter, float step, MarkerDrag& markers, bool editing,
                 BeforeHandle&& beforeHandle);

// Draws one handle image upright into an unflipped rect.
void drawHandleImage(QPainter& painter, const QRectF& rect, const QImage& image);

HandleArt artOf(Marker marker);

// Posts "<view><marker><what>", say "GraphCPPValueChanged", with no object on the default
// notification center; observers run before it returns.
void postMarkerNotification(const char* view, Marker marker, const char* what);

template <class BeforeHandle>
void drawHandles(QPainter& painter, float step, MarkerDrag& markers, bool editing,
                 BeforeHandle&& beforeHandle) {
  const QImage& sizing = handleImage(HandleArt::ClipPoint);
  const float iw = sizing.width(), ih = sizing.height();
  const float hw = static_cast<float>(static_cast<int>(iw / 2));
  for (int r = 4; r >= 1; --r) {
    const Marker marker = markers.markerOfRank(r);
    const float dx = (markers.value(marker) - DragLimits::kMinDeltaEV) * step;
    const float bx = std::trunc(dx) + MarkerDrag::kPlotLeft;
    beforeHandle(marker, dx, bx);
    const HandleRect rect{bx - hw + 1, 21, iw, ih};
    markers.setHandleRect(marker, rect);
    drawHandleImage(painter, QRectF(rect.x, rect.y, rect.width, rect.height),
                    handleImage(editing ? artOf(marker) : HandleArt::ClipM));
  }
}

}  // namespace views
