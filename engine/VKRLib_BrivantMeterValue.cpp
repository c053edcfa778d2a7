/*
 * Moves the meter values of a profile in and out and converts between exposure value and level
 * along a set of curves. The profile methods find the element by ISO speed and source light and
 * pass the call on; the element picks the value set of the method. The getters read a set only
 * while its valid flag is up, and both setters raise it. The conversions try the curve of the
 * element's reference shot first and then go through the set in order. Curves hold EV in x and
 * level in y.
 */
#include "VKRLib_BrivantPatchParameter.h"

using namespace VKRLib_BrivantTypeDefine;

// ---- element ----

int VKRLib_BrivantPatchElement::GetExpMeterValue(_BRIVANT_MEASUREMENT_METHOD method,
                                                 VKRLib_Vector2* cpm, VKRLib_Vector2* drm,
                                                 VKRLib_Vector2* drp, VKRLib_Vector2* cpp,
                                                 VKRLib_Vector2* center, double* correction) {
  return GetExpMeterValue(method, 0.0, 0.0, cpm, drm, drp, cpp, center, correction);
}

int VKRLib_BrivantPatchElement::GetExpMeterValue(_BRIVANT_MEASUREMENT_METHOD method, double qlIL,
                                                 double qlRL, VKRLib_Vector2* cpm,
                                                 VKRLib_Vector2* drm, VKRLib_Vector2* drp,
                                                 VKRLib_Vector2* cpp, VKRLib_Vector2* center,
                                                 double* correction) {
  if (!cpm || !drm || !drp || !cpp || !center || !correction) return -1;
  // A null set means a method other than incident and reflected light, so past this test the
  // choice of qlRL further down can only mean reflected light.
  const VKRLib_BrivantExpMeterValue* set = valueSet(method);
  if (!set || !set->valid) return -1;
  *cpm = set->CPM;
  *drm = set->DRM;
  *drp = set->DRP;
  *cpp = set->CPP;
  *center = set->Center;
  // The five points are already written when the correction is computed: a -1 from here leaves
  // them changed and *correction untouched.
  double value = 0.0;
  if (CalcDispCorrectValue(method, method == BRIVANT_MEASUREMENT_IL ? qlIL : qlRL, &value) != 0)
    return -1;
  *correction = value;
  return 0;
}

int VKRLib_BrivantPatchElement::GetExpMeterValue(_BRIVANT_MEASUREMENT_METHOD method,
                                                 VKRLib_Vector2* cpm, VKRLib_Vector2* drm,
                                                 VKRLib_Vector2* drp, VKRLib_Vector2* cpp,
                                                 double* center) const {
  if (!cpm || !drm || !drp || !cpp || !center) return -1;
  // This overload reads CenterValue, not Center, and computes no correction, so it fills either
  // all five outputs or none.
  const VKRLib_BrivantExpMeterValue* set = GetValueSet(method);
  if (!set || !set->valid) return -1;
  *cpm = set->CPM;
  *drm = set->DRM;
  *drp = set->DRP;
  *cpp = set->CPP;
  *center = set->CenterValue;
  return 0;
}

int VKRLib_BrivantPatchElement::SetExpMeterValue(_BRIVANT_MEASUREMENT_METHOD method,
                                                 VKRLib_Vector2 cpm, VKRLib_Vector2 drm,
                                                 VKRLib_Vector2 drp, VKRLib_Vector2 cpp,
                                                 VKRLib_Vector2 center) {
  // Center and CenterValue are separate fields behind one valid flag. This overload fills the
  // point and leaves the number as it was; the overload below does the reverse.
  VKRLib_BrivantExpMeterValue* set = valueSet(method);
  if (!set) return -1;
  set->CPM = cpm;
  set->DRM = drm;
  set->Center = center;
  set->DRP = drp;
  set->CPP = cpp;
  set->valid = 1;
  return 0;
}

int VKRLib_BrivantPatchElement::SetExpMeterValue(_BRIVANT_MEASUREMENT_METHOD method,
                                                 VKRLib_Vector2 cpm, VKRLib_Vector2 drm,
                                                 VKRLib_Vector2 drp, VKRLib_Vector2 cpp,
                                                 double center) {
  VKRLib_BrivantExpMeterValue* set = valueSet(method);
  if (!set) return -1;
  set->CPM = cpm;
  set->DRM = drm;
  set->DRP = drp;
  set->CPP = cpp;
  set->CenterValue = center;
  set->valid = 1;
  return 0;
}

