/*
 * Draws a profile's curves over a level and EV grid, with four marker lines and a centre line.
 * Setters store curves, levels and flags, and most of them ask for a repaint; paintEvent then lays
 * out the geometry and draws plot, markers and curves from that stored state. The base class
 * supplies the geometry and the marker stack that the drawing steps share. The first curve has a
 * second role: while shown, it sets how far markers can be dragged. Coordinates have y running up,
 * with the plot's lower left corner at (20, 34).
 */
#include "views/ProfileGraph.h"

#include "views/GraphStyle.h"
#include "views/ViewSupport.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

using views::Marker;

namespace {

// Where the markers start, in order CPM <= DRM <= 0 <= DRP <= CPP, so that the first drag
// from them keeps every marker where it is.
constexpr float kInitialClippingPointP = 5.5f;
constexpr float kInitialClippingPointM = -5.5f;
constexpr float kInitialDynamicRangeP = 3.5f;
constexpr float kInitialDynamicRangeM = -3.5f;

constexpr float kCurveLineWidth = 1.5f;
constexpr float kMarkerLineWidth = 0.5f;
// The curves' vertical scale: 1/256 of the plot height per level.
constexpr float kCurveLevelScale = 0.00390625f;

// A curve point's place in the plot of the geometry; a delta EV beyond the scale lies on its
// nearer end.
QPointF plotPoint(const views::GraphGeometry& g, float level, float deltaEV) {
  constexpr float min = views::DragLimits::kMinDeltaEV, max = views::DragLimits::kMaxDeltaEV;
  const float xs = g.plotWidth / (max - min);
  const float ys = g.plotHeight * kCurveLevelScale;
  // With a plot 400 wide the 20 EV take 20 units each: -10 lies at x 20, 0 at 220, +10 at 420, and
  // +12 is held at 420. In a plot 256 high, level 128 lies at y 162. Levels are not clamped, so
  // they must come within range.
  return QPointF(20 + std::clamp(deltaEV - min, 0.0f, max - min) * xs, 34 + level * ys);
}

QColor markerColor(Marker marker) {
  return marker == Marker::CPP || marker == Marker::CPM
             ? QColor::fromRgbF(1, 0, 0)
             : QColor::fromRgbF(50 / 255.0f, 205 / 255.0f, 50 / 255.0f);
}

}  // namespace

ProfileGraph::ProfileGraph(QWidget* parent)
    : MarkerStripView(parent, "Graph", kInitialClippingPointP, kInitialClippingPointM,
                      kInitialDynamicRangeP, kInitialDynamicRangeM) {
  // 2 * 10 + 1 = 21 positions: one for each whole EV from -10 to +10, both ends and 0 included.
  _verticalLine = 2 * getMaxRangeIntValue() + 1;
}

// Curves are numbered from 1 and stored from 0; other numbers are ignored. Passing no data hides
// the curve but leaves its old points stored, so the shown flag, not the array, tells whether a
// curve counts.
void ProfileGraph::setGraphData(int curve, std::optional<GraphDataArray> data) {
  if (curve < 1 || curve > views::kGraphCurveCount) return;
  const int k = curve - 1;
  _writeGraph[k] = data.has_value();
  if (data) _graphDataArray[k] = std::move(*data);
  update();
}

void ProfileGraph::setIsCalcData(int curve, bool calculated) {
  // This asks for no repaint; the line style changes with the next one, such as the one
  // setGraphData queues.
  if (curve >= 1 && curve <= views::kGraphCurveCount) _isCalcData[curve - 1] = calculated;
}

bool ProfileGraph::isCurveShown(int curve) const {
  return curve >= 1 && curve <= views::kGraphCurveCount && _writeGraph[curve - 1];
}

bool ProfileGraph::isCalcData(int curve) const {
  return curve >= 1 && curve <= views::kGraphCurveCount && _isCalcData[curve - 1];
}

const GraphDataArray& ProfileGraph::graphData(int curve) const {
  // A static empty array lets the function return a valid reference for a number out of range. For
  // a hidden curve the caller gets the points last set.
  static const GraphDataArray none;
  if (curve < 1 || curve > views::kGraphCurveCount) return none;
  return _graphDataArray[curve - 1];
}

void ProfileGraph::setVerticalLines(int positions) {
  _verticalLine = positions;
  // repaint() draws a visible widget before it returns, while the setters that use update() leave
  // it to the event loop, where several changes merge into one paint.
  repaint();
}

// The view has one model type; its scale runs from −10 to +10 EV.
int ProfileGraph::getMinRangeIntValue() const {
  return static_cast<int>(views::DragLimits::kMinDeltaEV);
}
int ProfileGraph::getMaxRangeIntValue() const {
  return static_cast<int>(views::DragLimits::kMaxDeltaEV);
}
float ProfileGraph::getMinRangeFloatValue() const {
  return views::DragLimits::kMinDeltaEV;
}
float ProfileGraph::getMaxRangeFloatValue() const {
  return views::DragLimits::kMaxDeltaEV;
}

void ProfileGraph::setMarkerLevel(Marker marker, float level) {
  _level[static_cast<int>(marker)] = level;
  // The marker set last ends on top, so the order in which the levels are set decides which of two
  // overlapping markers is in front.
  _markers.bringToTop(marker);
  update();
}

void ProfileGraph::setCenterLevel(float level) {
  _centerLevel = level;
  update();
}

float ProfileGraph::markerLevel(Marker marker) const {
  return _level[static_cast<int>(marker)];
}

void ProfileGraph::setEditTriangle(bool editing) {
  _editTriangle = editing;
  repaint();
}

void ProfileGraph::setReferenceLinesEnabled(bool enabled) {
  _isReferenceLinesEnabled = enabled;
  update();
}

