/*
 * Checks the profile graph by drawing it into an image and reading single pixels, and by sending
 * mouse events to a shown copy. Graph coordinates count y up from the bottom. The drawing tests
 * set curves or levels, render, and probe places taken from curvePoint, evGridX and levelGridY.
 * The drag tests start from EditingGraph, whose first repaint gives the handles their places, then
 * press, move and release, often while a Recorder notes the posted names. Many of them count on
 * the markers' starting values, 5.5 and 3.5 EV on either side of 0.
 */
#include "views/ProfileGraph.h"

#include "ViewProbe.h"
#include "views/GraphScale.h"
#include "views/GraphStyle.h"

#include <QFontInfo>
#include <QFontMetricsF>

#include <gtest/gtest.h>

#include <cmath>

using viewprobe::pixel;
using views::Marker;

namespace {

// The size the windows give the graph: a plot 400 wide and 258 high.
constexpr int kW = 430, kH = 292;

const QColor kPlotGrey = QColor::fromRgbF(0.75f, 0.75f, 0.75f);
const QColor kFrameGrey = QColor::fromRgbF(0.5f, 0.5f, 0.5f);

// A horizontal curve at one level from ev0 to ev1, one polyline.
GraphDataArray flat(float level, float ev0, float ev1, int points = 11) {
  // Needs at least two points, since the step divides by points - 1. With the default 11, flat(64,
  // -5, 5) has a point at each whole EV. A point is given as level, EV, component.
  GraphDataArray curve;
  for (int i = 0; i < points; ++i)
    curve.emplace_back(level, ev0 + (ev1 - ev0) * i / (points - 1), 0);
  return curve;
}

// The unflipped row that a 1.5-point line centred at y covers whole.
int fullRow(double y) {
  // The line covers y - 0.75 to y + 0.75 and a row covers row to row + 1. For level 64, y is 34 +
  // 64 * 258 / 256 = 98.5, so the line runs from 97.75 to 99.25 and row 98 lies wholly inside.
  // Some heights have no such row: at y = 98.0 the candidate is again 98, but it ends at 99, past
  // 98.75, and the check reports it. A row covered in part could show a blended colour.
  const int row = static_cast<int>(std::ceil(y - 0.75));
  EXPECT_LE(row + 1, y + 0.75) << "no row lies wholly under the line at " << y;
  return row;
}

// A measured curve: flat at 10 up to -6 EV, rising to 250 at +6 EV, flat after.
GraphDataArray measured() {
  GraphDataArray curve;
  curve.emplace_back(10, -9, 0);
  curve.emplace_back(10, -6, 0);
  // At -5 EV the level is 10 + 1 * 20 = 30, and at +6 EV it reaches 250. The flat parts thus end
  // at -6 EV and begin again at +6 EV.
  for (int ev = -5; ev <= 6; ++ev) curve.emplace_back(10 + (ev + 6) * 20.0f, ev, 0);
  curve.emplace_back(250, 8, 0);
  return curve;
}

using CountingGraph = viewprobe::Counting<ProfileGraph>;

// A shown graph with editing and reference lines on, drawn once so its handles have places.
struct EditingGraph : viewprobe::Shown<CountingGraph> {
  EditingGraph() : Shown(kW, kH) {
    view.setEditTriangle(true);
    view.setReferenceLinesEnabled(true);
    view.repaint();
  }
  QPoint handleCentre(Marker marker) const {
    // The x comes from the handle's last drawn place, so a test that moves a marker by its setter
    // repaints before it uses the handle. 27 lies in the middle of the handle strip, which runs
    // from y 21 to 34.
    const QRectF r = view.handleRect(marker);
    return viewprobe::at(view, static_cast<float>(r.center().x()), 27);
  }
  void press(Marker marker) { QTest::mousePress(&view, Qt::LeftButton, {}, handleCentre(marker)); }
  void moveTo(float x) { QTest::mouseMove(&view, viewprobe::at(view, x, 27)); }
  void release(float x) {
    QTest::mouseRelease(&view, Qt::LeftButton, {}, viewprobe::at(view, x, 27));
  }
};

const std::vector<std::string> kGraphNames = {
    "GraphCPPValueChanged", "GraphCPMValueChanged", "GraphDRPValueChanged", "GraphDRMValueChanged",
    "GraphCPPValueMouseUp", "GraphCPMValueMouseUp", "GraphDRPValueMouseUp", "GraphDRMValueMouseUp"};

}  // namespace

