/*
 * Builds profiles and identifiers in memory and checks the rules by which they order, merge, type,
 * value and compare measured shots. AddPatchElement finds or makes the element for a key, and the
 * shot is then sorted into that element's list, so the order tests add in scrambled order and read
 * back by index. The identifier tests store raw step indices and check the exposure computed from
 * them, including the cine path, where frame rate and open angle also count.
 */
#include "BrivantTestProfiles.h"

#include <gtest/gtest.h>

#include <vector>

using namespace VKRLib_BrivantTypeDefine;

namespace {

using brivant_test::shotOfValue;

VKRLib_BrivantPatchIdentifier key(int iso, int light = 0, int patchType = 0) {
  return brivant_test::meterKey(iso, light, patchType);
}

// Levels rise by 5 per patch, so patches(7) runs from 10 to 40. The count matters more than the
// levels, because an element can derive its type from it.
VKRLib_CnvPolyLine patches(int count, double base = 10) {
  std::vector<_VKRLIB_VECTOR2> pts;
  for (int i = 0; i < count; ++i) pts.push_back({static_cast<double>(i), base + 5.0 * i});
  VKRLib_CnvPolyLine line;
  line.SetPoint(pts.data(), count, 0);
  return line;
}

}  // namespace

TEST(BrivantPatchParameter, NewObjectsStartUnset) {
  VKRLib_BrivantPatchParameter profile;
  EXPECT_EQ(profile.version, -1);
  EXPECT_EQ(profile.profileClass, -1);
  EXPECT_EQ(profile.GetPatchType(), 0);
  int count = -1;
  EXPECT_EQ(profile.GetElementCount(&count), 0);
  EXPECT_EQ(count, 0);

  // Speeds and apertures start at -1 because 0 is an accepted step index. The tenths start at 0,
  // where they add nothing to an exposure.
  VKRLib_BrivantPatchIdentifier id;
  EXPECT_EQ(id.GetISOSpeed(), -1);
  EXPECT_EQ(id.GetILShutterSpeed(), -1);
  EXPECT_EQ(id.GetRLApertureValue(), -1);
  EXPECT_EQ(id.GetIL10Value(), 0);
  EXPECT_EQ(id.GetdTv1(), 0.0);

  VKRLib_BrivantExifIdentifier exif;
  EXPECT_EQ(exif.GetExifISOSpeed(), -1);
  EXPECT_EQ(exif.GetExifShutterSpeed(), -1);
  EXPECT_EQ(exif.GetQuantLight(), 0.0);
  EXPECT_EQ(exif.IsValidExifIdentifierValue(), 0);
}

TEST(BrivantPatchParameter, ShotsStandInDescendingValueNewestFirst) {
  VKRLib_BrivantPatchParameter profile;
  // The second argument of shotOfValue is read back as the ISO speed and serves here as a serial
  // number. It tells the two shots of value 12 apart: number 4, added last, must stand before
  // number 2.
  const double values[] = {10, 12, 11, 12};
  for (int i = 0; i < 4; ++i)
    ASSERT_EQ(profile.AddPatchElement(key(100), shotOfValue(values[i], i + 1), patches(7)), 0);
  const VKRLib_BrivantPatchElement* e = profile.GetElement(0);
  ASSERT_NE(e, nullptr);
  ASSERT_EQ(e->GetShotCount(), 4);
  const struct {
    double value;
    int added;
  } expected[] = {{12, 4}, {12, 2}, {11, 3}, {10, 1}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_DOUBLE_EQ(e->GetShot(i)->Exif().GetExifIdentifierValue(), expected[i].value);
    EXPECT_EQ(e->GetShot(i)->Exif().GetExifISOSpeed(), expected[i].added);
  }
  EXPECT_EQ(e->GetShot(4), nullptr);
  EXPECT_EQ(e->GetShot(-1), nullptr);
}

