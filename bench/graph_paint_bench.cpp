// The profile graph's paint cost against the plain drawing of its curves: one full repaint of
// the graph with five curves of 135 points each (plot, grid, labels, markers, handles, curves)
// beside a plain QPainter drawing the same polylines with the same pens into the same image,
// timed in pairs in one run; and one marker drag step on a shown graph (mouse move, drag
// rules, notification to an observer that reads the value, synchronous repaint).
#include "views/GraphStyle.h"
#include "views/ProfileGraph.h"

#include "platform/NotificationCenter.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>

namespace {

constexpr int kWidth = 430, kHeight = 292;
constexpr int kCurves = 5, kPoints = 135;

GraphDataArray curve(int k) {
  GraphDataArray points;
  for (int i = 0; i < kPoints; ++i) {
    const float ev = -10 + 20.0f * i / (kPoints - 1);
    points.emplace_back(8 + 242 / (1 + std::exp(-0.7f * (ev - (k - 3) * 1.2f))), ev, 0);
  }
  return points;
}

bool calculated(int k) {
  return k == 3 || k == 5;
}

std::unique_ptr<ProfileGraph> makeGraph() {
  auto graph = std::make_unique<ProfileGraph>();
  graph->resize(kWidth, kHeight);
  for (int k = 1; k <= kCurves; ++k) {
    graph->setIsCalcData(k, calculated(k));
    graph->setGraphData(k, curve(k));
  }
  graph->setClippingPointLevelM(20);
  graph->setDynamicRangeLevelM(35);
  graph->setDynamicRangeLevelP(230);
  graph->setClippingPointLevelP(245);
  graph->setCenterLevel(118);
  graph->setReferenceLinesEnabled(true);
  graph->setEditTriangle(true);
  return graph;
}

// The same polylines in the graph's own coordinates, ready for a plain painter.
std::vector<QPolygonF> polylines(const ProfileGraph& graph) {
  std::vector<QPolygonF> lines;
  for (int k = 1; k <= kCurves; ++k) {
    QPolygonF line;
    for (const GraphDataObject& p : graph.graphData(k))
      line.append(graph.curvePoint(p.getLevel(), p.getDeltaEv()));
    lines.push_back(line);
  }
  return lines;
}

void plainDrawing(QImage& image, const std::vector<QPolygonF>& lines) {
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setTransform(QTransform(1, 0, 0, -1, 0, kHeight));
  for (int k = 1; k <= kCurves; ++k) {
    const QColor color = views::curveColor(k);
    painter.setPen(calculated(k) ? views::dashedPen(color, 1.5, views::calculatedDashPattern(),
                                                    views::kCalculatedDashPhase)
                                 : views::solidPen(color, 1.5));
    painter.drawPolyline(lines[k - 1]);
  }
}

void graphRepaint(ProfileGraph& graph, QImage& image) {
  graph.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
}

void BM_GraphRepaint(benchmark::State& state) {
  auto graph = makeGraph();
  QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    graphRepaint(*graph, image);
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_GraphRepaint)->Unit(benchmark::kMicrosecond);

void BM_PlainPolylines(benchmark::State& state) {
  auto graph = makeGraph();
  const auto lines = polylines(*graph);
  QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    plainDrawing(image, lines);
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_PlainPolylines)->Unit(benchmark::kMicrosecond);

// Both drawings in turn in every iteration, so that both see the same machine; the counters
// give each one's mean time and their ratio.
void BM_PairedRepaintAgainstPlain(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  auto graph = makeGraph();
  const auto lines = polylines(*graph);
  QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
  Clock::duration graphTime{}, plainTime{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    graphRepaint(*graph, image);
    const auto t1 = Clock::now();
    plainDrawing(image, lines);
    const auto t2 = Clock::now();
    benchmark::DoNotOptimize(image.constBits());
    graphTime += t1 - t0;
    plainTime += t2 - t1;
  }
  const double n = static_cast<double>(state.iterations());
  const double g = std::chrono::duration<double, std::micro>(graphTime).count() / n;
  const double p = std::chrono::duration<double, std::micro>(plainTime).count() / n;
  state.counters["graph_us"] = g;
  state.counters["plain_us"] = p;
  state.counters["ratio"] = g / p;
}
BENCHMARK(BM_PairedRepaintAgainstPlain)->Unit(benchmark::kMicrosecond);

void sendMouse(QWidget& widget, QEvent::Type type, QPointF position) {
  const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent event(type, position, widget.mapToGlobal(position), button, held, Qt::NoModifier);
  QApplication::sendEvent(&widget, &event);
}

// One drag step of CPM on a shown graph, back and forth by one point.
void BM_MarkerDragStep(benchmark::State& state) {
  auto graph = makeGraph();
  graph->show();
  QApplication::processEvents();
  graph->repaint();
  float observed = 0;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      "GraphCPMValueChanged",
      [&](const platform::Notification&) { observed = graph->clippingPointM(); });
  const QRectF handle = graph->handleRect(views::Marker::CPM);
  const qreal x = handle.center().x(), y = kHeight - 27;
  sendMouse(*graph, QEvent::MouseButtonPress, QPointF(x, y));
  int step = 0;
  for (auto _ : state) {
    sendMouse(*graph, QEvent::MouseMove, QPointF(x + (++step % 2), y));
    benchmark::DoNotOptimize(observed);
  }
  sendMouse(*graph, QEvent::MouseButtonRelease, QPointF(x, y));
  if (observed == 0) state.SkipWithError("the drag did not reach the observer");
}
BENCHMARK(BM_MarkerDragStep)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