TEST(ProfileGraph, GeometryOfPlotStripAndScales) {
  ProfileGraph graph;
  graph.resize(kW, kH);
  viewprobe::render(graph);
  EXPECT_EQ(graph.graphArea(), QRectF(20, 34, 400, 258));
  EXPECT_EQ(graph.pointArea(), QRectF(15, 21, 410, 13));
  EXPECT_EQ(graph.getMinRangeIntValue(), -10);
  EXPECT_EQ(graph.getMaxRangeIntValue(), 10);
  EXPECT_EQ(graph.getConnectionModelType(), 2);
  EXPECT_EQ(graph.verticalLines(), 21);
  // Labels in "Helvetica" 9 pt, one point a pixel: the shipped substitute at 9 pixels.
  EXPECT_EQ(views::graphLabelFont().pixelSize(), 9);
  EXPECT_EQ(QFontInfo(views::graphLabelFont()).family(), QStringLiteral("Liberation Sans"));
  // The grid's scales and the curves' differ: level 250 lies above its grid line and 0 EV
  // right of its grid line.
  EXPECT_EQ(graph.levelGridY(250), 285);
  EXPECT_NEAR(graph.curvePoint(250, 0).y(), 285.95, 0.01);
  EXPECT_EQ(graph.evGridX(1), 39);
  EXPECT_EQ(graph.evGridX(10), 219);
  EXPECT_EQ(graph.curvePoint(100, 0).x(), 220);
  // Points beyond the scale lie on the plot's edges, their levels unchanged.
  EXPECT_EQ(graph.curvePoint(100, -12), QPointF(20, 34 + 100 * 258 / 256.0));
  EXPECT_EQ(graph.curvePoint(100, 15).x(), 420);
}

TEST(ProfileGraph, PlotGridAndLabels) {
  ProfileGraph graph;
  graph.resize(kW, kH);
  const QImage image = viewprobe::render(graph);
  EXPECT_COLOR_NEAR(pixel(image, 20, 150), kFrameGrey);  // the frame
  EXPECT_COLOR_NEAR(pixel(image, 100, 150), kPlotGrey);  // inside the plot
  for (int level = 25; level <= 250; level += 25) {
    SCOPED_TRACE(level);
    EXPECT_COLOR_NEAR(pixel(image, 100, static_cast<int>(graph.levelGridY(level))), kFrameGrey);
  }
  for (int i = 1; i < 20; ++i) {
    SCOPED_TRACE(i);
    EXPECT_COLOR_NEAR(pixel(image, static_cast<int>(graph.evGridX(i)), 150), kFrameGrey);
  }
  // Every label is drawn in its box: dark ink inside, at the place the font's metrics give.
  const QFontMetricsF metrics(views::graphLabelFont());
  // Lightness under 100 counts as ink. The plot and frame greys lie near 191 and 128, so a grid
  // line cannot pass for a label.
  auto inkIn = [&](QRectF box) {
    for (int x = static_cast<int>(box.left()); x < box.right(); ++x)
      for (int y = static_cast<int>(box.top()); y < box.bottom(); ++y)
        if (pixel(image, x, y).lightness() < 100) return true;
    return false;
  };
  for (int i = 0; i < 21; ++i) {
    const QString label = views::evScaleLabel(i);
    SCOPED_TRACE(label.toStdString());
    const qreal tw = metrics.horizontalAdvance(label);
    EXPECT_TRUE(
        inkIn(QRectF(graph.evGridX(i) - tw / 2, 15 - metrics.height(), tw, metrics.height())));
  }
  EXPECT_EQ(views::evScaleLabel(0), "-10");
  EXPECT_EQ(views::evScaleLabel(10), "0");
  EXPECT_EQ(views::evScaleLabel(11), "+1");
  EXPECT_EQ(views::evScaleLabel(20), "+10");
  for (int level = 25; level <= 250; level += 25) {
    const QString label = QString::number(level);
    SCOPED_TRACE(level);
    const qreal tw = metrics.horizontalAdvance(label);
    EXPECT_TRUE(inkIn(
        QRectF(18 - tw, graph.levelGridY(level) - metrics.height() / 2, tw, metrics.height())));
  }
}

