#include "VKRLib_PatchMeasure.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <vector>

#include "VKRLib_Brivant.h"
#include "VKRLib_DistortionCnv.h"
#include "VKRLib_Image.h"

namespace {

// Lengths a, b, c, d, e, f, g of the printed targets of types 2 to 6; type 1 is a strip
// of seven patches without gaps and needs only c to f.
constexpr VKRLib_PatchGeometry kStep7{0, 0, 27.5, 45, 175, 109, 0, 7, 7};
constexpr VKRLib_PatchGeometry kTables[5] = {
    {30, 5, 3, 3, 310, 160, 50, 9, 25},         // 25-patch step target
    {41, 5.5, 1, 1, 273.5, 178.5, 40.5, 6, 6},  // classic colour chart
    {12, 3, 1.5, 1.5, 87, 57, 12, 6, 6},        // passport colour chart
    {9.5, 3, 0, 0, 72, 47, 9.5, 6, 6},          // mini colour chart
    {26, 4.8, 1, 1, 180, 118.4, 26, 6, 7},      // 7-patch chart
};

constexpr double kDegreesPerRadian = 57.29577951308232;

// Corner coordinates beyond this are far outside any photograph; they are refused before
// the rotation, so that no truncation to an integer can overflow.
constexpr double kCoordinateLimit = 1 << 30;

// One line of the photograph to measure: kWindow pixels in the photograph's axes, or the
// two ends of a line mapped back from the rotated frame.
struct Line {
  VKRLib_Point a;
  VKRLib_Point b;
};

struct Frame {
  bool rotated = false;
  double cx = 0, cy = 0;
  VKRLib_Matrix3 back;  // rotated frame to photograph
};

VKRLib_Matrix3 RotationAbout(double cx, double cy, double theta) {
  VKRLib_Matrix3 t = VKRLib_Matrix3::m_unit;
  t.m[6] = -cx;
  t.m[7] = -cy;
  VKRLib_Matrix3 rot = VKRLib_Matrix3::m_unit;
  rot.m[0] = std::cos(theta);
  rot.m[1] = -std::sin(theta);
  rot.m[3] = std::sin(theta);
  rot.m[4] = std::cos(theta);
  rot.m[6] = cx;
  rot.m[7] = cy;
  return VKRLib_Matrix3(rot.Mul(t));
}

_VKRLIB_VECTOR2 Apply(const VKRLib_Matrix3& m, double x, double y) {
  const _VKRLIB_VECTOR3 r = m.Mul(_VKRLIB_VECTOR3{x, y, 1.0});
  return {r.x, r.y};
}

bool Inside(const VKRLib_GreenSource& image, const VKRLib_Point& p) {
  return p.x >= 0 && p.y >= 0 && static_cast<std::uint32_t>(p.x) < image.Width() &&
         static_cast<std::uint32_t>(p.y) < image.Height();
}

bool TruncatedPoint(const _VKRLIB_VECTOR2& v, VKRLib_Point* out) {
  if (!(std::fabs(v.x) < kCoordinateLimit && std::fabs(v.y) < kCoordinateLimit)) return false;
  out->x = static_cast<std::int32_t>(v.x);
  out->y = static_cast<std::int32_t>(v.y);
  return true;
}

// The lines of the window whose upper-left corner is (left, top) in the measuring frame;
// false when any of them would leave the photograph.
bool WindowLines(const VKRLib_GreenSource& image, const Frame& frame, std::int64_t left,
                 std::int64_t top, Line lines[VKRLib_PatchMeasure::kWindow]) {
  constexpr int n = VKRLib_PatchMeasure::kWindow;
  for (int v = 0; v < n; ++v) {
    Line& line = lines[v];
    if (!frame.rotated) {
      const std::int64_t right = left + n - 1;
      const std::int64_t y = top + v;
      if (left < 0 || y < 0 || right >= image.Width() || y >= image.Height()) return false;
      line.a = {static_cast<std::int32_t>(left), static_cast<std::int32_t>(y)};
      line.b = {static_cast<std::int32_t>(right), static_cast<std::int32_t>(y)};
      continue;
    }
    const double y = static_cast<double>(top + v);
    if (!TruncatedPoint(Apply(frame.back, static_cast<double>(left), y), &line.a) ||
        !TruncatedPoint(Apply(frame.back, static_cast<double>(left + n), y), &line.b))
      return false;
    // Every sample lies between the two ends, so the ends decide.
    if (!Inside(image, line.a) || !Inside(image, line.b)) return false;
  }
  return true;
}

int WindowLevel(const VKRLib_GreenSource& image, const Frame& frame,
                const Line lines[VKRLib_PatchMeasure::kWindow]) {
  constexpr int n = VKRLib_PatchMeasure::kWindow;
  std::int64_t sum = 0;
  std::int64_t count = 0;
  for (int v = 0; v < n; ++v) {
    const Line& line = lines[v];
    if (!frame.rotated) {
      sum += image.GreenLineSum(line.a.x, line.a.y, n);
      count += n;
      continue;
    }
    // Walk from one end to the other along the longer axis; the first pixel is
    // taken twice, the last once more at the end.
    const int dx = line.b.x - line.a.x;
    const int dy = line.b.y - line.a.y;
    const int adx = std::abs(dx);
    const int ady = std::abs(dy);
    const int steps = std::max(adx, ady);
    sum += image.Green(line.a.x, line.a.y);
    for (int k = 0; k < steps; ++k) {
      int x, y;
      if (adx > ady) {
        x = line.a.x + k * (dx > 0 ? 1 : -1);
        y = line.a.y + static_cast<int>(static_cast<std::int64_t>(k) * dy / adx);
      } else {
        x = line.a.x + static_cast<int>(static_cast<std::int64_t>(k) * dx / ady);
        y = line.a.y + k * (dy > 0 ? 1 : -1);
      }
      sum += image.Green(x, y);
    }
    sum += image.Green(line.b.x, line.b.y);
    count += steps + 2;
  }
  return static_cast<int>(sum / count);
}

}  // namespace