int VKRLib_BrivantPatchElement::SetInvalidExpMeterValue(_BRIVANT_MEASUREMENT_METHOD method) {
  VKRLib_BrivantExpMeterValue* set = valueSet(method);
  // Only the flag drops. The points stay stored, but the getters refuse them until a setter raises
  // the flag again.
  if (set) set->valid = 0;
  // Both sets are looked at before the method's own result. With only incident light valid,
  // dropping it answers VKRLIB_NO_VALID_VALUE_SET, while dropping reflected light answers 0. With
  // neither valid, an unknown method gets that code too.
  const bool anyValid = m_ILValue.valid || m_RLValue.valid;
  if (!anyValid) return VKRLIB_NO_VALID_VALUE_SET;
  return set ? 0 : -1;
}

// ---- profile ----

int VKRLib_BrivantPatchParameter::GetExpMeterValue(const VKRLib_BrivantPatchIdentifier& identifier,
                                                   _BRIVANT_MEASUREMENT_METHOD method,
                                                   VKRLib_Vector2* cpm, VKRLib_Vector2* drm,
                                                   VKRLib_Vector2* drp, VKRLib_Vector2* cpp,
                                                   VKRLib_Vector2* center, double* correction) {
  VKRLib_BrivantPatchElement* element = SearchPatchElement(identifier, nullptr);
  if (!element) return -1;
  return element->GetExpMeterValue(method, QuantLight_CINE_I, QuantLight_CINE_R, cpm, drm, drp, cpp,
                                   center, correction);
}

int VKRLib_BrivantPatchParameter::GetExpMeterValue(const VKRLib_BrivantPatchIdentifier& identifier,
                                                   _BRIVANT_MEASUREMENT_METHOD method,
                                                   VKRLib_Vector2* cpm, VKRLib_Vector2* drm,
                                                   VKRLib_Vector2* drp, VKRLib_Vector2* cpp,
                                                   double* center) const {
  const VKRLib_BrivantPatchElement* element = SearchPatchElement(identifier, nullptr);
  if (!element) return -1;
  return element->GetExpMeterValue(method, cpm, drm, drp, cpp, center);
}

int VKRLib_BrivantPatchParameter::SetExpMeterValue(const VKRLib_BrivantPatchIdentifier& identifier,
                                                   _BRIVANT_MEASUREMENT_METHOD method,
                                                   VKRLib_Vector2 cpm, VKRLib_Vector2 drm,
                                                   VKRLib_Vector2 drp, VKRLib_Vector2 cpp,
                                                   VKRLib_Vector2 center) {
  VKRLib_BrivantPatchElement* element = SearchPatchElement(identifier, nullptr);
  if (!element) return -1;
  return element->SetExpMeterValue(method, cpm, drm, drp, cpp, center);
}

int VKRLib_BrivantPatchParameter::SetExpMeterValue(const VKRLib_BrivantPatchIdentifier& identifier,
                                                   _BRIVANT_MEASUREMENT_METHOD method,
                                                   VKRLib_Vector2 cpm, VKRLib_Vector2 drm,
                                                   VKRLib_Vector2 drp, VKRLib_Vector2 cpp,
                                                   double center) {
  // The method is checked before the search because a missing element is inserted below: a refused
  // method would otherwise leave an element without shots or values in the profile.
  if (method != BRIVANT_MEASUREMENT_IL && method != BRIVANT_MEASUREMENT_RL) return -1;
  VKRLib_BrivantPatchElement* element = SearchPatchElement(identifier, nullptr);
  // A profile typed in by hand has elements without shots, made by their first values.
  if (!element) element = insertByIso(std::make_unique<VKRLib_BrivantPatchElement>(identifier));
  return element->SetExpMeterValue(method, cpm, drm, drp, cpp, center);
}