views::DragLimits ProfileGraph::dragLimits() const {
  // Only a curve that is shown holds the clipping points; a hidden one was taken away.
  if (!_writeGraph[0]) return {};
  return views::dragLimitsOfCurve(_graphDataArray[0]);
}

QPointF ProfileGraph::curvePoint(float level, float deltaEV) const {
  // Built from the present size instead of the stored geometry, so the answer also holds before
  // the first paint and right after a resize.
  return plotPoint(views::GraphGeometry(width(), height()), level, deltaEV);
}

float ProfileGraph::levelGridY(int level) const {
  const views::GraphGeometry g(width(), height());
  const float s = (g.plotHeight - 2) / 255;
  // The 1 skips the frame, and truncation puts the line on a whole unit. In a plot 257 high the
  // factor is 1, so level 25 lies at 26 + 34 = 60. Grid and markers use this inner scale, the
  // curves 1/256 of the full height.
  return std::trunc(static_cast<float>(level) * s + 1) + 34;
}

float ProfileGraph::evGridX(int position) const {
  return views::scaleX(views::scaleStep(views::GraphGeometry(width(), height()), _verticalLine),
                       position);
}

void ProfileGraph::paintEvent(QPaintEvent*) {
  // The drawing steps below read the stored geometry, so it is laid out first. The plot fills its
  // whole area and must precede the markers; the curves come last and lie over both.
  layoutGeometry();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  views::unflip(painter, height());
  drawPlot(painter);
  if (_isReferenceLinesEnabled && _verticalLine > 0) drawMarkers(painter);
  drawCurves(painter);
}

void ProfileGraph::drawPlot(QPainter& painter) {
  const views::GraphGeometry& g = _geometry;
  const QColor frame = QColor::fromRgbF(0.5f, 0.5f, 0.5f);
  painter.fillRect(g.graphArea, frame);
  // One unit smaller on every side than the grey area beneath, which leaves that grey showing as
  // the frame.
  painter.fillRect(QRectF(21, 35, g.plotWidth - 2, g.plotHeight - 2),
                   QColor::fromRgbF(0.75f, 0.75f, 0.75f));

  const QFont font = views::graphLabelFont();
  const QFontMetricsF metrics(font);
  const qreal th = metrics.height();
  const QString zero = QStringLiteral("0");
  // Labels end at x 18, two units left of the plot, and are centred on their level. Level 0 is
  // handled apart from the loop because the frame's lower edge already serves as its line.
  views::drawLabelAt(painter, font, QPointF(18 - metrics.horizontalAdvance(zero), 34 - th / 2),
                     zero);
  for (int level = 25; level <= 250; level += 25) {
    const float y = levelGridY(level);
    painter.fillRect(QRectF(21, y, g.plotWidth - 2, 1), frame);
    const QString label = QString::number(level);
    views::drawLabelAt(painter, font, QPointF(18 - metrics.horizontalAdvance(label), y - th / 2),
                       label);
  }
  views::drawEvScale(painter, g, _verticalLine, true);
}

void ProfileGraph::drawMarkers(QPainter& painter) {
  const views::GraphGeometry& g = _geometry;
  const float t = views::scaleStep(g, _verticalLine);
  const float s = (g.plotHeight - 2) / 255;
  views::drawHandles(painter, t, _markers, _editTriangle, [&](Marker marker, float dx, float bx) {
    const QColor color = markerColor(marker);
    // bx is already a position in the view, while dx counts from the plot's left edge and needs
    // the 20 added.
    painter.fillRect(QRectF(bx, 35, 2, g.plotHeight - 2), color);
    painter.setPen(views::solidPen(color, kMarkerLineWidth));
    const float y = markerLevel(marker) * s + 34;
    painter.drawLine(QPointF(20, y), QPointF(dx + 20, y));
  });
  // The centre line lies over the four markers.
  const float dx0 = -views::DragLimits::kMinDeltaEV * t;
  // dx0 is ten steps from the left end, which is 0 EV when a step is one EV: a step of 20 puts the
  // line at x 220.
  painter.fillRect(QRectF(std::trunc(dx0) + 20, 35, 1, g.plotHeight - 2), Qt::black);
  painter.setPen(views::solidPen(Qt::black, kMarkerLineWidth));
  const float y = _centerLevel * s + 34;
  painter.drawLine(QPointF(20, y), QPointF(dx0 + 20, y));
}

void ProfileGraph::drawCurves(QPainter& painter) {
  const views::GraphGeometry& g = _geometry;
  QPolygonF polyline;
  for (int k = 0; k < views::kGraphCurveCount; ++k) {
    if (!_writeGraph[k]) continue;
    const QColor color = views::curveColor(k + 1);
    painter.setPen(_isCalcData[k]
                       ? views::dashedPen(color, kCurveLineWidth, views::calculatedDashPattern(),
                                          views::kCalculatedDashPhase)
                       : views::solidPen(color, kCurveLineWidth));
    // A change of component ends a polyline; a polyline of one point shows nothing.
    auto stroke = [&] {
      if (polyline.size() >= 2) painter.drawPolyline(polyline);
      polyline.clear();
    };
    std::optional<int> component;
    for (const GraphDataObject& point : _graphDataArray[k]) {
      if (component != point.getComponent()) {
        // The component starts out empty and differs from the first point's, so this first call
        // finds no points and draws nothing. Components 1, 1, 2, 2, 2 give one line of two points
        // and one of three, with no stroke joining them.
        stroke();
        component = point.getComponent();
      }
      polyline.append(plotPoint(g, point.getLevel(), point.getDeltaEv()));
    }
    // Draws the last component, which no later change would end, and empties the polyline for the
    // next curve.
    stroke();
  }
}
