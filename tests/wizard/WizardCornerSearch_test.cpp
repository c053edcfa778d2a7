// The corner step's one-time automatic search, through the real window, on photographs of
// the 25-patch target at the sizes cameras and the test renderer give: it finds the cross
// marks, not the crossings of the gaps between dark patches.
#include "wizard/SimpleProfileWizard.h"

#include "ShotTesting.h"

#include "TargetRenderer.h"
#include "views/VkrImageView.h"

#include <QTest>

#include <cmath>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

struct SearchCase {
  const char* name;
  int width, height;
  int markHalf, markLine;
  const char* file;
  // The patches' levels: dark ones leave bright gap crossings between them.
  int darkest, brightest;
};

// A target 80% of the picture wide, centred.
vkr_test::TargetScene sceneOf(const SearchCase& c) {
  vkr_test::TargetScene scene;
  scene.patchType = 2;
  scene.width = c.width;
  scene.height = c.height;
  scene.corners = vkr_test::TargetCorners(2, c.width / 2.0, c.height / 2.0, c.width * 0.8, 0);
  const int n = vkr_test::TargetLevelCount(2);
  for (int i = 0; i < n; ++i)
    scene.levels.push_back(c.brightest - (c.brightest - c.darkest) * i / (n - 1));
  scene.markHalf = c.markHalf;
  scene.markLine = c.markLine;
  scene.noise = 1.5;
  return scene;
}

class WizardCornerSearch : public ::testing::TestWithParam<SearchCase>,
                           public wizardtest::ShotFixture<SimpleProfileWizard> {};

TEST_P(WizardCornerSearch, FindsTheMarksOfTheFirstShotShown) {
  const SearchCase& c = GetParam();
  const vkr_test::TargetScene scene = sceneOf(c);
  const fs::path shots = _dir.path() / "shots";
  fs::create_directories(shots);
  const std::string first = std::string("first.") + c.file;
  for (const std::string& name : {first, std::string("b.jpg"), std::string("c.jpg")}) {
    vkr_test::ExifSpec exif;
    exif.iso(100).exposureTime(1, 125).fNumber(56, 10);
    ASSERT_TRUE(vkr_test::WriteTargetPhoto(
        shots / name, scene, exif,
        name.ends_with(".tif") ? vkr_test::PhotoFormat::Tiff : vkr_test::PhotoFormat::Jpeg));
  }
  openSimpleOn(shots);
  ASSERT_EQ(_wizard->operatioMode(), wizard::kImagesStep);
  for (const std::string& name : {first, std::string("b.jpg"), std::string("c.jpg")})
    click(name, true);
  QTest::mouseClick(_wizard->ui()._nextOperationButton, Qt::LeftButton);
  ASSERT_EQ(_wizard->operatioMode(), wizard::kCornersStep);

  click(first, false);
  const PatchDataObject& r = *_wizard->record(QString::fromStdString(first));
  const double scale = std::min(500.0 / c.width, 300.0 / c.height);
  EXPECT_DOUBLE_EQ(r.expansionRate(), scale);
  EXPECT_TRUE(alertIds().empty()) << lastAlert();
  const auto expected = vkr_test::ExpectedSearchCorners(scene);
  const QPointF found[] = {r.patchPoint1(), r.patchPoint2(), r.patchPoint3(), r.patchPoint4()};
  // Within a pixel and a half of the display, where the user's handles are.
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(found[k].x(), expected[k][0] * scale, 1.5) << "corner " << k;
    EXPECT_NEAR(found[k].y(), expected[k][1] * scale, 1.5) << "corner " << k;
  }
  // The view shows them, and they are valid for the calculation.
  EXPECT_EQ(_wizard->ui()._imageView3->topLeftPoint(), found[0]);
}

// The renderer's marks are a black square with a white cross; the camera's pixel count
// decides how large they come out.
INSTANTIATE_TEST_SUITE_P(
    Sizes, WizardCornerSearch,
    ::testing::Values(SearchCase{"DisplaySize", 500, 300, 12, 1, "jpg", 60, 200},
                      SearchCase{"TwiceTheDisplayJpeg", 1000, 600, 12, 1, "jpg", 20, 240},
                      SearchCase{"TwiceTheDisplayTiff", 1000, 600, 24, 2, "tif", 20, 240},
                      SearchCase{"ThreeTimesTheDisplay", 1500, 900, 36, 3, "jpg", 30, 230},
                      SearchCase{"CameraProportionsJpeg", 2400, 1600, 80, 8, "jpg", 20, 240}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
