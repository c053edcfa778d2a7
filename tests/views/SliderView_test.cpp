/*
 * Exercises the four-handle slider through Qt mouse events and rendered pixels: its geometry, the
 * limits of a drag, the names it posts and the moment it redraws. The drag tests share Slider,
 * which holds a paint-counting view and sends each event at one fixed height inside the handle
 * strip. A drag goes press(), moveTo(), release(), with values, posts and paint counts read
 * between the steps. valueOf() maps a marker to its getter, so one loop can check each handle by
 * the same rule.
 */
#include "views/SliderView.h"

#include "ViewProbe.h"
#include "views/GraphScale.h"

#include <QFontMetricsF>

#include <gtest/gtest.h>

#include <cmath>

using viewprobe::pixel;
using views::Marker;

namespace {

// A slider as wide as the graph, only as high as its strip and scale need.
constexpr int kW = 430, kH = 40;

using CountingSlider = viewprobe::Counting<SliderView>;

// Repaints at once on construction, so tests read handle positions and paint counts from a view
// that has already been drawn. The y of 27 in the mouse helpers lies inside the strip, which runs
// from 21 to 34.
struct Slider : viewprobe::Shown<CountingSlider> {
  Slider() : Shown(kW, kH) { view.repaint(); }
  float centreX(Marker marker) const {
    return static_cast<float>(view.handleRect(marker).center().x());
  }
  // Looks the handle's centre up at the time of the press, since handles move with their values.
  void press(Marker marker) {
    QTest::mousePress(&view, Qt::LeftButton, {}, viewprobe::at(view, centreX(marker), 27));
  }
  void moveTo(float x) { QTest::mouseMove(&view, viewprobe::at(view, x, 27)); }
  void release(float x) {
    QTest::mouseRelease(&view, Qt::LeftButton, {}, viewprobe::at(view, x, 27));
  }
};

// Holds the names of all four markers, so a post under the wrong marker's name shows up as an
// unexpected entry.
const std::vector<std::string> kSliderNames = {
    "SliderViewCPPValueChanged", "SliderViewCPMValueChanged", "SliderViewDRPValueChanged",
    "SliderViewDRMValueChanged", "SliderViewCPPValueMouseUp", "SliderViewCPMValueMouseUp",
    "SliderViewDRPValueMouseUp", "SliderViewDRMValueMouseUp"};

float valueOf(const SliderView& slider, Marker marker) {
  switch (marker) {
    case Marker::CPP:
      return slider.clippingPointP();
    case Marker::CPM:
      return slider.clippingPointM();
    case Marker::DRP:
      return slider.dynamicRangeP();
    case Marker::DRM:
      return slider.dynamicRangeM();
  }
  // Reached for a value outside the four cases; NaN equals nothing, so an equality check against
  // it fails.
  return NAN;
}

}  // namespace

TEST(SliderView, StartsWithItsOwnValuesAndTheGraphsGeometry) {
  SliderView slider;
  EXPECT_FLOAT_EQ(slider.clippingPointM(), -5.0f);
  EXPECT_FLOAT_EQ(slider.dynamicRangeM(), -4.5f);
  EXPECT_FLOAT_EQ(slider.dynamicRangeP(), 4.5f);
  EXPECT_FLOAT_EQ(slider.clippingPointP(), 5.0f);
  EXPECT_EQ(slider.horizoneStep(), 21);
  slider.resize(kW, kH);
  viewprobe::render(slider);
  EXPECT_EQ(slider.graphArea(), QRectF(20, 34, 400, 6));
  EXPECT_EQ(slider.pointArea(), QRectF(15, 21, 410, 13));
  const QImage& art = views::handleImage(views::HandleArt::ClipPoint);
  // 399 pixels cover the 20 units from -10 to +10, so 19.95 a unit. For CPM at -5 that is 5 *
  // 19.95 = 99.75, truncated to 99, plus the left edge at 20: 119.
  const float t = 399 / 20.0f;
  for (Marker marker : views::MarkerDrag::kDrawOrder) {
    SCOPED_TRACE(views::markerName(marker));
    const float bx = std::trunc((valueOf(slider, marker) + 10) * t) + 20;
    // The halving is an integer division: art 9 wide would start at bx - 4 + 1, three pixels left
    // of the value's position.
    EXPECT_EQ(slider.handleRect(marker),
              QRectF(bx - art.width() / 2 + 1, 21, art.width(), art.height()));
  }
}

