/*
 * Draws a synthetic photograph by working backwards: each picture pixel is mapped through the
 * inverse of the perspective that the four corners define, onto the flat target, and takes the
 * colour found there. One table of target layouts drives the drawing, the level counts and the
 * corner positions that tests compare with, so these agree with each other. RenderTarget paints
 * target and background first, then the cross marks, then the noise, and WriteTargetPhoto saves
 * the result. Nothing is kept between calls, and the randomness comes from the scene's seed alone.
 */
#include "TargetRenderer.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace vkr_test {
namespace {

// The printed targets, in lengths on the target: patch width a, gap b, margins c (left
// and right) and d (above and below) between the corner marks and the patch grid, patch
// height g, and the grid's columns and rows. The seven-patch step target is one strip
// of patches without gaps.
struct Layout {
  double a, b, c, d, g;
  int columns, rows;

  // Gaps lie only between patches, hence one fewer than the columns. Type 2 gives 9 * 30 + 8 * 5 +
  // 2 * 3 = 316 wide and 3 * 50 + 2 * 5 + 2 * 3 = 166 high.
  double width() const { return columns * a + (columns - 1) * b + 2 * c; }
  double height() const { return rows * g + (rows - 1) * b + 2 * d; }
};

// Leaves *out untouched for an unknown type, so callers start from a zeroed Layout and test the
// result where the type may be unknown.
bool LayoutOf(int patchType, Layout* out) {
  switch (patchType) {
    case 1:
      *out = {25, 0, 27.5, 45, 109, 7, 1};
      return true;
    case 2:
      *out = {30, 5, 3, 3, 50, 9, 3};
      return true;
    case 3:
      *out = {41, 5.5, 1, 1, 40.5, 6, 4};
      return true;
    case 4:
      *out = {12, 3, 1.5, 1.5, 12, 6, 4};
      return true;
    case 5:
      *out = {9.5, 3, 0, 0, 9.5, 6, 4};
      return true;
    case 6:
      *out = {26, 4.8, 1, 1, 26, 6, 4};
      return true;
    default:
      return false;
  }
}

// Decides both what surrounds the patches in RenderTarget and which corners ExpectedSearchCorners
// answers, so the two must go on sharing it.
bool HasCrossMarks(int patchType) {
  return patchType != 4 && patchType != 5;
}

// Whether a grid cell carries one of the measured grey levels.
bool IsGreyCell(int patchType, int row, int column) {
  // Rows and columns count from 0: in type 2 the excluded cells are the 4th and 6th of the middle
  // row, and row 3 is the bottom row of the four-row charts.
  switch (patchType) {
    case 1:
      return true;
    case 2:
      return !(row == 1 && (column == 3 || column == 5));
    case 6:
      return row == 3 || (row == 0 && column == 0);
    default:
      return row == 3;
  }
}

// Paper around the corner marks of the targets with marks, and the uniform frame of the
// colour charts without them, as fractions of the target's width.
constexpr double kPaperBorder = 0.08;
// Used for drawing the frame and for predicting its corners; a separate value in either place
// would make the expected corners miss the drawn ones.
constexpr double kChartFrame = 0.12;
constexpr int kChartFrameLevel = 52;

struct Homography {
  double m[9];  // row-major: x' = (m0 x + m1 y + m2) / (m6 x + m7 y + m8)

