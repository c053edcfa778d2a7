// Tilt of a target in a photograph, from two of its corner marks.
#pragma once

#include "VKRLib_Types.h"

class VKRLib_DistortionCnv {
public:
  VKRLib_DistortionCnv() = default;

  // Writes the tilt of the line from q to p in radians, folded into -pi/2 .. +pi/2 so
  // that a target turned upside down reads as level; always 0.
  int CalcRotateAngH(double* angle, const _VKRLIB_VECTOR2& p, const _VKRLIB_VECTOR2& q) const;

private:
  // Added to both points alike, so they never change the tilt.
  _VKRLIB_VECTOR2 m_offsetP{0.0, 0.0};
  _VKRLIB_VECTOR2 m_offsetQ{0.0, 0.0};
};
