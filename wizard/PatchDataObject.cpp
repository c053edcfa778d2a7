/*
 * Converts a corner mark from display pixels to full-size pixels, and answers nothing when no
 * valid pixel results.
 */
#include "wizard/PatchDataObject.h"

#include <QPoint>

#include <cmath>
#include <limits>

std::optional<QPoint> PatchDataObject::fullSizePoint(int corner) const {
  if (!hasExpansionRate()) return std::nullopt;
  QPointF shown;
  switch (corner) {
    case 1:
      shown = _patchPoint1;
      break;
    case 2:
      shown = _patchPoint2;
      break;
    case 3:
      shown = _patchPoint3;
      break;
    case 4:
      shown = _patchPoint4;
      break;
    default:
      return std::nullopt;
  }
  // At a scale of 0.25, a mark at 100.3 gives 401.2, cut to 401.
  const double x = std::trunc(shown.x() / _expansionRate);
  const double y = std::trunc(shown.y() / _expansionRate);
  // A tiny scale makes numbers no pixel can have.
  constexpr double kLimit = std::numeric_limits<int>::max();
  // Written as a negated <= so that NaN is refused too; casting a double outside int's range is
  // undefined.
  if (!(std::fabs(x) <= kLimit && std::fabs(y) <= kLimit)) return std::nullopt;
  return QPoint(static_cast<int>(x), static_cast<int>(y));
}
