/*
 * Checks the polyline that maps x to y by linear interpolation: how points are stored, sorted and
 * flattened, how Convert reads them, and how lines are reversed, compared and copied. Points go in
 * through SetPoint, which keeps its own array, and Convert then finds the segment and remembers it
 * in m_nSearchIndex. makeLine and expectPoints carry most tests, the latter comparing coordinates
 * exactly.
 */
#include "VKRLib_Buffer.h"
#include "VKRLib_CnvPolyLine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

VKRLib_CnvPolyLine makeLine(const std::vector<_VKRLIB_VECTOR2>& pts, unsigned char sort = 0) {
  VKRLib_CnvPolyLine line;
  // EXPECT is needed here because the fatal ASSERT macros of gtest only compile in functions that
  // return void.
  EXPECT_EQ(line.SetPoint(pts.data(), static_cast<int>(pts.size()), sort), 0);
  return line;
}

void expectPoints(const VKRLib_CnvPolyLine& line, const std::vector<_VKRLIB_VECTOR2>& expected) {
  // A wrong count has to end the check here, since the loop indexes m_pPoints up to the expected
  // size.
  ASSERT_EQ(line.m_nPointCount, static_cast<int>(expected.size()));
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(line.m_pPoints[i].x, expected[i].x);
    EXPECT_EQ(line.m_pPoints[i].y, expected[i].y);
  }
}

}  // namespace

TEST(CnvPolyLine, NewPolylineIsEmpty) {
  VKRLib_CnvPolyLine line;
  EXPECT_EQ(line.m_nPointCount, 0);
  EXPECT_EQ(line.m_pPoints, nullptr);
  EXPECT_EQ(line.m_nSearchIndex, -1);
  EXPECT_EQ(line.Convert(3.25, 0), 3.25);
}

TEST(CnvPolyLine, RejectsOnePointAndEmptiesOnZero) {
  VKRLib_CnvPolyLine line = makeLine({{0, 1}, {1, 2}});
  const _VKRLIB_VECTOR2 one{5, 5};
  // A refused call returns -1 and keeps the old points; a count of 0 is valid even with a null
  // pointer and empties the line.
  EXPECT_EQ(line.SetPoint(&one, 1, 0), -1);
  EXPECT_EQ(line.SetPoint(&one, -2, 0), -1);
  EXPECT_EQ(line.SetPoint(nullptr, 3, 0), -1);
  expectPoints(line, {{0, 1}, {1, 2}});
  EXPECT_EQ(line.SetPoint(nullptr, 0, 0), 0);
  EXPECT_EQ(line.m_nPointCount, 0);
  EXPECT_EQ(line.m_pPoints, nullptr);

  VKRLib_CnvPolyLine single;
  single.SetPoint(&one, 1, 0);
  EXPECT_EQ(single.Convert(-7.5, 0), -7.5);
}

TEST(CnvPolyLine, FlattensEndRunsAndConverts) {
  // In the run at x = 2 the points before the last take their maximum, max(30, 40) = 40, and the
  // last keeps 35. Convert reads the inner value on a run (4 at x = 0) but the first point's 10
  // below it; halfway to (1, 20) it gives (4 + 20) / 2 = 12.
  VKRLib_CnvPolyLine line = makeLine({{0, 10}, {0, 4}, {1, 20}, {2, 30}, {2, 40}, {2, 35}});
  expectPoints(line, {{0, 10}, {0, 4}, {1, 20}, {2, 40}, {2, 40}, {2, 35}});
  const struct {
    double x;
    double y;
  } cases[] = {{0, 4}, {-1, 10}, {0.5, 12}, {2, 40}, {3, 40}, {1, 20}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(line.Convert(c.x, 0), c.y);
  }
}

TEST(CnvPolyLine, FlattensWhenAllPointsShareOneX) {
  VKRLib_CnvPolyLine line = makeLine({{1, 7}, {1, 3}, {1, 9}});
  // Leading run: 3, 3 after point 0; trailing run: max(7, 3) for points 0 and 1.
  expectPoints(line, {{1, 7}, {1, 7}, {1, 3}});
}

TEST(CnvPolyLine, SortsAndExtrapolates) {
  VKRLib_CnvPolyLine line = makeLine({{2, 1}, {0, 0}, {1, 5}}, 1);
  expectPoints(line, {{0, 0}, {1, 5}, {2, 1}});
  // Outside the points the end segments are extended: at 3 the slope of -4 gives 1 - 4 = -3, at -1
  // the slope of 5 gives 0 - 5 = -5. That last call leaves segment 0 as the search index.
  EXPECT_EQ(line.Convert(0.5, 0), 2.5);
  EXPECT_EQ(line.Convert(3, 0), -3);
  EXPECT_EQ(line.Convert(-1, 0), -5);
  EXPECT_EQ(line.m_nSearchIndex, 0);
}

TEST(CnvPolyLine, SortsLargeSetsIncludingNaN) {
  std::vector<_VKRLIB_VECTOR2> pts;
  // 17 and 40 share no factor, so i * 17 % 40 yields each of 0 to 39 once, in shuffled order.
  for (int i = 0; i < 40; ++i)
    pts.push_back({static_cast<double>((i * 17) % 40), static_cast<double>((i * 17) % 40) * 2});
  VKRLib_CnvPolyLine line = makeLine(pts, 1);
  for (int i = 0; i < 40; ++i) {
    EXPECT_EQ(line.m_pPoints[i].x, i);
    EXPECT_EQ(line.m_pPoints[i].y, 2 * i);
  }
  // Conversions anywhere along the line, in both directions, use the right segment.
  for (double x = 39.0; x >= 0.0; x -= 0.75) EXPECT_DOUBLE_EQ(line.Convert(x, 0), 2 * x);

  pts.push_back({std::numeric_limits<double>::quiet_NaN(), 0});
  // NaN compares false with every number, which can upset a plain less-than sort; it has to end up
  // last, at index 40 of 41.
  VKRLib_CnvPolyLine withNaN = makeLine(pts, 1);
  EXPECT_TRUE(std::isnan(withNaN.m_pPoints[40].x));
}