TEST(ProfileGraph, FiveCurvesInTheirColours) {
  ProfileGraph graph;
  graph.resize(kW, kH);
  // Multiples of 32 fall on heights where the line covers a whole row, as fullRow demands, so the
  // probe reads the pure colour. Level 100, at y 134.78, would fail there.
  const float levels[] = {64, 96, 160, 192, 224};
  for (int k = 1; k <= 5; ++k) graph.setGraphData(k, flat(levels[k - 1], -5, 5));
  const QImage image = viewprobe::render(graph);
  for (int k = 1; k <= 5; ++k) {
    SCOPED_TRACE(k);
    const QPointF p = graph.curvePoint(levels[k - 1], 0.5f);
    EXPECT_COLOR_NEAR(pixel(image, static_cast<int>(p.x()), fullRow(p.y())), views::curveColor(k));
    // Left of the curve's start the plot shows through.
    const QPointF before = graph.curvePoint(levels[k - 1], -7);
    EXPECT_COLOR_NEAR(pixel(image, static_cast<int>(before.x()), fullRow(before.y())), kPlotGrey);
  }
  // The pixels above were compared with curveColor itself and would follow a change in it; these
  // lines fix the actual colours.
  EXPECT_COLOR_NEAR(views::curveColor(1), QColor(102, 0, 255));
  EXPECT_COLOR_NEAR(views::curveColor(2), QColor(255, 105, 180));
  EXPECT_COLOR_NEAR(views::curveColor(3), QColor(255, 255, 0));
  EXPECT_COLOR_NEAR(views::curveColor(4), QColor(0, 127, 255));
  EXPECT_COLOR_NEAR(views::curveColor(5), QColor(34, 139, 34));
}

TEST(ProfileGraph, AChangeOfComponentStartsANewPolyline) {
  ProfileGraph graph;
  graph.resize(kW, kH);
  // The component goes from 0 to 1 between -4 and +4 EV, so the curve shows at -5 and +5 while the
  // plot shows through at 0.
  GraphDataArray two = {{64, -8, 0}, {64, -6, 0}, {64, -4, 0}, {64, 4, 1}, {64, 6, 1}};
  // The third point returns to component 0 but does not join the first: a polyline is a run of
  // neighbours, not a collection of equal components.
  GraphDataArray lone = {{192, -8, 0}, {192, 0, 1}, {192, 8, 0}};
  graph.set1stGraphData(two);
  graph.set2ndGraphData(lone);
  const QImage image = viewprobe::render(graph);
  const int row1 = fullRow(graph.curvePoint(64, 0).y());
  EXPECT_COLOR_NEAR(pixel(image, static_cast<int>(graph.curvePoint(64, -5).x()), row1),
                    views::curveColor(1));
  EXPECT_COLOR_NEAR(pixel(image, static_cast<int>(graph.curvePoint(64, 0).x()), row1), kPlotGrey);
  EXPECT_COLOR_NEAR(pixel(image, static_cast<int>(graph.curvePoint(64, 5).x()), row1),
                    views::curveColor(1));
  // Three one-point polylines draw nothing.
  const int row2 = fullRow(graph.curvePoint(192, 0).y());
  for (float ev : {-8.0f, -4.0f, 0.0f, 4.0f, 8.0f})
    EXPECT_COLOR_NEAR(pixel(image, static_cast<int>(graph.curvePoint(192, ev).x()), row2),
                      kPlotGrey);
}

TEST(ProfileGraph, PointsBeyondTheScaleLieOnThePlotEdges) {
  ProfileGraph graph;
  graph.resize(kW, kH);
  // The point at -12 EV moves to the left edge, x 20, and the line runs from there to -9 EV at x
  // 40. If the point were dropped instead, a single point would remain and draw nothing at x 21.
  graph.set1stGraphData(GraphDataArray{{64, -12, 0}, {64, -9, 0}});
  graph.set2ndGraphData(GraphDataArray{{192, 9, 0}, {192, 15, 0}});
  const QImage image = viewprobe::render(graph);
  EXPECT_COLOR_NEAR(pixel(image, 21, fullRow(graph.curvePoint(64, 0).y())), views::curveColor(1));
  EXPECT_COLOR_NEAR(pixel(image, 418, fullRow(graph.curvePoint(192, 0).y())), views::curveColor(2));
}

TEST(ProfileGraph, NoArrayHidesTheCurveAndKeepsItsPoints) {
  ProfileGraph graph;
  graph.resize(kW, kH);
  graph.set1stGraphData(flat(64, -5, 5));
  graph.set1stGraphData(std::nullopt);
  EXPECT_FALSE(graph.isCurveShown(1));
  EXPECT_EQ(graph.graphData(1).size(), 11u);
  // x 230 lies between the grid lines at 219 and 239, so a hidden curve leaves plain plot grey
  // here.
  const QPointF p = graph.curvePoint(64, 0.5f);
  EXPECT_COLOR_NEAR(pixel(viewprobe::render(graph), static_cast<int>(p.x()), fullRow(p.y())),
                    kPlotGrey);
  graph.set1stGraphData(flat(64, -5, 5));
  EXPECT_COLOR_NEAR(pixel(viewprobe::render(graph), static_cast<int>(p.x()), fullRow(p.y())),
                    views::curveColor(1));
}

