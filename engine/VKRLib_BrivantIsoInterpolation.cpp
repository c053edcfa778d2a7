// Values and curves for ISO speeds between the measured ones, linear in log2 ISO.
#include "VKRLib_BrivantPatchParameter.h"

#include <array>
#include <cmath>

using namespace VKRLib_BrivantTypeDefine;

namespace {

// An interpolated curve is sampled into a fixed array: 22.5 EV at 6 points per EV.
constexpr int kInterpolatedPoints = 135;
constexpr double kSamplesPerEv = 6.0;
constexpr double kSamplesPerEvChart7 = 1.25;
// Curve ends are sums of patch steps and carry rounding noise; a range that is a whole
// number of samples up to this noise keeps its last sample.
constexpr double kSampleCountTolerance = 1e-9;

// Weight of the second neighbour: a + (b - a) / d * t with d = log2(iso2 / iso1) and
// t = log2(iso / iso1). false when the ISO speeds give no weight (equal neighbours or a
// speed that is not above 0).
struct IsoWeight {
  double d = 0.0;
  double t = 0.0;
  double mix(double a, double b) const { return a + (b - a) / d * t; }
};

bool isoWeight(int iso1, int iso2, int iso, IsoWeight* w) {
  if (iso1 <= 0 || iso2 <= 0 || iso <= 0) return false;
  const double l1 = std::log2(static_cast<double>(iso1));
  w->d = std::log2(static_cast<double>(iso2)) - l1;
  w->t = std::log2(static_cast<double>(iso)) - l1;
  return w->d != 0.0;
}

}  // namespace

int VKRLib_BrivantPatchParameter::neighbours(
    const std::vector<VKRLib_BrivantPatchElement*>& candidates,
    const VKRLib_BrivantPatchIdentifier& identifier, VKRLib_ElementList* elements,
    _BRIVANT_ISOSPEED* iso1, _BRIVANT_ISOSPEED* iso2) const {
  if (candidates.empty()) return -1;
  VKRLib_BrivantPatchElement* one = nullptr;
  VKRLib_BrivantPatchElement* two = nullptr;
  if (candidates.size() == 1) {
    one = candidates.front();
  } else {
    for (VKRLib_BrivantPatchElement* e : candidates)
      if (e->Identifier().IsSameBaseElement(identifier)) {
        one = e;
        break;
      }
    if (!one) {
      // The last candidate at or below the speed, with the one after it.
      int k = -1;
      for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (candidates[i]->Identifier().GetISOSpeed() > identifier.GetISOSpeed()) break;
        k = static_cast<int>(i);
      }
      if (k < 0) {
        one = candidates.front();
      } else {
        one = candidates[static_cast<std::size_t>(k)];
        if (k + 1 < static_cast<int>(candidates.size()))
          two = candidates[static_cast<std::size_t>(k) + 1];
      }
    }
  }
  VKRLib_BrivantPatchElement** slots = elements->NewFunc(two ? 2 : 1, 1);
  if (!slots) return -1;
  slots[0] = one;
  *iso1 = one->Identifier().GetISOSpeed();
  if (two) {
    slots[1] = two;
    *iso2 = two->Identifier().GetISOSpeed();
  }
  return 0;
}

int VKRLib_BrivantPatchParameter::SearchPatchElement4Calc(
    const VKRLib_BrivantPatchIdentifier& identifier, VKRLib_ElementList* elements,
    _BRIVANT_ISOSPEED* iso1, _BRIVANT_ISOSPEED* iso2) const {
  if (!elements || !iso1 || !iso2 || m_elements.empty()) return -1;
  // The elements of the identifier's source light; only a profile without any of that
  // light answers from the others, so that flash never stands in for continuous light
  // (or the reverse) while the profile has measurements of the light asked for.
  std::vector<VKRLib_BrivantPatchElement*> same;
  std::vector<VKRLib_BrivantPatchElement*> all;
  for (const auto& e : m_elements) {
    all.push_back(e.get());
    if (e->Identifier().GetSourceLight() == identifier.GetSourceLight()) same.push_back(e.get());
  }
  return neighbours(same.empty() ? all : same, identifier, elements, iso1, iso2);
}

