// The profile graph: camera response curves, output level 0 to 255 upward against exposure
// difference −10 to +10 EV to the right, with up to five curves, a grey plot with its grid and
// labelled axes, and below the plot the strip in which the four meter-value markers keep their
// handles. With editing on the user drags the handles; every move posts
// "Graph<marker>ValueChanged" and the release "Graph<marker>ValueMouseUp" (object nil) on the
// default notification center, after the new value is stored and before the redraw, so an
// observer reads it back through the getter.
//
// The view draws in unflipped coordinates, one point to a pixel; its size comes from the
// window or page that holds it.
#pragma once

#include "views/GraphDataObject.h"
#include "views/GraphStyle.h"
#include "views/MarkerStripView.h"

#include <array>
#include <optional>

class ProfileGraph : public MarkerStripView {
public:
  explicit ProfileGraph(QWidget* parent = nullptr);

  // Curve 1 to 5. A curve array shows the curve; none hides it and keeps the array held
  // before. Marks the view for redisplay.
  void setGraphData(int curve, std::optional<GraphDataArray> data);
  void set1stGraphData(std::optional<GraphDataArray> data) { setGraphData(1, std::move(data)); }
  void set2ndGraphData(std::optional<GraphDataArray> data) { setGraphData(2, std::move(data)); }
  void set3rdGraphData(std::optional<GraphDataArray> data) { setGraphData(3, std::move(data)); }
  void set4thGraphData(std::optional<GraphDataArray> data) { setGraphData(4, std::move(data)); }
  void set5thGraphData(std::optional<GraphDataArray> data) { setGraphData(5, std::move(data)); }
  // Curve k is a calculated curve, drawn dashed. Stored only: it shows at the next redraw, so
  // callers set it before the curve array.
  void setIsCalcData(int curve, bool calculated);
  void set1stIsCalcData(bool calculated) { setIsCalcData(1, calculated); }
  void set2ndIsCalcData(bool calculated) { setIsCalcData(2, calculated); }
  void set3rdIsCalcData(bool calculated) { setIsCalcData(3, calculated); }
  void set4thIsCalcData(bool calculated) { setIsCalcData(4, calculated); }
  void set5thIsCalcData(bool calculated) { setIsCalcData(5, calculated); }
  bool isCurveShown(int curve) const;
  bool isCalcData(int curve) const;
  // The array held for the curve (empty when none was ever set).
  const GraphDataArray& graphData(int curve) const;

  // Number of positions on the EV axis (21); redraws at once.
  void setVerticalLines(int positions);
  int verticalLines() const { return _verticalLine; }
  int getMinRangeIntValue() const;
  int getMaxRangeIntValue() const;
  float getMinRangeFloatValue() const;
  float getMaxRangeFloatValue() const;
  int getConnectionModelType() const { return _connectionModelType; }
  void setConnectionModelType(int type) { _connectionModelType = type; }

  // The markers' delta EV: setClippingPointP and its sisters (MarkerStripView); callers keep
  // CPM <= DRM <= 0 <= DRP <= CPP within −10 to +10. The level of each marker's line: each
  // setter brings its marker to the top of the click order and marks for redisplay.
  void setClippingPointLevelP(float level) { setMarkerLevel(views::Marker::CPP, level); }
  void setClippingPointLevelM(float level) { setMarkerLevel(views::Marker::CPM, level); }
  void setDynamicRangeLevelP(float level) { setMarkerLevel(views::Marker::DRP, level); }
  void setDynamicRangeLevelM(float level) { setMarkerLevel(views::Marker::DRM, level); }
  // The centre line's level; the click order stays.
  void setCenterLevel(float level);
  float markerLevel(views::Marker marker) const;
  float centerLevel() const { return _centerLevel; }

  // Editing on or off (handles draggable); redraws at once.
  void setEditTriangle(bool editing);
  bool editTriangle() const { return _editTriangle; }
  // Markers and centre line shown or hidden; marks for redisplay.
  void setReferenceLinesEnabled(bool enabled);
  bool isReferenceLinesEnabled() const { return _isReferenceLinesEnabled; }
  // The limits a drag of the clipping points keeps to: those of curve 1 while it is shown.
  views::DragLimits dragLimits() const override;

  // Where a curve point lies in the view (the curves' own scale, unflipped).
  QPointF curvePoint(float level, float deltaEV) const;
  // The y of a level's grid line and the x of an EV position's grid line (the grid's scale).
  float levelGridY(int level) const;
  float evGridX(int position) const;

  static constexpr int kInitialVerticalLines = 21;
  static constexpr int kConnectionModelType = 2;

protected:
  void paintEvent(QPaintEvent* event) override;
  bool handlesDraggable() const override { return _editTriangle; }

private:
  void setMarkerLevel(views::Marker marker, float level);
  void drawPlot(QPainter& painter);
  void drawMarkers(QPainter& painter);
  void drawCurves(QPainter& painter);

  int _verticalLine = kInitialVerticalLines;
  int _connectionModelType = kConnectionModelType;
  std::array<bool, views::kGraphCurveCount> _writeGraph{};
  std::array<bool, views::kGraphCurveCount> _isCalcData{};
  std::array<GraphDataArray, views::kGraphCurveCount> _graphDataArray;

  std::array<float, 4> _level{};
  float _centerLevel = 0;
  bool _editTriangle = false;
  bool _isReferenceLinesEnabled = false;
};
