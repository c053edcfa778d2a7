/*
 * Checks how a Brivant profile answers for an ISO that was not measured. The tests fill a profile
 * with elements at ISO 100 and 400, then ask for an ISO between, on or outside them. A neighbour
 * search picks one or two elements, and their meter values and curves are blended by the position
 * of the ISO on a log2 scale. Small helpers build the keys, shots and elements, either with values
 * alone or with shots whose curves can be computed. Failing calls are checked too, including what
 * they leave in their outputs.
 */
#include "BrivantTestProfiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace VKRLib_BrivantTypeDefine;

namespace {

VKRLib_BrivantPatchIdentifier key(int iso, int light = 0, int patchType = 1) {
  return brivant_test::meterKey(iso, light, patchType);
}
VKRLib_BrivantExifIdentifier shot(double value) {
  return brivant_test::shotOfValue(value);
}

// Point i has the level from + step * i, so ramp(10, 40) runs from 10 to 250. Seven points match
// patch type 1, the default of key(); the test with 25-patch shots builds its own lines.
VKRLib_CnvPolyLine ramp(double from, double step) {
  std::vector<_VKRLIB_VECTOR2> pts;
  for (int i = 0; i < 7; ++i) pts.push_back({static_cast<double>(i), from + step * i});
  VKRLib_CnvPolyLine l;
  l.SetPoint(pts.data(), 7, 0);
  return l;
}

// An element of one shot whose curve is a straight ramp through the reference level.
void addMeasured(VKRLib_BrivantPatchParameter& p, const VKRLib_BrivantPatchIdentifier& id,
                 double from, double step, double cpmLevel, double cppLevel) {
  p.AddPatchElement(id, shot(0), ramp(from, step));
  // Both methods get the same values, so a later query finds a complete set under either one. The
  // centre is passed as a vector, which selects the five-point overload and stores the reference
  // level 118 with it.
  for (int m : {0, 1})
    p.SetExpMeterValue(id, m, {-1, cpmLevel}, {-0.5, 90}, {0.5, 150}, {1, cppLevel},
                       VKRLib_Vector2{0, 118});
}

// Stores values under method 0 only and adds no shot, so such an element can be searched and its
// values blended, but it has no curve of its own. The plain double as centre selects the
// four-point overload.
void addTyped(VKRLib_BrivantPatchParameter& p, const VKRLib_BrivantPatchIdentifier& id, double cpm,
              double center) {
  p.SetExpMeterValue(id, 0, {cpm, 10}, {-1, 30}, {1, 220}, {3, 250}, center);
}

}  // namespace

// An ISO strictly between two elements returns both, the lower first. An exact match or an ISO
// outside the measured range returns the single nearest element, and iso2 then reads -1.
TEST(BrivantIsoInterpolation, NeighboursOfAnIso) {
  VKRLib_BrivantPatchParameter p;
  for (int iso : {100, 400}) addTyped(p, key(iso), -3, 0);
  const struct {
    int iso;
    int count;
    int iso1;
    int iso2;
  } cases[] = {{200, 2, 100, 400},
               {50, 1, 100, -1},
               {800, 1, 400, -1},
               {100, 1, 100, -1},
               {400, 1, 400, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.iso);
    VKRLib_ElementList found;
    int iso1 = -1, iso2 = -1;
    ASSERT_EQ(p.SearchPatchElement4Calc(key(c.iso), &found, &iso1, &iso2), 0);
    EXPECT_EQ(found.m_nCount, c.count);
    EXPECT_EQ(iso1, c.iso1);
    EXPECT_EQ(iso2, c.iso2);
    EXPECT_EQ(found.m_pArray[0]->Identifier().GetISOSpeed(), c.iso1);
    found.DeleteFunc();
    ASSERT_EQ(p.SearchPatchElement4Calc(key(c.iso), &found, &iso1, &iso2, 0), 0);
    EXPECT_EQ(found.m_nCount, c.count);
  }
  VKRLib_ElementList found;
  int iso1 = 0, iso2 = 0;
  EXPECT_EQ(p.SearchPatchElement4Calc(key(200), nullptr, &iso1, &iso2), -1);
  // addTyped filled method 0 alone, so naming method 1 rules out both elements although their ISOs
  // fit.
  EXPECT_EQ(p.SearchPatchElement4Calc(key(200), &found, &iso1, &iso2, 1), -1);  // no valid RL set
  EXPECT_EQ(p.SearchPatchElement4Calc(key(200), &found, &iso1, &iso2, 2), -1);
  VKRLib_BrivantPatchParameter empty;
  EXPECT_EQ(empty.SearchPatchElement4Calc(key(200), &found, &iso1, &iso2), -1);
}