TEST(ProfileGraph, CalculatedCurveIsDashedFromTheNextRedraw) {
  viewprobe::Shown<CountingGraph> shown(kW, kH);
  CountingGraph& graph = shown.view;
  graph.set1stGraphData(flat(64, -8, 8));
  // Lets the redraw asked for by the new data finish, so that it is not counted after the flag is
  // set.
  QApplication::processEvents();
  const int row = fullRow(graph.curvePoint(64, 0).y());
  // A length is stored when the colour changes, so the last, unfinished run is left out and a
  // solid line gives no lengths. Since on starts true, even entries are dashes and odd ones gaps.
  auto runs = [&](const QImage& image) {
    // Lengths of the coloured and grey runs along the curve, starting with colour.
    std::vector<int> lengths;
    bool on = true;
    int length = 0;
    for (int x = static_cast<int>(graph.curvePoint(64, -8).x()); x < 340; ++x) {
      const bool coloured = viewprobe::near(pixel(image, x, row), views::curveColor(1), 40);
      if (coloured != on) {
        lengths.push_back(length);
        on = coloured;
        length = 0;
      }
      ++length;
    }
    return lengths;
  };
  EXPECT_EQ(runs(viewprobe::render(graph)).size(), 0u);  // solid: one run to the end

  const int paints = graph.paints;
  graph.set1stIsCalcData(true);
  QApplication::processEvents();
  EXPECT_EQ(graph.paints, paints) << "the flag alone asks for no redraw";
  const std::vector<int> lengths = runs(viewprobe::render(graph));
  ASSERT_GE(lengths.size(), 6u);
  // Phase 1: the first dash is 4 long, then 2 off and 5 on.
  EXPECT_EQ(lengths[0], 4);
  for (std::size_t i = 1; i + 1 < lengths.size(); ++i) EXPECT_EQ(lengths[i], i % 2 ? 2 : 5) << i;
}

TEST(ProfileGraph, MarkersBarsHandlesAndCentreLine) {
  ProfileGraph graph;
  graph.resize(kW, kH);
  graph.setReferenceLinesEnabled(true);
  graph.setClippingPointLevelM(20);
  graph.setDynamicRangeLevelM(35);
  graph.setDynamicRangeLevelP(230);
  graph.setClippingPointLevelP(245);
  graph.setCenterLevel(118);
  const QImage image = viewprobe::render(graph);
  const float t = 399 / 20.0f;
  struct Expect {
    Marker marker;
    float value;
    QColor color;
  };
  const Expect markers[] = {{Marker::CPM, -5.5f, QColor(255, 0, 0)},
                            {Marker::DRM, -3.5f, QColor(50, 205, 50)},
                            {Marker::DRP, 3.5f, QColor(50, 205, 50)},
                            {Marker::CPP, 5.5f, QColor(255, 0, 0)}};
  // Editing is off, so the four handles show the same ClipM picture and its size serves for each
  // of them.
  const QImage& art = views::handleImage(views::HandleArt::ClipM);
  for (const Expect& m : markers) {
    SCOPED_TRACE(views::markerName(m.marker));
    // Bars stand on the grid's scale, not the curves'. For CPM, (-5.5 + 10) * 19.95 = 89.775 is
    // cut to 89, and 20 more gives x 109.
    const float bx = std::trunc((m.value + 10) * t) + 20;
    EXPECT_COLOR_NEAR(pixel(image, static_cast<int>(bx), 300 - 150), m.color);
    EXPECT_COLOR_NEAR(pixel(image, static_cast<int>(bx) + 1, 100), m.color);
    EXPECT_EQ(graph.handleRect(m.marker),
              QRectF(bx - art.width() / 2 + 1, 21, art.width(), art.height()));
  }
  EXPECT_COLOR_NEAR(pixel(image, 219, 150), QColor(Qt::black));  // the centre line
}

