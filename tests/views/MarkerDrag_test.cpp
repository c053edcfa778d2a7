/*
 * Checks the logic of dragging four markers over a plot, without a window. A curve gives the
 * limits of a drag; the caller reports where each handle was drawn, then presses, drags and
 * releases by x positions. Marker values must stay in the order CPM, DRM, DRP, CPP with 0 between
 * the middle two, and this order wins over the curve's limits.
 */
#include "views/MarkerDrag.h"

#include <gtest/gtest.h>

using views::DragLimits;
using views::Marker;
using views::MarkerDrag;

namespace {

// The pairs are written as EV then level, but a point of the curve takes the level first, so the
// two are swapped here.
GraphDataArray curveOf(std::vector<std::pair<float, float>> evAndLevel) {
  GraphDataArray curve;
  for (auto [ev, level] : evAndLevel) curve.emplace_back(level, ev, 0);
  return curve;
}

}  // namespace

TEST(MarkerDrag, LimitsRunFromTheBottomPlateauToTheLastRise) {
  // The lower limit is the last point before the first rise and the upper one the point where the
  // last rise ends. In the first case the level leaves 10 after -6 and reaches 250 at 6. Without a
  // rise the limits are the whole scale, -10 to 10.
  struct Case {
    const char* what;
    GraphDataArray curve;
    float lower, upper;
  };
  const Case cases[] = {
      {"measured curve with both plateaus",
       curveOf({{-9, 10}, {-6, 10}, {-4, 60}, {0, 128}, {6, 250}, {8, 250}}), -6, 6},
      {"rise from the first point", curveOf({{-3, 10}, {1, 200}, {2, 200}}), -3, 1},
      {"limits beyond the scale are held to it", curveOf({{-12, 0}, {12, 255}}), -10, 10},
      {"flat curve keeps the whole range", curveOf({{-5, 100}, {0, 100}, {5, 100}}), -10, 10},
      {"falling curve has no rise", curveOf({{-5, 200}, {5, 100}}), -10, 10},
      {"one point", curveOf({{2, 100}}), -10, 10},
      {"no points", {}, -10, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const DragLimits limits = views::dragLimitsOfCurve(c.curve);
    EXPECT_FLOAT_EQ(limits.lower, c.lower);
    EXPECT_FLOAT_EQ(limits.upper, c.upper);
  }
}

TEST(MarkerDrag, ChosenMarkerGoesToTopAndThoseAboveMoveDown) {
  // The values are given in the order CPP, CPM, DRP, DRM. Rank 1 is the top.
  MarkerDrag markers(5.5f, -5.5f, 3.5f, -3.5f);
  EXPECT_EQ(markers.rank(Marker::CPP), 1);
  EXPECT_EQ(markers.rank(Marker::DRP), 2);
  EXPECT_EQ(markers.rank(Marker::DRM), 3);
  EXPECT_EQ(markers.rank(Marker::CPM), 4);
  // Takes a rank, not a marker. Rank 3 goes to 1, ranks 1 and 2 move down by one, and rank 4 below
  // it stays.
  markers.sortClickNum(3);  // DRM
  EXPECT_EQ(markers.rank(Marker::DRM), 1);
  EXPECT_EQ(markers.rank(Marker::CPP), 2);
  EXPECT_EQ(markers.rank(Marker::DRP), 3);
  EXPECT_EQ(markers.rank(Marker::CPM), 4);
  // Raising the marker that is on top already must leave the ranks as they are.
  markers.bringToTop(Marker::DRM);
  EXPECT_EQ(markers.rank(Marker::DRM), 1);
  EXPECT_EQ(markers.rank(Marker::CPP), 2);
}

// Each case presses one marker's handle 1 point right of its left edge and drags it to another
// x over a plot 400 wide (0.05 EV a point), the other markers' handles lying at known places.
TEST(MarkerDrag, DragRulesKeepTheOrderAndTheLimits) {
  // The scale puts 0 EV at x = 220 with 20 points to an EV, so -10 lies at 20. A drag moves the
  // value by the mouse's way: CPM pressed at 107 and dragged to 97 goes -10 * 0.05 = -0.5, from
  // -5.5 to -6.
  struct Case {
    const char* what;
    Marker marker;
    float toX;
    DragLimits limits;
    float value;
    // Where the mouse point is held when the marker stops. Against a marker on the right it is 1
    // left of that handle's edge (145 for 146); against one on the left it is 3 right of the edge
    // (289 for 286).
    float mousePointX;
  };
  // Markers: CPM -5.5 (handle at 106), DRM -3.5 (146), DRP 3.5 (286), CPP 5.5 (326).
  const Case cases[] = {
      {"CPM follows the mouse", Marker::CPM, 97, {}, -6.0f, 97},
      {"CPM below the range stops just inside it", Marker::CPM, 0, {}, -9.999f, 20},
      {"CPM below the bottom plateau stops just right of it",
       Marker::CPM,
       0,
       {-6, 6},
       -5.999f,
       100},
      {"CPM stops at DRM", Marker::CPM, 300, {}, -3.5f, 145},
      {"CPM whose limit lies right of DRM ends on DRM", Marker::CPM, 0, {-2, 6}, -3.5f, 145},
      {"CPP above the range stops just inside it", Marker::CPP, 500, {}, 9.999f, 420},
      {"CPP above its top plateau stops just left of it", Marker::CPP, 500, {-6, 6}, 5.999f, 340},
      {"CPP stops at DRP", Marker::CPP, 100, {}, 3.5f, 289},
      {"CPP whose limit lies left of DRP ends on DRP", Marker::CPP, 328, {-6, 2}, 3.5f, 289},
      {"DRM stops at 0", Marker::DRM, 300, {}, 0, 220},
      {"DRM stops at CPM", Marker::DRM, 100, {}, -5.5f, 109},
      {"DRP stops at 0", Marker::DRP, 100, {}, 0, 220},
      {"DRP stops at CPP", Marker::DRP, 400, {}, 5.5f, 325},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // New for each case, so that no drag starts from values or ranks the case before has changed.
    MarkerDrag markers(5.5f, -5.5f, 3.5f, -3.5f);
    markers.setHandleRect(Marker::CPM, {106, 21, 9, 13});
    markers.setHandleRect(Marker::DRM, {146, 21, 9, 13});
    markers.setHandleRect(Marker::DRP, {286, 21, 9, 13});
    markers.setHandleRect(Marker::CPP, {326, 21, 9, 13});
    const views::HandleRect at = markers.handleRect(c.marker);
    ASSERT_EQ(markers.press(at.x + 1), c.marker);
    EXPECT_EQ(markers.drag(c.toX, 400, c.limits), c.marker);
    EXPECT_FLOAT_EQ(markers.value(c.marker), c.value);
    EXPECT_FLOAT_EQ(markers.mousePointX(), c.mousePointX);
    // A marker that runs into another stops there and does not push it: the others must keep their
    // starting values exactly.
    for (Marker other : MarkerDrag::kServeOrder)
      if (other != c.marker)
        EXPECT_EQ(markers.value(other), MarkerDrag(5.5f, -5.5f, 3.5f, -3.5f).value(other));
  }
}

TEST(MarkerDrag, NoDragWithoutAPressedHandleAndReleaseEndsIt) {
  MarkerDrag markers(5.5f, -5.5f, 3.5f, -3.5f);
  markers.setHandleRect(Marker::DRP, {286, 21, 9, 13});
  // Only DRP has a handle, from 286 to 295, so 250 hits nothing and the drag and release after it
  // have nothing to work on.
  EXPECT_FALSE(markers.press(250));
  EXPECT_FALSE(markers.drag(260, 400, {}));
  EXPECT_TRUE(markers.release().empty());
  EXPECT_EQ(markers.press(295), Marker::DRP);  // the right edge belongs to the handle
  EXPECT_TRUE(markers.dragged(Marker::DRP));
  // Release hands back the markers it let go and clears their dragged state.
  EXPECT_EQ(markers.release(), std::vector<Marker>{Marker::DRP});
  EXPECT_FALSE(markers.dragged(Marker::DRP));
}
