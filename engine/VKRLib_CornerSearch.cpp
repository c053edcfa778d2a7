#include "VKRLib_CornerSearch.h"

#include "VKRLib_Brivant.h"
#include "VKRLib_Image.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <vector>

namespace {

bool IsUniformType(int patchType) {
  return patchType != 1 && patchType != 2 && patchType != 3 && patchType != 6;
}

// The row loops of the mark search, built also for wider vector units and chosen when the
// processor has them. Not under ThreadSanitizer: it instruments the resolver that chooses,
// and the loader runs that before the sanitizer has started.
#if defined(__SANITIZE_THREAD__)
#define VKRLIB_VECTOR_CLONES
#else
#define VKRLIB_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#endif

using BandSum = std::int16_t;
constexpr int kCrossHalf = VKRLib_CornerSearch::kWindowCross / 2;
// Every quadrant mean must differ from the centre by at least the lowest threshold.
constexpr int kLowestThreshold = 70;

// The bands move one row on: each loses the row it leaves and gains the one it reaches.
VKRLIB_VECTOR_CLONES void RollBands(BandSum* __restrict top, BandSum* __restrict bottom,
                                    const unsigned char* inTop, const unsigned char* outTop,
                                    const unsigned char* inBottom, const unsigned char* outBottom,
                                    std::size_t n) {
  for (std::size_t x = 0; x < n; ++x) {
    top[x] = static_cast<BandSum>(top[x] + inTop[x] - outTop[x]);
    bottom[x] = static_cast<BandSum>(bottom[x] + inBottom[x] - outBottom[x]);
  }
}

// Sums of kCrossHalf neighbouring columns of a band: the quadrants' sums.
VKRLIB_VECTOR_CLONES void QuadrantSums(const BandSum* __restrict band, BandSum* __restrict out,
                                       std::size_t n) {
  for (std::size_t x = 0; x + kCrossHalf <= n; ++x) {
    BandSum sum = 0;
    for (int j = 0; j < kCrossHalf; ++j) sum = static_cast<BandSum>(sum + band[x + j]);
    out[x] = sum;
  }
}

// Marks the windows whose four quadrants differ enough from the centre pixel; trunc(s / k)
// compared with the centre becomes s compared with multiples of k, without a division.
// Answers whether any window is marked.
VKRLIB_VECTOR_CLONES unsigned ScreenQuadrants(const unsigned char* __restrict centre,
                                              const BandSum* __restrict top,
                                              const BandSum* __restrict bottom,
                                              std::uint8_t* __restrict marked,
                                              std::size_t windows) {
  constexpr int c = kCrossHalf;
  unsigned any = 0;
  for (std::size_t l = 0; l < windows; ++l) {
    const BandSum gc = centre[l + c];
    const BandSum low = static_cast<BandSum>((c * c) * (gc - kLowestThreshold + 1));
    const BandSum high = static_cast<BandSum>((c * c) * (gc + kLowestThreshold));
    const BandSum q1 = top[l], q2 = top[l + c + 1], q3 = bottom[l + c + 1], q4 = bottom[l];
    const unsigned pass =
        (unsigned(q1 < low) | unsigned(q1 >= high)) & (unsigned(q2 < low) | unsigned(q2 >= high)) &
        (unsigned(q3 < low) | unsigned(q3 >= high)) & (unsigned(q4 < low) | unsigned(q4 >= high));
    marked[l] = static_cast<std::uint8_t>(pass);
    any |= pass;
  }
  return any;
}

// Screens a row of uniform-window anchors on green: the window's three other corners and
// its centre must lie within the tolerance of the anchor pixel. In bytes throughout, so
// that a vector unit takes many anchors at once. Answers whether any anchor passed.
VKRLIB_VECTOR_CLONES unsigned ScreenUniform(const unsigned char* __restrict anchor,
                                            const unsigned char* __restrict nearFar,
                                            const unsigned char* __restrict acrossNear,
                                            const unsigned char* __restrict acrossFar,
                                            const unsigned char* __restrict centre,
                                            std::uint8_t* __restrict marked, std::size_t count,
                                            unsigned char tol) {
  unsigned char any = 0;
  for (std::size_t l = 0; l < count; ++l) {
    const unsigned char g0 = anchor[l];
    const auto near = [&](unsigned char v) {
      const unsigned char d = static_cast<unsigned char>(v > g0 ? v - g0 : g0 - v);
      return static_cast<unsigned char>(d <= tol);
    };
    const unsigned char pass = static_cast<unsigned char>(
        near(nearFar[l]) & near(acrossNear[l]) & near(acrossFar[l]) & near(centre[l]));
    marked[l] = pass;
    any |= pass;
  }
  return any;
}

// The contrast a mark needs around its centre: a dark mark more than a bright one.
int MarkThreshold(int r, int g, int b) {
  if (r < 100 || g < 100 || b < 100) return 100;
  if (r < 180 || g < 180 || b < 180) return 120;
  return 70;
}

// The three channels of a window copy.
struct Matrices {
  explicit Matrices(int n)
      : n(n),
        storage(3 * static_cast<std::size_t>(n) * n),
        columns(3 * static_cast<std::size_t>(n)) {
    for (int c = 0; c < 3; ++c)
      for (int j = 0; j < n; ++j)
        columns[static_cast<std::size_t>(c) * n + j] =
            storage.data() + (static_cast<std::size_t>(c) * n + j) * n;
  }
  unsigned char** channel(int c) { return columns.data() + static_cast<std::size_t>(c) * n; }