TEST(BrivantIsoInterpolation, NeighboursKeepToTheLightAskedFor) {
  VKRLib_BrivantPatchParameter p;
  addTyped(p, key(100), -3, 0);
  addTyped(p, key(100, BRIVANT_SOURCELIGHT_FLASH), -3, 0);
  addTyped(p, key(400), -3, 0);
  VKRLib_ElementList found;
  int iso1 = 0, iso2 = 0;
  // Both searches pair ISO 100 and ISO 400 of continuous light; the flash element
  // never stands in for continuous light while continuous light was measured.
  for (int withMethod : {0, 1}) {
    SCOPED_TRACE(withMethod);
    // withMethod chooses the overload and is not itself the method: the longer call passes method
    // 0, the one addTyped filled.
    const int r = withMethod ? p.SearchPatchElement4Calc(key(200), &found, &iso1, &iso2, 0)
                             : p.SearchPatchElement4Calc(key(200), &found, &iso1, &iso2);
    ASSERT_EQ(r, 0);
    ASSERT_EQ(found.m_nCount, 2);
    EXPECT_EQ(found.m_pArray[0]->Identifier().GetSourceLight(), 0);
    EXPECT_EQ(found.m_pArray[0]->Identifier().GetISOSpeed(), 100);
    EXPECT_EQ(found.m_pArray[1]->Identifier().GetISOSpeed(), 400);
  }
  // Only ISO 100 was measured with flash. The continuous element at ISO 400 is not brought in as
  // the upper neighbour, so one element answers alone.
  ASSERT_EQ(p.SearchPatchElement4Calc(key(200, BRIVANT_SOURCELIGHT_FLASH), &found, &iso1, &iso2),
            0);
  ASSERT_EQ(found.m_nCount, 1);
  EXPECT_EQ(found.m_pArray[0]->Identifier().GetSourceLight(), 1);

  // A profile of one light answers the other light from what it has.
  VKRLib_BrivantPatchParameter single;
  addTyped(single, key(100), -3, 0);
  ASSERT_EQ(
      single.SearchPatchElement4Calc(key(800, BRIVANT_SOURCELIGHT_FLASH), &found, &iso1, &iso2), 0);
  EXPECT_EQ(found.m_nCount, 1);
  EXPECT_EQ(iso1, 100);
}

// The weight is log2(iso / 100) / log2(400 / 100). ISO 200 gives 1/2, so CPM is -3 + 0.5 * 1 =
// -2.5 and the centre 0.3; ISO 283 gives about 0.75. Outside the measured range the nearest
// element's values are held, not extrapolated.
TEST(BrivantIsoInterpolation, FourPointValuesInterpolateInLog2Iso) {
  VKRLib_BrivantPatchParameter p;
  addTyped(p, key(100), -3.0, 0.0);
  addTyped(p, key(400), -2.0, 0.6);
  const struct {
    int iso;
    double cpm;
    double center;
    bool levelsWritten;
  } cases[] = {{200, -2.5, 0.3, false},
               {100, -3.0, 0.0, true},
               {50, -3.0, 0.0, true},
               {800, -2.0, 0.6, true},
               {283, -3.0 + std::log2(2.83) / 2, 0.6 * std::log2(2.83) / 2, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.iso);
    // The -1 in each y marks a level that was not written. Blending two four-point sets fills in
    // only the EVs, while a single answering element also hands over its levels, such as 10 for
    // CPM.
    VKRLib_Vector2 cpm{0, -1}, drm{0, -1}, drp{0, -1}, cpp{0, -1};
    double center = 9;
    ASSERT_EQ(p.GetCalcExpMeterValue(key(c.iso), 0, &cpm, &drm, &drp, &cpp, &center), 0);
    EXPECT_NEAR(cpm.x, c.cpm, 1e-12);
    EXPECT_NEAR(center, c.center, 1e-12);
    EXPECT_EQ(cpm.y, c.levelsWritten ? 10 : -1);
    EXPECT_EQ(cpp.x, 3.0);
  }
  VKRLib_Vector2 v;
  double center = 0;
  // No element has values for method 1, so there is nothing to blend. The next call has valid data
  // but a null output, which is refused as well.
  EXPECT_EQ(p.GetCalcExpMeterValue(key(200), 1, &v, &v, &v, &v, &center), -1);
  EXPECT_EQ(p.GetCalcExpMeterValue(key(200), 0, &v, nullptr, &v, &v, &center), -1);
}

