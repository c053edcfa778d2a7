// The measurement of target photographs from files into a profile.
#include "VKRLib_Brivant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <vector>

#include "TargetRenderer.h"
#include "TempDir.h"
#include "VKRLib_BrivantPatchIdentifier.h"
#include "VKRLib_BrivantPatchParameter.h"
#include "VKRLib_Image.h"

namespace {

namespace T = VKRLib_BrivantTypeDefine;

// Measured levels of targets written as JPEG come back within this of the printed ones.
constexpr int kLevelTolerance = 3;

VKRLib_BrivantPatchIdentifier StillIdentifier(int patchType) {
  VKRLib_BrivantPatchIdentifier id;
  id.SetPatchType(patchType);
  id.SetISOSpeed(100);
  id.SetILShutterSpeed(51);   // 1/60 s
  id.SetILApertureValue(23);  // F8
  id.SetRLShutterSpeed(51);
  id.SetRLApertureValue(23);
  return id;
}

VKRLib_BrivantExifIdentifier Exposure(int shutterStep, int apertureStep = 23) {
  VKRLib_BrivantExifIdentifier exif;
  exif.SetExifISOSpeed(100);
  exif.SetExifShutterSpeed(shutterStep);
  exif.SetExifApertureValue(apertureStep);
  return exif;
}

std::vector<double> ShotLevels(const VKRLib_BrivantPatchParameter& profile, int element, int shot) {
  std::vector<double> out;
  const VKRLib_BrivantPatchElement* e = profile.GetElement(element);
  if (!e || !e->GetShot(shot)) return out;
  VKRLib_CnvPolyLine line;
  e->GetShot(shot)->GetComponent(&line);
  for (int i = 0; i < line.m_nPointCount; ++i) {
    EXPECT_EQ(line.m_pPoints[i].x, i);
    out.push_back(line.m_pPoints[i].y);
  }
  return out;
}

std::array<VKRLib_Point, 4> Points(const std::array<std::array<int, 2>, 4>& c) {
  return {{{c[0][0], c[0][1]}, {c[1][0], c[1][1]}, {c[2][0], c[2][1]}, {c[3][0], c[3][1]}}};
}

struct Photo {
  vkr_test::TargetScene scene;
  std::array<VKRLib_Point, 4> corners;
};

Photo Target(int patchType, const std::vector<int>& levels, double degrees = 0.0) {
  Photo p;
  p.scene.patchType = patchType;
  p.scene.width = 900;
  p.scene.height = 640;
  p.scene.corners = vkr_test::TargetCorners(patchType, 450, 320, 620, degrees);
  p.scene.levels = levels;
  p.scene.noise = 2;
  p.corners = Points(vkr_test::RoundedCorners(p.scene.corners));
  return p;
}

int Calc(const std::filesystem::path& path, const Photo& p, int patchType,
         const VKRLib_BrivantPatchIdentifier& id, const VKRLib_BrivantExifIdentifier& exif,
         VKRLib_BrivantPatchParameter* out) {
  return VKRLib_Brivant::CalcPatch(path.wstring(), p.corners[0], p.corners[1], p.corners[2],
                                   p.corners[3], patchType, id, exif, out);
}

void ExpectNear(const std::vector<double>& got, const std::vector<int>& expected) {
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < got.size(); ++i)
    EXPECT_NEAR(got[i], expected[i], kLevelTolerance) << "point " << i;
}

}  // namespace