int VKRLib_BrivantPatchParameter::SetInvalidExpMeterValue(
    const VKRLib_BrivantPatchIdentifier& identifier, _BRIVANT_MEASUREMENT_METHOD method) {
  VKRLib_BrivantPatchElement* element = SearchPatchElement(identifier, nullptr);
  if (!element) return -1;
  // A method other than incident and reflected light is refused and changes nothing;
  // it must not cost the element its shots.
  if (method != BRIVANT_MEASUREMENT_IL && method != BRIVANT_MEASUREMENT_RL) return -1;
  const int result = element->SetInvalidExpMeterValue(method);
  if (result != VKRLIB_NO_VALID_VALUE_SET) return result;
  // Neither method keeps values: the element goes.
  return DeleteElem(identifier);
}

// ---- level and EV conversion ----

namespace {

bool hasLine(const VKRLib_CnvPolyLine& line) {
  return line.m_nPointCount >= 2 && line.m_pPoints;
}

bool emptySet(const VKRLib_CurveSet& curves) {
  return !curves.m_pArray || curves.m_nCount < 1;
}

}  // namespace

// Each curve is reversed so that x is the level and y the EV. With curves over levels 10 to 100
// and 120 to 200, level 50 is converted on the first curve, 110 gives the first curve's top EV,
// 250 the second's, and 5 gets -1. *ev is written only when the answer is 0.
int VKRLib_BrivantPatchParameter::Cnv_Level2EV(double* ev, double level,
                                               const VKRLib_CurveSet& curves) {
  if (!ev || emptySet(curves)) return -1;
  int result = -1;
  double found = 0.0;
  double prevTop = 0.0;
  for (int i = 0; i < curves.m_nCount; ++i) {
    if (!hasLine(curves.m_pArray[i])) continue;
    VKRLib_CnvPolyLine reversed;
    if (reversed.SetReverse(curves.m_pArray[i]) != 0 || !hasLine(reversed)) continue;
    const double lo = reversed.m_pPoints[0].x;
    const double hi = reversed.m_pPoints[reversed.m_nPointCount - 1].x;
    const double evTop = reversed.m_pPoints[reversed.m_nPointCount - 1].y;
    if (lo <= level && level <= hi) {
      *ev = reversed.Convert(level, 0);
      return 0;
    }
    // The first curve is kept out of the gap test, since nothing lies before it and prevTop still
    // has its starting 0.0. A NaN level fails each comparison, lands in the negated branch and
    // ends with -1.
    if (i != 0 && level >= prevTop) {
      if (level <= lo) {
        // In the gap between the previous curve's top and this curve's bottom:
        // the previous curve's top.
        break;
      }
    } else if (!(level > hi)) {
      // Below this curve and above none before it: no exposure on these curves gives
      // the level, so it has no answer.
      prevTop = hi;
      continue;
    }
    // Above this curve: its top, unless a later curve holds the level.
    found = evTop;
    prevTop = hi;
    result = 0;
  }
  if (result == 0) *ev = found;
  return result;
}

// Exposure values are not clamped as levels are. With curves over EV 2 to 5 and 7 to 9, an EV of 5
// is converted on the first curve, while 6 and 10 get -1 and leave *level alone.
int VKRLib_BrivantPatchParameter::Cnv_EV2Level(double* level, double ev,
                                               const VKRLib_CurveSet& curves) {
  if (!level || emptySet(curves)) return -1;
  double prevHi = 0.0;
  for (int i = 0; i < curves.m_nCount; ++i) {
    const VKRLib_CnvPolyLine& curve = curves.m_pArray[i];
    if (!hasLine(curve)) continue;
    const double lo = curve.m_pPoints[0].x;
    const double hi = curve.m_pPoints[curve.m_nPointCount - 1].x;
    if (lo <= ev && ev <= hi) {
      *level = curve.Convert(ev, 0);
      return 0;
    }
    // This relies on curves ordered by rising EV: once the value lies between two neighbours, no
    // later curve can hold it and the search may stop.
    if (i != 0 && prevHi <= ev && ev <= lo) return -1;
    prevHi = hi;
  }
  return -1;
}