  int n;
  std::vector<unsigned char> storage;
  std::vector<unsigned char*> columns;
};

// One quarter of the picture to scan: anchors from (startX, startY) in steps of (sx, sy),
// the window's element [j][i] being the pixel (x0 + sx * j, y0 + sy * i).
struct Quarter {
  int sx, sy;
  std::int64_t startX, endX;  // inclusive
  std::int64_t startY, endY;
};

class Scanner {
public:
  Scanner(const unsigned char* const planes[3], std::uint32_t width, std::uint32_t height,
          int patchType)
      : m_planes(planes),
        m_width(width),
        m_height(height),
        m_type(patchType),
        m_n(VKRLib_CornerSearch::WindowSize(patchType)),
        m_matrices(m_n) {}

  // The first anchor of the quarter whose window is uniform, in scan order; writes the
  // corner found. Anchors whose window would leave the planes are skipped, so a quarter
  // of a picture smaller than the window finds nothing.
  bool FindUniformCorner(const Quarter& q, VKRLib_Point* corner) {
    const std::int64_t reach = m_n - 1;
    const std::int64_t lowX = q.sx > 0 ? 0 : reach;
    const std::int64_t highX =
        q.sx > 0 ? std::int64_t(m_width) - 1 - reach : std::int64_t(m_width) - 1;
    const std::int64_t lowY = q.sy > 0 ? 0 : reach;
    const std::int64_t highY =
        q.sy > 0 ? std::int64_t(m_height) - 1 - reach : std::int64_t(m_height) - 1;
    Quarter c = q;
    if (q.sx > 0) {
      c.startX = std::max(c.startX, lowX);
      c.endX = std::min(c.endX, highX);
      if (c.startX > c.endX) return false;
    } else {
      c.startX = std::min(c.startX, highX);
      c.endX = std::max(c.endX, lowX);
      if (c.startX < c.endX) return false;
    }
    if (q.sy > 0) {
      c.startY = std::max(c.startY, lowY);
      c.endY = std::min(c.endY, highY);
      if (c.startY > c.endY) return false;
    } else {
      c.startY = std::min(c.startY, highY);
      c.endY = std::max(c.endY, lowY);
      if (c.startY < c.endY) return false;
    }
    return FindUniform(c, corner);
  }

private:
  unsigned char Pixel(int channel, std::int64_t x, std::int64_t y) const {
    return m_planes[channel][static_cast<std::size_t>(y) * m_width + static_cast<std::size_t>(x)];
  }

  // Copies the window and lets SearchPosition decide, so that every corner found is
  // one that SearchPosition accepts.
  bool Confirm(const Quarter& q, std::int64_t x0, std::int64_t y0, VKRLib_Point* corner) {
    for (int c = 0; c < 3; ++c) {
      unsigned char** m = m_matrices.channel(c);
      for (int j = 0; j < m_n; ++j)
        for (int i = 0; i < m_n; ++i) m[j][i] = Pixel(c, x0 + q.sx * j, y0 + q.sy * i);
    }
    VKRLib_Point found{};
    if (!VKRLib_Brivant::SearchPosition(m_n, m_n, m_type, m_matrices.channel(0),
                                        m_matrices.channel(1), m_matrices.channel(2), &found))
      return false;
    corner->x = static_cast<std::int32_t>(x0 + q.sx * found.x);
    corner->y = static_cast<std::int32_t>(y0 + q.sy * found.y);
    return true;
  }