TEST(BrivantPatchParameter, ElementsStandByIsoInCreationOrder) {
  VKRLib_BrivantPatchParameter profile;
  // ISO 400 appears twice with different light. Both become elements of their own, and the one
  // created first keeps the lower index, so light separates keys but does not sort them.
  const VKRLib_BrivantPatchIdentifier order[] = {key(400), key(100),
                                                 key(400, BRIVANT_SOURCELIGHT_FLASH), key(200)};
  for (const auto& id : order) profile.AddPatchElement(id, shotOfValue(10), patches(7));
  const struct {
    int iso;
    int light;
  } expected[] = {{100, 0}, {200, 0}, {400, 0}, {400, 1}};
  int count = 0;
  profile.GetElementCount(&count);
  ASSERT_EQ(count, 4);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(profile.GetElement(i)->Identifier().GetISOSpeed(), expected[i].iso);
    EXPECT_EQ(profile.GetElement(i)->Identifier().GetSourceLight(), expected[i].light);
  }
  int index = -1;
  EXPECT_EQ(profile.SearchPatchElement(key(400, 1), &index), profile.GetElement(3));
  EXPECT_EQ(index, 3);
  EXPECT_EQ(profile.SearchPatchElement(key(800), nullptr), nullptr);
}

TEST(BrivantPatchParameter, SecondShotOfAKeyKeepsIdentifierAndProfileType) {
  VKRLib_BrivantPatchParameter profile;
  VKRLib_BrivantPatchIdentifier first = key(100, 0, BRIVANT_PATCHTYPE_STEP7);
  first.SetILShutterSpeed(40);
  profile.AddPatchElement(first, shotOfValue(10), patches(7));
  EXPECT_EQ(profile.GetPatchType(), BRIVANT_PATCHTYPE_STEP7);
  // Shutter speed and patch type differ from the first key, yet the shot joins the same element.
  // The new identifier is then dropped: 40 and the first type remain, and the later values 50 and
  // STEP25 appear nowhere.
  VKRLib_BrivantPatchIdentifier second = key(100, 0, BRIVANT_PATCHTYPE_STEP25);
  second.SetILShutterSpeed(50);
  profile.AddPatchElement(second, shotOfValue(11), patches(7));
  const VKRLib_BrivantPatchElement* e = profile.GetElement(0);
  EXPECT_EQ(e->GetShotCount(), 2);
  EXPECT_EQ(e->Identifier().GetILShutterSpeed(), 40);
  EXPECT_EQ(e->GetPatchType(), BRIVANT_PATCHTYPE_STEP7);
  EXPECT_EQ(profile.GetPatchType(), BRIVANT_PATCHTYPE_STEP7);
  EXPECT_EQ(profile.GetPatchTypes(), std::vector<long>{1});
}

TEST(BrivantPatchParameter, DeletesByKey) {
  VKRLib_BrivantPatchParameter profile;
  EXPECT_EQ(profile.DeleteElem(key(100)), -1);
  profile.AddPatchElement(key(100), shotOfValue(10), patches(7));
  profile.AddPatchElement(key(200), shotOfValue(10), patches(7));
  // The light has to match as well as the ISO speed, otherwise nothing is removed. After the real
  // deletion ISO 200 moves down to index 0.
  EXPECT_EQ(profile.DeleteElem(key(100, BRIVANT_SOURCELIGHT_FLASH)), -1);
  EXPECT_EQ(profile.DeleteElem(key(100)), 0);
  int count = 0;
  profile.GetElementCount(&count);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(profile.GetElement(0)->Identifier().GetISOSpeed(), 200);
  EXPECT_EQ(profile.DeleteAllElem(), 0);
  profile.GetElementCount(&count);
  EXPECT_EQ(count, 0);
}