bool VKRLib_PatchMeasure::Geometry(int patchType, VKRLib_PatchGeometry* out) {
  if (patchType < 1 || patchType > 6) return false;
  *out = patchType == 1 ? kStep7 : kTables[patchType - 2];
  return true;
}

double VKRLib_Brivant::GetRadian(double degrees) {
  double m = std::fmod(std::fabs(degrees), 360.0);
  while (m > 180.0) m -= 360.0;
  const double s = degrees > 0 ? 1.0 : -1.0;
  return s * m * std::numbers::pi / 180.0;
}

double VKRLib_PatchMeasure::Tilt(const VKRLib_Point corners[4]) {
  const VKRLib_Point& ul = corners[0];
  const VKRLib_Point& ur = corners[1];
  const VKRLib_Point& lr = corners[2];
  double angle = 0.0;
  VKRLib_DistortionCnv().CalcRotateAngH(&angle, _VKRLIB_VECTOR2{double(ul.x), double(ul.y)},
                                        _VKRLIB_VECTOR2{double(ur.x), double(ur.y)});
  double t = angle * kDegreesPerRadian;
  // A target photographed upside down: its upper-left mark lies right of its
  // upper-right one.
  if (ul.x > ur.x) t -= 180.0;
  // Below -270 the box is always built from rotated corners.
  if (lr.y < ul.y) t -= 360.0;
  return t;
}