// With five-point sets the levels are blended first, and each EV is then read off the interpolated
// curve at the blended level. The EVs stored in the elements are not averaged.
TEST(BrivantIsoInterpolation, FivePointLevelsInterpolateAndConvertOnTheCurve) {
  VKRLib_BrivantPatchParameter p;
  addMeasured(p, key(100), 10, 40, 100, 240);
  addMeasured(p, key(400), 30, 35, 140, 250);
  VKRLib_Vector2 cpm, drm, drp, cpp, center;
  double correction = 0;
  ASSERT_EQ(p.GetCalcExpMeterValue(key(200), 0, &cpm, &drm, &drp, &cpp, &center, &correction), 0);
  EXPECT_DOUBLE_EQ(cpm.y, 120);  // halfway between 100 and 140
  EXPECT_DOUBLE_EQ(cpp.y, 245);
  EXPECT_DOUBLE_EQ(center.y, 118);
  VKRLib_CurveSet curve;
  ASSERT_EQ(p.GetCalcComponent(key(200), 0, &curve), 0);
  double level = 0;
  // Converts the EV back through the same interpolated curve. Getting 120 again shows that the EV
  // and the level describe one point of that curve.
  ASSERT_EQ(VKRLib_BrivantPatchParameter::Cnv_EV2Level(&level, cpm.x, curve), 0);
  EXPECT_NEAR(level, 120, 1e-9);

  // At a measured ISO the element's own values come back.
  ASSERT_EQ(p.GetCalcExpMeterValue(key(100), 0, &cpm, &drm, &drp, &cpp, &center, &correction), 0);
  EXPECT_EQ(cpm.x, -1);
  EXPECT_EQ(cpm.y, 100);
}

// Both ramps run from 60 to 240, so the interpolated curve does too. The blended CPM level (20 +
// 30) / 2 = 25 is below its lowest point and has no EV.
TEST(BrivantIsoInterpolation, LevelOffTheInterpolatedCurveFails) {
  VKRLib_BrivantPatchParameter p;
  addMeasured(p, key(100), 60, 30, 20, 240);  // CPM level 20 lies below both curves
  addMeasured(p, key(400), 60, 30, 30, 240);
  VKRLib_Vector2 cpm{7, 7}, drm, drp, cpp, center;
  double correction = 0;
  EXPECT_EQ(p.GetCalcExpMeterValue(key(200), 0, &cpm, &drm, &drp, &cpp, &center, &correction), -1);
  EXPECT_EQ(cpm.x, 7);  // not written
  // The level is written before the conversion fails, so a caller that gets -1 may find its
  // outputs partly changed.
  EXPECT_DOUBLE_EQ(cpm.y, 25);
}

