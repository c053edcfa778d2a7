/*
 * Checks how a profile keeps one exposure set per element and method, and how levels and EVs
 * convert into each other along measured curves. The meter tests store points through the profile,
 * which finds the element by key, and then read them back through the profile or straight from the
 * element. The conversion tests run on a VKRLib_CurveSet with x as EV and y as level. Outputs are
 * often preloaded with 9 or -77, so a refused call that still wrote something would show.
 */
#include "BrivantTestProfiles.h"

#include <gtest/gtest.h>

#include <vector>

using namespace VKRLib_BrivantTypeDefine;

namespace {

VKRLib_BrivantPatchIdentifier key(int iso, int light = 0) {
  return brivant_test::meterKey(iso, light);
}
VKRLib_BrivantExifIdentifier shot(double value) {
  return brivant_test::shotOfValue(value);
}
VKRLib_CnvPolyLine line(const std::vector<_VKRLIB_VECTOR2>& pts) {
  return brivant_test::polyline(pts);
}

// NewFunc has to come first, since it makes the slots that SetPoint fills. The curves keep the
// order of the lists, which run from low to high EV.
void fill(VKRLib_CurveSet& set, const std::vector<std::vector<_VKRLIB_VECTOR2>>& curves) {
  set.NewFunc(static_cast<int>(curves.size()), 1);
  for (size_t i = 0; i < curves.size(); ++i)
    set.m_pArray[i].SetPoint(curves[i].data(), static_cast<int>(curves[i].size()), 0);
}

void expectPoint(const VKRLib_Vector2& v, double x, double y) {
  EXPECT_EQ(v.x, x);
  EXPECT_EQ(v.y, y);
}

}  // namespace

// The form that takes the centre as a point only writes to an element that already exists. It
// returns -1 before AddPatchElement, for method 2, and for ISO 200, which has no element.
TEST(BrivantMeterValue, FivePointSetAndBothGets) {
  VKRLib_BrivantPatchParameter p;
  const auto id = key(100);
  EXPECT_EQ(
      p.SetExpMeterValue(id, 0, {-3, 10}, {-2, 30}, {2, 220}, {3, 250}, VKRLib_Vector2{0, 118}),
      -1);
  p.AddPatchElement(id, shot(0),
                    line({{0, 120}, {1, 130}, {2, 140}, {3, 150}, {4, 160}, {5, 170}, {6, 180}}));
  EXPECT_EQ(
      p.SetExpMeterValue(id, 2, {-3, 10}, {-2, 30}, {2, 220}, {3, 250}, VKRLib_Vector2{0, 118}),
      -1);
  EXPECT_EQ(p.SetExpMeterValue(key(200), 0, {-3, 10}, {-2, 30}, {2, 220}, {3, 250},
                               VKRLib_Vector2{0, 118}),
            -1);
  ASSERT_EQ(
      p.SetExpMeterValue(id, 0, {-3, 10}, {-2, 30}, {2, 220}, {3, 250}, VKRLib_Vector2{0, 118}), 0);

  const VKRLib_BrivantExpMeterValue* set = p.GetElement(0)->GetValueSet(0);
  EXPECT_EQ(set->valid, 1);
  expectPoint(set->CPM, -3, 10);
  expectPoint(set->DRM, -2, 30);
  expectPoint(set->Center, 0, 118);
  expectPoint(set->DRP, 2, 220);
  expectPoint(set->CPP, 3, 250);
  EXPECT_EQ(p.GetElement(0)->GetValueSet(1)->valid, 0);

  VKRLib_Vector2 cpm, drm, drp, cpp, center;
  double correction = 9;
  ASSERT_EQ(p.GetExpMeterValue(id, 0, &cpm, &drm, &drp, &cpp, &center, &correction), 0);
  expectPoint(center, 0, 118);
  expectPoint(cpp, 3, 250);
  EXPECT_EQ(correction, 0.0);
  // The overload with a double reads CenterValue, which the five-point form leaves at 0. The level
  // 118 comes back only through the overload that takes a point.
  double centerValue = 9;
  ASSERT_EQ(p.GetExpMeterValue(id, 0, &cpm, &drm, &drp, &cpp, &centerValue), 0);
  expectPoint(cpm, -3, 10);
  expectPoint(drm, -2, 30);
  expectPoint(drp, 2, 220);
  expectPoint(cpp, 3, 250);
  EXPECT_EQ(centerValue, 0.0);
  EXPECT_EQ(p.GetExpMeterValue(id, 1, &cpm, &drm, &drp, &cpp, &centerValue), -1);  // RL not valid
  EXPECT_EQ(p.GetExpMeterValue(id, 0, &cpm, nullptr, &drp, &cpp, &centerValue), -1);
  EXPECT_EQ(p.GetExpMeterValue(id, 0, &cpm, &drm, &drp, &cpp, &center, nullptr), -1);
}

