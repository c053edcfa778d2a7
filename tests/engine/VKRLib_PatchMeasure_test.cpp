#include "VKRLib_PatchMeasure.h"

#include "VKRLib_Brivant.h"
#include "VKRLib_DistortionCnv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "TargetRenderer.h"

namespace {

// A measured level is the mean of a 40 x 40 window; with the window inside its patch it
// comes back within this many levels of the printed one (grain and the odd pixel of a
// neighbour included).
constexpr int kLevelTolerance = 3;

class PictureSource : public VKRLib_GreenSource {
public:
  explicit PictureSource(const vkr_test::RgbImage& p) : m_p(p) {}
  std::uint32_t Width() const override { return m_p.width; }
  std::uint32_t Height() const override { return m_p.height; }
  int Green(int x, int y) const override {
    Check(x, y);
    return m_p.at(x, y)[1];
  }
  std::int64_t GreenLineSum(int x, int y, int n) const override {
    Check(x, y);
    Check(x + n - 1, y);
    std::int64_t s = 0;
    for (int i = 0; i < n; ++i) s += m_p.at(x + i, y)[1];
    return s;
  }

private:
  // The measurement promises never to ask for a pixel outside the picture.
  void Check(int x, int y) const {
    if (x < 0 || y < 0 || x >= m_p.width || y >= m_p.height)
      ADD_FAILURE() << "pixel (" << x << ", " << y << ") read outside the picture";
  }
  const vkr_test::RgbImage& m_p;
};

// Levels along a smooth response: dark to bright in the target's reading order.
std::vector<int> StepLevels(int count, int low = 20, int high = 240) {
  std::vector<int> v;
  for (int i = 0; i < count; ++i) v.push_back(low + (high - low) * i / (count - 1));
  return v;
}

// The levels the measurement numbers in the order it measures them, from the levels in
// the target's reading order: the 7-patch chart reads its bottom row's first three, the
// top patch, then the rest of the bottom row.
std::vector<int> MeasuredOrder(int patchType, const std::vector<int>& reading) {
  if (patchType != 6) return reading;
  return {reading[1], reading[2], reading[3], reading[0], reading[4], reading[5], reading[6]};
}

void ToPoints(const std::array<std::array<int, 2>, 4>& c, VKRLib_Point out[4]) {
  for (int i = 0; i < 4; ++i) out[i] = {c[i][0], c[i][1]};
}

struct Result {
  int status = 0;
  int count = 0;
  VKRLib_PatchMeasure::Levels levels{};
};

Result MeasureScene(const vkr_test::TargetScene& scene, const VKRLib_Point corners[4],
                    int patchType) {
  const vkr_test::RgbImage pic = vkr_test::RenderTarget(scene);
  PictureSource src(pic);
  Result r;
  r.status = VKRLib_PatchMeasure::Measure(src, corners, patchType, &r.levels, &r.count);
  return r;
}

void ExpectLevels(const Result& r, const std::vector<int>& expected,
                  int tolerance = kLevelTolerance) {
  ASSERT_EQ(r.status, 0);
  ASSERT_EQ(r.count, static_cast<int>(expected.size()));
  for (int i = 0; i < r.count; ++i)
    EXPECT_NEAR(r.levels[i], expected[i], tolerance) << "level " << i;
}

// A rectangle of the given height below the line from upper-left to upper-right.
std::array<std::array<int, 2>, 4> Box(int ulx, int uly, int urx, int ury, double height) {
  const double dx = urx - ulx, dy = ury - uly, len = std::hypot(dx, dy);
  const double nx = -dy / len * height, ny = dx / len * height;
  return {{{ulx, uly},
           {urx, ury},
           {int(std::lround(urx + nx)), int(std::lround(ury + ny))},
           {int(std::lround(ulx + nx)), int(std::lround(uly + ny))}}};
}

vkr_test::TargetScene SceneAt(int patchType, const std::array<std::array<int, 2>, 4>& c, int w,
                              int h) {
  vkr_test::TargetScene s;
  s.patchType = patchType;
  s.width = w;
  s.height = h;
  for (int i = 0; i < 4; ++i) s.corners[i] = {double(c[i][0]), double(c[i][1])};
  // Boxes of 400 x 150 pixels are near the smallest the measurement takes: their outer
  // windows reach a pixel or two into the neighbouring patch or the margin. So the
  // levels follow a gentle response, the margin paper is a grey among them, and no
  // marks are drawn (they would cover the corner patches).
  s.levels = StepLevels(vkr_test::TargetLevelCount(patchType), 100, 172);
  s.paperLevel = 136;
  s.markHalf = 0;
  return s;
}

}  // namespace

