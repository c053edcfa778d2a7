/*
 * Tests how the level curves of a patch element are placed on an EV axis, trimmed of flat ends and
 * turned into meter corrections. Most of the work runs in one order: add shots under a patch
 * identifier, set the meter values for it, then ask the profile for curves or the element for its
 * correction. The correction search finds the shot and patch that reach the reference level, and
 * the curves are shifted to bring that level to zero or close to it. GetComponent answers 0 on
 * success and -1 on failure, while CalcCorrectValue answers 1 and 0.
 */
#include "BrivantTestProfiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace VKRLib_BrivantTypeDefine;

namespace {

using brivant_test::patchLevels;

VKRLib_BrivantPatchIdentifier key(int iso, int patchType) {
  return brivant_test::meterKey(iso, 0, patchType);
}
VKRLib_BrivantExifIdentifier shot(double value) {
  return brivant_test::shotOfValue(value);
}
VKRLib_CnvPolyLine levels(const std::vector<double>& ys) {
  return patchLevels(ys);
}

// Gives both measuring methods the same five points, so that a test may ask for either one. The
// tests call it after AddPatchElement, when the element already exists. A failed ASSERT only
// leaves this helper; the calling test goes on.
void setCenterLevel(VKRLib_BrivantPatchParameter& p, const VKRLib_BrivantPatchIdentifier& id,
                    double level) {
  for (int method : {0, 1})
    ASSERT_EQ(p.SetExpMeterValue(id, method, {-3, 20}, {-2, 35}, {2, 230}, {3, 245},
                                 VKRLib_Vector2{0, level}),
              0);
}

// Strictly rising, so neither end is flat. The level 118 used below lies between entries 2 and 3,
// at (130 - 118) / (130 - 90) = 0.3 of a step below entry 3.
const std::vector<double> kRamp7{10, 40, 90, 130, 170, 210, 250};

}  // namespace

TEST(BrivantCurves, StepTargetCurvePlacesReferenceLevelAtZero) {
  VKRLib_BrivantPatchParameter p;
  const auto id = key(100, BRIVANT_PATCHTYPE_STEP7);
  p.AddPatchElement(id, shot(10), levels(kRamp7));
  setCenterLevel(p, id, 118);
  VKRLib_BrivantPatchElement* e = p.SearchPatchElement(id, nullptr);
  // Start values that differ from every expected result, so an output left unwritten fails the
  // checks.
  int type = -1, refShot = -1, refPatch = -1;
  double correction = 99;
  ASSERT_EQ(e->CalcCorrectValue(0, &type, &refShot, &refPatch, &correction), 1);
  EXPECT_EQ(type, 1);
  EXPECT_EQ(refShot, 0);
  EXPECT_EQ(refPatch, 3);
  // Neighbouring patches are 1/6 apart and patch 3 is the centre at 0. The level 118 lies 0.3 of a
  // step below it, so the correction is 0 - 0.3 / 6 = -0.05.
  EXPECT_DOUBLE_EQ(correction, -0.05);

  VKRLib_CurveSet curves;
  VKRLib_CurveSet trimmed;
  ASSERT_EQ(p.GetComponent(id, 0, &curves, &trimmed), 0);
  ASSERT_EQ(curves.m_nCount, 1);
  const VKRLib_CnvPolyLine& c = curves.m_pArray[0];
  ASSERT_EQ(c.m_nPointCount, 7);
  for (int k = 0; k < 7; ++k) {
    SCOPED_TRACE(k);
    // The curve is shifted by minus the correction: point 0 lands at -0.45, point 3 at 0.05 and
    // point 6 at 0.55. Level 118 then sits at 0.05 - 0.3 / 6 = 0.
    EXPECT_NEAR(c.m_pPoints[k].x, 0.05 - 0.5 + k / 6.0, 1e-12);
    EXPECT_EQ(c.m_pPoints[k].y, kRamp7[k]);
  }
  EXPECT_NEAR(c.m_pPoints[3].x, 0.05, 1e-12);
  ASSERT_EQ(trimmed.m_nCount, 1);
  EXPECT_EQ(trimmed.m_pArray[0] == c, 1);
}