  // Uniform windows. A row of anchors is first screened on green at once: the window's
  // three other corners and its centre must lie within the tolerance of the anchor
  // pixel. The anchors left are tested in place, stopping at the first pixel that
  // differs, before the window is copied.
  bool FindUniform(const Quarter& q, VKRLib_Point* corner) {
    const int tol = VKRLib_CornerSearch::kUniformTolerance;
    const std::int64_t far = m_n - 1, mid = m_n / 2;
    // Windows by their left column; the anchor is the window's corner towards the
    // picture's corner.
    const std::int64_t lFirst = std::min(q.startX, q.endX) - (q.sx > 0 ? 0 : far);
    const std::size_t count = static_cast<std::size_t>((q.endX - q.startX) * q.sx + 1);
    std::vector<std::uint8_t> screened(count);
    const unsigned char* g = m_planes[1];
    for (std::int64_t y0 = q.startY;; y0 += q.sy) {
      const unsigned char* near = g + static_cast<std::size_t>(y0) * m_width + lFirst;
      const unsigned char* across =
          g + static_cast<std::size_t>(y0 + q.sy * far) * m_width + lFirst;
      const unsigned char* centre =
          g + static_cast<std::size_t>(y0 + q.sy * mid) * m_width + lFirst;
      // Columns of the anchor and of the window's far side, from its left column.
      const std::int64_t a = q.sx > 0 ? 0 : far, f = far - a;
      std::uint8_t* out = screened.data();
      const unsigned any = ScreenUniform(near + a, near + f, across + a, across + f, centre + mid,
                                         out, count, static_cast<unsigned char>(tol));
      if (any) {
        // Anchors in scan order: from the left for a left corner, from the right for a right
        // one; the next screened one by memchr.
        const auto tryAt = [&](std::size_t l) {
          const std::int64_t x0 = lFirst + static_cast<std::int64_t>(l) + a;
          return UniformInPlace(q, x0, y0, tol) && Confirm(q, x0, y0, corner);
        };
        if (q.sx > 0) {
          const std::uint8_t* p = out;
          const std::uint8_t* end = out + count;
          while (p < end && (p = static_cast<const std::uint8_t*>(std::memchr(p, 1, end - p)))) {
            if (tryAt(static_cast<std::size_t>(p - out))) return true;
            ++p;
          }
        } else {
          std::size_t len = count;
          while (len > 0) {
            const auto* p = static_cast<const std::uint8_t*>(memrchr(out, 1, len));
            if (!p) break;
            if (tryAt(static_cast<std::size_t>(p - out))) return true;
            len = static_cast<std::size_t>(p - out);
          }
        }
      }
      if (y0 == q.endY) return false;
    }
  }