// Picks the curve of the shot that CalcCorrectValue names as reference. Null is no error: it sends
// the callers to the search over the whole set. The pointer leads into the caller's curves and
// lives no longer than they do.
const VKRLib_CnvPolyLine* VKRLib_BrivantPatchParameter::referenceCurve(
    const VKRLib_BrivantPatchIdentifier& identifier, _BRIVANT_MEASUREMENT_METHOD method,
    const VKRLib_CurveSet& curves) const {
  if (emptySet(curves)) return nullptr;
  const VKRLib_BrivantPatchElement* element = SearchPatchElement(identifier, nullptr);
  int type = 0;
  int refShot = 0;
  int refPatch = 0;
  double correction = 0.0;
  // The set handed in need not be the element's own: its index must lie inside it.
  if (!element || !element->CalcCorrectValue(method, &type, &refShot, &refPatch, &correction) ||
      refShot >= curves.m_nCount || !hasLine(curves.m_pArray[refShot]))
    return nullptr;
  return &curves.m_pArray[refShot];
}

// Several curves may cover the same level, and the plain search takes the first in the array.
// Trying the reference curve first ties the answer to the shot the correction uses; a level
// outside it goes to the plain search, with its clamping to a curve's top.
int VKRLib_BrivantPatchParameter::Cnv_Level2EV(const VKRLib_BrivantPatchIdentifier& identifier,
                                               _BRIVANT_MEASUREMENT_METHOD method, double* ev,
                                               double level, const VKRLib_CurveSet& curves) const {
  if (!ev) return -1;
  if (const VKRLib_CnvPolyLine* curve = referenceCurve(identifier, method, curves)) {
    VKRLib_CnvPolyLine reversed;
    if (reversed.SetReverse(*curve) == 0 && hasLine(reversed) && reversed.m_pPoints[0].x <= level &&
        level <= reversed.m_pPoints[reversed.m_nPointCount - 1].x) {
      *ev = reversed.Convert(level, 0);
      return 0;
    }
  }
  return Cnv_Level2EV(ev, level, curves);
}

int VKRLib_BrivantPatchParameter::Cnv_EV2Level(const VKRLib_BrivantPatchIdentifier& identifier,
                                               _BRIVANT_MEASUREMENT_METHOD method, double* level,
                                               double ev, const VKRLib_CurveSet& curves) const {
  if (!level) return -1;
  if (const VKRLib_CnvPolyLine* curve = referenceCurve(identifier, method, curves)) {
    if (curve->m_pPoints[0].x <= ev && ev <= curve->m_pPoints[curve->m_nPointCount - 1].x) {
      *level = curve->Convert(ev, 0);
      return 0;
    }
  }
  return Cnv_EV2Level(level, ev, curves);
}

// Brings an EV that lies on no curve to the edge of one. With curves over EV 2 to 5 and 7 to 9, an
// EV of 6 goes to 7 when toward is 8, and to 5 when toward is 4 or 6; 1 goes to 2 and 10 to 9. An
// EV already on a curve stays and gets VKRLIB_NOTHING_TO_MOVE.
int CImageCalc::GetNearestEVValue(double* ev, double toward, const VKRLib_CurveSet& curves) {
  if (!ev) return -1;
  int first = -1;
  int last = -1;
  // One point is enough here, unlike in the conversions, as only the ends are read. A null array
  // gives no pass at all, so first stays -1.
  for (int i = 0; curves.m_pArray && i < curves.m_nCount; ++i) {
    if (curves.m_pArray[i].m_nPointCount > 0 && curves.m_pArray[i].m_pPoints) {
      if (first < 0) first = i;
      last = i;
    }
  }
  if (first < 0) return VKRLIB_NOTHING_TO_MOVE;
  const VKRLib_CnvPolyLine* c = curves.m_pArray;
  if (*ev < c[first].m_pPoints[0].x) {
    *ev = c[first].m_pPoints[0].x;
    return 0;
  }
  for (int i = first; i < last; ++i) {
    // The curves at first and last have points, but one between them may be empty and has no edge
    // to compare with; the search then ends with -1 and *ev unchanged.
    if (c[i + 1].m_nPointCount < 1 || !c[i + 1].m_pPoints) return -1;
    const double below = c[i].m_pPoints[c[i].m_nPointCount - 1].x;
    const double above = c[i + 1].m_pPoints[0].x;
    if (below < *ev && *ev < above) {
      *ev = *ev < toward ? above : below;
      return 0;
    }
  }
  const double end = c[last].m_pPoints[c[last].m_nPointCount - 1].x;
  if (*ev > end) {
    *ev = end;
    return 0;
  }
  return VKRLIB_NOTHING_TO_MOVE;
}