TEST(BrivantPatchParameter, ElementTypeFromStoredValueOrFirstShot) {
  // A stored type other than 0 wins whatever the shot looks like, so 5 stays 5 with 7 points. With
  // 0 stored, the point count of the shot decides: 25 gives 2, 7 gives 1, 6 gives 3, and 8 matches
  // none and stays 0.
  const struct {
    int stored;
    int points;
    int expected;
  } cases[] = {{0, 25, 2}, {0, 8, 0}, {0, 7, 1}, {0, 6, 3}, {5, 7, 5}, {6, 25, 6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored * 100 + c.points);
    VKRLib_BrivantPatchElement e(key(100, 0, c.stored));
    EXPECT_EQ(e.GetPatchType(), c.stored);  // no shots: the stored value
    e.AddPatchCharactElement(shotOfValue(10), patches(c.points));
    EXPECT_EQ(e.GetPatchType(), c.expected);
  }
  VKRLib_BrivantPatchParameter profile;
  profile.AddPatchElement(key(100, 0, 0), shotOfValue(10), patches(25));
  profile.AddPatchElement(key(200, 0, 6), shotOfValue(10), patches(7));
  EXPECT_EQ(profile.GetPatchTypes(), (std::vector<long>{2, 6}));
}

TEST(BrivantPatchIdentifier, RangeCheckedSetters) {
  using Setter = int (VKRLib_BrivantPatchIdentifier::*)(int);
  using Getter = int (VKRLib_BrivantPatchIdentifier::*)() const;
  const struct {
    Setter set;
    Getter get;
    int max;
  } fields[] = {
      {&VKRLib_BrivantPatchIdentifier::SetILShutterSpeed,
       &VKRLib_BrivantPatchIdentifier::GetILShutterSpeed, 81},
      {&VKRLib_BrivantPatchIdentifier::SetRLShutterSpeed,
       &VKRLib_BrivantPatchIdentifier::GetRLShutterSpeed, 81},
      {&VKRLib_BrivantPatchIdentifier::SetILApertureValue,
       &VKRLib_BrivantPatchIdentifier::GetILApertureValue, 49},
      {&VKRLib_BrivantPatchIdentifier::SetRLApertureValue,
       &VKRLib_BrivantPatchIdentifier::GetRLApertureValue, 49},
      {&VKRLib_BrivantPatchIdentifier::SetIL10Value, &VKRLib_BrivantPatchIdentifier::GetIL10Value,
       9},
      {&VKRLib_BrivantPatchIdentifier::SetRL10Value, &VKRLib_BrivantPatchIdentifier::GetRL10Value,
       9},
  };
  for (const auto& f : fields) {
    SCOPED_TRACE(f.max);
    VKRLib_BrivantPatchIdentifier id;
    // The order of these calls matters. A 3 is stored first, so that after max + 1 and -1 are
    // refused the getter can show that the old value survived. Both limits, 0 and max, are then
    // accepted.
    EXPECT_EQ((id.*f.set)(3), 0);
    EXPECT_EQ((id.*f.set)(f.max + 1), -1);
    EXPECT_EQ((id.*f.set)(-1), -1);
    EXPECT_EQ((id.*f.get)(), 3);
    EXPECT_EQ((id.*f.set)(f.max), 0);
    EXPECT_EQ((id.*f.get)(), f.max);
    EXPECT_EQ((id.*f.set)(0), 0);
    EXPECT_EQ((id.*f.get)(), 0);
  }
}

TEST(BrivantPatchIdentifier, MeterExposureOfAMethod) {
  VKRLib_BrivantPatchIdentifier id;
  // The exposure is the sum of TV, AV and the tenths: 1 + 2 + 3 / 10 = 3.3. A method that does not
  // exist yields 0.0, which is also a possible exposure, so validity has to be asked separately.
  id.SetILShutterSpeed(36);   // TV 1
  id.SetILApertureValue(11);  // AV 2
  id.SetIL10Value(3);
  EXPECT_EQ(id.IsValidPatchIdentifierValue(0), 1);
  EXPECT_EQ(id.IsValidPatchIdentifierValue(1), 0);  // reflected settings unset
  EXPECT_EQ(id.IsValidPatchIdentifierValue(2), 0);
  EXPECT_DOUBLE_EQ(id.GetPatchIdentifierValue(0), 3.3);
  EXPECT_EQ(id.GetPatchIdentifierValue(2), 0.0);
  EXPECT_EQ(id.GetPatchIdentifierValue_CINE(2), 0.0);
  EXPECT_EQ(id.CalcPatchIDShutterSpeed(2), -1);
}