TEST(PatchMeasure, TiltFollowsTheUpperEdge) {
  struct Case {
    int ulx, uly, urx, ury;
    double degrees;
  } cases[] = {
      {100, 100, 500, 110, -1.4321},
      {100, 100, 500, 130, -4.2892},
      {100, 130, 500, 100, 4.2892},
      {100, 100, 500, 100, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.degrees);
    VKRLib_Point corners[4];
    ToPoints(Box(c.ulx, c.uly, c.urx, c.ury, 150), corners);
    EXPECT_NEAR(VKRLib_PatchMeasure::Tilt(corners), c.degrees, 5e-5);
  }
  // Upside down: the upper-left mark lies right of the upper-right one and below it
  // the lower-right one lies above the upper-left.
  VKRLib_Point turned[4] = {{500, 250}, {100, 250}, {100, 100}, {500, 100}};
  EXPECT_DOUBLE_EQ(VKRLib_PatchMeasure::Tilt(turned), -540.0);

  // Two marks on one spot have no tilt; it reads -0.0.
  double angle = 1;
  EXPECT_EQ(VKRLib_DistortionCnv().CalcRotateAngH(&angle, {7, 7}, {7, 7}), 0);
  EXPECT_EQ(angle, 0.0);
  EXPECT_TRUE(std::signbit(angle));
}

TEST(PatchMeasure, TiltsUpToTwoDegreesAreMeasuredInThePhotographsAxes) {
  // A target 355 pixels wide between its marks and 300 high: in the photograph's axes
  // its tilted box is wide enough, turned level it is narrower than 360.
  struct Case {
    int rise, status;
  } cases[] = {{12, 0}, {13, -1}};  // 1.91 and 2.07 degrees
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rise);
    const auto box = Box(100, 100, 454, 100 + c.rise, 300);
    vkr_test::TargetScene scene = SceneAt(1, box, 640, 480);
    VKRLib_Point corners[4];
    ToPoints(box, corners);
    EXPECT_EQ(std::fabs(VKRLib_PatchMeasure::Tilt(corners)) <= 2.0, c.status == 0);
    EXPECT_EQ(MeasureScene(scene, corners, 1).status, c.status);
  }
}

TEST(PatchMeasure, GetRadianReducesIntoHalfTurns) {
  struct Case {
    double degrees, radians;
  } cases[] = {{90, M_PI / 2},       {-90, -M_PI / 2}, {540, M_PI},
               {-540, -M_PI},        {270, -M_PI / 2}, {-4.2892, -4.2892 * M_PI / 180},
               {725, 5 * M_PI / 180}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.degrees);
    EXPECT_NEAR(VKRLib_Brivant::GetRadian(c.degrees), c.radians, 1e-12);
  }
  EXPECT_TRUE(std::signbit(VKRLib_Brivant::GetRadian(0.0)));
}

TEST(PatchMeasure, MeasuresTheStepTargetBetweenTiltedCorners) {
  struct Case {
    int ulx, uly, urx, ury;
  } cases[] = {
      {100, 100, 500, 100},  // upright 400 x 150
      {100, 100, 500, 110},  // -1.4321 degrees, measured in the photograph's axes
      {100, 100, 500, 130},  // -4.2892 degrees, windows turned back into the photograph
      {100, 130, 500, 100},  // +4.2892 degrees
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.urx << "," << c.ury << " from " << c.ulx << "," << c.uly);
    const auto box = Box(c.ulx, c.uly, c.urx, c.ury, 150);
    vkr_test::TargetScene scene = SceneAt(1, box, 640, 420);
    VKRLib_Point corners[4];
    ToPoints(box, corners);
    ExpectLevels(MeasureScene(scene, corners, 1), scene.levels);
  }
}

TEST(PatchMeasure, MeasuresEveryTargetTypeUnderRotationPerspectiveAndNoise) {
  struct Case {
    int type;
    double degrees, keystone, noise;
  } cases[] = {
      {1, 0, 0, 0},
      {2, 0, 0, 0},
      {3, 0, 0, 0},
      {4, 0, 0, 0},
      {5, 0, 0, 0},
      {6, 0, 0, 0},
      {1, 3.5, 0.02, 6},
      {2, -4.2892, 0.01, 4},
      {2, 1.4321, 0.0, 4},
      {3, 10, 0.02, 5},
      {6, -8, 0.03, 5},
      {4, 25, 0.0, 3},
      {5, -30, 0.01, 3},
      {2, 180, 0.0, 2},
      {6, 175, 0.02, 2},
      // Turned by more than 45 degrees, even on its side: the windows are turned back all
      // the same.
      {1, -60, 0.01, 3},
      {6, 88, 0.0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "type " << c.type << " at " << c.degrees << " degrees, keystone " << c.keystone
                 << ", noise " << c.noise);
    vkr_test::TargetScene scene;
    scene.patchType = c.type;
    scene.width = 1000;
    scene.height = 760;
    scene.corners = vkr_test::TargetCorners(c.type, 500, 380, 640, c.degrees, c.keystone);
    scene.levels = StepLevels(vkr_test::TargetLevelCount(c.type));
    scene.noise = c.noise;
    scene.background = vkr_test::Background::Cluttered;
    VKRLib_Point corners[4];
    ToPoints(vkr_test::RoundedCorners(scene.corners), corners);
    ExpectLevels(MeasureScene(scene, corners, c.type), MeasuredOrder(c.type, scene.levels));
  }
}

