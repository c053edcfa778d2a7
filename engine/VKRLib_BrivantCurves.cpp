// Characteristic curves of a profile element and the correction values derived from them.
#include "VKRLib_BrivantPatchParameter.h"
#include "VKRLib_ExposureSteps.h"

#include <cmath>
#include <vector>

using namespace VKRLib_BrivantTypeDefine;

namespace {

// EV of each patch of the table targets, brightest first; a shot's point p belongs to
// entry count - 1 - p.
constexpr double kT3[6] = {2.3221, 1.7152, 1.008, 0.1353, -1.0, -2.5238};
constexpr double kT6[7] = {2.3236, 1.6747, 0.9472, 0.4783, 0.0082, -1.2076, -2.9786};

// Distance from one patch to the next on the table targets; the first is 0.
constexpr double kStepsT3[6] = {0, 1.4238, 1.1353, 0.8727, 0.7072, 0.6069};
constexpr double kStepsT6[7] = {0, 1.771, 1.2158, 0.4701, 0.4689, 0.7275, 0.6489};

// Step targets have a sixth of a stop between neighbouring patches.
constexpr double kStepTargetStep = 1.0 / 6.0;

struct TargetLayout {
  int patches;
  double span;          // EV from the shot's start to its first point, before the steps
  const double* steps;  // per-patch steps, or null for kStepTargetStep throughout
};

// Any type other than 1, 3 and 6 is laid out like the 25-patch step target.
TargetLayout layoutOf(int type) {
  switch (type) {
    case BRIVANT_PATCHTYPE_STEP7:
      return {7, 2.0 / 3.0, nullptr};
    case BRIVANT_PATCHTYPE_CHECKER_CLASSIC:
      return {6, 2.42295, kStepsT3};
    case BRIVANT_PATCHTYPE_CHART7:
      return {7, 2.9786, kStepsT6};
    default:
      return {25, 13.0 / 6.0, nullptr};
  }
}

double stepBefore(const TargetLayout& layout, int p) {
  return layout.steps ? layout.steps[p] : kStepTargetStep;
}

double levelAt(const VKRLib_BrivantPatchCharactElement& shot, int p) {
  return shot.Component().m_pPoints[p].y;
}

// A displayed correction stays within what the meter shows: +-5.1 EV and +-5.0 in tenths.
constexpr double kMaxDisplayCorrection = 5.1;
constexpr int kMaxDisplayTenths = 50;

}  // namespace

bool VKRLib_BrivantPatchElement::shotValue(const VKRLib_BrivantPatchCharactElement& shot,
                                           double* value) const {
  const VKRLib_BrivantExifIdentifier& exif = shot.Exif();
  if (m_identifier.GetPhotoMode() != BRIVANT_PHOTOMODE_CINE) {
    // Unset steps would put the shot some ten thousand EV away.
    if (!exif.IsValidExifIdentifierValue()) return false;
    *value = exif.GetExifIdentifierValue();
    return true;
  }
  double ct = 0.0;
  if (exif.GetExifApertureValue() < BRIVANT_APERTURE_MIN ||
      exif.GetExifApertureValue() > BRIVANT_APERTURE_MAX ||
      !VKRLib_CineTimeValue(exif.GetExifFrameRate(), exif.GetExifOpenAngle(), &ct))
    return false;
  *value = exif.GetExifIdentifierValue_CINE();
  return true;
}

int VKRLib_BrivantPatchElement::CalcCorrectValue(_BRIVANT_MEASUREMENT_METHOD method, int* patchType,
                                                 int* refShot, int* refPatch,
                                                 double* correction) const {
  if (m_shots.empty() || !patchType || !refShot || !refPatch || !correction) return 0;
  *patchType = 0;
  *refShot = 0;
  *refPatch = 0;
  const int type = GetPatchType();
  *patchType = type;
  if (type == BRIVANT_PATCHTYPE_NONE) {
    // The point count names no target: the curves are the plain patch levels.
    *correction = 0.0;
    return 1;
  }
  // Every shot must hold exactly the patches of the element's target; a stored type
  // that does not match would index past the tables and the points.
  if (type < 0) return 0;
  const TargetLayout layout = layoutOf(type);
  for (const auto& shot : m_shots)
    if (shot->Component().m_nPointCount != layout.patches) return 0;

  const VKRLib_BrivantExpMeterValue* set = GetValueSet(method);
  const double L = set ? set->Center.y : VKRLIB_DEFAULT_REFERENCE_LEVEL;
  int s = 0;
  int p = -1;
  for (; s < GetShotCount() && p < 0; ++s) {
    const VKRLib_BrivantPatchCharactElement& shot = *m_shots[static_cast<std::size_t>(s)];
    for (int i = 0; i < layout.patches; ++i) {
      const double level = levelAt(shot, i);
      if (L == 255.0 ? level >= 255.0 : level > L) {
        p = i;
        break;
      }
    }
  }
  if (p < 0) return 0;
  --s;
  *refShot = s;
  *refPatch = p;
  const VKRLib_BrivantPatchCharactElement& ref = *m_shots[static_cast<std::size_t>(s)];
  const double cur = levelAt(ref, p);
  const double prev = p == 0 ? cur : levelAt(ref, p - 1);
  if (prev == cur) {
    *correction = 0.0;
    return 1;
  }
  // Where between patch p-1 and p the reference level is crossed, as a fraction from p.
  const double f = (cur - L) / (cur - prev);
  switch (type) {
    case BRIVANT_PATCHTYPE_CHECKER_CLASSIC:
      *correction = kT3[5 - p] - std::fabs(kT3[5 - p] - kT3[6 - p]) * f;
      break;
    case BRIVANT_PATCHTYPE_CHART7:
      *correction = kT6[6 - p] - std::fabs(kT6[6 - p] - kT6[7 - p]) * f;
      break;
    case BRIVANT_PATCHTYPE_STEP7:
      *correction = (p - 3 - f) / 6.0;
      break;
    default:
      *correction = (p - 12 - f) / 6.0;
      break;
  }
  return 1;
}

