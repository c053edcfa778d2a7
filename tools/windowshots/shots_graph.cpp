// The graph views with sample curves made through the engine's curve sets: the graph as the
// wizard and the edit window show it (markers, handles), as the comparison windows show it
// (five curves, calculated ones dashed), the marker slider, the delta-EV legend, and the
// legend line samples with the vertical level-axis title.
#include "WindowShots.h"

#include "views/DeltaEvIndicationView.h"
#include "views/GraphDataObject.h"
#include "views/GraphStyle.h"
#include "views/LineSampleView.h"
#include "views/ProfileGraph.h"
#include "views/SliderView.h"
#include "views/VerticalTextField.h"
#include "views/ViewSupport.h"

#include "VKRLib_BrivantPatchParameter.h"

#include <QLabel>

#include <cmath>
#include <vector>

namespace {

// A response curve: bottom plateau, an S-shaped rise about `middle`, top plateau; `shots`
// overlapping polylines a few EV apart, as a measured profile holds one per shot.
GraphDataArray responseCurve(float middle, float steepness, int shots, int points = 45) {
  VKRLib_CurveSet curves;
  curves.NewFunc(shots, 1);
  for (int k = 0; k < shots; ++k) {
    std::vector<_VKRLIB_VECTOR2> line;
    const double from = -9.5 + k * 2.0, to = from + 15;
    for (int i = 0; i < points; ++i) {
      const double ev = from + (to - from) * i / (points - 1);
      const double level = 8 + 242 / (1 + std::exp(-steepness * (ev - middle)));
      line.push_back({ev, std::round(level * 4) / 4});
    }
    curves.m_pArray[k].SetPoint(line.data(), static_cast<int>(line.size()), 1);
  }
  return views::graphDataFromCurveSet(curves);
}

ProfileGraph* markerGraph(bool editing) {
  auto* graph = new ProfileGraph;
  graph->resize(430, 292);
  graph->set1stGraphData(responseCurve(0.3f, 0.8f, 3));
  graph->setClippingPointM(-4.6f);
  graph->setDynamicRangeM(-2.9f);
  graph->setDynamicRangeP(2.4f);
  graph->setClippingPointP(4.2f);
  graph->setClippingPointLevelM(20);
  graph->setDynamicRangeLevelM(35);
  graph->setDynamicRangeLevelP(230);
  graph->setClippingPointLevelP(245);
  graph->setCenterLevel(118);
  graph->setReferenceLinesEnabled(true);
  graph->setEditTriangle(editing);
  return graph;
}

}  // namespace

WINDOWSHOTS(graph) {
  shots.grab(markerGraph(true), "ProfileGraph_editing");
  shots.grab(markerGraph(false), "ProfileGraph_locked");

  auto* compare = new ProfileGraph;
  compare->resize(430, 292);
  const float middles[] = {-2.0f, -0.8f, 0.3f, 1.4f, 2.6f};
  for (int k = 1; k <= views::kGraphCurveCount; ++k) {
    compare->setIsCalcData(k, k == 3 || k == 5);
    compare->setGraphData(k, responseCurve(middles[k - 1], 0.6f + 0.1f * k, 1, 135));
  }
  shots.grab(compare, "ProfileGraph_fiveCurves");

  auto* slider = new SliderView;
  slider->resize(430, 40);
  slider->setClippingPointM(-6.0f);
  slider->setDynamicRangeM(-3.5f);
  slider->setDynamicRangeP(2.5f);
  slider->setClippingPointP(3.5f);
  shots.grab(slider, "SliderView");

  auto* legend = new DeltaEvIndicationView;
  legend->resize(600, 80);
  legend->setCPMValueString(QStringLiteral("-4.6EV"));
  legend->setDRMValueString(QStringLiteral("-2.9EV"));
  legend->setDRPValueString(QStringLiteral("+2.4EV"));
  legend->setCPPValueStirng(QStringLiteral("+4.2EV"));
  legend->setDRValueString(QStringLiteral("5.3EV"));
  legend->setCRValueString(QStringLiteral("8.8EV"));
  shots.grab(legend, "DeltaEvIndicationView");

  auto* empty = new DeltaEvIndicationView;
  empty->resize(600, 80);
  shots.grab(empty, "DeltaEvIndicationView_noValues");

  // Legend lines as the comparison windows and the multi-curve pages set them, beside a
  // level-axis title on white over a grey window.
  auto* panel = new QWidget;
  panel->resize(260, 200);
  QPalette grey = panel->palette();
  grey.setColor(QPalette::Window, QColor(200, 200, 200));
  panel->setPalette(grey);
  panel->setAutoFillBackground(true);
  auto* title = new VerticalTextField(panel);
  title->setGeometry(8, 10, 18, 180);
  title->setFont(views::helvetica(12));
  title->setText(QStringLiteral("Output level"));
  title->setIsBGWhite(true);
  const char* names[] = {"Curve 1", "Curve 2",  "Curve 3",   "Curve 4",
                         "Curve 5", "Measured", "Calculated"};
  const qreal dash[] = {5, 2};
  for (int i = 0; i < 7; ++i) {
    auto* sample = new LineSampleView(panel);
    sample->setGeometry(40, 14 + i * 25, 60, 12);
    sample->setColor(views::curveColor(i < 5 ? i + 1 : 1), 3.0f);
    if (i == 6) sample->setLineDash(dash, 2, views::kCalculatedDashPhase);
    auto* label = new QLabel(QString::fromLatin1(names[i]), panel);
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(110, 10 + i * 25, 140, 20);
  }
  shots.grab(panel, "LineSampleView_legend");
}