// The points are written before the correction is worked out, so they are usable even when the
// call returns -1; only the correction keeps its old value. A shot value of 6 fails as it stands,
// while 6 - 1.5 = 4.5 is accepted.
TEST(BrivantMeterValue, FivePointGetFillsPointsEvenWhenTheCorrectionFails) {
  VKRLib_BrivantPatchParameter p;
  const auto id = key(100);
  p.AddPatchElement(id, shot(6),
                    line({{0, 120}, {1, 130}, {2, 140}, {3, 150}, {4, 160}, {5, 170}, {6, 180}}));
  p.SetExpMeterValue(id, 0, {-3, 10}, {-2, 30}, {2, 220}, {3, 250}, VKRLib_Vector2{0, 118});
  VKRLib_Vector2 cpm, drm, drp, cpp, center;
  double correction = 9;
  EXPECT_EQ(p.GetExpMeterValue(id, 0, &cpm, &drm, &drp, &cpp, &center, &correction), -1);
  EXPECT_EQ(correction, 9);  // 6 EV lies beyond what is shown
  expectPoint(cpm, -3, 10);
  expectPoint(center, 0, 118);
  // The profile's cine light quantity of the method enters the correction.
  p.QuantLight_CINE_I = -1.5;
  ASSERT_EQ(p.GetExpMeterValue(id, 0, &cpm, &drm, &drp, &cpp, &center, &correction), 0);
  EXPECT_DOUBLE_EQ(correction, 4.5);
}

// Unlike the five-point form, this one creates a missing element, without shots. A bad method is
// refused before that, so the profile stays empty.
TEST(BrivantMeterValue, FourPointSetMakesElementsByIso) {
  VKRLib_BrivantPatchParameter p;
  EXPECT_EQ(p.SetExpMeterValue(key(400), 2, {-3, 10}, {-2, 30}, {2, 220}, {3, 250}, 0.4), -1);
  int count = -1;
  p.GetElementCount(&count);
  EXPECT_EQ(count, 0);
  // The two types differ so that their sources can be told apart: the element takes 6 from its
  // key, the profile keeps its own 2.
  p.SetPatchType(2);
  VKRLib_BrivantPatchIdentifier typed = key(400);
  typed.SetPatchType(6);
  ASSERT_EQ(p.SetExpMeterValue(typed, 1, {-3, 10}, {-2, 30}, {2, 220}, {3, 250}, 0.4), 0);
  ASSERT_EQ(p.SetExpMeterValue(key(100), 0, {-4, 5}, {-2, 30}, {2, 220}, {4, 255}, -0.2), 0);
  p.GetElementCount(&count);
  ASSERT_EQ(count, 2);
  // ISO 100 was set second but stands first, so an index obtained earlier may name another element
  // after a call that creates one.
  EXPECT_EQ(p.GetElement(0)->Identifier().GetISOSpeed(), 100);
  EXPECT_EQ(p.GetElement(1)->Identifier().GetISOSpeed(), 400);
  EXPECT_EQ(p.GetElement(1)->GetShotCount(), 0);
  EXPECT_EQ(p.GetElement(1)->GetPatchType(), 6);
  EXPECT_EQ(p.GetPatchType(), 2);
  const VKRLib_BrivantExpMeterValue* set = p.GetElement(1)->GetValueSet(1);
  EXPECT_EQ(set->valid, 1);
  EXPECT_EQ(set->CenterValue, 0.4);
  expectPoint(set->Center, 0, 0);  // the Center slot is not touched
  VKRLib_Vector2 cpm, drm, drp, cpp;
  double center = 0;
  ASSERT_EQ(p.GetExpMeterValue(key(100), 0, &cpm, &drm, &drp, &cpp, &center), 0);
  expectPoint(cpm, -4, 5);
  expectPoint(cpp, 4, 255);
  EXPECT_EQ(center, -0.2);
}