TEST(BrivantCurves, ReferenceLevelNoShotReachesFails) {
  VKRLib_BrivantPatchParameter p;
  const auto id = key(100, BRIVANT_PATCHTYPE_STEP7);
  p.AddPatchElement(id, shot(10), levels(kRamp7));
  setCenterLevel(p, id, 255);
  VKRLib_CurveSet curves;
  // The highest level is 250, so no point reaches 255 and there is nothing to place the curve by.
  EXPECT_EQ(p.GetComponent(id, 0, &curves, nullptr), -1);
  setCenterLevel(p, id, 5);  // already the first point lies above it
  VKRLib_BrivantPatchElement* e = p.SearchPatchElement(id, nullptr);
  int type, refShot, refPatch;
  double correction = 99;
  ASSERT_EQ(e->CalcCorrectValue(0, &type, &refShot, &refPatch, &correction), 1);
  EXPECT_EQ(refPatch, 0);
  // With patch 0 as the reference there is no darker neighbour to interpolate from, so the
  // correction becomes 0.
  EXPECT_EQ(correction, 0.0);
  // The reference level is still 5, which the call above could use, so these calls fail for their
  // arguments alone.
  EXPECT_EQ(p.GetComponent(id, 0, nullptr, nullptr), -1);
  EXPECT_EQ(p.GetComponent(key(200, 1), 0, &curves, nullptr), -1);
  EXPECT_EQ(p.GetComponent(id, 0, &curves, &curves), -1);  // one buffer for both sets
}