int VKRLib_BrivantPatchElement::CalcElemStartX(double* startX, int shot, int refShot, double span,
                                               double correction) const {
  const int count = GetShotCount();
  if (!startX || shot < 0 || shot >= count || refShot < 0 || refShot >= count) return -1;
  double refValue = 0.0;
  double value = 0.0;
  if (!shotValue(*m_shots[static_cast<std::size_t>(refShot)], &refValue) ||
      !shotValue(*m_shots[static_cast<std::size_t>(shot)], &value))
    return -1;
  *startX = refValue - value - span - correction;
  return 0;
}

int VKRLib_BrivantPatchElement::GetPatchCharactComponent(_BRIVANT_MEASUREMENT_METHOD method,
                                                         VKRLib_CurveSet* curves,
                                                         VKRLib_CurveSet* curves4Cnv) {
  // The trimmed set is built from the curves, so the two must be separate buffers.
  if (!curves || curves == curves4Cnv || m_shots.empty()) return -1;
  int type = 0;
  int refShot = 0;
  int refPatch = 0;
  double correction = 0.0;
  if (!CalcCorrectValue(method, &type, &refShot, &refPatch, &correction)) return -1;
  const int shots = GetShotCount();
  // Every shot placed on the EV axis needs an exposure, or its curve would stand at a
  // made-up place.
  double value = 0.0;
  for (const auto& shot : m_shots)
    if (type != BRIVANT_PATCHTYPE_NONE && !shotValue(*shot, &value)) return -1;
  if (!curves->NewFunc(shots, 1)) return -1;
  if (type == BRIVANT_PATCHTYPE_NONE) {
    for (int s = 0; s < shots; ++s)
      m_shots[static_cast<std::size_t>(s)]->GetComponent(&curves->m_pArray[s]);
    return 0;
  }

  const TargetLayout layout = layoutOf(type);
  const int lastPatch = layout.patches - 1;
  // The leading flat run: points at shot 0's first level, from the first point on.
  const double firstLevel = levelAt(*m_shots.front(), 0);
  bool trackingStart = curves4Cnv != nullptr;
  int startShot = 0;
  int startPatch = 0;
  std::vector<_VKRLIB_VECTOR2> points(static_cast<std::size_t>(layout.patches));
  for (int s = 0; s < shots; ++s) {
    double x = 0.0;
    if (CalcElemStartX(&x, s, refShot, layout.span, correction) != 0) break;
    const VKRLib_BrivantPatchCharactElement& shot = *m_shots[static_cast<std::size_t>(s)];
    for (int p = 0; p < layout.patches; ++p) {
      x += stepBefore(layout, p);
      points[static_cast<std::size_t>(p)] = {x, levelAt(shot, p)};
      if (trackingStart && (s > 0 || p > 0)) {
        if (levelAt(shot, p) == firstLevel) {
          startShot = s;
          startPatch = p;
        } else {
          trackingStart = false;
        }
      }
    }
    curves->m_pArray[s].SetPoint(points.data(), layout.patches, 0);
  }
  if (!curves4Cnv) return 0;

  // The trailing flat run: points at the last shot's last level, from the end back.
  const double lastLevel = levelAt(*m_shots.back(), lastPatch);
  int endShot = shots - 1;
  int endPatch = lastPatch;
  bool trackingEnd = true;
  for (int s = shots - 1; s >= 0 && trackingEnd; --s) {
    for (int p = lastPatch; p >= 0; --p) {
      if (levelAt(*m_shots[static_cast<std::size_t>(s)], p) != lastLevel) {
        trackingEnd = false;
        break;
      }
      endShot = s;
      endPatch = p;
    }
  }

  if (!curves4Cnv->NewFunc(shots, 1)) return 0;
  if (startShot > endShot) return 0;
  // With the trailing run starting at a shot's first point, the shot before it is the
  // last one kept; it ends with that first saturated point when it is brighter.
  const int lastFilled = endPatch == 0 ? endShot - 1 : endShot;
  std::vector<_VKRLIB_VECTOR2> kept;
  for (int s = startShot; s <= lastFilled; ++s) {
    const VKRLib_CnvPolyLine& curve = curves->m_pArray[s];
    const int from = s == startShot ? startPatch : 0;
    const int to = s == endShot ? endPatch : curve.m_nPointCount - 1;
    kept.clear();
    for (int i = from; i <= to; ++i)
      if (i >= 0 && i < curve.m_nPointCount) kept.push_back(curve.m_pPoints[i]);
    if (endPatch == 0 && s == endShot - 1 && !kept.empty()) {
      const VKRLib_CnvPolyLine& next = curves->m_pArray[endShot];
      if (next.m_nPointCount > 0 && next.m_pPoints[0].y > kept.back().y)
        kept.push_back(next.m_pPoints[0]);
    }
    curves4Cnv->m_pArray[s - startShot].SetPoint(kept.data(), static_cast<int>(kept.size()), 0);
  }
  return 0;
}

