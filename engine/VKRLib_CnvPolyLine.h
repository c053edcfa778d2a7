// Piecewise-linear conversion table: points sorted by x, converting an x into a y by
// linear interpolation between neighbouring points.
#pragma once

#include "VKRLib_Types.h"

#include <cstdint>

class VKRLib_CnvPolyLine {
public:
  VKRLib_CnvPolyLine() = default;
  // A copy goes through SetPoint without sorting: a one-point source gives an empty
  // copy, and the copy's end runs are flattened like any SetPoint result.
  VKRLib_CnvPolyLine(const VKRLib_CnvPolyLine& other);
  VKRLib_CnvPolyLine& operator=(const VKRLib_CnvPolyLine& other);
  ~VKRLib_CnvPolyLine();

  // Replaces the points by a copy of count points, sorted by x when sort is set, with
  // the end runs flattened. 0; -1 for a count of 1, a negative count, missing points or
  // no memory for them (the polyline is then unchanged).
  int SetPoint(const _VKRLIB_VECTOR2* points, int count, unsigned char sort);
  // Frees the points and makes room for count points (none when count < 1).
  void NewPoint(int count);
  // The y at x; only the search hint changes.
  double Convert(const double& x, unsigned char clamp) const;
  // This polyline becomes the source with x and y exchanged, sorted by the new x.
  int SetReverse(const VKRLib_CnvPolyLine& source);
  // 1 when both hold exactly the same points, else 0.
  int operator==(const VKRLib_CnvPolyLine& other) const;

  // Callers read the points directly; only the polyline's own operations change them.
  std::int32_t m_nPointCount = 0;
  _VKRLIB_VECTOR2* m_pPoints = nullptr;
  mutable std::int32_t m_nSearchIndex = -1;
  VKRLib_Spline m_spline;

private:
  void freePoints();
};