  // The division by w is what makes the far side of a tilted target shrink; without perspective m6
  // and m7 are 0, m8 is 1 and w stays 1.
  PointD apply(double x, double y) const {
    const double w = m[6] * x + m[7] * y + m[8];
    return {(m[0] * x + m[1] * y + m[2]) / w, (m[3] * x + m[4] * y + m[5]) / w};
  }
};

// The mapping of the unit square (0,0), (1,0), (1,1), (0,1) onto four points.
Homography SquareToQuad(const std::array<PointD, 4>& p) {
  // dx3 and dy3 measure how far the four points are from a parallelogram. When both are 0 the
  // mapping is affine, and g and h stay 0.
  const double dx1 = p[1].x - p[2].x, dx2 = p[3].x - p[2].x,
               dx3 = p[0].x - p[1].x + p[2].x - p[3].x;
  const double dy1 = p[1].y - p[2].y, dy2 = p[3].y - p[2].y,
               dy3 = p[0].y - p[1].y + p[2].y - p[3].y;
  double g = 0, h = 0;
  if (dx3 != 0 || dy3 != 0) {
    const double det = dx1 * dy2 - dx2 * dy1;
    g = (dx3 * dy2 - dx2 * dy3) / det;
    h = (dx1 * dy3 - dx3 * dy1) / det;
  }
  // Check with (1,0): the numerator is p1.x + g * p1.x and the divisor 1 + g, which gives p1.x.
  // The points must therefore come in the order of the unit square's corners.
  return {{p[1].x - p[0].x + g * p[1].x, p[3].x - p[0].x + h * p[3].x, p[0].x,
           p[1].y - p[0].y + g * p[1].y, p[3].y - p[0].y + h * p[3].y, p[0].y, g, h, 1}};
}

// Adjugate divided by the determinant, so the determinant must not be 0: the corners have to span
// an area. The entries of r are the transposed cofactors, which is why c01 lands in m[3] and c02
// in m[6].
Homography Inverse(const Homography& a) {
  const double* m = a.m;
  const double c00 = m[4] * m[8] - m[5] * m[7], c01 = m[5] * m[6] - m[3] * m[8],
               c02 = m[3] * m[7] - m[4] * m[6];
  const double det = m[0] * c00 + m[1] * c01 + m[2] * c02;
  Homography r{};
  r.m[0] = c00 / det;
  r.m[1] = (m[2] * m[7] - m[1] * m[8]) / det;
  r.m[2] = (m[1] * m[5] - m[2] * m[4]) / det;
  r.m[3] = c01 / det;
  r.m[4] = (m[0] * m[8] - m[2] * m[6]) / det;
  r.m[5] = (m[2] * m[3] - m[0] * m[5]) / det;
  r.m[6] = c02 / det;
  r.m[7] = (m[1] * m[6] - m[0] * m[7]) / det;
  r.m[8] = (m[0] * m[4] - m[1] * m[3]) / det;
  return r;
}

using Rgb = std::array<std::uint8_t, 3>;

// Rounds before limiting, so 254.6 becomes 255 and -3 becomes 0 instead of wrapping round in the
// byte.
std::uint8_t Clamp(double v) {
  return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

// Colours of the chart patches that are not measured.
Rgb CellColour(int row, int column) {
  // A fixed colour per cell, each channel from 40 to 219. Row 0, column 1 gives k = 1 and the
  // colour (113, 191, 71).
  const int k = row * 6 + column;
  return {static_cast<std::uint8_t>(40 + (k * 73) % 180),
          static_cast<std::uint8_t>(40 + (k * 151) % 180),
          static_cast<std::uint8_t>(40 + (k * 211) % 180)};
}

// A busy background: overlapping rectangles of random colours under strong grain, with no
// uniform area and no cross-shaped mark.
std::vector<Rgb> Clutter(int width, int height, unsigned seed) {
  std::mt19937 rng(seed * 7919u + 17u);
  std::vector<Rgb> px(static_cast<std::size_t>(width) * height, Rgb{128, 128, 128});
  std::uniform_int_distribution<int> colour(0, 255);
  std::uniform_int_distribution<int> size(4, 80);
  // The number grows with the area to keep the density similar: 1200 x 800 gives 1600 + 20
  // rectangles, and the 20 serve very small pictures.
  const int count = width * height / 600 + 20;
  for (int n = 0; n < count; ++n) {
    const int w = size(rng), h = size(rng);
    // Starting as far as one rectangle outside lets cut rectangles reach the left and upper edges
    // too; the loops below clip them to the picture.
    const int x0 = std::uniform_int_distribution<int>(-w, width)(rng);
    const int y0 = std::uniform_int_distribution<int>(-h, height)(rng);
    const Rgb c{static_cast<std::uint8_t>(colour(rng)), static_cast<std::uint8_t>(colour(rng)),
                static_cast<std::uint8_t>(colour(rng))};
    for (int y = std::max(0, y0); y < std::min(height, y0 + h); ++y)
      for (int x = std::max(0, x0); x < std::min(width, x0 + w); ++x)
        px[static_cast<std::size_t>(y) * width + x] = c;
  }
  // The grain is drawn per channel after all rectangles, so that even a large one is left without
  // a flat area.
  std::uniform_int_distribution<int> grain(-28, 28);
  for (Rgb& p : px)
    for (std::uint8_t& ch : p) ch = Clamp(ch + grain(rng));
  return px;
}

}  // namespace

std::array<std::vector<std::uint8_t>, 3> Planes(const RgbImage& picture) {
  std::array<std::vector<std::uint8_t>, 3> out;
  const std::size_t n = static_cast<std::size_t>(picture.width) * picture.height;
  for (auto& p : out) p.resize(n);
  // Pixel i has its three channels side by side at i * 3. In a picture 1200 wide, pixel (5, 2) is
  // i = 2405 and starts at byte 7215.
  for (std::size_t i = 0; i < n; ++i)
    for (int c = 0; c < 3; ++c) out[c][i] = picture.rgb[i * 3 + c];
  return out;
}

// Counts the cells that RenderTarget fills from the scene's levels: 7 for types 1 and 6, 25 for
// type 2 and 6 for types 3 to 5.
int TargetLevelCount(int patchType) {
  Layout l{};
  if (!LayoutOf(patchType, &l)) return 0;
  int n = 0;
  for (int r = 0; r < l.rows; ++r)
    for (int c = 0; c < l.columns; ++c) n += IsGreyCell(patchType, r, c) ? 1 : 0;
  return n;
}

std::array<PointD, 4> TargetCorners(int patchType, double cx, double cy, double widthPx,
                                    double degrees, double keystone) {
  Layout l{};
  LayoutOf(patchType, &l);
  const double hw = widthPx / 2;
  const double hh = widthPx * l.height() / l.width() / 2;
  // Only the upper edge shrinks: at widthPx 600 and keystone 0.1 it is 540 long and the lower edge
  // stays 600.
  const double top = hw * (1 - keystone);
  const PointD local[4] = {{-top, -hh}, {top, -hh}, {hw, hh}, {-hw, hh}};
  const double a = degrees * std::numbers::pi / 180;
  std::array<PointD, 4> out;
  for (int i = 0; i < 4; ++i)
    out[i] = {cx + local[i].x * std::cos(a) - local[i].y * std::sin(a),
              cy + local[i].x * std::sin(a) + local[i].y * std::cos(a)};
  return out;
}

std::array<std::array<int, 2>, 4> RoundedCorners(const std::array<PointD, 4>& corners) {
  std::array<std::array<int, 2>, 4> out;
  for (int i = 0; i < 4; ++i)
    out[i] = {static_cast<int>(std::lround(corners[i].x)),
              static_cast<int>(std::lround(corners[i].y))};
  return out;
}

std::array<std::array<int, 2>, 4> ExpectedSearchCorners(const TargetScene& scene) {
  if (HasCrossMarks(scene.patchType)) return RoundedCorners(scene.corners);
  Layout l{};
  LayoutOf(scene.patchType, &l);
  const Homography toImage = SquareToQuad(scene.corners);
  // The frame is equally thick on all sides, so its share of the height differs from its share of
  // the width: type 4 is 90 x 60, which makes fv 0.12 * 90 / 60 = 0.18.
  const double fu = kChartFrame, fv = kChartFrame * l.width() / l.height();
  const PointD unit[4] = {{-fu, -fv}, {1 + fu, -fv}, {1 + fu, 1 + fv}, {-fu, 1 + fv}};
  std::array<PointD, 4> frame;
  for (int i = 0; i < 4; ++i) frame[i] = toImage.apply(unit[i].x, unit[i].y);
  // The first and last whole pixels inside the frame.
  return {{{int(std::ceil(frame[0].x)), int(std::ceil(frame[0].y))},
           {int(std::ceil(frame[1].x)) - 1, int(std::ceil(frame[1].y))},
           {int(std::ceil(frame[2].x)) - 1, int(std::ceil(frame[2].y)) - 1},
           {int(std::ceil(frame[3].x)), int(std::ceil(frame[3].y)) - 1}}};
}

RgbImage RenderTarget(const TargetScene& scene) {
  RgbImage pic(scene.width, scene.height);
  Layout l{};
  if (!LayoutOf(scene.patchType, &l)) return pic;

  // Grey levels by grid cell, in reading order.
  std::vector<int> grey(static_cast<std::size_t>(l.rows) * l.columns, -1);
  // Advances only on grey cells, so the levels fill them in reading order. Surplus levels are
  // ignored, and grey cells left without one keep -1 and are painted like coloured patches.
  std::size_t next = 0;
  for (int r = 0; r < l.rows; ++r)
    for (int c = 0; c < l.columns; ++c)
      if (IsGreyCell(scene.patchType, r, c) && next < scene.levels.size())
        grey[static_cast<std::size_t>(r) * l.columns + c] = scene.levels[next++];

  const double tw = l.width(), th = l.height();
  const bool marks = HasCrossMarks(scene.patchType);
  // The paper keeps clear of the marks, so that no edge of it meets a mark.
  const double pxPerUnit =
      std::hypot(scene.corners[1].x - scene.corners[0].x, scene.corners[1].y - scene.corners[0].y) /
      tw;
  // The second term is a distance in pixels turned into target units. With markHalf 12 it is 36
  // pixels, which at 2 pixels per unit is 18 units; type 1, 230 wide, then takes the larger 18.4.
  const double border =
      marks ? std::max(kPaperBorder * tw, (2 * scene.markHalf + 12) / pxPerUnit) : kChartFrame * tw;
  const Rgb surround =
      marks ? Rgb{Clamp(scene.paperLevel), Clamp(scene.paperLevel), Clamp(scene.paperLevel)}
            : Rgb{kChartFrameLevel, kChartFrameLevel, kChartFrameLevel};
  const Rgb plain{Clamp(scene.backgroundLevel), Clamp(scene.backgroundLevel),
                  Clamp(scene.backgroundLevel)};
  std::vector<Rgb> clutter;
  if (scene.background == Background::Cluttered)
    clutter = Clutter(scene.width, scene.height, scene.seed);

  // Going from picture to target gives every pixel exactly one colour; painting the other way
  // would leave holes where the target is enlarged.
  const Homography toTarget = Inverse(SquareToQuad(scene.corners));
  for (int y = 0; y < scene.height; ++y) {
    for (int x = 0; x < scene.width; ++x) {
      const PointD st = toTarget.apply(x, y);
      const double u = st.x * tw, v = st.y * th;
      Rgb colour = clutter.empty() ? plain : clutter[static_cast<std::size_t>(y) * scene.width + x];
      // The upper bounds are exclusive, which is why ExpectedSearchCorners takes ceil - 1 on the
      // right and lower sides.
      if (u >= -border && u < tw + border && v >= -border && v < th + border) {
        colour = surround;
        const double gu = u - l.c, gv = v - l.d;
        const int column = static_cast<int>(std::floor(gu / (l.a + l.b)));
        const int row = static_cast<int>(std::floor(gv / (l.g + l.b)));
        // The range tests must come before grey is indexed. The last two reject gaps, which keep
        // the surround: in type 2 the pitch is 35, so gu = 33 lies in the gap after column 0 and
        // gu = 37 is 2 into column 1.
        if (gu >= 0 && gv >= 0 && column < l.columns && row < l.rows &&
            gu - column * (l.a + l.b) < l.a && gv - row * (l.g + l.b) < l.g) {
          const int level = grey[static_cast<std::size_t>(row) * l.columns + column];
          colour =
              level >= 0 ? Rgb{Clamp(level), Clamp(level), Clamp(level)} : CellColour(row, column);
        }
      }
      std::copy(colour.begin(), colour.end(),
                pic.rgb.begin() + (static_cast<std::ptrdiff_t>(y) * scene.width + x) * 3);
    }
  }

  // The cross marks: a black square with a white cross of lines markLine pixels wide,
  // centred on the corner (an even width leans right and down).
  if (marks) {
    // Marks are drawn straight into the picture at the rounded corners, so they stay upright and
    // sharp however the target is turned, and their centres equal the corners the search is
    // expected to find.
    const int half = scene.markHalf;
    const int line = std::max(1, scene.markLine);
    // Width 1 covers offset 0, width 2 covers 0 and 1, and width 3 covers -1 to 1.
    auto onLine = [line](int d) { return d >= -(line - 1) / 2 && d <= line / 2; };
    for (const auto& c : RoundedCorners(scene.corners)) {
      // A half of 12 gives a square of 25 pixels. Without the test for half > 0, a half of 0 would
      // still leave one white pixel.
      for (int dy = -half; dy <= half && half > 0; ++dy)
        for (int dx = -half; dx <= half; ++dx) {
          const int x = c[0] + dx, y = c[1] + dy;
          if (x < 0 || y < 0 || x >= scene.width || y >= scene.height) continue;
          const std::uint8_t v = (onLine(dx) || onLine(dy)) ? 255 : 0;
          std::fill_n(pic.rgb.begin() + (static_cast<std::ptrdiff_t>(y) * scene.width + x) * 3, 3,
                      v);
        }
    }
  }

  // Comes last so that the marks, paper and background all receive it.
  if (scene.noise > 0) {
    std::mt19937 rng(scene.seed);
    std::normal_distribution<double> n(0.0, scene.noise);
    for (std::uint8_t& ch : pic.rgb) ch = Clamp(ch + n(rng));
  }
  return pic;
}

bool WriteTargetPhoto(const std::filesystem::path& path, const TargetScene& scene,
                      const ExifSpec& exif, PhotoFormat format, int jpegQuality) {
  const RgbImage pic = RenderTarget(scene);
  if (format == PhotoFormat::Tiff) return writeTiff(path, pic.view(), exif);
  // The quality matters for JPEG only; the TIFF branch has returned by now.
  JpegOptions options;
  options.quality = jpegQuality;
  return writeJpeg(path, pic.view(), exif, options);
}

}  // namespace vkr_test