TEST(BrivantPatchIdentifier, CineTimeValueAndExposure) {
  double ct = 0;
  double t = 0;
  ASSERT_TRUE(VKRLib_CineTimeValue(24, 180, &ct));
  ASSERT_TRUE(VKRLib_CineExposureTime(24, 180, &t));
  // The two parts are log2(24) = 4.585 and log2(360 / 180) = 1, each rounded to tenths before they
  // are added: 4.6 + 1.0. The exposure time is 180 / 360 of a frame, hence 1/48 s.
  EXPECT_NEAR(ct, 5.6, 1e-12);  // R(45.85) / 10 + R(10) / 10
  EXPECT_DOUBLE_EQ(t, 1.0 / 48);
  for (const auto& bad : {std::pair{0.0, 180.0}, {24.0, 0.0}, {-24.0, 180.0}, {24.0, -1.0}}) {
    SCOPED_TRACE(bad.first * 1000 + bad.second);
    EXPECT_FALSE(VKRLib_CineTimeValue(bad.first, bad.second, &ct));
    EXPECT_FALSE(VKRLib_CineExposureTime(bad.first, bad.second, &t));
  }
}

TEST(BrivantPatchIdentifier, CineMeterExposure) {
  // With TV 0 the difference d equals the whole cine time value. At 24 fps and 180 degrees the sum
  // is 2 + 5.6 + 0.3 = 7.9. At 1000 fps and 1 degree d is 18.5 and counts twice, so 2 + 37 + 0.3 =
  // 39.3. An expected value of 0 doubles as the mark for a shutter that is not running.
  const struct {
    double fps;
    double angle;
    double expected;  // AV + TV + d (+ d again for very short frames) + tenths
    double dTv1;
  } cases[] = {
      {24, 180, 2.0 + 5.6 + 0.3, 5.6},
      // 1/360000 s is shorter than the shortest step: the difference counts twice.
      {1000, 1, 2.0 + 0.0 + 2 * (10.0 + 8.5) + 0.3, 10.0 + 8.5},
      // A closed shutter or no frame rate gives no value and stores nothing.
      {0, 180, 0.0, 0.0},
      {24, 0, 0.0, 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fps * 1000 + c.angle);
    VKRLib_BrivantPatchIdentifier id;
    id.SetRLFrameRate(c.fps);
    id.SetRLOpenAngle(c.angle);
    // The cine shutter step exists only for a running shutter.
    EXPECT_EQ(id.CalcPatchIDShutterSpeed(1), c.expected == 0.0 ? -1 : 0);
    EXPECT_EQ(id.GetRLShutterSpeed(), c.expected == 0.0 ? -1 : CalcShutterSpeed(c.fps, c.angle));
    // CalcPatchIDShutterSpeed has just stored a step derived from rate and angle. Overwriting it
    // with the step for TV 0 gives each case the same known base for d.
    id.SetRLShutterSpeed(33);   // TV 0
    id.SetRLApertureValue(11);  // AV 2
    id.SetRL10Value(3);
    id.SetRLFrameRate(c.fps);
    id.SetRLOpenAngle(c.angle);
    EXPECT_NEAR(id.GetPatchIdentifierValue_CINE(1), c.expected, 1e-9);
    EXPECT_NEAR(id.GetdTv1(), c.dTv1, 1e-9);
  }
}