  bool UniformInPlace(const Quarter& q, std::int64_t x0, std::int64_t y0, int tol) const {
    const int r0 = Pixel(0, x0, y0), g0 = Pixel(1, x0, y0), b0 = Pixel(2, x0, y0);
    for (int i = 0; i < m_n; ++i) {
      const std::size_t row = static_cast<std::size_t>(y0 + q.sy * i) * m_width;
      for (int j = 0; j < m_n; ++j) {
        const std::size_t k = row + static_cast<std::size_t>(x0 + q.sx * j);
        if (std::abs(m_planes[0][k] - r0) > tol || std::abs(m_planes[1][k] - g0) > tol ||
            std::abs(m_planes[2][k] - b0) > tol)
          return false;
      }
    }
    return true;
  }

public:
  // Cross marks: both corners of one half of the picture (upper-left and upper-right,
  // or lower-right and lower-left) in one sweep over its rows. The green channel alone
  // rules out almost every window: its cross and quadrant means, kept as running sums,
  // must already pass the mark's tests at the lowest threshold, and only such windows
  // are copied for SearchPosition. The tests are the same whichever corner a window is
  // seen from, so both corners of the half share them.
  void SweepCross(bool upper, VKRLib_Point* leftCorner, VKRLib_Point* rightCorner, bool* leftFound,
                  bool* rightFound) {
    constexpr int n = VKRLib_CornerSearch::kWindowCross;
    constexpr int c = kCrossHalf;
    const std::int64_t w = m_width, h = m_height;
    if (w < n || h < n) return;
    // Windows by their top row t and left column l; the upper corners' anchors lie on
    // the window's top row, the lower ones' on its bottom row; the left corners' on
    // its left column, the right ones' on its right column.
    const std::int64_t step = upper ? 1 : -1;
    const std::int64_t tFirst = upper ? 0 : h - n;
    const std::int64_t tLast =
        upper ? std::min(h / 2 - 1, h - n) : std::max(h - h / 2 + 1, std::int64_t(n - 1)) - (n - 1);
    if (upper ? tFirst > tLast : tFirst < tLast) return;
    const std::int64_t leftLast = std::min(w / 2 - 1, w - n);  // ascending from 0
    const std::int64_t rightLast =
        std::max(w - w / 2, std::int64_t(n - 1)) - (n - 1);  // descending from w - n
    const Quarter leftQ{+1, upper ? +1 : -1, 0, 0, 0, 0};
    const Quarter rightQ{-1, upper ? +1 : -1, 0, 0, 0, 0};

    const unsigned char* g = m_planes[1];
    auto row = [&](std::int64_t y) { return g + static_cast<std::size_t>(y) * m_width; };
    const std::size_t cols = m_width;
    const std::size_t windows = cols - (n - 1);
    // Ten rows or columns of bytes sum to at most 2550, a quadrant to 25500 and the
    // cross to 10455: 16 bits hold every sum and every bound compared with it.
    using Sum = BandSum;
    std::vector<Sum> bandTop(cols, 0), bandBottom(cols, 0);
    std::vector<Sum> boxTop(cols, 0), boxBottom(cols, 0);
    std::vector<std::uint8_t> candidate(windows, 0);

    for (std::int64_t t = tFirst;; t += step) {
      if (t == tFirst) {
        for (int i = 0; i < n; ++i) {
          if (i == c) continue;
          const unsigned char* r = row(t + i);
          Sum* band = i < c ? bandTop.data() : bandBottom.data();
          for (std::size_t x = 0; x < cols; ++x) band[x] = static_cast<Sum>(band[x] + r[x]);
        }
      } else {
        const std::int64_t prev = t - step;
        const unsigned char *inT, *outT, *inB, *outB;
        if (upper) {
          inT = row(prev + c), outT = row(prev), inB = row(prev + n), outB = row(prev + c + 1);
        } else {
          inT = row(t), outT = row(prev + c - 1), inB = row(t + c + 1), outB = row(prev + n - 1);
        }
        RollBands(bandTop.data(), bandBottom.data(), inT, outT, inB, outB, cols);
      }
      const unsigned char* centre = row(t + c);
      const Sum* __restrict bt = bandTop.data();
      const Sum* __restrict bb = bandBottom.data();
      // The quadrants first: they rule out nearly every window.
      QuadrantSums(bt, boxTop.data(), cols);
      QuadrantSums(bb, boxBottom.data(), cols);
      std::uint8_t* cand = candidate.data();
      const unsigned any = ScreenQuadrants(centre, boxTop.data(), boxBottom.data(), cand, windows);
      // The rest of the green test for the windows left: the cross, and the
      // quadrants again at the threshold the centre pixel's colour sets.
      const std::size_t centreRow = static_cast<std::size_t>(t + c) * m_width;
      auto greenPasses = [&](std::int64_t l) {
        const int gc = centre[l + c];
        int arms = 0;
        for (int j = 0; j < c; ++j) arms += centre[l + j] + centre[l + c + 1 + j];
        const int cross = arms + gc + bt[l + c] + bb[l + c];
        if (cross < (2 * n - 1) * (gc - VKRLib_CornerSearch::kCrossTolerance + 1) ||
            cross >= (2 * n - 1) * (gc + VKRLib_CornerSearch::kCrossTolerance))
          return false;
        const std::size_t k = centreRow + static_cast<std::size_t>(l + c);
        const int threshold = MarkThreshold(m_planes[0][k], gc, m_planes[2][k]);
        const int low = (c * c) * (gc - threshold + 1), high = (c * c) * (gc + threshold);
        for (int q :
             {int(boxTop[l]), int(boxTop[l + c + 1]), int(boxBottom[l + c + 1]), int(boxBottom[l])})
          if (q >= low && q < high) return false;
        return true;
      };
      if (any) {
        const std::int64_t y0 = upper ? t : t + n - 1;
        if (!*leftFound) {
          // Forwards from the left: the next candidate by memchr.
          const std::uint8_t* p = cand;
          const std::uint8_t* end = cand + leftLast + 1;
          while (p < end && (p = static_cast<const std::uint8_t*>(std::memchr(p, 1, end - p)))) {
            const std::int64_t l = p - cand;
            if (greenPasses(l) && Confirm(leftQ, l, y0, leftCorner)) {
              *leftFound = true;
              break;
            }
            ++p;
          }
        }
        if (!*rightFound) {
          // Backwards from the right.
          std::size_t len = static_cast<std::size_t>(w - n + 1 - rightLast);
          const std::uint8_t* base = cand + rightLast;
          while (len > 0) {
            const auto* p = static_cast<const std::uint8_t*>(memrchr(base, 1, len));
            if (!p) break;
            const std::int64_t l = p - cand;
            if (greenPasses(l) && Confirm(rightQ, l + n - 1, y0, rightCorner)) {
              *rightFound = true;
              break;
            }
            len = static_cast<std::size_t>(p - base);
          }
        }
      }
      if ((*leftFound && *rightFound) || t == tLast) return;
    }
  }

private:
  const unsigned char* const* m_planes;
  std::uint32_t m_width;
  std::uint32_t m_height;
  int m_type;
  int m_n;
  Matrices m_matrices;
};

// Differences between a channel's centre and its region means decide a cross mark.
bool CrossMark(unsigned char** ch[3], VKRLib_Point* found) {
  constexpr int n = VKRLib_CornerSearch::kWindowCross;
  constexpr int c = n / 2;
  int centre[3], cross[3], quad[3][4];
  for (int k = 0; k < 3; ++k) {
    unsigned char** m = ch[k];
    int sumCross = 0;
    int sums[4] = {0, 0, 0, 0};
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) {
        const int v = m[j][i];
        if (j == c || i == c)
          sumCross += v;
        else if (j < c && i < c)
          sums[0] += v;
        else if (j > c && i < c)
          sums[1] += v;
        else if (j > c && i > c)
          sums[2] += v;
        else
          sums[3] += v;
      }
    centre[k] = m[c][c];
    cross[k] = sumCross / (2 * n - 1);
    for (int qd = 0; qd < 4; ++qd) quad[k][qd] = sums[qd] / (c * c);
  }
  for (int k = 0; k < 3; ++k)
    if (std::abs(centre[k] - cross[k]) >= VKRLib_CornerSearch::kCrossTolerance) return false;
  const int threshold = MarkThreshold(centre[0], centre[1], centre[2]);
  for (int qd = 0; qd < 4; ++qd)
    for (int k = 0; k < 3; ++k)
      if (std::abs(centre[k] - quad[k][qd]) < threshold) return false;
  found->x = c;
  found->y = c;
  return true;
}

