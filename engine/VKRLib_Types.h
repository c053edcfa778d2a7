// Small value types the engine passes between its parts and to the windows.
#pragma once

#include <cstdint>

// Integer statuses of the engine operations.
inline constexpr int VKRLIB_SUCCESS = 0;
inline constexpr int VKRLIB_FAILURE = -1;

// A pair of reals; the element type of polyline point arrays.
struct _VKRLIB_VECTOR2 {
  double x;
  double y;
};

// One meter value or curve point: x is an exposure difference in EV, y a level 0 to 255.
class VKRLib_Vector2 : public _VKRLIB_VECTOR2 {
public:
  constexpr VKRLib_Vector2() : _VKRLIB_VECTOR2{0.0, 0.0} {}
  constexpr VKRLib_Vector2(double ax, double ay) : _VKRLIB_VECTOR2{ax, ay} {}
  constexpr VKRLib_Vector2(const _VKRLIB_VECTOR2& v) : _VKRLIB_VECTOR2{v} {}
};

struct _VKRLIB_VECTOR3 {
  double x;
  double y;
  double z;
};

// A 3x3 matrix stored as three column triples: m[0..2] is column 0, m[3..5] column 1,
// m[6..8] column 2.
struct _VKRLIB_MATRIX3 {
  double m[9];
};

class VKRLib_Matrix3 : public _VKRLIB_MATRIX3 {
public:
  constexpr VKRLib_Matrix3() : _VKRLIB_MATRIX3{} {}
  constexpr VKRLib_Matrix3(const _VKRLIB_MATRIX3& a) : _VKRLIB_MATRIX3{a} {}

  // Matrix times column vector.
  _VKRLIB_VECTOR3 Mul(const _VKRLIB_VECTOR3& v) const;
  // The product this x b.
  _VKRLIB_MATRIX3 Mul(const _VKRLIB_MATRIX3& b) const;

  static const VKRLib_Matrix3 m_zero;
  static const VKRLib_Matrix3 m_unit;
};

// Constant-initialised, so both hold their values before any engine code runs.
inline constexpr VKRLib_Matrix3 VKRLib_Matrix3::m_zero{
    _VKRLIB_MATRIX3{{0, 0, 0, 0, 0, 0, 0, 0, 0}}};
inline constexpr VKRLib_Matrix3 VKRLib_Matrix3::m_unit{
    _VKRLIB_MATRIX3{{1, 0, 0, 0, 1, 0, 0, 0, 1}}};

// A pixel position, x to the right and y downwards.
struct VKRLib_Point {
  std::int32_t x = 0;
  std::int32_t y = 0;
};

// A pixel rectangle.
struct VKRLib_Rect {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
};

// Embedded in every polyline; carries nothing.
class VKRLib_Spline {
public:
  VKRLib_Spline() = default;
  VKRLib_Spline(const VKRLib_Spline&) = default;
  VKRLib_Spline& operator=(const VKRLib_Spline&) = default;
  virtual ~VKRLib_Spline() = default;
};