TEST(PatchMeasure, StepTargetOf25SkipsTheMiddleRowsFourthAndSixthPatch) {
  // Patches and paper at one grey: a window reaching into a gap reads the same, and a
  // measured 4th or 6th patch of the middle row (coloured, no green) would stand out.
  const auto box = Box(100, 100, 500, 100, 150);
  vkr_test::TargetScene scene = SceneAt(2, box, 640, 420);
  scene.levels.assign(25, 200);
  scene.paperLevel = 200;
  VKRLib_Point corners[4];
  ToPoints(box, corners);
  ExpectLevels(MeasureScene(scene, corners, 2), std::vector<int>(25, 200));
}

TEST(PatchMeasure, RefusesBoxesBelowTheMinimumSize) {
  struct Case {
    int type, width, height, status;
  } cases[] = {
      {1, 359, 150, -1}, {1, 360, 150, 0},  {3, 400, 159, -1}, {3, 400, 160, 0},
      {2, 400, 159, 0},  {2, 400, 119, -1}, {1, 400, 120, 0},  {6, 400, 159, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " " << c.width << " x " << c.height);
    const std::array<std::array<int, 2>, 4> box{
        {{100, 100}, {100 + c.width, 100}, {100 + c.width, 100 + c.height}, {100, 100 + c.height}}};
    vkr_test::TargetScene scene = SceneAt(c.type, box, 640, 420);
    VKRLib_Point corners[4];
    ToPoints(box, corners);
    EXPECT_EQ(MeasureScene(scene, corners, c.type).status, c.status);
  }
}

TEST(PatchMeasure, WindowsReachingOutsideThePhotographFail) {
  struct Case {
    std::string what;
    std::array<std::array<int, 2>, 4> corners;
    int width, height;
  } cases[] = {
      {"left of the picture", {{{-150, 100}, {250, 100}, {250, 250}, {-150, 250}}}, 640, 420},
      {"below the picture", {{{100, 330}, {500, 330}, {500, 480}, {100, 480}}}, 640, 420},
      {"rotated past the right edge", {{{300, 100}, {700, 130}, {689, 280}, {289, 250}}}, 640, 420},
      {"a picture smaller than the box", {{{0, 0}, {400, 0}, {400, 150}, {0, 150}}}, 200, 100},
      {"far outside",
       {{{-2000000000, -2000000000},
         {2000000000, -2000000000},
         {2000000000, 2000000000},
         {-2000000000, 2000000000}}},
       64,
       64},
      {"far outside and turned",
       {{{2000000000, 2000000000},
         {-2000000000, 2000000000},
         {-2000000000, -2000000000},
         {2000000000, -2000000000}}},
       64,
       64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vkr_test::TargetScene scene;
    scene.patchType = 1;
    scene.width = c.width;
    scene.height = c.height;
    scene.levels = StepLevels(7);
    scene.corners = {
        {{0, 0}, {double(c.width), 0}, {double(c.width), double(c.height)}, {0, double(c.height)}}};
    VKRLib_Point corners[4];
    ToPoints(c.corners, corners);
    EXPECT_EQ(MeasureScene(scene, corners, 1).status, -1);
  }
}

TEST(PatchMeasure, AnyCornersReadOnlyInsideThePicture) {
  // Corners anywhere, near and far, turned any way: the measurement either fails or
  // reads pixels of the picture only (the source reports any other read).
  vkr_test::TargetScene scene;
  scene.patchType = 2;
  scene.width = 520;
  scene.height = 400;
  scene.corners = vkr_test::TargetCorners(2, 260, 200, 440, 0);
  scene.levels.assign(25, 100);
  const vkr_test::RgbImage pic = vkr_test::RenderTarget(scene);
  const PictureSource src(pic);
  std::mt19937 rng(42);
  int measured = 0;
  for (int k = 0; k < 3000; ++k) {
    const int spread = k % 3 == 0 ? 2000000000 : k % 3 == 1 ? 1000 : 600;
    std::uniform_int_distribution<int> coordinate(-spread / 2, spread);
    VKRLib_Point corners[4];
    for (auto& c : corners) c = {coordinate(rng), coordinate(rng)};
    VKRLib_PatchMeasure::Levels levels{};
    int count = 0;
    const int type = 1 + k % 6;
    if (VKRLib_PatchMeasure::Measure(src, corners, type, &levels, &count) == 0) {
      ++measured;
      EXPECT_GT(count, 0);
    }
  }
  // Some of them are measured, so the reads were really made.
  EXPECT_GT(measured, 0);
}

TEST(PatchMeasure, UnknownPatchTypesAreRefused) {
  const auto box = Box(100, 100, 500, 100, 150);
  vkr_test::TargetScene scene = SceneAt(1, box, 640, 420);
  VKRLib_Point corners[4];
  ToPoints(box, corners);
  for (int type : {0, 7, -1}) {
    SCOPED_TRACE(type);
    EXPECT_EQ(MeasureScene(scene, corners, type).status, -1);
  }
}