TEST(BrivantCurves, TableTargetsPlacePointsAtTheirPatchEv) {
  // The tables run from the brightest patch to the darkest while the levels run from dark to
  // bright, so point k of n belongs to table entry n - 1 - k.
  const double t3[6] = {2.3221, 1.7152, 1.008, 0.1353, -1.0, -2.5238};
  const double t6[7] = {2.3236, 1.6747, 0.9472, 0.4783, 0.0082, -1.2076, -2.9786};
  struct Case {
    int type;
    std::vector<double> ys;
    int refPatch;
  };
  const Case cases[] = {
      {BRIVANT_PATCHTYPE_CHECKER_CLASSIC, {20, 60, 100, 140, 190, 240}, 3},
      {BRIVANT_PATCHTYPE_CHART7, {20, 50, 80, 110, 150, 200, 240}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    VKRLib_BrivantPatchParameter p;
    const auto id = key(100, c.type);
    p.AddPatchElement(id, shot(10), levels(c.ys));
    setCenterLevel(p, id, 118);
    int type, refShot, refPatch;
    double correction = 0;
    ASSERT_EQ(p.SearchPatchElement(id, nullptr)
                  ->CalcCorrectValue(0, &type, &refShot, &refPatch, &correction),
              1);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(refPatch, c.refPatch);
    const int pr = c.refPatch;
    // Share of the step between the two patches that lies above the reference level: (140 - 118) /
    // (140 - 100) = 0.55 for six patches, (150 - 118) / (150 - 110) = 0.8 for seven. Both
    // reference patches are above 0, so pr - 1 stays a valid index.
    const double f = (c.ys[pr] - 118) / (c.ys[pr] - c.ys[pr - 1]);
    // Steps back by that share from the reference patch's table value towards its darker
    // neighbour. Six patches: 1.008 - 0.8727 * 0.55 = 0.528015. Seven patches: 0.9472 - 0.4689 *
    // 0.8 = 0.57208.
    const double expected = c.type == 3 ? t3[5 - pr] - std::fabs(t3[5 - pr] - t3[6 - pr]) * f
                                        : t6[6 - pr] - std::fabs(t6[6 - pr] - t6[7 - pr]) * f;
    EXPECT_DOUBLE_EQ(correction, expected);

    VKRLib_CurveSet curves;
    ASSERT_EQ(p.GetComponent(id, 0, &curves, nullptr), 0);
    const VKRLib_CnvPolyLine& curve = curves.m_pArray[0];
    const double d = -correction;
    for (int k = 0; k < curve.m_nPointCount; ++k) {
      SCOPED_TRACE(k);
      double at = 0;
      // The seven-patch curve is the table moved by d alone. The six-patch curve is expected
      // 0.00085 further right, and its first point another 0.1, so its reference level lies
      // slightly off zero.
      if (c.type == 6)
        at = d + t6[6 - k];
      else
        at = d + t3[5 - k] + (k == 0 ? 0.10085 : 0.00085);
      EXPECT_NEAR(curve.m_pPoints[k].x, at, 1e-9);
    }
  }
}

// Trimming treats the shots as one long run of points from darkest to brightest. A flat run at
// either end shrinks to the one point next to the slope, also across shots. What remains moves to
// the front and the freed entries stay behind as empty curves, so the count still equals the
// number of shots. In the first case shot 1 keeps its points 1 to 6, from the last 0 up to 200,
// and becomes entry 0.
TEST(BrivantCurves, TrimmedSetDropsLeadingAndTrailingFlatRuns) {
  struct Case {
    const char* name;
    std::vector<std::vector<double>> shots;  // darkest (highest shot value) first
    std::vector<std::pair<int, int>>
        entries;  // per trimmed entry: source shot and first patch, -1 for empty
    std::vector<int> counts;
  };
  const Case cases[] = {
      {"leading run into the second shot",
       {{0, 0, 0, 0, 0, 0, 0}, {0, 0, 40, 80, 120, 160, 200}, {50, 90, 130, 170, 210, 250, 255}},
       {{1, 1}, {2, 0}, {-1, 0}},
       {6, 7, 0}},
      {"trailing run from a shot's first point",
       {{10, 40, 90, 130, 170, 210, 250}, {255, 255, 255, 255, 255, 255, 255}},
       {{0, 0}, {-1, 0}},
       {8, 0}},
      {"all at one level",
       {{7, 7, 7, 7, 7, 7, 7}, {7, 7, 7, 7, 7, 7, 7}},
       {{-1, 0}, {-1, 0}},
       {0, 0}},
      {"one shot at one level", {{7, 7, 7, 7, 7, 7, 7}}, {{-1, 0}}, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VKRLib_BrivantPatchParameter p;
    const auto id = key(100, BRIVANT_PATCHTYPE_STEP7);
    // Shot values fall by 1 from 20, which keeps each shot at the index it has in the case.
    for (size_t s = 0; s < c.shots.size(); ++s)
      p.AddPatchElement(id, shot(20.0 - static_cast<double>(s)), levels(c.shots[s]));
    // 5 is below the top level of every case, so a reference is found and only the trimming
    // decides the outcome.
    setCenterLevel(p, id, 5);
    VKRLib_CurveSet curves;
    VKRLib_CurveSet trimmed;
    ASSERT_EQ(p.GetComponent(id, 0, &curves, &trimmed), 0);
    ASSERT_EQ(trimmed.m_nCount, static_cast<int>(c.shots.size()));
    for (size_t i = 0; i < c.entries.size(); ++i) {
      SCOPED_TRACE(i);
      const VKRLib_CnvPolyLine& entry = trimmed.m_pArray[i];
      ASSERT_EQ(entry.m_nPointCount, c.counts[i]);
      if (c.entries[i].first < 0) continue;
      const VKRLib_CnvPolyLine& source = curves.m_pArray[c.entries[i].first];
      // An entry can hold more points than its source: 8 against 7 in the trailing case. The extra
      // point comes from the next shot and is checked in the test below.
      for (int k = 0; k < entry.m_nPointCount && c.entries[i].second + k < source.m_nPointCount;
           ++k) {
        EXPECT_EQ(entry.m_pPoints[k].x, source.m_pPoints[c.entries[i].second + k].x);
        EXPECT_EQ(entry.m_pPoints[k].y, source.m_pPoints[c.entries[i].second + k].y);
      }
    }
  }
}

TEST(BrivantCurves, SaturatedNextShotEndsThePreviousCurve) {
  VKRLib_BrivantPatchParameter p;
  const auto id = key(100, BRIVANT_PATCHTYPE_STEP7);
  p.AddPatchElement(id, shot(20), levels(kRamp7));
  p.AddPatchElement(id, shot(19), levels({255, 255, 255, 255, 255, 255, 255}));
  setCenterLevel(p, id, 118);
  VKRLib_CurveSet curves;
  VKRLib_CurveSet trimmed;
  ASSERT_EQ(p.GetComponent(id, 0, &curves, &trimmed), 0);
  const VKRLib_CnvPolyLine& entry = trimmed.m_pArray[0];
  // Seven points of the first shot plus the first saturated one of the second, at the x it has in
  // its own curve. The second shot adds nothing more and becomes an empty entry.
  ASSERT_EQ(entry.m_nPointCount, 8);
  EXPECT_EQ(entry.m_pPoints[7].x, curves.m_pArray[1].m_pPoints[0].x);
  EXPECT_EQ(entry.m_pPoints[7].y, 255);
  EXPECT_EQ(trimmed.m_pArray[1].m_nPointCount, 0);
}

TEST(BrivantCurves, PatchTypeNotMatchingThePointCountFails) {
  // The first six pairs combine a known type with a wrong number of points. In the last two the
  // type value itself is refused, with counts that other types accept.
  const struct {
    int type;
    int points;
  } cases[] = {{BRIVANT_PATCHTYPE_CHECKER_CLASSIC, 25},
               {BRIVANT_PATCHTYPE_CHECKER_CLASSIC, 7},
               {BRIVANT_PATCHTYPE_CHART7, 6},
               {BRIVANT_PATCHTYPE_CHART7, 25},
               {BRIVANT_PATCHTYPE_STEP7, 25},
               {BRIVANT_PATCHTYPE_STEP25, 7},
               {4, 6},
               {-3, 7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type * 100 + c.points);
    VKRLib_BrivantPatchParameter p;
    const auto id = key(100, c.type);
    std::vector<double> ys;
    // Levels 0, 10, 20 and so on pass 35 between points 3 and 4 even in the shortest case, so the
    // failure cannot come from a reference level out of reach.
    for (int i = 0; i < c.points; ++i) ys.push_back(10.0 * i);
    p.AddPatchElement(id, shot(10), levels(ys));
    setCenterLevel(p, id, 35);
    VKRLib_BrivantPatchElement* e = p.SearchPatchElement(id, nullptr);
    int type, refShot, refPatch;
    double correction = 0;
    // 0 is the failure answer of this method. The same mismatch has to surface as -1 in the
    // curves, the display correction, the meter values and the level conversion.
    EXPECT_EQ(e->CalcCorrectValue(0, &type, &refShot, &refPatch, &correction), 0);
    VKRLib_CurveSet curves;
    VKRLib_CurveSet trimmed;
    EXPECT_EQ(p.GetComponent(id, 0, &curves, &trimmed), -1);
    double value = 0;
    EXPECT_EQ(e->CalcDispCorrectValue(0, &value), -1);
    VKRLib_Vector2 v[5];
    EXPECT_EQ(p.GetExpMeterValue(id, 0, &v[0], &v[1], &v[2], &v[3], &v[4], &correction), -1);
    double ev = 0;
    EXPECT_EQ(p.Cnv_Level2EV(id, 0, &ev, 100, curves), -1);
  }
}

TEST(BrivantCurves, UnknownPointCountGivesPlainLevels) {
  VKRLib_BrivantPatchParameter p;
  const auto id = key(100, 0);
  p.AddPatchElement(id, shot(10), levels({1, 2, 3, 4, 5, 6, 7, 8}));
  setCenterLevel(p, id, 118);
  VKRLib_CurveSet curves;
  VKRLib_CurveSet trimmed;
  // Gives the set a count of 3, so the check at the end can tell that the call left it alone.
  trimmed.NewFunc(3, 1);
  // With type 0 and eight points, the points come back with the x they were given. No reference
  // level is needed: 118 is far above the highest level 8, yet the call succeeds.
  ASSERT_EQ(p.GetComponent(id, 0, &curves, &trimmed), 0);
  ASSERT_EQ(curves.m_nCount, 1);
  EXPECT_EQ(curves.m_pArray[0] == levels({1, 2, 3, 4, 5, 6, 7, 8}), 1);
  EXPECT_EQ(trimmed.m_nCount, 3);  // left as it was
}

TEST(BrivantCurves, DisplayCorrectionWithinWhatTheMeterShows) {
  // The limit falls between 5.04 and 5.05 in both directions, which is where rounding to one
  // decimal stops giving 5.0.
  const struct {
    double extra;
    int result;
  } cases[] = {{5.04, 0}, {-5.04, 0}, {5.05, -1}, {-5.05, -1}, {5.2, -1}, {0.0, 0}, {-0.3, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.extra);
    VKRLib_BrivantPatchParameter p;
    const auto id = key(100, BRIVANT_PATCHTYPE_STEP7);
    // The first level 120 is already above 118, so the reference correction is 0 and the value is
    // expected to be the extra amount alone.
    p.AddPatchElement(id, shot(0), levels({120, 130, 140, 150, 160, 170, 180}));
    setCenterLevel(p, id, 118);
    double value = 77;
    EXPECT_EQ(p.SearchPatchElement(id, nullptr)->CalcDispCorrectValue(0, c.extra, &value),
              c.result);
    // A refused call leaves the output at the 77 set before.
    EXPECT_EQ(value, c.result == 0 ? c.extra : 77);
  }
}

TEST(BrivantCurves, DisplayCorrectionNeedsValidSteps) {
  VKRLib_BrivantPatchParameter p;
  VKRLib_BrivantPatchIdentifier id;
  id.SetISOSpeed(100);
  VKRLib_BrivantExifIdentifier exif = shot(0);
  p.AddPatchElement(id, exif, levels({120, 130, 140, 150, 160, 170, 180}));
  setCenterLevel(p, id, 118);
  double value = 0;
  VKRLib_BrivantPatchElement* e = p.SearchPatchElement(id, nullptr);
  EXPECT_EQ(e->CalcDispCorrectValue(0, &value), -1);  // meter settings unset
  EXPECT_EQ(e->CalcDispCorrectValue(0, nullptr), -1);

  VKRLib_BrivantPatchParameter q;
  const auto good = key(100, 1);
  VKRLib_BrivantExifIdentifier bad = shot(0);
  // Here the meter settings are valid and only the shot's aperture step is refused, so both sides
  // of the difference are shown to matter.
  bad.SetExifApertureValue(50);
  q.AddPatchElement(good, bad, levels({120, 130, 140, 150, 160, 170, 180}));
  setCenterLevel(q, good, 118);
  EXPECT_EQ(q.SearchPatchElement(good, nullptr)->CalcDispCorrectValue(0, &value), -1);
}

TEST(BrivantCurves, CineCorrectionStoresTheLightQuantityOfTheMethod) {
  for (int method : {0, 1}) {
    SCOPED_TRACE(method);
    VKRLib_BrivantPatchParameter p;
    VKRLib_BrivantPatchIdentifier id = key(100, BRIVANT_PATCHTYPE_STEP7);
    id.SetPhotoMode(BRIVANT_PHOTOMODE_CINE);
    id.SetILFrameRate(24);
    id.SetILOpenAngle(180);
    id.SetRLFrameRate(24);
    id.SetRLOpenAngle(180);
    VKRLib_BrivantExifIdentifier exif = shot(0);
    exif.SetExifFrameRate(30);
    exif.SetExifOpenAngle(180);
    p.AddPatchElement(id, exif, levels({120, 130, 140, 150, 160, 170, 180}));
    setCenterLevel(p, id, 118);
    VKRLib_BrivantPatchElement* e = p.SearchPatchElement(id, nullptr);
    double value = 0;
    ASSERT_EQ(e->CalcDispCorrectValue(method, &value), 0);
    // Meter: d = CT(24, 180) - TV 0 = 5.6; shot: d = CT(30, 180) - TV 0 = 5.9.
    const double dMeter = 4.6 + 1.0;
    // 4.6 and 4.9 are log2 of 24 and 30 to one decimal, and 1.0 is log2 of 360 / 180 for the
    // half-open shutter.
    const double dShot = 4.9 + 1.0;
    EXPECT_NEAR(e->Identifier().GetdTv1(), dMeter, 1e-12);
    // Each method writes its own quantity, here 5.9 - 5.6 = 0.3, and must leave the other at 0.
    const double stored = method == 0 ? e->Identifier().GetQuantLight_CINE_I()
                                      : e->Identifier().GetQuantLight_CINE_R();
    const double other = method == 0 ? e->Identifier().GetQuantLight_CINE_R()
                                     : e->Identifier().GetQuantLight_CINE_I();
    EXPECT_NEAR(stored, dShot - dMeter, 1e-12);
    EXPECT_EQ(other, 0.0);
    // The 0.3 goes into the stored quantity and not into the displayed value, which is 0.
    EXPECT_NEAR(value, (0.0 + dMeter) - (0.0 + dMeter), 1e-12);
    EXPECT_EQ(e->GetShot(0)->Exif().GetQuantLight_CINE(), 0.0);  // the shot itself is unchanged

    // A closed shutter or no frame rate has no cine value.
    VKRLib_BrivantPatchParameter q;
    VKRLib_BrivantPatchIdentifier zero = id;
    // One identifier covers both rounds of the loop: method 0 fails on the missing frame rate,
    // method 1 on the closed shutter.
    zero.SetILFrameRate(0);
    zero.SetRLOpenAngle(0);
    q.AddPatchElement(zero, exif, levels({120, 130, 140, 150, 160, 170, 180}));
    setCenterLevel(q, zero, 118);
    EXPECT_EQ(q.SearchPatchElement(zero, nullptr)->CalcDispCorrectValue(method, &value), -1);
  }
}

TEST(BrivantCurves, CurvesNeedAnExposureOfEveryShot) {
  struct Case {
    int photoMode;
    int shutter;
    int aperture;
    double frameRate;
    double openAngle;
    int result;
  };
  // The mode decides which settings count. Photo mode needs the shutter and aperture steps and
  // ignores a frame rate of 0. Cine mode ignores the shutter step and needs a positive frame rate,
  // an open shutter and the aperture step.
  const Case cases[] = {
      {BRIVANT_PHOTOMODE_PHOTO, 33, 6, 0, 0, 0},     {BRIVANT_PHOTOMODE_PHOTO, -1, 6, 0, 0, -1},
      {BRIVANT_PHOTOMODE_PHOTO, 33, -1, 0, 0, -1},   {BRIVANT_PHOTOMODE_PHOTO, 82, 6, 0, 0, -1},
      {BRIVANT_PHOTOMODE_CINE, -1, 6, 30, 180, 0},   {BRIVANT_PHOTOMODE_CINE, -1, 6, 0, 180, -1},
      {BRIVANT_PHOTOMODE_CINE, -1, 6, 30, 0, -1},    {BRIVANT_PHOTOMODE_CINE, -1, 6, -24, 180, -1},
      {BRIVANT_PHOTOMODE_CINE, -1, -1, 30, 180, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "mode " << c.photoMode << ", steps " << c.shutter << "/" << c.aperture << ", "
                 << c.frameRate << " fps, " << c.openAngle << " degrees");
    VKRLib_BrivantPatchParameter p;
    VKRLib_BrivantPatchIdentifier id = key(100, BRIVANT_PATCHTYPE_STEP7);
    id.SetPhotoMode(c.photoMode);
    VKRLib_BrivantExifIdentifier good = shot(1);
    good.SetExifFrameRate(24);
    good.SetExifOpenAngle(180);
    VKRLib_BrivantExifIdentifier other = shot(0);
    other.SetExifShutterSpeed(c.shutter);
    other.SetExifApertureValue(c.aperture);
    other.SetExifFrameRate(c.frameRate);
    other.SetExifOpenAngle(c.openAngle);
    p.AddPatchElement(id, good, levels(kRamp7));
    p.AddPatchElement(id, other, levels(kRamp7));
    setCenterLevel(p, id, 118);
    const VKRLib_BrivantPatchElement* e = p.SearchPatchElement(id, nullptr);
    // The checks below address the second shot by index, so make sure it was stored after the
    // first.
    ASSERT_EQ(e->GetShot(1)->Exif().GetExifShutterSpeed(), c.shutter);
    double x = 0;
    EXPECT_EQ(e->CalcElemStartX(&x, 1, 0, 0.0, 0.0), c.result);
    VKRLib_CurveSet curves;
    VKRLib_CurveSet trimmed;
    EXPECT_EQ(p.GetComponent(id, 0, &curves, &trimmed), c.result);
    if (c.result == 0 && c.photoMode == BRIVANT_PHOTOMODE_CINE) {
      // Shot values AV + CT - QuantLight: 0 + 5.6 + 1 at 24 fps, 0 + 5.9 - 0 at 30 fps.
      ASSERT_EQ(curves.m_nCount, 2);
      // A shot with a lower value starts further right by the difference, here 6.6 - 5.9 = 0.7.
      EXPECT_NEAR(curves.m_pArray[1].m_pPoints[0].x - curves.m_pArray[0].m_pPoints[0].x, 6.6 - 5.9,
                  1e-9);
    }
  }
}

TEST(BrivantCurves, MinMaxXOfACurveSet) {
  VKRLib_CurveSet set;
  double lo = 0, hi = 0;
  EXPECT_EQ(VKRLib_BrivantPatchParameter::GetMinMaxX(set, &lo, &hi), -1);
  set.NewFunc(2, 1);
  const _VKRLIB_VECTOR2 a[2] = {{-3, 0}, {1, 100}};
  const _VKRLIB_VECTOR2 b[3] = {{0, 50}, {2, 150}, {4, 250}};
  set.m_pArray[0].SetPoint(a, 2, 0);
  EXPECT_EQ(VKRLib_BrivantPatchParameter::GetMinMaxX(set, &lo, &hi), -1);  // last curve empty
  set.m_pArray[1].SetPoint(b, 3, 0);
  // The two curves together span -3 to 4; their overlap from 0 to 1 does not matter.
  ASSERT_EQ(VKRLib_BrivantPatchParameter::GetMinMaxX(set, &lo, &hi), 0);
  EXPECT_EQ(lo, -3);
  EXPECT_EQ(hi, 4);
  EXPECT_EQ(VKRLib_BrivantPatchParameter::GetMinMaxX(set, nullptr, &hi), -1);
}

TEST(BrivantCurves, StartXNeedsShotsOfTheElement) {
  VKRLib_BrivantPatchParameter p;
  const auto id = key(100, 1);
  p.AddPatchElement(id, shot(3), levels(kRamp7));
  p.AddPatchElement(id, shot(1), levels(kRamp7));
  const VKRLib_BrivantPatchElement* e = p.SearchPatchElement(id, nullptr);
  double x = 0;
  EXPECT_EQ(e->CalcElemStartX(&x, 1, 0, 0.5, 0.25), 0);
  // The start is the value of the reference shot, less that of the shot asked for, less both
  // offsets: 3 - 1 - 0.5 - 0.25 = 1.25.
  EXPECT_DOUBLE_EQ(x, 3 - 1 - 0.5 - 0.25);
  // Two shots make 0 and 1 the valid indices. Each index argument is checked on its own, so one
  // bad index is enough to fail.
  EXPECT_EQ(e->CalcElemStartX(&x, 2, 0, 0.5, 0.25), -1);
  EXPECT_EQ(e->CalcElemStartX(&x, -1, 0, 0.5, 0.25), -1);
  EXPECT_EQ(e->CalcElemStartX(&x, 0, 2, 0.5, 0.25), -1);
  EXPECT_EQ(e->CalcElemStartX(nullptr, 0, 0, 0.5, 0.25), -1);
}