TEST(BrivantMeterValue, ClearingTheLastValidSetDeletesTheElement) {
  VKRLib_BrivantPatchParameter p;
  p.SetExpMeterValue(key(100), 0, {-3, 10}, {-2, 30}, {2, 220}, {3, 250}, 0.0);
  EXPECT_EQ(p.SetInvalidExpMeterValue(key(200), 0), -1);
  EXPECT_EQ(p.SetInvalidExpMeterValue(key(100), 0), 0);
  int count = -1;
  p.GetElementCount(&count);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(p.SetInvalidExpMeterValue(key(100), 0), -1);

  // With both sets valid the element stays; a bad method is refused while a set is valid.
  p.SetExpMeterValue(key(100), 0, {-3, 10}, {-2, 30}, {2, 220}, {3, 250}, 0.0);
  p.SetExpMeterValue(key(100), 1, {-3, 10}, {-2, 30}, {2, 220}, {3, 250}, 0.0);
  EXPECT_EQ(p.SetInvalidExpMeterValue(key(100), 1), 0);
  EXPECT_EQ(p.SetInvalidExpMeterValue(key(100), 7), -1);
  p.GetElementCount(&count);
  EXPECT_EQ(count, 1);

  // On the element itself, VKRLIB_NO_VALID_VALUE_SET tells the caller that no set is left. It is
  // returned even for method 7 while nothing is valid; with a valid set, a bad method gives -1.
  // Clearing method 1, which was not set, gives 0 because method 0 still stands.
  VKRLib_BrivantPatchElement e(key(100));
  EXPECT_EQ(e.SetInvalidExpMeterValue(7), VKRLIB_NO_VALID_VALUE_SET);
  e.SetExpMeterValue(0, {-3, 10}, {-2, 30}, {2, 220}, {3, 250}, 0.0);
  EXPECT_EQ(e.SetInvalidExpMeterValue(1), 0);
  EXPECT_EQ(e.SetInvalidExpMeterValue(5), -1);
  EXPECT_EQ(e.SetInvalidExpMeterValue(0), VKRLIB_NO_VALID_VALUE_SET);

  // A bad method is refused and keeps even an element without valid sets.
  VKRLib_BrivantPatchParameter q;
  q.AddPatchElement(key(100), shot(0), line({{0, 1}, {1, 2}}));
  // An element without valid sets answers a bad method with VKRLIB_NO_VALID_VALUE_SET, as shown
  // above. If the profile acted on that code alone, method 3 would delete the measured shot.
  EXPECT_EQ(q.SetInvalidExpMeterValue(key(100), 3), -1);
  q.GetElementCount(&count);
  EXPECT_EQ(count, 1);
}

