/*
 * Flattens an engine curve set into one point list, line after line; a null array gives an empty
 * list.
 */
#include "views/GraphDataObject.h"

namespace views {

GraphDataArray graphDataFromCurveSet(const VKRLib_Buffer<VKRLib_CnvPolyLine>& curves) {
  GraphDataArray points;
  if (!curves.m_pArray) return points;
  for (int k = 0; k < curves.m_nCount; ++k) {
    const VKRLib_CnvPolyLine& line = curves.m_pArray[k];
    // A line without points still uses up its index, so components may run 0, 2.
    if (!line.m_pPoints) continue;
    for (int i = 0; i < line.m_nPointCount; ++i)
      points.emplace_back(static_cast<float>(line.m_pPoints[i].y),
                          static_cast<float>(line.m_pPoints[i].x), k);
  }
  return points;
}

}  // namespace views