TEST(SliderView, DrawsScaleAndHandlesOnNoBackground) {
  SliderView slider;
  slider.resize(kW, kH);
  // On a transparent ground, alpha alone tells drawn pixels from untouched ones. Column 219,
  // probed below, is where 0 falls: 10 * 19.95 = 199.5, truncated to 199, plus 20.
  const QImage image = viewprobe::render(slider, Qt::transparent);
  EXPECT_EQ(pixel(image, 100, 37).alpha(), 0);  // where the graph has its plot
  EXPECT_EQ(pixel(image, 250, 27).alpha(), 0);  // the strip between handles
  // The ticks, the labels and the handles' art.
  EXPECT_COLOR_NEAR(pixel(image, 219, 17), QColor(Qt::black));
  const QRectF cpp = slider.handleRect(Marker::CPP), drm = slider.handleRect(Marker::DRM);
  EXPECT_COLOR_NEAR(pixel(image, static_cast<int>(cpp.center().x()), 23),
                    views::handleImage(views::HandleArt::ClipPoint).pixelColor(4, 10));
  EXPECT_COLOR_NEAR(pixel(image, static_cast<int>(drm.center().x()), 23),
                    views::handleImage(views::HandleArt::Drange).pixelColor(4, 10));
  const QFontMetricsF metrics(views::graphLabelFont());
  // Counts opaque pixels in the label's box, centred on x = 419, instead of comparing colours, so
  // the check does not depend on exact glyph shapes.
  int ink = 0;
  const qreal tw = metrics.horizontalAdvance("+10");
  const float x = std::trunc(20 * 399 / 20.0f) + 20;
  for (int px = static_cast<int>(x - tw / 2); px < x + tw / 2; ++px)
    for (int py = static_cast<int>(15 - metrics.height()); py < 15; ++py)
      if (pixel(image, px, py).alpha() > 128) ++ink;
  EXPECT_GT(ink, 5);
}

