/*
 * Holds a table of points in one owned heap array and converts x to y along the straight lines
 * between them. SetPoint is the way in: it copies the points, sorts them on request and levels the
 * end runs, and copying, assignment and reversal all go through it. Convert then does a binary
 * search that relies on ascending x and remembers the segment it found.
 */
#include "VKRLib_CnvPolyLine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

namespace {

// Point sets this small (one shot's patches) are sorted in place without the general sort.
constexpr int kExchangeSortLimit = 16;

// A total order on x, NaN last, so that the general sort never sees an inconsistent
// comparison.
bool xLess(const _VKRLIB_VECTOR2& a, const _VKRLIB_VECTOR2& b) {
  if (std::isnan(a.x)) return false;
  return std::isnan(b.x) || a.x < b.x;
}

void sortByX(_VKRLIB_VECTOR2* p, int count) {
  bool ordered = true;
  for (int i = 0; i + 1 < count && ordered; ++i) ordered = !(p[i].x > p[i + 1].x);
  // Points already in order return untouched, so equal x keep their sequence; neither sort below
  // preserves it.
  if (ordered) return;
  if (count < kExchangeSortLimit) {
    for (int i = 0; i <= count - 2; ++i)
      for (int j = i + 1; j <= count - 1; ++j)
        if (p[i].x > p[j].x) std::swap(p[i], p[j]);
  } else {
    std::sort(p, p + count, xLess);
  }
}

// Points sharing the first x all take the lowest y of that run, points sharing the last x
// the highest, so that a conversion beyond either end answers the extreme level.
void flattenEnds(_VKRLIB_VECTOR2* p, int count) {
  int k = 1;
  while (k < count && !(p[k].x > p[0].x)) ++k;
  if (k >= 2) {
    double lowest = p[0].y;
    for (int i = 1; i < k; ++i) lowest = std::min(lowest, p[i].y);
    for (int i = 1; i < k; ++i) p[i].y = lowest;
  }
  const int last = count - 1;
  int j = last - 1;
  while (j >= 0 && !(p[j].x < p[last].x)) --j;
  // An x equal to the last one ends its search at the second-last point with dx 0 and answers that
  // point's y, so the run's maximum has to reach that point.
  if (j < count - 2) {
    double highest = p[j + 1].y;
    for (int i = j + 2; i <= last; ++i) highest = std::max(highest, p[i].y);
    for (int i = j + 1; i <= count - 2; ++i) p[i].y = highest;
  }
}

}  // namespace

VKRLib_CnvPolyLine::VKRLib_CnvPolyLine(const VKRLib_CnvPolyLine& other) {
  SetPoint(other.m_pPoints, other.m_nPointCount, 0);
}

VKRLib_CnvPolyLine& VKRLib_CnvPolyLine::operator=(const VKRLib_CnvPolyLine& other) {
  if (this != &other) {
    // SetPoint refuses a count of 1 and would leave the old points in place, so a source that
    // short empties this polyline here.
    if (other.m_nPointCount < 2)
      freePoints();
    else
      SetPoint(other.m_pPoints, other.m_nPointCount, 0);
    m_nSearchIndex = -1;
  }
  return *this;
}

VKRLib_CnvPolyLine::~VKRLib_CnvPolyLine() {
  freePoints();
}

void VKRLib_CnvPolyLine::freePoints() {
  delete[] m_pPoints;
  m_pPoints = nullptr;
  m_nPointCount = 0;
}

void VKRLib_CnvPolyLine::NewPoint(int count) {
  freePoints();
  if (count < 1) return;
  m_pPoints = new (std::nothrow) _VKRLIB_VECTOR2[static_cast<std::size_t>(count)]();
  // The count is set only once memory exists, so a failed allocation leaves an empty polyline.
  m_nPointCount = m_pPoints ? count : 0;
}

