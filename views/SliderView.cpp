/*
 * Paints an EV scale with four marker handles on it and supplies their starting positions of ±5
 * and ±4.5 to MarkerStripView, which holds the marker state that each paint reads.
 */
#include "views/SliderView.h"

#include "views/ViewSupport.h"

#include <QPainter>

namespace {

constexpr float kInitialClippingPointP = 5.0f;
constexpr float kInitialClippingPointM = -5.0f;
constexpr float kInitialDynamicRangeP = 4.5f;
constexpr float kInitialDynamicRangeM = -4.5f;

}  // namespace

// The slider has no curve: its clipping points keep to the scale's ends.
SliderView::SliderView(QWidget* parent)
    : MarkerStripView(parent, "SliderView", kInitialClippingPointP, kInitialClippingPointM,
                      kInitialDynamicRangeP, kInitialDynamicRangeM) {}

void SliderView::paintEvent(QPaintEvent*) {
  const views::GraphGeometry& geometry = layoutGeometry();
  if (_horizoneStep <= 0) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  views::unflip(painter, height());
  views::drawEvScale(painter, geometry, _horizoneStep, false);
  // Handles come after the scale so that they lie over it where the two overlap; the empty
  // callback adds nothing to a marker.
  views::drawHandles(painter, views::scaleStep(geometry, _horizoneStep), _markers, true,
                     [](views::Marker, float, float) {});
}