TEST(BrivantExifIdentifier, CineShotValue) {
  VKRLib_BrivantExifIdentifier exif;
  exif.SetExifShutterSpeed(33);   // TV 0
  exif.SetExifApertureValue(11);  // AV 2
  exif.SetQuantLight(0.5);
  exif.SetExifFrameRate(24);
  exif.SetExifOpenAngle(180);
  // Without an argument the cine time value replaces TV: 2 + 5.6 - 0.5 = 7.1. With one, TV stays
  // in the sum and the argument is added, 2 + 0 - 0.5 + 1.5 = 3.0, and the call also stores 5.6 -
  // 1.5 = 4.1 as the cine quantity. GetQuantLight_CINE therefore depends on that call having run
  // before it.
  EXPECT_NEAR(exif.GetExifIdentifierValue_CINE(), 2.0 + 5.6 - 0.5, 1e-12);
  // d = CT - TV = 5.6; the stored quantity is d - dTv.
  EXPECT_NEAR(exif.GetExifIdentifierValue_CINE(1.5), 2.0 + 0.0 - 0.5 + 1.5, 1e-12);
  EXPECT_NEAR(exif.GetQuantLight_CINE(), 5.6 - 1.5, 1e-12);
  exif.SetExifOpenAngle(0);
  // The closed shutter gives 0.0 but leaves the stored quantity alone, so a caller that reads only
  // the quantity still sees the result of the last successful call.
  EXPECT_EQ(exif.GetExifIdentifierValue_CINE(1.5), 0.0);
  EXPECT_NEAR(exif.GetQuantLight_CINE(), 5.6 - 1.5, 1e-12);
}

TEST(BrivantPatchParameter, Equality) {
  VKRLib_BrivantPatchIdentifier a = key(100);
  VKRLib_BrivantPatchIdentifier b = key(100, 0, 6);
  b.SetPhotoMode(1);
  b.SetILFrameRate(24);
  EXPECT_EQ(a == b, 1);  // type, mode and cine values are no part of it
  b.SetRL10Value(2);
  EXPECT_EQ(a == b, 0);

  VKRLib_BrivantExifIdentifier e1 = shotOfValue(3);
  VKRLib_BrivantExifIdentifier e2 = shotOfValue(3);
  e2.SetExifFrameRate(24);
  EXPECT_EQ(e1 == e2, 1);
  e2.SetQuantLight(1.0);
  EXPECT_EQ(e1 == e2, 0);

  // p1 and p2 are built alike, while p3 differs by one level unit in the patches of ISO 100, which
  // shows that equality reaches down to the points of the shots.
  auto build = [](VKRLib_BrivantPatchParameter& p, double level) {
    p.AddPatchElement(key(100), shotOfValue(10), patches(7, level));
    p.AddPatchElement(key(200), shotOfValue(10), patches(7));
    p.SetExpMeterValue(key(200), 0, {-3, 10}, {-2, 30}, {2, 220}, {3, 250}, VKRLib_Vector2{0, 118});
  };
  VKRLib_BrivantPatchParameter p1, p2, p3;
  build(p1, 10);
  build(p2, 10);
  build(p3, 11);
  EXPECT_EQ(p1 == p2, 1);
  EXPECT_EQ(p1 == p3, 0);
  // One level in CPP, 251 instead of 250, is enough to make the profiles differ. The four-point
  // call then restores 250 and writes CenterValue 4.0 without touching Center, which still holds
  // {0, 118}. Equality returns, so CenterValue is not compared.
  p2.SetExpMeterValue(key(200), 0, {-3, 10}, {-2, 30}, {2, 220}, {3, 251}, VKRLib_Vector2{0, 118});
  EXPECT_EQ(p1 == p2, 0);
  p2.SetExpMeterValue(key(200), 0, {-3, 10}, {-2, 30}, {2, 220}, {3, 250},
                      4.0);  // CenterValue only
  EXPECT_EQ(p1 == p2, 1);
  p2.DeleteElem(key(100));
  EXPECT_EQ(p1 == p2, 0);
}