TEST(ProfileGraph, HandlesShowTheNeutralArtWhileEditingIsOff) {
  ProfileGraph graph;
  graph.resize(kW, kH);
  graph.setReferenceLinesEnabled(true);
  // Level lines at 0 would cross the top of the handles drawn before them.
  graph.setClippingPointLevelM(100);
  graph.setDynamicRangeLevelM(100);
  graph.setDynamicRangeLevelP(100);
  graph.setClippingPointLevelP(100);
  graph.setCenterLevel(100);
  for (bool editing : {false, true}) {
    SCOPED_TRACE(editing);
    graph.setEditTriangle(editing);
    const QImage image = viewprobe::render(graph);
    for (Marker marker : views::MarkerDrag::kDrawOrder) {
      const QImage art =
          views::handleImage(editing ? views::artOf(marker) : views::HandleArt::ClipM)
              .convertToFormat(QImage::Format_ARGB32_Premultiplied);
      // handleRect counts y from the bottom and the image from the top, so the picture's top row
      // is 292 - (21 + height).
      const QRectF r = graph.handleRect(marker);
      // The art is opaque where it is drawn; compare those pixels one by one.
      const QRect onImage(static_cast<int>(r.x()), kH - static_cast<int>(r.y() + r.height()),
                          art.width(), art.height());
      int compared = 0;
      for (int y = 0; y < art.height(); ++y)
        for (int x = 0; x < art.width(); ++x)
          if (art.pixelColor(x, y).alpha() == 255) {
            EXPECT_EQ(image.pixelColor(onImage.x() + x, onImage.y() + y), art.pixelColor(x, y));
            ++compared;
          }
      EXPECT_GT(compared, 20);
    }
  }
}

TEST(ProfileGraph, SettersBringTheirMarkerToTheTop) {
  ProfileGraph graph;
  graph.setClippingPointP(5);
  graph.setClippingPointM(-5);
  graph.setDynamicRangeP(3);
  graph.setDynamicRangeM(-3);
  // clickNum is a rank with 1 on top. A setter moves its marker to 1 and pushes down those that
  // were above it, so CPP, set first, ends at 4.
  EXPECT_EQ(graph.clickNum(Marker::DRM), 1);
  EXPECT_EQ(graph.clickNum(Marker::DRP), 2);
  EXPECT_EQ(graph.clickNum(Marker::CPM), 3);
  EXPECT_EQ(graph.clickNum(Marker::CPP), 4);
  // A level alone counts as well; the centre line does not take part.
  graph.setClippingPointLevelM(20);
  EXPECT_EQ(graph.clickNum(Marker::CPM), 1);
  graph.setCenterLevel(118);
  EXPECT_EQ(graph.clickNum(Marker::CPM), 1);
}

TEST(ProfileGraph, StartsWithMarkersInOrderAndHidden) {
  ProfileGraph graph;
  // EditingGraph leaves these starting values as they are, so the drag tests' expected numbers
  // change with them.
  EXPECT_FLOAT_EQ(graph.clippingPointM(), -5.5f);
  EXPECT_FLOAT_EQ(graph.dynamicRangeM(), -3.5f);
  EXPECT_FLOAT_EQ(graph.dynamicRangeP(), 3.5f);
  EXPECT_FLOAT_EQ(graph.clippingPointP(), 5.5f);
  EXPECT_FALSE(graph.isReferenceLinesEnabled());
  EXPECT_FALSE(graph.editTriangle());
}

TEST(ProfileGraph, FirstDragOfCppFromTheStartKeepsItAboveDrp) {
  EditingGraph g;
  g.press(Marker::CPP);
  const float x = static_cast<float>(g.handleCentre(Marker::CPP).x());
  g.moveTo(x + 20);  // 1 EV
  EXPECT_FLOAT_EQ(g.view.clippingPointP(), 6.5f);
  g.release(x + 20);
}

TEST(ProfileGraph, EachMarkerPostsItsNamesWhileDraggedAndOnRelease) {
  for (Marker marker : views::MarkerDrag::kServeOrder) {
    SCOPED_TRACE(views::markerName(marker));
    EditingGraph g;
    viewprobe::Recorder recorder(kGraphNames);
    g.press(marker);
    const float x = static_cast<float>(g.handleCentre(marker).x());
    // One point is 0.05 EV, too little to reach a limit. Two moves make two ValueChanged posts,
    // and the release makes one MouseUp.
    g.moveTo(x - 1);
    g.moveTo(x - 2);
    g.release(x - 2);
    const std::string name = std::string("Graph") + views::markerName(marker);
    EXPECT_EQ(recorder.posted,
              (std::vector<std::string>{name + "ValueChanged", name + "ValueChanged",
                                        name + "ValueMouseUp"}));
    EXPECT_EQ(recorder.objects, (std::vector<const void*>{nullptr, nullptr, nullptr}));
    EXPECT_FALSE(g.view.isDragged(marker));
  }
}