TEST(BrivantMeterValue, EvToLevelOverAWholeSet) {
  VKRLib_CurveSet set;
  fill(set, {{{-4, 10}, {-1, 100}}, {{0, 120}, {3, 240}}});
  // Only EVs on a curve are answered, ends included. EV 2 lies two thirds along the second curve,
  // 120 + 120 * 2/3 = 200, and -2.5 halfway along the first, 10 + 90 / 2 = 55. The gap at -0.5
  // gives -1.
  const struct {
    double ev;
    int result;
    double level;
  } cases[] = {{-0.5, -1, 0}, {2, 0, 200}, {5, -1, 0}, {-4, 0, 10},
               {-2.5, 0, 55}, {0, 0, 120}, {-6, -1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ev);
    double level = -77;
    EXPECT_EQ(VKRLib_BrivantPatchParameter::Cnv_EV2Level(&level, c.ev, set), c.result);
    EXPECT_EQ(level, c.result == 0 ? c.level : -77);
  }
  VKRLib_CurveSet empty;
  double level = 0;
  EXPECT_EQ(VKRLib_BrivantPatchParameter::Cnv_EV2Level(&level, 0, empty), -1);
  EXPECT_EQ(VKRLib_BrivantPatchParameter::Cnv_EV2Level(nullptr, 0, set), -1);
}