TEST(SliderView, DragsKeepTheOrderAndTheScale) {
  struct Case {
    const char* what;
    Marker marker;
    float toX;
    float value;  // NaN: the value of `other`
    Marker other;
    float mousePointX;  // NaN: not checked
  };
  // Each drag aims beyond its limit. Outer handles stop just short of the scale's ends, inner ones
  // stop at 0, and two neighbours stop at each other's value. The mouse point is held as well: 220
  // is the middle of the graph, 20 + 400 / 2.
  const Case cases[] = {
      {"CPM far left", Marker::CPM, -300, -9.999f, Marker::CPM, 20},
      {"CPP far right", Marker::CPP, 800, 9.999f, Marker::CPP, 420},
      {"DRM right past 0", Marker::DRM, 300, 0, Marker::DRM, 220},
      {"DRP left past 0", Marker::DRP, 100, 0, Marker::DRP, 220},
      {"DRM into CPM", Marker::DRM, 0, NAN, Marker::CPM, NAN},
      {"DRP into CPP", Marker::DRP, 425, NAN, Marker::CPP, NAN},
      {"CPM into DRM", Marker::CPM, 300, NAN, Marker::DRM, NAN},
      {"CPP into DRP", Marker::CPP, 100, NAN, Marker::DRP, NAN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh slider for each case, so limits are reached from the starting values and not from an
    // earlier drag.
    Slider s;
    const float other = valueOf(s.view, c.other);
    s.press(c.marker);
    s.moveTo(c.toX);
    // NaN does not compare equal even to itself, so the marker for "use the other value" has to be
    // found with isnan.
    if (std::isnan(c.value))
      EXPECT_FLOAT_EQ(valueOf(s.view, c.marker), other);
    else
      EXPECT_EQ(valueOf(s.view, c.marker), c.value);
    if (!std::isnan(c.mousePointX)) EXPECT_FLOAT_EQ(s.view.mousePointX(), c.mousePointX);
    // Where both markers are the same the value was meant to change, so this only applies to a
    // real neighbour.
    if (c.other != c.marker) EXPECT_FLOAT_EQ(valueOf(s.view, c.other), other) << "not pushed";
    s.release(c.toX);
  }
}

TEST(SliderView, TurningBackFromTheEndMovesAtOnce) {
  Slider s;
  s.press(Marker::CPM);
  s.moveTo(-300);
  // The mouse point was held at 20 during the overshoot, so moving to 24 counts as 4 pixels of 20
  // / 400 units each, or 0.2. Measured from -300, the handle would react differently.
  s.moveTo(24);
  EXPECT_FLOAT_EQ(s.view.clippingPointM(), -9.999f + 0.2f);
  s.release(24);
}

TEST(SliderView, PostsItsOwnNamesWithTheValueStoredBeforeTheRedraw) {
  for (Marker marker : views::MarkerDrag::kServeOrder) {
    SCOPED_TRACE(views::markerName(marker));
    Slider s;
    // The callback runs at each post and notes the value and paint count of that moment, which is
    // how the order of storing, posting and drawing becomes visible.
    viewprobe::Recorder recorder(kSliderNames, [&] {
      return std::to_string(valueOf(s.view, marker)) + "@" + std::to_string(s.view.paints);
    });
    s.press(marker);
    // Taken after the press, because a press in the strip redraws by itself.
    const int paints = s.view.paints;
    const float before = valueOf(s.view, marker);
    const float x = s.centreX(marker);
    s.moveTo(x - 2);
    EXPECT_FLOAT_EQ(valueOf(s.view, marker), before - 0.1f);
    EXPECT_EQ(s.view.paints, paints + 1);
    s.release(x - 2);
    const std::string name = std::string("SliderView") + views::markerName(marker);
    EXPECT_EQ(recorder.posted,
              (std::vector<std::string>{name + "ValueChanged", name + "ValueMouseUp"}));
    ASSERT_EQ(recorder.read.size(), 2u);
    // The new value is already there while the paint count is still the old one: store, post, then
    // redraw.
    EXPECT_EQ(recorder.read[0],
              std::to_string(valueOf(s.view, marker)) + "@" + std::to_string(paints));
    EXPECT_EQ(recorder.objects[0], nullptr);
  }
}

TEST(SliderView, ClicksOffTheHandlesOrTheStrip) {
  Slider s;
  viewprobe::Recorder recorder(kSliderNames);
  int paints = s.view.paints;
  // In the strip but on no handle: a redraw and nothing else.
  QTest::mousePress(&s.view, Qt::LeftButton, {}, viewprobe::at(s.view, 250, 27));
  // Raises the expected count in place. The later checks compare with the same number, so the move
  // and release that follow must not paint either.
  EXPECT_EQ(s.view.paints, ++paints);
  s.moveTo(260);
  s.release(260);
  // Above and below the strip: nothing at all.
  for (float y : {36.0f, 19.0f}) {
    const float x = s.centreX(Marker::CPM);
    QTest::mousePress(&s.view, Qt::LeftButton, {}, viewprobe::at(s.view, x, y));
    QTest::mouseMove(&s.view, viewprobe::at(s.view, x - 40, y));
    QTest::mouseRelease(&s.view, Qt::LeftButton, {}, viewprobe::at(s.view, x - 40, y));
    EXPECT_EQ(s.view.paints, paints);
  }
  EXPECT_TRUE(recorder.posted.empty());
  EXPECT_FLOAT_EQ(s.view.clippingPointM(), -5.0f);
}

TEST(SliderView, TheHandleSetLastEndsOnTop) {
  SliderView slider;
  slider.setDynamicRangeP(2);
  slider.setClippingPointP(6);
  slider.setDynamicRangeM(-2);
  slider.setClippingPointM(-6);
  // 1 is the handle set last, and the numbers grow back through the order of the setter calls to
  // DRP, which was set first.
  EXPECT_EQ(slider.clickNum(Marker::CPM), 1);
  EXPECT_EQ(slider.clickNum(Marker::DRM), 2);
  EXPECT_EQ(slider.clickNum(Marker::CPP), 3);
  EXPECT_EQ(slider.clickNum(Marker::DRP), 4);
}