TEST(CnvPolyLine, ClampLimitsToUnitRange) {
  VKRLib_CnvPolyLine line = makeLine({{0, -1}, {1, 0.5}, {2, 3}});
  EXPECT_EQ(line.Convert(-5, 1), -1);  // below the first point: its y
  EXPECT_EQ(line.Convert(5, 1), 3);    // beyond the last point: its y
  // Between points the result is clamped to 0..1: -0.25 becomes 0 here and 1.75 becomes 1 at x =
  // 1.5, while 0.5 + 0.1 * 2.5 = 0.75 passes. The end values above stay unclamped.
  EXPECT_EQ(line.Convert(0.5, 1), 0.0);
  EXPECT_EQ(line.Convert(1.5, 1), 1.0);
  EXPECT_DOUBLE_EQ(line.Convert(1.1, 1), 0.75);
}

TEST(CnvPolyLine, ReversesSwappingAxes) {
  const struct {
    std::vector<_VKRLIB_VECTOR2> in;
    std::vector<_VKRLIB_VECTOR2> out;
  } cases[] = {
      {{{0, 0}, {1, 128}, {2, 255}}, {{0, 0}, {128, 1}, {255, 2}}},
      {{{0, 0}, {1, 0}, {2, 0}, {3, 128}, {4, 255}, {5, 255}},
       {{0, 0}, {0, 0}, {0, 0}, {128, 3}, {255, 5}, {255, 5}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in.size());
    VKRLib_CnvPolyLine source = makeLine(c.in);
    VKRLib_CnvPolyLine reversed;
    // Swapping the second case gives runs at x = 0 with y 0, 1, 2 and at x = 255 with y 4, 5. The
    // leading run collapses to its first value 0 and the trailing one to its last value 5.
    EXPECT_EQ(reversed.SetReverse(source), 0);
    expectPoints(reversed, c.out);
    // Reversing into itself works too.
    EXPECT_EQ(source.SetReverse(source), 0);
    expectPoints(source, c.out);
  }
  VKRLib_CnvPolyLine empty;
  VKRLib_CnvPolyLine target = makeLine({{0, 1}, {1, 2}});
  EXPECT_EQ(target.SetReverse(empty), 0);
  EXPECT_EQ(target.m_nPointCount, 0);
}

TEST(CnvPolyLine, ComparesExactly) {
  const std::vector<_VKRLIB_VECTOR2> pts{{0, 1}, {1, 2}, {2, 4}};
  VKRLib_CnvPolyLine a = makeLine(pts);
  VKRLib_CnvPolyLine b = makeLine(pts);
  EXPECT_EQ(a == b, 1);
  for (size_t i = 0; i < pts.size(); ++i) {
    for (int axis = 0; axis < 2; ++axis) {
      SCOPED_TRACE(i * 2 + axis);
      std::vector<_VKRLIB_VECTOR2> changed = pts;
      (axis ? changed[i].y : changed[i].x) += 1e-12;
      VKRLib_CnvPolyLine c = makeLine(changed);
      EXPECT_EQ(a == c, 0);
    }
  }
  std::vector<_VKRLIB_VECTOR2> nan = pts;
  nan[1].y = std::numeric_limits<double>::quiet_NaN();
  VKRLib_CnvPolyLine n1 = makeLine(nan);
  VKRLib_CnvPolyLine n2 = makeLine(nan);
  // NaN differs from itself, so even lines built from the same input compare unequal.
  EXPECT_EQ(n1 == n2, 0);
  EXPECT_EQ(VKRLib_CnvPolyLine() == VKRLib_CnvPolyLine(), 1);
  EXPECT_EQ(a == VKRLib_CnvPolyLine(), 0);
}

TEST(CnvPolyLine, CopiesThroughSetPoint) {
  VKRLib_CnvPolyLine a = makeLine({{0, 1}, {1, 2}, {2, 4}});
  // Convert stores a segment index in a, so the -1 expected in the copy proves that the search
  // state is not carried over.
  a.Convert(1.5, 0);
  VKRLib_CnvPolyLine copy(a);
  EXPECT_EQ(copy == a, 1);
  EXPECT_NE(copy.m_pPoints, a.m_pPoints);
  EXPECT_EQ(copy.m_nSearchIndex, -1);
  VKRLib_CnvPolyLine assigned = makeLine({{5, 5}, {6, 6}});
  assigned = a;
  EXPECT_EQ(assigned == a, 1);
  assigned = VKRLib_CnvPolyLine();
  EXPECT_EQ(assigned.m_nPointCount, 0);
}

TEST(CnvPolyLine, BufferOfPolylinesFreesTheirPoints) {
  VKRLib_Buffer<VKRLib_CnvPolyLine> curves;
  VKRLib_CnvPolyLine* lines = curves.NewFunc(3, 1);
  ASSERT_NE(lines, nullptr);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(lines[i].m_nPointCount, 0);
    EXPECT_EQ(lines[i].m_nSearchIndex, -1);
    const _VKRLIB_VECTOR2 pts[2] = {{0, 0}, {1, static_cast<double>(i)}};
    lines[i].SetPoint(pts, 2, 0);
  }
  // Refilling and destroying release every point array; ASan reports any leak.
  ASSERT_NE(curves.NewFunc(1, 1), nullptr);
  EXPECT_EQ(curves.m_pArray[0].m_nPointCount, 0);
}