TEST(BrivantMeterValue, LevelToEvOverAWholeSet) {
  VKRLib_CurveSet set;
  // x = EV, y = level: levels 0 .. 120 on the first curve, 100 .. 255 on the second.
  fill(set, {{{-4, 0}, {-1, 120}}, {{-2, 100}, {3, 255}}});
  VKRLib_CurveSet gapped;
  fill(gapped, {{{-4, 20}, {-2, 80}}, {{0, 150}, {2, 240}}});
  // Level 110 lies on both curves of the first set and the earlier curve wins: -4 + 3 * 110 / 120
  // = -1.25, where the second would give about -1.68. The gap rule differs from the reverse
  // direction: a level between curves is answered, an EV between curves is not.
  const struct {
    const VKRLib_CurveSet* curves;
    double level;
    int result;
    double ev;
  } cases[] = {
      {&set, 110, 0, -4 + 3 * 110.0 / 120},
      {&set, 255, 0, 3},
      {&set, 0, 0, -4},
      {&gapped, 50, 0, -3},
      // Above every curve: the top of the last one.
      {&gapped, 250, 0, 2},
      // Between two curves: the top of the one below.
      {&gapped, 100, 0, -2},
      // Below every curve no exposure gives the level: no answer, nothing written.
      {&gapped, 10, -1, 0},
      {&gapped, -1, -1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    double ev = -77;
    EXPECT_EQ(VKRLib_BrivantPatchParameter::Cnv_Level2EV(&ev, c.level, *c.curves), c.result);
    if (c.result == 0)
      EXPECT_DOUBLE_EQ(ev, c.ev);
    else
      EXPECT_EQ(ev, -77);
  }
  VKRLib_CurveSet one;
  fill(one, {{{-2, 40}, {2, 200}}});
  double ev = -77;
  EXPECT_EQ(VKRLib_BrivantPatchParameter::Cnv_Level2EV(&ev, 20, one), -1);
  EXPECT_EQ(ev, -77);
  VKRLib_CurveSet empty;
  EXPECT_EQ(VKRLib_BrivantPatchParameter::Cnv_Level2EV(&ev, 20, empty), -1);
  EXPECT_EQ(VKRLib_BrivantPatchParameter::Cnv_Level2EV(nullptr, 20, one), -1);
}

// The overloads with key and method try the element's reference curve before searching the whole
// set. Both shots cross 118, one between 90 and 130, the other between 110 and 150, so the choice
// of curve matters.
TEST(BrivantMeterValue, ElementConversionsPreferTheReferenceShot) {
  VKRLib_BrivantPatchParameter p;
  const auto id = key(100);
  // Two shots; the reference level 118 is first crossed on the darker shot 0.
  p.AddPatchElement(id, shot(1),
                    line({{0, 10}, {1, 40}, {2, 90}, {3, 130}, {4, 170}, {5, 210}, {6, 250}}));
  p.AddPatchElement(id, shot(0),
                    line({{0, 30}, {1, 60}, {2, 110}, {3, 150}, {4, 190}, {5, 230}, {6, 255}}));
  p.SetExpMeterValue(id, 0, {-3, 20}, {-2, 35}, {2, 230}, {3, 245}, VKRLib_Vector2{0, 118});
  VKRLib_CurveSet curves;
  ASSERT_EQ(p.GetComponent(id, 0, &curves, nullptr), 0);
  double ev = 0;
  ASSERT_EQ(p.Cnv_Level2EV(id, 0, &ev, 118, curves), 0);
  EXPECT_NEAR(ev, 0.0, 1e-12);  // the reference level sits at 0 EV on the reference shot
  double level = 0;
  ASSERT_EQ(p.Cnv_EV2Level(id, 0, &level, 0.0, curves), 0);
  EXPECT_NEAR(level, 118, 1e-9);
  // A level the reference curve lacks is found over the whole set.
  ASSERT_EQ(p.Cnv_Level2EV(id, 0, &ev, 255, curves), 0);
  // The curve of shot(1) ends at 250, so 255 exists only at the last patch of shot(0), which has
  // the lower value and therefore stands at index 1.
  EXPECT_DOUBLE_EQ(ev, curves.m_pArray[1].m_pPoints[6].x);
  // A key without element, or a set too short for the reference index, searches the set.
  VKRLib_CurveSet other;
  fill(other, {{{-1, 0}, {1, 200}}});
  ASSERT_EQ(p.Cnv_Level2EV(key(800), 0, &ev, 100, other), 0);
  EXPECT_DOUBLE_EQ(ev, 0.0);
  ASSERT_EQ(p.Cnv_EV2Level(id, 0, &level, 0.5, other), 0);
  EXPECT_DOUBLE_EQ(level, 150);
  EXPECT_EQ(p.Cnv_Level2EV(id, 0, nullptr, 100, other), -1);
  EXPECT_EQ(p.Cnv_EV2Level(id, 0, nullptr, 0.5, other), -1);
}

TEST(BrivantMeterValue, NearestEvOntoTheCurves) {
  VKRLib_CurveSet set;
  fill(set, {{{-4, 10}, {-1, 100}}, {{0, 120}, {3, 240}}});
  // Inside the gap from -1 to 0 the second argument picks the side: -0.5 is equally far from both
  // ends, yet moves to 0 toward 1 and to -1 toward -2. An EV already on a curve, ends included,
  // stays and gives VKRLIB_NOTHING_TO_MOVE.
  const struct {
    double ev;
    double toward;
    int result;
    double moved;
  } cases[] = {{-0.5, 1, 0, 0}, {-0.5, -2, 0, -1},
               {-6, 0, 0, -4},  {2, 0, VKRLIB_NOTHING_TO_MOVE, 2},
               {5, 0, 0, 3},    {-1, 5, VKRLIB_NOTHING_TO_MOVE, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ev * 100 + c.toward);
    double ev = c.ev;
    EXPECT_EQ(CImageCalc::GetNearestEVValue(&ev, c.toward, set), c.result);
    EXPECT_EQ(ev, c.moved);
  }
  // Slots 0 and 2 stay without points. With curve 1 alone they do no harm, and 0 moves back to its
  // end at -1. Once curve 3 is filled, 0 lies in a gap that spans the empty slot 2, and the call
  // fails instead of choosing an end.
  VKRLib_CurveSet holes;
  holes.NewFunc(4, 1);
  const _VKRLIB_VECTOR2 a[2] = {{-4, 10}, {-1, 100}};
  const _VKRLIB_VECTOR2 b[2] = {{2, 150}, {3, 240}};
  holes.m_pArray[1].SetPoint(a, 2, 0);
  double ev = 0;
  EXPECT_EQ(CImageCalc::GetNearestEVValue(&ev, 0, holes), 0);  // one curve: beyond its end
  EXPECT_EQ(ev, -1);
  holes.m_pArray[3].SetPoint(b, 2, 0);
  ev = 0;
  EXPECT_EQ(CImageCalc::GetNearestEVValue(&ev, 0, holes), -1);  // an empty curve between
  VKRLib_CurveSet none;
  none.NewFunc(2, 1);
  EXPECT_EQ(CImageCalc::GetNearestEVValue(&ev, 0, none), VKRLIB_NOTHING_TO_MOVE);
}
