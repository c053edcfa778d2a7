// Where the grey patches of each target type lie between its four corner marks, and
// their levels in a decoded photograph.
#pragma once

#include <array>
#include <cstdint>

#include "VKRLib_Types.h"

class VKRLib_Image;

// Green values of a decoded photograph, 0 .. 255. The measurement asks only for pixels
// inside the picture.
class VKRLib_GreenSource {
public:
  virtual ~VKRLib_GreenSource() = default;
  virtual std::uint32_t Width() const = 0;
  virtual std::uint32_t Height() const = 0;
  virtual int Green(int x, int y) const = 0;
  // Sum of the green values of the n pixels (x + i, y), i = 0 .. n - 1.
  virtual std::int64_t GreenLineSum(int x, int y, int n) const = 0;
};

// Printed layout of one target type, in lengths on the target (only ratios matter).
struct VKRLib_PatchGeometry {
  double a;  // patch width
  double b;  // gap between patches
  double c;  // margin left and right of the patch grid
  double d;  // margin above and below
  double e;  // width of the patch grid
  double f;  // height of the patch grid
  double g;  // patch height
  int columns;
  int points;  // levels measured
};

class VKRLib_PatchMeasure {
public:
  // The most levels any target type yields.
  static constexpr int kMaxLevels = 25;
  // Side of the square measuring window, in pixels.
  static constexpr int kWindow = 40;
  // A tilt up to this (degrees) is measured in the photograph's own axes.
  static constexpr double kMaxUnrotatedTilt = 2.0;
  static constexpr int kMinBoxWidth = 360;
  static constexpr int kMinBoxHeightStep = 120;   // types 1 and 2
  static constexpr int kMinBoxHeightChart = 160;  // types 3 to 6

  using Levels = std::array<int, kMaxLevels>;

  // The layout of a patch type 1 to 6; false for any other value.
  static bool Geometry(int patchType, VKRLib_PatchGeometry* out);

  // Measures the patches of a target of patchType whose corner marks are, in this
  // order, upper-left, upper-right, lower-right, lower-left. The levels are numbered
  // in the order measured (type 6 reordered as its chart reads). 0, or -1 for an
  // unknown type, a corner box below the minimum size, or a measuring window that
  // would reach outside the photograph.
  static int Measure(const VKRLib_GreenSource& image, const VKRLib_Point corners[4], int patchType,
                     Levels* levels, int* count);

  // Tilt of the target in degrees, as the corner box is built from it.
  static double Tilt(const VKRLib_Point corners[4]);
};

// The green values of a read image, one pixel or one line at a time through the image
// object, as the measurement reads them.
class VKRLib_ImageGreenSource : public VKRLib_GreenSource {
public:
  // width and height are the image's own.
  VKRLib_ImageGreenSource(const VKRLib_Image& image, std::uint32_t width, std::uint32_t height)
      : m_image(image), m_width(width), m_height(height) {}
  std::uint32_t Width() const override { return m_width; }
  std::uint32_t Height() const override { return m_height; }
  int Green(int x, int y) const override;
  std::int64_t GreenLineSum(int x, int y, int n) const override;

private:
  const VKRLib_Image& m_image;
  std::uint32_t m_width;
  std::uint32_t m_height;
};
