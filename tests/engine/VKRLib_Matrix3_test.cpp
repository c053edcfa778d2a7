/*
 * Pins the column-by-column storage of the 3 x 3 matrix and the order of its products, using
 * values that multiply exactly, so results are compared without a tolerance.
 */
#include "VKRLib_Types.h"

#include <gtest/gtest.h>

namespace {

const _VKRLIB_MATRIX3 kSample{{1, 2, 3, 4, 5, 6, 7, 8, 10}};  // columns (1,2,3) (4,5,6) (7,8,10)

}  // namespace

TEST(VKRLibMatrix3, MultipliesColumnVector) {
  const VKRLib_Matrix3 a(kSample);
  // Gives the first column minus the third, (-6, -6, -7); read row by row, x would be 1 - 3 = -2.
  const _VKRLIB_VECTOR3 r = a.Mul(_VKRLIB_VECTOR3{1, 0, -1});
  EXPECT_EQ(r.x, 1 - 7);
  EXPECT_EQ(r.y, 2 - 8);
  EXPECT_EQ(r.z, 3 - 10);

  const _VKRLIB_VECTOR3 v{2.5, -1.0, 4.0};
  const _VKRLIB_VECTOR3 u = VKRLib_Matrix3::m_unit.Mul(v);
  EXPECT_EQ(u.x, v.x);
  EXPECT_EQ(u.y, v.y);
  EXPECT_EQ(u.z, v.z);
  const _VKRLIB_VECTOR3 z = VKRLib_Matrix3::m_zero.Mul(v);
  EXPECT_EQ(z.x, 0.0);
  EXPECT_EQ(z.y, 0.0);
  EXPECT_EQ(z.z, 0.0);
}

TEST(VKRLibMatrix3, MultipliesMatrices) {
  const VKRLib_Matrix3 a(kSample);
  const _VKRLIB_MATRIX3 same = a.Mul(VKRLib_Matrix3::m_unit);
  const _VKRLIB_MATRIX3 left = VKRLib_Matrix3::m_unit.Mul(kSample);
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(same.m[i], kSample.m[i]);
    EXPECT_EQ(left.m[i], kSample.m[i]);
  }
  // A column swap on the right exchanges the columns of a.
  const _VKRLIB_MATRIX3 swapCols{{0, 1, 0, 1, 0, 0, 0, 0, 1}};
  // The order matters: with the swap on the left, rows would change places and the result would
  // begin 2, 1, 3.
  const _VKRLIB_MATRIX3 s = a.Mul(swapCols);
  const double expected[9] = {4, 5, 6, 1, 2, 3, 7, 8, 10};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(s.m[i], expected[i]) << i;
}