int VKRLib_BrivantPatchParameter::SearchPatchElement4Calc(
    const VKRLib_BrivantPatchIdentifier& identifier, VKRLib_ElementList* elements,
    _BRIVANT_ISOSPEED* iso1, _BRIVANT_ISOSPEED* iso2, _BRIVANT_MEASUREMENT_METHOD method) const {
  if (!elements || !iso1 || !iso2 || m_elements.empty()) return -1;
  std::vector<VKRLib_BrivantPatchElement*> candidates;
  for (const auto& e : m_elements) {
    std::uint8_t valid = 0;
    if (e->Identifier().GetSourceLight() == identifier.GetSourceLight() &&
        e->GetIsValidExpMeterValue(method, &valid) == 0 && valid)
      candidates.push_back(e.get());
  }
  return neighbours(candidates, identifier, elements, iso1, iso2);
}

int VKRLib_BrivantPatchParameter::GetCalcComponent(const VKRLib_BrivantPatchIdentifier& identifier,
                                                   _BRIVANT_MEASUREMENT_METHOD method,
                                                   VKRLib_CurveSet* curves) {
  if (!curves) return -1;
  VKRLib_ElementList found;
  _BRIVANT_ISOSPEED iso1 = -1;
  _BRIVANT_ISOSPEED iso2 = -1;
  if (SearchPatchElement4Calc(identifier, &found, &iso1, &iso2) != 0) return -1;
  if (found.m_nCount == 1)
    return found.m_pArray[0]->GetPatchCharactComponent(method, curves, nullptr);

  VKRLib_CurveSet a;
  VKRLib_CurveSet b;
  if (found.m_pArray[0]->GetPatchCharactComponent(method, &a, nullptr) != 0 ||
      found.m_pArray[1]->GetPatchCharactComponent(method, &b, nullptr) != 0)
    return -1;
  IsoWeight w;
  if (!isoWeight(iso1, iso2, identifier.GetISOSpeed(), &w)) return -1;
  double loA = 0, hiA = 0, loB = 0, hiB = 0;
  if (GetMinMaxX(a, &loA, &hiA) != 0 || GetMinMaxX(b, &loB, &hiB) != 0) return -1;
  const double lo = std::fmin(loA, loB);
  const double hi = std::fmin(hiA, hiB);
  const double rate =
      identifier.GetPatchType() == BRIVANT_PATCHTYPE_CHART7 ? kSamplesPerEvChart7 : kSamplesPerEv;
  const double span = (hi - lo) * rate + kSampleCountTolerance;
  // A common range wider than the sample array has no interpolated curve.
  if (!(span < kInterpolatedPoints + 1.0) || !std::isfinite(lo)) return -1;
  const int count = span < 0.0 ? 0 : static_cast<int>(span);
  std::array<_VKRLIB_VECTOR2, kInterpolatedPoints> points{};
  for (int i = 0; i < count; ++i) {
    const double x = lo + i / rate;
    double yA = 0.0;
    double yB = 0.0;
    const bool okA = Cnv_EV2Level(&yA, x, a) == 0;
    const bool okB = Cnv_EV2Level(&yB, x, b) == 0;
    points[static_cast<std::size_t>(i)] = {x, !okB ? 0.0 : (okA ? w.mix(yA, yB) : yB)};
  }
  if (!curves->NewFunc(1, 1)) return -1;
  curves->m_pArray[0].SetPoint(points.data(), count < 1 ? 0 : count, 0);
  return 0;
}