int VKRLib_BrivantPatchElement::CalcDispCorrectValue(_BRIVANT_MEASUREMENT_METHOD method,
                                                     double* value) {
  return CalcDispCorrectValue(method, 0.0, value);
}

int VKRLib_BrivantPatchElement::CalcDispCorrectValue(_BRIVANT_MEASUREMENT_METHOD method,
                                                     double extra, double* value) {
  if (!value) return -1;
  int type = 0;
  int refShot = 0;
  int refPatch = 0;
  double correction = 0.0;
  if (!CalcCorrectValue(method, &type, &refShot, &refPatch, &correction)) return -1;
  const VKRLib_BrivantPatchCharactElement* ref = GetShot(refShot);
  if (!ref || !ref->Exif().IsValidExifIdentifierValue() ||
      !m_identifier.IsValidPatchIdentifierValue(method))
    return -1;

  double v = 0.0;
  if (m_identifier.GetPhotoMode() != BRIVANT_PHOTOMODE_CINE) {
    v = ref->Exif().GetExifIdentifierValue() - correction -
        m_identifier.GetPatchIdentifierValue(method) + extra;
  } else {
    const bool il = method == BRIVANT_MEASUREMENT_IL;
    double unused = 0.0;
    // Both the meter's and the shot's frame rate and open angle must give a time value.
    if (!VKRLib_CineTimeValue(il ? m_identifier.GetILFrameRate() : m_identifier.GetRLFrameRate(),
                              il ? m_identifier.GetILOpenAngle() : m_identifier.GetRLOpenAngle(),
                              &unused) ||
        !VKRLib_CineTimeValue(ref->Exif().GetExifFrameRate(), ref->Exif().GetExifOpenAngle(),
                              &unused))
      return -1;
    const double meter = m_identifier.GetPatchIdentifierValue_CINE(method);
    VKRLib_BrivantExifIdentifier exif = ref->Exif();
    v = exif.GetExifIdentifierValue_CINE(m_identifier.GetdTv1()) - correction - meter;
    if (il)
      m_identifier.SetQuantLight_CINE_I(exif.GetQuantLight_CINE());
    else
      m_identifier.SetQuantLight_CINE_R(exif.GetQuantLight_CINE());
  }
  if (!(v >= -kMaxDisplayCorrection && v <= kMaxDisplayCorrection)) return -1;
  int tenths = 0;
  if (!RoundNumber(10.0 * v, 0, &tenths) || tenths < -kMaxDisplayTenths ||
      tenths > kMaxDisplayTenths)
    return -1;
  *value = v;
  return 0;
}

int VKRLib_BrivantPatchParameter::GetComponent(const VKRLib_BrivantPatchIdentifier& identifier,
                                               _BRIVANT_MEASUREMENT_METHOD method,
                                               VKRLib_CurveSet* curves,
                                               VKRLib_CurveSet* curves4Cnv) {
  if (!curves || m_elements.empty()) return -1;
  VKRLib_BrivantPatchElement* element = SearchPatchElement(identifier, nullptr);
  if (!element) return -1;
  return element->GetPatchCharactComponent(method, curves, curves4Cnv);
}

int VKRLib_BrivantPatchParameter::GetMinMaxX(const VKRLib_CurveSet& curves, double* minX,
                                             double* maxX) {
  if (!minX || !maxX || !curves.m_pArray || curves.m_nCount < 1) return -1;
  const VKRLib_CnvPolyLine& first = curves.m_pArray[0];
  const VKRLib_CnvPolyLine& last = curves.m_pArray[curves.m_nCount - 1];
  if (first.m_nPointCount < 2 || last.m_nPointCount < 2) return -1;
  *minX = first.m_pPoints[0].x;
  *maxX = last.m_pPoints[last.m_nPointCount - 1].x;
  return 0;
}
