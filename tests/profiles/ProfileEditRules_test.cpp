/*
 * Checks validateEdit, which judges a number typed for one level or delta of a profile element
 * against the neighbouring points and the range of the curves. The number either stands, snaps to
 * the neighbour it barely passed, or is replaced by the value the field had before. The tests pass
 * the points and the range in with each call and need no window.
 */
#include "profiles/ProfileEditRules.h"

#include <gtest/gtest.h>

using namespace profile_edit;

namespace {

// An element with its points apart, inside the curves' range 10 to 250, -6 to +6 EV.
Points points() {
  // Both coordinates rise from cpm to cpp, x being the delta in EV and y the level. The neighbours
  // in this order are the bounds that validateEdit applies.
  Points p;
  p.cpm = {-3.3, 100.5};
  p.drm = {-2.1, 120.5};
  p.center = {0.0, 128};
  p.drp = {2.2, 200};
  p.cpp = {3.1, 230};
  return p;
}
// The order is lowest level, lowest EV, highest level, highest EV. The limits belong to the range,
// so 250 stands for CPP, and they have no snap margin: 250.1 is restored.
const EffectiveRange kRange{10, -6, 250, 6};

}  // namespace

TEST(ProfileEditRules, TypedValuesStandSnapOrAreRestored) {
  struct Case {
    Field field;
    double typed;
    Outcome outcome;
    // What the field holds afterwards: the typed number, the neighbour's value, or the old value
    // from points().
    double kept;
  };
  const Case cases[] = {
      // Levels: 0.5 past the upper neighbour snaps, more is restored.
      {Field::CPMLevel, 110, Outcome::Stands, 110},
      {Field::CPMLevel, 121, Outcome::Snapped, 120.5},
      {Field::CPMLevel, 122, Outcome::Restored, 100.5},
      {Field::CPMLevel, 9, Outcome::Restored, 100.5},
      // Below the lower neighbour by 0.5 or more is restored.
      {Field::DRMLevel, 100, Outcome::Restored, 120.5},
      {Field::DRMLevel, 100.2, Outcome::Snapped, 100.5},
      {Field::DRMLevel, 128.5, Outcome::Snapped, 128},
      {Field::DRMLevel, 128.6, Outcome::Restored, 120.5},
      {Field::CenterLevel, 120, Outcome::Restored, 128},
      {Field::CenterLevel, 200.4, Outcome::Snapped, 200},
      {Field::DRPLevel, 127.6, Outcome::Snapped, 128},
      {Field::DRPLevel, 231, Outcome::Restored, 200},
      {Field::CPPLevel, 250, Outcome::Stands, 250},
      {Field::CPPLevel, 250.1, Outcome::Restored, 230},
      {Field::CPPLevel, 199.5, Outcome::Restored, 230},
      // Deltas: the margin is 0.05.
      {Field::CPMDelta, -2.07, Outcome::Snapped, -2.1},
      {Field::CPMDelta, -2.0, Outcome::Restored, -3.3},
      {Field::CPMDelta, -6.1, Outcome::Restored, -3.3},
      {Field::DRMDelta, -3.34, Outcome::Snapped, -3.3},
      {Field::DRMDelta, -3.4, Outcome::Restored, -2.1},
      {Field::DRMDelta, 0.03, Outcome::Snapped, 0.0},
      {Field::DRPDelta, -0.03, Outcome::Snapped, 0.0},
      {Field::DRPDelta, -0.1, Outcome::Restored, 2.2},
      {Field::DRPDelta, 3.14, Outcome::Snapped, 3.1},
      {Field::CPPDelta, 2.17, Outcome::Snapped, 2.2},
      {Field::CPPDelta, 6.0, Outcome::Stands, 6.0},
      {Field::CPPDelta, 6.01, Outcome::Restored, 3.1},
  };
  for (const Case& c : cases) {
    const Validated v = validateEdit(c.field, c.typed, points(), kRange);
    EXPECT_EQ(v.outcome, c.outcome) << int(c.field) << " " << c.typed;
    EXPECT_DOUBLE_EQ(v.value, c.kept) << int(c.field) << " " << c.typed;
  }
}

// The counterpart of the restored 100 in the table above: there the neighbour at 100.5 is exactly
// 0.5 away, here at 100.4 it is 0.4 away, so the same typed number snaps.
TEST(ProfileEditRules, ALowerNeighbourCloserThanTheMarginSnaps) {
  Points p = points();
  p.cpm.y = 100.4;
  const Validated v = validateEdit(Field::DRMLevel, 100, p, kRange);
  EXPECT_EQ(v.outcome, Outcome::Snapped);
  EXPECT_DOUBLE_EQ(v.value, 100.4);
}