bool UniformWindow(int width, int height, unsigned char** ch[3]) {
  for (int k = 0; k < 3; ++k) {
    const int ref = ch[k][0][0];
    for (int j = 0; j < width; ++j)
      for (int i = 0; i < height; ++i)
        if (std::abs(ch[k][j][i] - ref) > VKRLib_CornerSearch::kUniformTolerance) return false;
  }
  return true;
}

}  // namespace

int VKRLib_CornerSearch::WindowSize(int patchType) {
  return patchType == 4 || patchType == 5 ? kWindowUniform : kWindowCross;
}

int VKRLib_Brivant::SearchPosition(int width, int height, int patchType, unsigned char** red,
                                   unsigned char** green, unsigned char** blue,
                                   VKRLib_Point* found) {
  if (!red || !green || !blue || width < 1 || height < 1) return 0;
  unsigned char** ch[3] = {red, green, blue};
  if (IsUniformType(patchType)) return UniformWindow(width, height, ch) ? 1 : 0;
  // A cross mark is judged on a window of exactly its own size.
  if (width != VKRLib_CornerSearch::kWindowCross || height != VKRLib_CornerSearch::kWindowCross ||
      !found)
    return 0;
  return CrossMark(ch, found) ? 1 : 0;
}

int VKRLib_Brivant::AutoPositionAlignment(VKRLib_Image* image, int patchType,
                                          VKRLib_Point* upperLeft, VKRLib_Point* upperRight,
                                          VKRLib_Point* lowerRight, VKRLib_Point* lowerLeft) {
  if (!image) return 0;
  std::uint32_t width = 0, height = 0;
  unsigned char** planes = nullptr;
  if (image->GetWidth(&width) != 0 || image->GetHeight(&height) != 0 ||
      image->GetPixels(planes) != 0 || !planes)
    return 0;
  const unsigned char* const rgb[3] = {planes[0], planes[1], planes[2]};
  return VKRLib_CornerSearch::Search(rgb, width, height, patchType, upperLeft, upperRight,
                                     lowerRight, lowerLeft);
}