TEST(ProfileGraph, ObserverReadsTheNewValueBeforeTheRedraw) {
  EditingGraph g;
  // The function runs while the name is being posted and notes value and paint count together, so
  // the order of value, post and redraw can be read off afterwards.
  viewprobe::Recorder recorder({"GraphCPMValueChanged"}, [&] {
    return std::to_string(g.view.clippingPointM()) + "@" + std::to_string(g.view.paints);
  });
  g.press(Marker::CPM);
  // Taken after the press, because a press in the strip redraws too.
  const int paints = g.view.paints;
  const float x = static_cast<float>(g.handleCentre(Marker::CPM).x());
  g.moveTo(x - 10);
  EXPECT_FLOAT_EQ(g.view.clippingPointM(), -6.0f);
  ASSERT_EQ(recorder.read.size(), 1u);
  EXPECT_EQ(recorder.read[0], std::to_string(-6.0f) + "@" + std::to_string(paints));
  EXPECT_EQ(g.view.paints, paints + 1);
  g.release(x - 10);
}

TEST(ProfileGraph, CpmStopsJustRightOfTheBottomPlateauAndFollowsBackAtOnce) {
  EditingGraph g;
  g.view.set1stGraphData(measured());
  g.press(Marker::CPM);
  // x 30 stands for -9.5 EV, deep in the flat part that ends at -6, so the value is held 0.001 EV
  // to the right of that end.
  g.moveTo(30);
  EXPECT_FLOAT_EQ(g.view.clippingPointM(), -5.999f);
  // The remembered pointer place is set to the limit's x, 20 + 4 * 20 = 100, and the next move is
  // measured from there: 102 - 100 = 2 points, or 0.1 EV. Had it stayed at 30, the same move would
  // count as 72 points, or 3.6 EV.
  EXPECT_FLOAT_EQ(g.view.mousePointX(), 20 + (10 - 6) * 400 / 20.0f);
  g.moveTo(102);  // back by 2 points from the limit
  EXPECT_FLOAT_EQ(g.view.clippingPointM(), -5.999f + 0.1f);
  g.release(102);
}

TEST(ProfileGraph, CppEndsOnDrpWhenTheTopPlateauBeginsLeftOfIt) {
  EditingGraph g;
  // Flat at 250 from +2 EV on: the last rise lies left of DRP (3.5).
  g.view.set1stGraphData(GraphDataArray{{10, -8, 0}, {120, -2, 0}, {250, 2, 0}, {250, 8, 0}});
  g.press(Marker::CPP);
  const float x = static_cast<float>(g.handleCentre(Marker::CPP).x());
  g.moveTo(x + 1);
  // The flat part would hold CPP just left of +2 EV, but CPP may not lie below DRP at 3.5, and
  // that rule wins. A move of one point is enough to bring it there.
  EXPECT_FLOAT_EQ(g.view.clippingPointP(), g.view.dynamicRangeP());
  EXPECT_FLOAT_EQ(g.view.mousePointX(), static_cast<float>(g.view.handleRect(Marker::DRP).x() + 3));
  g.release(x + 1);
}

TEST(ProfileGraph, CpmEndsOnDrmWhenTheBottomPlateauEndsRightOfIt) {
  EditingGraph g;
  // The flat part ends at -2 EV, right of DRM at -3.5, so CPM jumps right to -3.5 although the
  // pointer moves left.
  g.view.set1stGraphData(GraphDataArray{{10, -8, 0}, {10, -2, 0}, {250, 6, 0}});
  g.press(Marker::CPM);
  g.moveTo(30);
  EXPECT_FLOAT_EQ(g.view.clippingPointM(), g.view.dynamicRangeM());
  g.release(30);
}

