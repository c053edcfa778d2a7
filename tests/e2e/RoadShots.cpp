/*
 * Renders one photograph of the step target for each entry of kRoadBracket and writes it as a JPEG
 * into the folder, stopping at the first that fails.
 */
#include "RoadShots.h"

#include "TargetRenderer.h"

namespace e2e {

namespace {
constexpr int kWidth = 1000, kHeight = 600;
// The target's width between its marks, in pixels of the shot.
constexpr double kTargetWidth = 700;
}  // namespace

bool writeRoadShots(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  for (std::size_t i = 0; i < std::size(kRoadBracket); ++i) {
    vkr_test::TargetScene scene;
    scene.patchType = kRoadTarget;
    scene.width = kWidth;
    scene.height = kHeight;
    scene.corners =
        vkr_test::TargetCorners(kRoadTarget, kWidth / 2.0, kHeight / 2.0, kTargetWidth, 0);
    scene.levels = vkr_test::shotLevels(kRoadTarget, kRoadTarget, kRoadCamera, kRoadBracket[i].first);
    vkr_test::ExifSpec exif;
    // Both halves of a bracket entry describe one exposure: entry 0 is rendered at EV -2 and
    // tagged 1/500 s at F5.6 (56/10).
    exif.iso(kRoadIso).exposureTime(1, kRoadBracket[i].second).fNumber(56, 10);
    if (!vkr_test::WriteTargetPhoto(folder / roadShotName(i), scene, exif,
                                    vkr_test::PhotoFormat::Jpeg, 100))
      return false;
  }
  return true;
}

}  // namespace e2e