int VKRLib_PatchMeasure::Measure(const VKRLib_GreenSource& image, const VKRLib_Point corners[4],
                                 int patchType, Levels* levels, int* count) {
  VKRLib_PatchGeometry geo{};
  if (!Geometry(patchType, &geo)) return -1;

  const double t = Tilt(corners);
  Frame frame;
  frame.cx = image.Width() / 2.0;
  frame.cy = image.Height() / 2.0;

  // Corner box in the measuring frame.
  std::int64_t left, right, top, bottom;
  const VKRLib_Point& ul = corners[0];
  const VKRLib_Point& ur = corners[1];
  const VKRLib_Point& lr = corners[2];
  const VKRLib_Point& ll = corners[3];
  if (std::fabs(t) <= kMaxUnrotatedTilt) {
    left = std::min(ul.x, ll.x);
    right = std::max(ur.x, lr.x);
    top = std::min(ul.y, ur.y);
    bottom = std::max(ll.y, lr.y);
  } else {
    frame.rotated = true;
    const VKRLib_Matrix3 forward = RotationAbout(frame.cx, frame.cy, VKRLib_Brivant::GetRadian(-t));
    frame.back = RotationAbout(frame.cx, frame.cy, VKRLib_Brivant::GetRadian(t));
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    for (int i = 0; i < 4; ++i) {
      const _VKRLIB_VECTOR2 r = Apply(forward, corners[i].x, corners[i].y);
      if (i == 0 || r.x < minX) minX = r.x;
      if (i == 0 || r.x > maxX) maxX = r.x;
      if (i == 0 || r.y < minY) minY = r.y;
      if (i == 0 || r.y > maxY) maxY = r.y;
    }
    if (!(std::fabs(minX) < kCoordinateLimit && std::fabs(maxX) < kCoordinateLimit &&
          std::fabs(minY) < kCoordinateLimit && std::fabs(maxY) < kCoordinateLimit))
      return -1;
    left = static_cast<std::int64_t>(minX);
    right = static_cast<std::int64_t>(maxX);
    top = static_cast<std::int64_t>(minY);
    bottom = static_cast<std::int64_t>(maxY);
  }

  const std::int64_t wb = right - left;
  const std::int64_t hb = bottom - top;
  if (wb < kMinBoxWidth) return -1;
  if (hb < (patchType <= 2 ? kMinBoxHeightStep : kMinBoxHeightChart)) return -1;
  // Beyond any photograph; keeps the grid arithmetic inside 64 bits.
  if (wb >= kCoordinateLimit || hb >= kCoordinateLimit) return -1;

  // Grid in pixels; every division of reals is truncated, as on the printed layout.
  const double wbd = static_cast<double>(wb);
  const double hbd = static_cast<double>(hb);
  const std::int64_t mx =
      geo.c == 0 ? 0 : static_cast<std::int64_t>(wbd / ((geo.e + 2 * geo.c) / geo.c));
  const std::int64_t my =
      geo.d == 0 ? 0 : static_cast<std::int64_t>(hbd / ((geo.f + 2 * geo.d) / geo.d));
  const std::int64_t innerLeft = left + mx;
  const std::int64_t innerTop = top + my;
  const std::int64_t wi = wb - 2 * mx;
  const std::int64_t hi = hb - 2 * my;
  const double wid = static_cast<double>(wi);
  const double hid = static_cast<double>(hi);
  std::int64_t p = 0, q = 0, h = 0;
  if (patchType == 1) {
    p = wi / 7;
  } else if (patchType == 2) {
    const double across = 8 * geo.b + 9 * geo.a;
    p = static_cast<std::int64_t>(wid / (across / geo.a));
    q = static_cast<std::int64_t>(wid / (across / geo.b));
    h = static_cast<std::int64_t>(hid / ((2 * geo.b + 3 * geo.g) / (0.5 * geo.g)));
  } else {
    const double across = 5 * geo.b + 6 * geo.a;
    p = static_cast<std::int64_t>(wid / (across / geo.a));
    q = static_cast<std::int64_t>(wid / (across / geo.b));
    h = static_cast<std::int64_t>(hid / ((3 * geo.b + 4 * geo.g) / (0.5 * geo.g)));
  }
  const std::int64_t yMid = innerTop + hi / 2 - kWindow / 2;
  const std::int64_t yTop = innerTop + h - kWindow / 2;
  const std::int64_t yBot = innerTop + hi - h - kWindow / 2;

  // The windows to measure, in the order measured.
  struct Window {
    std::int64_t left, top;
  };
  std::vector<Window> windows;
  auto addLine = [&](std::int64_t y, int first, int last, auto skip) {
    for (int k = first; k <= last; ++k)
      if (!skip(k)) windows.push_back({innerLeft + p / 2 + k * (p + q) - kWindow / 2, y});
  };
  const auto none = [](int) { return false; };
  switch (patchType) {
    case 1:
      addLine(yMid, 0, 6, none);
      break;
    case 2:
      addLine(yTop, 0, 8, none);
      addLine(yMid, 0, 8, [](int k) { return k == 3 || k == 5; });
      addLine(yBot, 0, 8, none);
      break;
    case 6:
      addLine(yTop, 0, 0, none);
      addLine(yBot, 0, 5, none);
      break;
    default:
      addLine(yBot, 0, 5, none);
      break;
  }

  // Every window is checked before any pixel is read.
  std::vector<std::array<Line, kWindow>> lines(windows.size());
  for (std::size_t i = 0; i < windows.size(); ++i)
    if (!WindowLines(image, frame, windows[i].left, windows[i].top, lines[i].data())) return -1;

  Levels measured{};
  for (std::size_t i = 0; i < windows.size(); ++i)
    measured[i] = WindowLevel(image, frame, lines[i].data());

  if (patchType == 6) {
    // The chart's seven greys: bottom 0, 1, 2, the top patch, bottom 3, 4, 5.
    const Levels raw = measured;
    const int order[7] = {1, 2, 3, 0, 4, 5, 6};
    for (int i = 0; i < 7; ++i) measured[i] = raw[order[i]];
  }
  if (levels) *levels = measured;
  if (count) *count = static_cast<int>(windows.size());
  return 0;
}

int VKRLib_ImageGreenSource::Green(int x, int y) const {
  const auto rgb = m_image.GetPixel(VKRLib_Point{x, y});
  return rgb ? rgb[1] : 0;
}

std::int64_t VKRLib_ImageGreenSource::GreenLineSum(int x, int y, int n) const {
  const auto line = m_image.GetLine(n, VKRLib_Point{x, y});
  std::int64_t sum = 0;
  for (int i = 0; i < n && line[1]; ++i) sum += line[1][i];
  return sum;
}