// The flat-part limits come from curve 1, while it is shown and rises. The cases take these
// conditions away in turn, which leaves the ends of the scale as the limits.
TEST(ProfileGraph, ClippingPointsKeepTheWholeRangeWithoutAShownRisingCurve) {
  struct Case {
    const char* what;
    std::function<void(ProfileGraph&)> setUp;
  };
  const Case cases[] = {
      {"no curve", [](ProfileGraph&) {}},
      {"curve 1 hidden",
       [](ProfileGraph& g) {
         g.set1stGraphData(measured());
         g.set1stGraphData(std::nullopt);
       }},
      {"flat curve 1", [](ProfileGraph& g) { g.set1stGraphData(flat(100, -9, 9)); }},
      {"empty curve 1", [](ProfileGraph& g) { g.set1stGraphData(GraphDataArray{}); }},
      {"only curve 2 rises", [](ProfileGraph& g) { g.set2ndGraphData(measured()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EditingGraph g;
    c.setUp(g.view);
    g.press(Marker::CPM);
    // Far outside the widget: the value stops 0.001 EV inside the scale, and the pointer place
    // stops at the plot's edge, 20 here and 420 for CPP.
    g.moveTo(-200);
    EXPECT_FLOAT_EQ(g.view.clippingPointM(), -9.999f);
    EXPECT_FLOAT_EQ(g.view.mousePointX(), 20);
    g.release(-200);
    g.press(Marker::CPP);
    g.moveTo(700);
    EXPECT_FLOAT_EQ(g.view.clippingPointP(), 9.999f);
    EXPECT_FLOAT_EQ(g.view.mousePointX(), 420);
    g.release(700);
  }
}

TEST(ProfileGraph, DynamicRangeStopsAtZeroAndAtTheClippingPoints) {
  struct Case {
    Marker marker;
    float toX;
    float expected;  // NaN: the named other marker's value
    Marker other;
  };
  // For DRM, x 400 would be +9 EV and x 0 below -10 EV; the first drag stops at 0 EV and the
  // second at CPM. DRP mirrors this. Where expected is NAN the value must equal that of other; in
  // the remaining rows other is not read.
  const Case cases[] = {{Marker::DRM, 400, 0, Marker::DRM},
                        {Marker::DRM, 0, NAN, Marker::CPM},
                        {Marker::DRP, 0, 0, Marker::DRP},
                        {Marker::DRP, 425, NAN, Marker::CPP}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(views::markerName(c.marker)) + " to " + std::to_string(c.toX));
    EditingGraph g;
    const float cpm = g.view.clippingPointM(), cpp = g.view.clippingPointP();
    g.press(c.marker);
    g.moveTo(c.toX);
    const float value = c.marker == Marker::DRM ? g.view.dynamicRangeM() : g.view.dynamicRangeP();
    if (std::isnan(c.expected)) {
      EXPECT_FLOAT_EQ(value, c.other == Marker::CPM ? cpm : cpp);
    } else {
      EXPECT_EQ(value, 0.0f);
      EXPECT_FLOAT_EQ(g.view.mousePointX(), 220);
    }
    // The clipping points are never pushed.
    EXPECT_FLOAT_EQ(g.view.clippingPointM(), cpm);
    EXPECT_FLOAT_EQ(g.view.clippingPointP(), cpp);
    g.release(c.toX);
  }
}

TEST(ProfileGraph, TheHandleOnTopTakesTheClickWhereHandlesOverlap) {
  EditingGraph g;
  // The order of the two setters decides which handle is on top. The values differ by 0.1 EV,
  // about 2 points, so the handles overlap.
  g.view.setClippingPointM(-3.6f);
  g.view.setDynamicRangeM(-3.5f);  // DRM on top
  g.view.repaint();
  const QRectF cpm = g.view.handleRect(Marker::CPM), drm = g.view.handleRect(Marker::DRM);
  ASSERT_TRUE(cpm.intersects(drm));
  const float overlapX = static_cast<float>(std::max(cpm.left(), drm.left()) + 1);
  // The top handle is drawn over the other.
  const QImage image = viewprobe::render(g.view);
  EXPECT_COLOR_NEAR(pixel(image, static_cast<int>(overlapX), 24), QColor(50, 205, 50));
  QTest::mousePress(&g.view, Qt::LeftButton, {}, viewprobe::at(g.view, overlapX, 27));
  EXPECT_TRUE(g.view.isDragged(Marker::DRM));
  EXPECT_FALSE(g.view.isDragged(Marker::CPM));
  g.release(overlapX);

  // The value is the one CPM already has, yet setting it again ranks CPM first and gives it the
  // next press.
  g.view.setClippingPointM(-3.6f);  // CPM on top now
  g.view.repaint();
  QTest::mousePress(&g.view, Qt::LeftButton, {}, viewprobe::at(g.view, overlapX, 27));
  EXPECT_TRUE(g.view.isDragged(Marker::CPM));
  EXPECT_EQ(g.view.clickNum(Marker::CPM), 1);
  g.release(overlapX);
}

TEST(ProfileGraph, ClicksOutsideTheStripOrWithoutEditingDoNothing) {
  struct Case {
    const char* what;
    bool editing;
    float y;
  };
  // The strip runs from y 21 to 34: 40 is above it and 18 below. 27 is inside, so there the
  // editing switch alone stops the press.
  const Case cases[] = {{"in the plot above the strip", true, 40},
                        {"below the strip", true, 18},
                        {"on a handle with editing off", false, 27}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EditingGraph g;
    g.view.setEditTriangle(c.editing);
    viewprobe::Recorder recorder(kGraphNames);
    const int paints = g.view.paints;
    const float x = static_cast<float>(g.view.handleRect(Marker::CPM).center().x());
    QTest::mousePress(&g.view, Qt::LeftButton, {}, viewprobe::at(g.view, x, c.y));
    QTest::mouseMove(&g.view, viewprobe::at(g.view, x - 30, c.y));
    QTest::mouseRelease(&g.view, Qt::LeftButton, {}, viewprobe::at(g.view, x - 30, c.y));
    EXPECT_EQ(g.view.paints, paints);
    EXPECT_TRUE(recorder.posted.empty());
    EXPECT_FLOAT_EQ(g.view.clippingPointM(), -5.5f);
  }
}

TEST(ProfileGraph, AClickInTheStripOnNoHandleRedrawsOnly) {
  EditingGraph g;
  viewprobe::Recorder recorder(kGraphNames);
  const int paints = g.view.paints;
  // x 250 lies between DRM's bar at 149 and DRP's at 289, clear of both handles.
  QTest::mousePress(&g.view, Qt::LeftButton, {}, viewprobe::at(g.view, 250, 27));
  EXPECT_EQ(g.view.paints, paints + 1);
  QTest::mouseMove(&g.view, viewprobe::at(g.view, 260, 27));
  EXPECT_EQ(g.view.paints, paints + 1) << "a drag with no handle neither posts nor redraws";
  QTest::mouseRelease(&g.view, Qt::LeftButton, {}, viewprobe::at(g.view, 260, 27));
  EXPECT_TRUE(recorder.posted.empty());
}

TEST(ProfileGraph, ADragUnderWayEndsWithItsReleaseWhenEditingTurnsOff) {
  EditingGraph g;
  viewprobe::Recorder recorder(kGraphNames);
  g.press(Marker::DRP);
  // Editing goes off between press and move. The move is then ignored and the value stays, but the
  // release still posts, so a listener learns that the drag is over.
  g.view.setEditTriangle(false);
  g.moveTo(260);
  EXPECT_FLOAT_EQ(g.view.dynamicRangeP(), 3.5f);
  g.release(260);
  EXPECT_EQ(recorder.posted, std::vector<std::string>{"GraphDRPValueMouseUp"});
}

TEST(GraphDataObject, CurveSetPolylinesBecomeComponents) {
  VKRLib_Buffer<VKRLib_CnvPolyLine> curves;
  curves.NewFunc(2, 1);
  // Here x is the EV and y the level, the reverse of GraphData's level-first order.
  const _VKRLIB_VECTOR2 a[] = {{-2, 10}, {0, 100}, {2, 200}};
  const _VKRLIB_VECTOR2 b[] = {{1, 50}, {3, 150}};
  curves.m_pArray[0].SetPoint(a, 3, 0);
  curves.m_pArray[1].SetPoint(b, 2, 0);
  const GraphDataArray points = views::graphDataFromCurveSet(curves);
  ASSERT_EQ(points.size(), 5u);
  for (std::size_t i = 0; i < points.size(); ++i) {
    SCOPED_TRACE(i);
    // Points 0 to 2 come from the first polyline, 3 and 4 from the second. The polyline's index
    // becomes the component, which keeps the graph from joining +2 EV of one to +1 EV of the
    // other.
    const _VKRLIB_VECTOR2& p = i < 3 ? a[i] : b[i - 3];
    EXPECT_FLOAT_EQ(points[i].getDeltaEv(), static_cast<float>(p.x));
    EXPECT_FLOAT_EQ(points[i].getLevel(), static_cast<float>(p.y));
    EXPECT_EQ(points[i].getComponent(), i < 3 ? 0 : 1);
  }
  EXPECT_TRUE(views::graphDataFromCurveSet(VKRLib_Buffer<VKRLib_CnvPolyLine>{}).empty());
}
