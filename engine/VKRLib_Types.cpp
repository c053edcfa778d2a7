/*
 * Multiplies 3x3 matrices stored by column; the matrix product sends each column of b through the
 * vector product, so m[3 * j] onward is column j of the result.
 */
#include "VKRLib_Types.h"

_VKRLIB_VECTOR3 VKRLib_Matrix3::Mul(const _VKRLIB_VECTOR3& v) const {
  _VKRLIB_VECTOR3 r;
  double* out[3] = {&r.x, &r.y, &r.z};
  for (int i = 0; i < 3; ++i) *out[i] = v.x * m[i] + v.y * m[3 + i] + v.z * m[6 + i];
  return r;
}

_VKRLIB_MATRIX3 VKRLib_Matrix3::Mul(const _VKRLIB_MATRIX3& b) const {
  _VKRLIB_MATRIX3 r;
  for (int j = 0; j < 3; ++j) {
    const _VKRLIB_VECTOR3 col = Mul(_VKRLIB_VECTOR3{b.m[3 * j], b.m[3 * j + 1], b.m[3 * j + 2]});
    r.m[3 * j] = col.x;
    r.m[3 * j + 1] = col.y;
    r.m[3 * j + 2] = col.z;
  }
  return r;
}