TEST(CalcPatch, ShotCurveStartsWithThePatchMeasuredLast) {
  vkr_test::TempDir dir;
  struct Case {
    int type;
    vkr_test::PhotoFormat format;
    double degrees;
    std::vector<int> reading;  // levels in the target's reading order
    std::vector<int> points;   // the shot's points, point 0 first
  } cases[] = {
      {1,
       vkr_test::PhotoFormat::Jpeg,
       0,
       {30, 60, 90, 120, 150, 180, 210},
       {210, 180, 150, 120, 90, 60, 30}},
      // The 7-patch chart: bottom 5, 4, 3, the top patch, bottom 2, 1, 0.
      {6,
       vkr_test::PhotoFormat::Tiff,
       0,
       {128, 20, 50, 80, 160, 190, 220},
       {220, 190, 160, 128, 80, 50, 20}},
      // Photographed upside down: the order follows the target, not the photograph.
      {1,
       vkr_test::PhotoFormat::Jpeg,
       180,
       {30, 60, 90, 120, 150, 180, 210},
       {210, 180, 150, 120, 90, 60, 30}},
      {6,
       vkr_test::PhotoFormat::Jpeg,
       177,
       {128, 20, 50, 80, 160, 190, 220},
       {220, 190, 160, 128, 80, 50, 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " at " << c.degrees << " degrees");
    const Photo p = Target(c.type, c.reading, c.degrees);
    const auto path = dir / (c.format == vkr_test::PhotoFormat::Jpeg ? "shot.jpg" : "shot.tif");
    ASSERT_TRUE(vkr_test::WriteTargetPhoto(path, p.scene, vkr_test::ExifSpec{}, c.format));
    VKRLib_BrivantPatchParameter profile;
    ASSERT_EQ(Calc(path, p, c.type, StillIdentifier(c.type), Exposure(51), &profile), 0);
    ExpectNear(ShotLevels(profile, 0, 0), c.points);
  }
}

TEST(CalcPatch, TiltedPhotographsOfTheSmallestBoxes) {
  // Boxes about 400 x 150 pixels at -1.4321 degrees (measured in the photograph's axes)
  // and at -4.2892 and +4.2892 degrees (windows turned back into the photograph). Their
  // outer windows reach a pixel or two past their patch, so the levels follow a gentle
  // response and the margin paper is a grey among them.
  const std::array<VKRLib_Point, 4> boxes[] = {
      {{{100, 100}, {500, 110}, {496, 260}, {96, 250}}},
      {{{100, 100}, {500, 130}, {489, 280}, {89, 250}}},
      {{{100, 130}, {500, 100}, {511, 250}, {111, 280}}},
  };
  vkr_test::TempDir dir;
  const std::vector<int> reading{100, 112, 124, 136, 148, 160, 172};
  for (const auto& c : boxes) {
    SCOPED_TRACE(testing::Message() << "upper-right at " << c[1].x << "," << c[1].y);
    Photo p;
    p.scene.patchType = 1;
    p.scene.width = 640;
    p.scene.height = 420;
    for (int i = 0; i < 4; ++i) p.scene.corners[i] = {double(c[i].x), double(c[i].y)};
    p.scene.levels = reading;
    p.scene.paperLevel = 136;
    p.scene.markHalf = 0;
    p.corners = c;
    const auto path = dir / "tilted.jpg";
    ASSERT_TRUE(vkr_test::WriteTargetPhoto(path, p.scene, vkr_test::ExifSpec{},
                                           vkr_test::PhotoFormat::Jpeg));
    VKRLib_BrivantPatchParameter profile;
    ASSERT_EQ(Calc(path, p, 1, StillIdentifier(1), Exposure(51), &profile), 0);
    ExpectNear(ShotLevels(profile, 0, 0), {172, 160, 148, 136, 124, 112, 100});
  }
}

TEST(CalcPatch, AnUprightBoxGivesEachTypesPointCount) {
  vkr_test::TempDir dir;
  for (int type : {1, 2, 3, 6}) {
    SCOPED_TRACE(type);
    vkr_test::TargetScene scene;
    scene.patchType = type;
    scene.width = 640;
    scene.height = 420;
    scene.corners = {{{100, 100}, {500, 100}, {500, 260}, {100, 260}}};
    scene.levels.assign(vkr_test::TargetLevelCount(type), 140);
    const auto path = dir / "box.tif";
    ASSERT_TRUE(
        vkr_test::WriteTargetPhoto(path, scene, vkr_test::ExifSpec{}, vkr_test::PhotoFormat::Tiff));
    VKRLib_BrivantPatchParameter profile;
    ASSERT_EQ(
        VKRLib_Brivant::CalcPatch(path.wstring(), {100, 100}, {500, 100}, {500, 260}, {100, 260},
                                  type, StillIdentifier(type), Exposure(51), &profile),
        0);
    EXPECT_EQ(ShotLevels(profile, 0, 0).size(), type == 2 ? 25u : type == 3 ? 6u : 7u);
  }
}

TEST(CalcPatch, TheShotJoinsItsElement) {
  vkr_test::TempDir dir;
  const Photo p = Target(4, {200, 170, 140, 110, 80, 50});
  const auto path = dir / "chart.jpg";
  ASSERT_TRUE(
      vkr_test::WriteTargetPhoto(path, p.scene, vkr_test::ExifSpec{}, vkr_test::PhotoFormat::Jpeg));
  // The wizard measures the passport chart as geometry 4 into an element of type 3.
  VKRLib_BrivantPatchParameter profile;
  const VKRLib_BrivantPatchIdentifier id = StillIdentifier(3);
  ASSERT_EQ(Calc(path, p, 4, id, Exposure(51), &profile), 0);
  ASSERT_EQ(Calc(path, p, 4, id, Exposure(54), &profile), 0);
  int count = 0;
  profile.GetElementCount(&count);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(profile.GetPatchType(), 3);
  const VKRLib_BrivantPatchElement* e = profile.GetElement(0);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->GetShotCount(), 2);
  EXPECT_EQ(e->GetPatchType(), 3);
  // The darker exposure (higher TV) stands first.
  VKRLib_BrivantExifIdentifier first;
  e->GetShot(0)->GetExifIdentifier(&first);
  EXPECT_EQ(first.GetExifShutterSpeed(), 54);
  ExpectNear(ShotLevels(profile, 0, 1), {50, 80, 110, 140, 170, 200});

  // Measured without a profile: 0 and nothing added.
  ASSERT_EQ(Calc(path, p, 4, id, Exposure(57), nullptr), 0);
  EXPECT_EQ(e->GetShotCount(), 2);
}

