/*
 * Measures tilt as the direction between two points, folded by half a turn where it points
 * backwards and negated on output.
 */
#include "VKRLib_DistortionCnv.h"

#include <cmath>
#include <numbers>

int VKRLib_DistortionCnv::CalcRotateAngH(double* angle, const _VKRLIB_VECTOR2& p,
                                         const _VKRLIB_VECTOR2& q) const {
  const double ox = m_offsetP.x + m_offsetQ.x;
  const double oy = m_offsetP.y + m_offsetQ.y;
  const double dx = (p.x + ox) - (q.x + ox);
  const double dy = (p.y + oy) - (q.y + oy);
  double a = 0.0;
  if (std::hypot(dx, dy) != 0.0) {
    a = std::atan2(dy, dx);
    // A direction of 170 degrees becomes -10 here and is written as +10.
    if (a > std::numbers::pi / 2)
      a -= std::numbers::pi;
    else if (a < -std::numbers::pi / 2)
      a += std::numbers::pi;
  }
  // Two coincident points give -0.0, like every other tilt, negated.
  *angle = -a;
  return 0;
}