int VKRLib_BrivantPatchParameter::GetCalcExpMeterValue(
    const VKRLib_BrivantPatchIdentifier& identifier, _BRIVANT_MEASUREMENT_METHOD method,
    VKRLib_Vector2* cpm, VKRLib_Vector2* drm, VKRLib_Vector2* drp, VKRLib_Vector2* cpp,
    VKRLib_Vector2* center, double* correction) {
  if (!cpm || !drm || !drp || !cpp || !center || !correction) return -1;
  VKRLib_ElementList found;
  _BRIVANT_ISOSPEED iso1 = -1;
  _BRIVANT_ISOSPEED iso2 = -1;
  if (SearchPatchElement4Calc(identifier, &found, &iso1, &iso2) != 0) return -1;
  if (found.m_nCount == 1)
    return found.m_pArray[0]->GetExpMeterValue(method, QuantLight_CINE_I, QuantLight_CINE_R, cpm,
                                               drm, drp, cpp, center, correction);

  VKRLib_CurveSet curve;
  if (GetCalcComponent(identifier, method, &curve) != 0) return -1;
  VKRLib_Vector2 p1[5];
  VKRLib_Vector2 p2[5];
  double c1 = 0.0;
  double c2 = 0.0;
  if (found.m_pArray[0]->GetExpMeterValue(method, QuantLight_CINE_I, QuantLight_CINE_R, &p1[0],
                                          &p1[1], &p1[2], &p1[3], &p1[4], &c1) != 0 ||
      found.m_pArray[1]->GetExpMeterValue(method, QuantLight_CINE_I, QuantLight_CINE_R, &p2[0],
                                          &p2[1], &p2[2], &p2[3], &p2[4], &c2) != 0)
    return -1;
  IsoWeight w;
  if (!isoWeight(iso1, iso2, identifier.GetISOSpeed(), &w)) return -1;
  VKRLib_Vector2* out[5] = {cpm, drm, drp, cpp, center};
  for (int i = 0; i < 5; ++i) out[i]->y = w.mix(p1[i].y, p2[i].y);
  *correction = w.mix(c1, c2);
  // The exposure differences are those of the interpolated levels on the interpolated curve.
  for (int i = 0; i < 5; ++i) {
    double ev = 0.0;
    const int result = Cnv_Level2EV(&ev, out[i]->y, curve);
    if (result != 0) return result;
    out[i]->x = ev;
  }
  return 0;
}

int VKRLib_BrivantPatchParameter::GetCalcExpMeterValue(
    const VKRLib_BrivantPatchIdentifier& identifier, _BRIVANT_MEASUREMENT_METHOD method,
    VKRLib_Vector2* cpm, VKRLib_Vector2* drm, VKRLib_Vector2* drp, VKRLib_Vector2* cpp,
    double* center) const {
  if (!cpm || !drm || !drp || !cpp || !center) return -1;
  VKRLib_ElementList found;
  _BRIVANT_ISOSPEED iso1 = -1;
  _BRIVANT_ISOSPEED iso2 = -1;
  if (SearchPatchElement4Calc(identifier, &found, &iso1, &iso2, method) != 0) return -1;
  if (found.m_nCount == 1)
    return found.m_pArray[0]->GetExpMeterValue(method, cpm, drm, drp, cpp, center);
  VKRLib_Vector2 p1[4];
  VKRLib_Vector2 p2[4];
  double c1 = 0.0;
  double c2 = 0.0;
  if (found.m_pArray[0]->GetExpMeterValue(method, &p1[0], &p1[1], &p1[2], &p1[3], &c1) != 0 ||
      found.m_pArray[1]->GetExpMeterValue(method, &p2[0], &p2[1], &p2[2], &p2[3], &c2) != 0)
    return -1;
  IsoWeight w;
  if (!isoWeight(iso1, iso2, identifier.GetISOSpeed(), &w)) return -1;
  VKRLib_Vector2* out[4] = {cpm, drm, drp, cpp};
  for (int i = 0; i < 4; ++i) out[i]->x = w.mix(p1[i].x, p2[i].x);
  *center = w.mix(c1, c2);
  return 0;
}