int VKRLib_CornerSearch::Search(const unsigned char* const planes[3], std::uint32_t width,
                                std::uint32_t height, int patchType, VKRLib_Point* upperLeft,
                                VKRLib_Point* upperRight, VKRLib_Point* lowerRight,
                                VKRLib_Point* lowerLeft) {
  if (!planes || !planes[0] || !planes[1] || !planes[2] || !upperLeft || !upperRight ||
      !lowerRight || !lowerLeft)
    return 0;
  const std::int64_t w = width, h = height;
  const std::int64_t hw = w / 2, hh = h / 2;
  // Upper corners scan rows 0 .. H/2 - 1, lower ones H - 1 down to H - H/2 + 1.
  const Quarter quarters[4] = {
      {+1, +1, 0, hw - 1, 0, hh - 1},
      {-1, +1, w - 1, w - hw, 0, hh - 1},
      {-1, -1, w - 1, w - hw, h - 1, h - hh + 1},
      {+1, -1, 0, hw - 1, h - 1, h - hh + 1},
  };
  static const char* const kLabels[4] = {"(1) Upper Left", "(2) Upper Right", "(3) Lower Right",
                                         "(4) Lower Left"};
  VKRLib_Point* corners[4] = {upperLeft, upperRight, lowerRight, lowerLeft};
  bool found[4] = {false, false, false, false};
  {
    Scanner scanner(planes, width, height, patchType);
    if (IsUniformType(patchType)) {
      for (int k = 0; k < 4; ++k) found[k] = scanner.FindUniformCorner(quarters[k], corners[k]);
    } else {
      scanner.SweepCross(true, upperLeft, upperRight, &found[0], &found[1]);
      scanner.SweepCross(false, lowerLeft, lowerRight, &found[3], &found[2]);
    }
    for (int k = 0; k < 4; ++k)
      std::printf("[%s Coord.] Position Alignment Result : %s\n", kLabels[k],
                  found[k] ? "Success!" : "Failed...");
  }
  std::fflush(stdout);

  bool known[4] = {found[0], found[1], found[2], found[3]};
  if (!found[0] && found[1] && found[3]) {
    *upperLeft = {lowerLeft->x, upperRight->y};
    known[0] = true;
  }
  if (!found[1] && found[2] && known[0]) {
    *upperRight = {lowerRight->x, upperLeft->y};
    known[1] = true;
  }
  if (!found[2] && found[3] && known[1]) {
    *lowerRight = {upperRight->x, lowerLeft->y};
    known[2] = true;
  }
  if (!found[3] && known[0] && known[2]) {
    *lowerLeft = {upperLeft->x, lowerRight->y};
    known[3] = true;
  }
  return known[0] && known[1] && known[2] && known[3] ? 1 : 0;
}

int VKRLib_Brivant::outerproduct(VKRLib_Point a, VKRLib_Point b, VKRLib_Point c) {
  // The differences of two 32-bit coordinates need 33 bits, so they are taken in 64
  // bits and their products in 128: no pair of corner points can overflow the test.
  using Wide = __int128;
  const Wide lhs = Wide(std::int64_t(b.x) - a.x) * Wide(std::int64_t(c.y) - b.y);
  const Wide rhs = Wide(std::int64_t(b.y) - a.y) * Wide(std::int64_t(c.x) - b.x);
  return lhs > rhs ? 1 : 0;
}

int VKRLib_Brivant::IsValidCalcPatchPoint(VKRLib_Point p1, VKRLib_Point p2, VKRLib_Point p3,
                                          VKRLib_Point p4) {
  // Each turn (p[k+1] - p[k]) x (p[k+2] - p[k+1]) must be strictly positive.
  const VKRLib_Point p[4] = {p1, p2, p3, p4};
  for (int k = 0; k < 4; ++k)
    if (!outerproduct(p[k], p[(k + 1) % 4], p[(k + 2) % 4])) return 0;
  return 1;
}
