// Draws photographs of the printed test targets for the measurement and corner-search
// tests: each target type's layout at chosen grey levels, placed by its four corner marks
// (so rotation and perspective are whatever the corners say), on a plain or cluttered
// background, with noise.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "TestPhotos.h"

namespace vkr_test {

struct PointD {
  double x = 0;
  double y = 0;
};

// The picture as three planes R, G, B of width x height bytes, pixel (x, y) at index
// y * width + x.
std::array<std::vector<std::uint8_t>, 3> Planes(const RgbImage& picture);

enum class Background { Plain, Cluttered };

struct TargetScene {
  int patchType = 1;
  int width = 1200;
  int height = 800;
  // The corner marks, in the order upper-left, upper-right, lower-right, lower-left.
  std::array<PointD, 4> corners{};
  // Grey levels of the patches that are measured, in reading order on the printed
  // target (rows top to bottom, each left to right): type 1 its 7 patches; type 2 all
  // 27 but the middle row's 4th and 6th; types 3 to 5 the chart's bottom row; type 6
  // the first patch of the top row, then the bottom row.
  std::vector<int> levels;
  Background background = Background::Plain;
  int backgroundLevel = 90;
  int paperLevel = 235;
  // Half the side of the cross marks' black squares (types without marks ignore it);
  // 0 draws no marks.
  int markHalf = 12;
  // Width of the marks' white cross lines, in pixels.
  int markLine = 1;
  // Standard deviation of the noise added to every channel.
  double noise = 0.0;
  unsigned seed = 1;
};

// How many grey levels a target type carries (0 for an unknown type).
int TargetLevelCount(int patchType);

// Corner marks of a target of the type's printed proportions, `widthPx` wide between its
// marks, centred at (cx, cy), turned by `degrees` (positive turns clockwise on the
// screen, y downwards) and with a perspective: `keystone` > 0 makes the upper edge that
// fraction shorter than the lower one.
std::array<PointD, 4> TargetCorners(int patchType, double cx, double cy, double widthPx,
                                    double degrees, double keystone = 0.0);

// The corners rounded to whole pixels, as a user would place them.
std::array<std::array<int, 2>, 4> RoundedCorners(const std::array<PointD, 4>& corners);

// Where the automatic corner search should find the target's corners: the centres of
// the cross marks, or, for the colour charts 4 and 5 that carry none, the outer corners
// of the chart's uniform frame.
std::array<std::array<int, 2>, 4> ExpectedSearchCorners(const TargetScene& scene);

RgbImage RenderTarget(const TargetScene& scene);

enum class PhotoFormat { Jpeg, Tiff };

// Renders the scene and writes it as a photograph with the given EXIF entries; false
// when the file cannot be written.
bool WriteTargetPhoto(const std::filesystem::path& path, const TargetScene& scene,
                      const ExifSpec& exif, PhotoFormat format, int jpegQuality = 95);

}  // namespace vkr_test