TEST(BrivantIsoInterpolation, InterpolatedCurveSamplesTheCommonRange) {
  // 25-patch shots span 4 EV each. The reference level 125 is crossed exactly at patch 12
  // of the brighter shots, so the reference shot (the second) has its middle at 0 EV and
  // the other shots sit at the difference of their shot values.
  std::vector<_VKRLIB_VECTOR2> bright;
  std::vector<_VKRLIB_VECTOR2> dark;
  for (int i = 0; i < 25; ++i) {
    bright.push_back({static_cast<double>(i), 5.0 + 10 * i});
    // The dark line ends at 5 + 4.5 * 24 = 113 and never reaches 125, so these shots can be placed
    // only by their shot values.
    dark.push_back({static_cast<double>(i), 5.0 + 4.5 * i});
  }
  VKRLib_CnvPolyLine brightLine, darkLine;
  brightLine.SetPoint(bright.data(), 25, 0);
  darkLine.SetPoint(dark.data(), 25, 0);
  VKRLib_BrivantPatchParameter q;
  const auto a = key(100, 0, 2);
  const auto b = key(400, 0, 2);
  // Set A over [-5, 4] EV, set B over [-4, 5] EV.
  q.AddPatchElement(a, shot(3), darkLine);
  q.AddPatchElement(a, shot(0), brightLine);
  q.AddPatchElement(a, shot(-2), brightLine);
  q.AddPatchElement(b, shot(2), darkLine);
  q.AddPatchElement(b, shot(0), brightLine);
  q.AddPatchElement(b, shot(-3), brightLine);
  for (const auto& id : {a, b})
    q.SetExpMeterValue(id, 0, {-3, 20}, {-2, 35}, {2, 230}, {3, 245}, VKRLib_Vector2{0, 125});
  VKRLib_CurveSet ca, cb;
  ASSERT_EQ(q.GetComponent(a, 0, &ca, nullptr), 0);
  ASSERT_EQ(q.GetComponent(b, 0, &cb, nullptr), 0);
  double aLo, aHi, bLo, bHi;
  VKRLib_BrivantPatchParameter::GetMinMaxX(ca, &aLo, &aHi);
  VKRLib_BrivantPatchParameter::GetMinMaxX(cb, &bLo, &bHi);
  ASSERT_NEAR(aLo, -5, 1e-9);
  ASSERT_NEAR(aHi, 4, 1e-9);
  ASSERT_NEAR(bLo, -4, 1e-9);
  ASSERT_NEAR(bHi, 5, 1e-9);

  VKRLib_CurveSet curve;
  ASSERT_EQ(q.GetCalcComponent(key(200, 0, 2), 0, &curve), 0);
  ASSERT_EQ(curve.m_nCount, 1);
  const VKRLib_CnvPolyLine& c = curve.m_pArray[0];
  // 9 EV at six samples per EV make 54 points. The last lies at -5 + 53/6, about 3.83, one step
  // short of 4.
  ASSERT_EQ(c.m_nPointCount, 54);
  EXPECT_NEAR(c.m_pPoints[0].x, -5, 1e-9);
  EXPECT_NEAR(c.m_pPoints[53].x, -5 + 53.0 / 6, 1e-9);
  EXPECT_EQ(c.m_pPoints[0].y, 0.0);  // the second set has no level below -4 EV
  // These samples lie at -3, 0 and about 3.33 EV, inside both sets, so both conversions succeed
  // and the mean can be checked.
  for (int i : {12, 30, 50}) {
    SCOPED_TRACE(i);
    double yA = 0, yB = 0;
    ASSERT_EQ(VKRLib_BrivantPatchParameter::Cnv_EV2Level(&yA, c.m_pPoints[i].x, ca), 0);
    ASSERT_EQ(VKRLib_BrivantPatchParameter::Cnv_EV2Level(&yB, c.m_pPoints[i].x, cb), 0);
    EXPECT_NEAR(c.m_pPoints[i].y, (yA + yB) / 2, 1e-9);  // ISO 200 lies halfway in log2
  }

  // The 7-patch chart is sampled every 0.8 EV.
  ASSERT_EQ(q.GetCalcComponent(key(200, 0, 6), 0, &curve), 0);
  EXPECT_EQ(curve.m_pArray[0].m_nPointCount, static_cast<int>(9 * 1.25));
  EXPECT_NEAR(curve.m_pArray[0].m_pPoints[1].x, -5 + 0.8, 1e-12);
}

TEST(BrivantIsoInterpolation, CommonRangeWiderThanTheSampleArrayFails) {
  // Each element's curves span about 3 EV per shot; many shots 2 EV apart make one set
  // span far more than 22.5 EV.
  VKRLib_BrivantPatchParameter p;
  for (int iso : {100, 400}) {
    // The shot values run from 0 to 26, so the first and last shots are 26 EV apart before the
    // width of their curves is added.
    for (int s = 0; s < 14; ++s) p.AddPatchElement(key(iso), shot(2.0 * s), ramp(30 + s, 30));
    for (int m : {0, 1})
      p.SetExpMeterValue(key(iso), m, {-1, 40}, {-0.5, 90}, {0.5, 150}, {1, 200},
                         VKRLib_Vector2{0, 118});
  }
  VKRLib_CurveSet a;
  // The measured set yields a valid curve by itself, so the failure below comes from the width of
  // the range and not from missing data.
  ASSERT_EQ(p.GetComponent(key(100), 0, &a, nullptr), 0);
  double lo = 0, hi = 0;
  ASSERT_EQ(VKRLib_BrivantPatchParameter::GetMinMaxX(a, &lo, &hi), 0);
  ASSERT_GT(hi - lo, 22.5 + 1.0 / 6);
  VKRLib_CurveSet curve;
  EXPECT_EQ(p.GetCalcComponent(key(200), 0, &curve), -1);
  EXPECT_EQ(curve.m_nCount, 0);
}