int VKRLib_CnvPolyLine::SetPoint(const _VKRLIB_VECTOR2* points, int count, unsigned char sort) {
  if (count == 0) {
    freePoints();
    m_nSearchIndex = -1;
    return 0;
  }
  if (count < 2 || !points) return -1;
  if (count != m_nPointCount) {
    // Copy before freeing: the source may be this polyline's own array.
    std::unique_ptr<_VKRLIB_VECTOR2[]> fresh(new (std::nothrow)
                                                 _VKRLIB_VECTOR2[static_cast<std::size_t>(count)]);
    if (!fresh) return -1;
    std::memcpy(fresh.get(), points, sizeof(_VKRLIB_VECTOR2) * static_cast<std::size_t>(count));
    freePoints();
    m_pPoints = fresh.release();
    m_nPointCount = count;
  } else if (points != m_pPoints) {
    // The array is reused for an equal count; memmove allows a source that overlaps it.
    std::memmove(m_pPoints, points, sizeof(_VKRLIB_VECTOR2) * static_cast<std::size_t>(count));
  }
  if (sort) sortByX(m_pPoints, count);
  // This runs for unsorted calls too, so a caller passing sort 0 must supply ascending x.
  flattenEnds(m_pPoints, count);
  m_nSearchIndex = -1;
  return 0;
}

double VKRLib_CnvPolyLine::Convert(const double& x, unsigned char clamp) const {
  const int count = m_nPointCount;
  if (count < 2 || !m_pPoints) return x;
  const _VKRLIB_VECTOR2* p = m_pPoints;
  if (clamp) {
    if (x < p[0].x) return p[0].y;
    if (x > p[count - 1].x) return p[count - 1].y;
  }
  // Neighbouring conversions usually fall into the same segment, so the search starts
  // from the last one found.
  int i = (m_nSearchIndex >= 0 && m_nSearchIndex <= count - 2) ? m_nSearchIndex : (count - 1) / 2;
  int lo = 0;
  int hi = count - 2;
  for (;;) {
    if (x >= p[i].x) {
      if (i >= hi || p[i + 1].x > x) break;
      lo = i;
      i = (i + 1 + hi) / 2;
    } else {
      if (i <= lo) break;
      i = i - 1;
      if (x >= p[i].x) break;
      hi = i;
      i = (i + lo) / 2;
    }
  }
  m_nSearchIndex = i;
  // Without clamp, an x outside the table extends the end segment's line: (0, 0) and (2, 10) give
  // 15 at x = 3. A dx of 0 would divide by zero, so the point's own y answers.
  const double dx = p[i + 1].x - p[i].x;
  double y = dx == 0.0 ? p[i].y : p[i].y + (p[i + 1].y - p[i].y) * (x - p[i].x) / dx;
  if (clamp) y = y < 0.0 ? 0.0 : (y > 1.0 ? 1.0 : y);
  return y;
}

int VKRLib_CnvPolyLine::SetReverse(const VKRLib_CnvPolyLine& source) {
  if (source.m_nPointCount < 2 || !source.m_pPoints) {
    freePoints();
    m_nSearchIndex = -1;
    return 0;
  }
  const int count = source.m_nPointCount;
  std::unique_ptr<_VKRLIB_VECTOR2[]> swapped(new (std::nothrow)
                                                 _VKRLIB_VECTOR2[static_cast<std::size_t>(count)]);
  if (!swapped) return -1;
  for (int i = 0; i < count; ++i)
    swapped[i] = _VKRLIB_VECTOR2{source.m_pPoints[i].y, source.m_pPoints[i].x};
  // The separate array lets the source be this polyline itself. Equal levels become end runs: (0,
  // 0), (1, 0), (2, 255) reverses to (0, 0), (0, 0), (255, 2), so level 127.5 gives 1.
  return SetPoint(swapped.get(), count, 1);
}

int VKRLib_CnvPolyLine::operator==(const VKRLib_CnvPolyLine& other) const {
  if (m_nPointCount != other.m_nPointCount) return 0;
  if (m_nPointCount <= 0) return 1;
  for (int i = 0; i < m_nPointCount; ++i) {
    const _VKRLIB_VECTOR2& a = m_pPoints[i];
    const _VKRLIB_VECTOR2& b = other.m_pPoints[i];
    // The negated test makes a NaN coordinate unequal even to itself.
    if (!(a.x == b.x && a.y == b.y)) return 0;
  }
  return 1;
}