TEST(CalcPatch, FailuresAddNothing) {
  vkr_test::TempDir dir;
  const Photo p = Target(1, {30, 60, 90, 120, 150, 180, 210});
  const auto good = dir / "good.jpg";
  ASSERT_TRUE(
      vkr_test::WriteTargetPhoto(good, p.scene, vkr_test::ExifSpec{}, vkr_test::PhotoFormat::Jpeg));
  const auto text = dir / "notes.jpg";
  std::ofstream(text) << "not a photograph";
  const auto missing = dir / "missing.jpg";

  VKRLib_BrivantPatchIdentifier cine = StillIdentifier(1);
  cine.SetPhotoMode(T::BRIVANT_PHOTOMODE_CINE);
  cine.SetILFrameRate(24);
  cine.SetILOpenAngle(180);
  cine.SetRLFrameRate(24);
  cine.SetRLOpenAngle(180);
  VKRLib_BrivantExifIdentifier cineShot = Exposure(-1);
  cineShot.SetExifFrameRate(24);
  cineShot.SetExifOpenAngle(180);
  auto with = [](VKRLib_BrivantExifIdentifier e, double rate, double angle) {
    e.SetExifFrameRate(rate);
    e.SetExifOpenAngle(angle);
    return e;
  };
  VKRLib_BrivantPatchIdentifier noILRate = cine;
  noILRate.SetILFrameRate(0);
  VKRLib_BrivantPatchIdentifier noRLAngle = cine;
  noRLAngle.SetRLOpenAngle(0);

  struct Case {
    std::string what;
    std::filesystem::path path;
    std::array<VKRLib_Point, 4> corners;
    int type;
    VKRLib_BrivantPatchIdentifier id;
    VKRLib_BrivantExifIdentifier exif;
    int status;
  } cases[] = {
      {"missing file", missing, p.corners, 1, StillIdentifier(1), Exposure(51), -10004},
      {"not an image", text, p.corners, 1, StillIdentifier(1), Exposure(51), -10004},
      {"box too narrow",
       good,
       {{{100, 100}, {459, 100}, {459, 300}, {100, 300}}},
       1,
       StillIdentifier(1),
       Exposure(51),
       -1},
      {"corners past the border",
       good,
       {{{600, 100}, {1000, 100}, {1000, 400}, {600, 400}}},
       1,
       StillIdentifier(1),
       Exposure(51),
       -1},
      {"unknown type", good, p.corners, 9, StillIdentifier(1), Exposure(51), -1},
      // Cine checks come before the photograph is read.
      {"cine shot without frame rate", missing, p.corners, 1, cine, with(cineShot, 0, 180), -1},
      {"cine shot without open angle", missing, p.corners, 1, cine, with(cineShot, 24, 0), -1},
      {"cine meter without frame rate", missing, p.corners, 1, noILRate, cineShot, -1},
      {"cine meter without open angle", missing, p.corners, 1, noRLAngle, cineShot, -1},
      {"cine shot longer than any step", missing, p.corners, 1, cine,
       with(cineShot, 1, 360 * 4000.0), -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VKRLib_BrivantPatchParameter profile;
    EXPECT_EQ(VKRLib_Brivant::CalcPatch(c.path.wstring(), c.corners[0], c.corners[1], c.corners[2],
                                        c.corners[3], c.type, c.id, c.exif, &profile),
              c.status);
    int count = -1;
    profile.GetElementCount(&count);
    EXPECT_EQ(count, 0);
  }

  // A cine shot at 24 frames and 180 degrees is exposed 1/48 s: shutter step 50.
  VKRLib_BrivantPatchParameter profile;
  ASSERT_EQ(Calc(good, p, 1, cine, cineShot, &profile), 0);
  VKRLib_BrivantExifIdentifier stored;
  profile.GetElement(0)->GetShot(0)->GetExifIdentifier(&stored);
  EXPECT_EQ(stored.GetExifShutterSpeed(), 50);
  VKRLib_BrivantPatchIdentifier element;
  profile.GetElement(0)->GetPatchIdentifier(&element);
  EXPECT_EQ(element.GetILShutterSpeed(), 50);
  EXPECT_EQ(element.GetRLShutterSpeed(), 50);
}

TEST(Brivant, FacadeReadAndLifecycle) {
  EXPECT_EQ(VKRLib_Brivant::Init(0), 0);
  vkr_test::TempDir dir;
  vkr_test::RgbImage pic =
      vkr_test::RenderTarget(Target(1, {30, 60, 90, 120, 150, 180, 210}).scene);
  const auto path = dir / "read.tif";
  ASSERT_TRUE(vkr_test::writeTiff(path, pic.view(), vkr_test::ExifSpec{}));
  // Always with planes; any failure of the image reads as -1.
  VKRLib_Image image;
  ASSERT_EQ(VKRLib_Brivant::Read(&image, path.wstring(), 0, 1, 0, 0, 0, nullptr), 0);
  unsigned char** planes = nullptr;
  EXPECT_EQ(image.GetPixels(planes), 0);
  EXPECT_EQ(VKRLib_Brivant::Read(&image, (dir / "none.tif").wstring(), 0, 0, 0, 0, 0, nullptr), -1);
  EXPECT_EQ(VKRLib_Brivant::Read(nullptr, path.wstring(), 0, 0, 0, 0, 0, nullptr), -1);
  VKRLib_Brivant facade;
  EXPECT_EQ(facade.SetImageManager(nullptr), 0);
  EXPECT_EQ(VKRLib_Brivant::End(), 0);
}

namespace {

// The camera of the end-to-end test: level against exposure in EV from the metered
// exposure, a logistic rising through the reference level a little above the meter.
constexpr double kResponseMid = 0.4;
double Response(double ev) {
  return 255.0 / (1.0 + std::exp(-(ev - kResponseMid)));
}
double InverseResponse(double level) {
  return kResponseMid + std::log(level / (255.0 - level));
}
double Slope(double level) {
  return level * (255.0 - level) / 255.0;
}  // levels per EV

}  // namespace

TEST(CalcPatch, BracketedStepTargetGivesTheCamerasMeterValues) {
  vkr_test::TempDir dir;
  // The meter says 1/60 s at F8 (EV 12); the shots bracket it from 2 EV under to 4 EV
  // over, in whole stops of shutter time.
  struct Shot {
    int over;                  // EV more than metered
    std::int64_t denominator;  // exposure time 1/denominator s
  } shots[] = {{-2, 250}, {0, 60}, {2, 15}, {4, 4}};
  VKRLib_BrivantPatchIdentifier id = StillIdentifier(2);
  VKRLib_BrivantPatchParameter profile;
  for (const Shot& s : shots) {
    SCOPED_TRACE(s.over);
    // A patch k (reading order) of the 25-patch target shows the scene 1/6 EV brighter
    // than patch k + 1, the middle patch at the shot's exposure.
    vkr_test::TargetScene scene;
    scene.patchType = 2;
    scene.width = 1200;
    scene.height = 800;
    scene.corners = vkr_test::TargetCorners(2, 600, 400, 900, -1.2, 0.01);
    scene.noise = 2;
    scene.seed = static_cast<unsigned>(s.over + 10);
    for (int k = 0; k < 25; ++k)
      scene.levels.push_back(static_cast<int>(std::lround(Response((12 - k) / 6.0 + s.over))));
    vkr_test::ExifSpec exif;
    exif.iso(100).exposureTime(1, s.denominator).fNumber(8, 1);
    const auto path = dir / ("shot" + std::to_string(s.over + 2) + ".jpg");
    ASSERT_TRUE(vkr_test::WriteTargetPhoto(path, scene, exif, vkr_test::PhotoFormat::Jpeg, 92));

    // The exposure from the file, as the wizard takes it.
    VKRLib_Image image;
    ASSERT_EQ(image.Init(), 0);
    ASSERT_EQ(image.Read(path.wstring(), VKRLIB_IMAGE_READ_EXIF, 0, 0, nullptr, nullptr), 0);
    T::_BRIVANT_ISOSPEED iso = 0;
    T::_BRIVANT_SHUTTERVALUE shutter = 0;
    T::_BRIVANT_APERTUREVALUE aperture = 0;
    ASSERT_EQ(VKRLib_Brivant::GetBrivantExifISO(&image, &iso), 0);
    ASSERT_EQ(VKRLib_Brivant::GetBrivantExifShutterSpeedValue(&image, &shutter), 0);
    ASSERT_EQ(VKRLib_Brivant::GetBrivantExifApertureValue(&image, &aperture), 0);
    VKRLib_BrivantExifIdentifier exposure;
    exposure.SetExifISOSpeed(iso);
    exposure.SetExifShutterSpeed(shutter);
    exposure.SetExifApertureValue(aperture);

    const auto c = Points(vkr_test::RoundedCorners(scene.corners));
    ASSERT_EQ(VKRLib_Brivant::CalcPatch(path.wstring(), c[0], c[1], c[2], c[3], 2, id, exposure,
                                        &profile),
              0);
  }

  // The element's meter values: the levels of the exposure-range settings, their EVs
  // on the element's curves, the centre at the reference level.
  const int method = T::BRIVANT_MEASUREMENT_IL;
  const double levels[5] = {20, 35, 230, 245, 118};  // CPM, DRM, DRP, CPP, Center
  VKRLib_Vector2 v[5];
  for (int i = 0; i < 5; ++i) v[i] = {0.0, levels[i]};
  ASSERT_EQ(profile.SetExpMeterValue(id, method, v[0], v[1], v[2], v[3], v[4]), 0);
  VKRLib_CurveSet curves, curves4Cnv;
  ASSERT_EQ(profile.GetComponent(id, method, &curves, &curves4Cnv), 0);
  EXPECT_EQ(curves.m_nCount, 4);
  for (int i = 0; i < 5; ++i)
    ASSERT_EQ(profile.Cnv_Level2EV(id, method, &v[i].x, levels[i], curves4Cnv), 0) << i;
  ASSERT_EQ(profile.SetExpMeterValue(id, method, v[0], v[1], v[2], v[3], v[4]), 0);

  VKRLib_Vector2 out[5];
  double correction = 0;
  ASSERT_EQ(profile.GetExpMeterValue(id, method, &out[0], &out[1], &out[2], &out[3], &out[4],
                                     &correction),
            0);
  // The curves put the reference level at 0 EV; the meter is off by where the camera
  // reaches it. A level error of kLevelTolerance moves an EV by that over the slope.
  const double reference = InverseResponse(118);
  const char* names[5] = {"CPM", "DRM", "DRP", "CPP", "Center"};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(out[i].y, levels[i]);
    EXPECT_NEAR(out[i].x, InverseResponse(levels[i]) - reference,
                kLevelTolerance / Slope(levels[i]) + 0.02);
  }
  EXPECT_NEAR(correction, -reference, kLevelTolerance / Slope(118) + 0.02);
}
