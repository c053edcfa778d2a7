#include "profiles/ProfileEditRules.h"

#include <optional>

namespace profile_edit {

namespace {

// One side of a field's range. A value past it by the margin or more (by more than the margin
// where the bound is open at its margin) is restored, by less it is snapped; with no margin
// every value past it is restored.
struct Bound {
  double value;
  std::optional<double> margin;  // none: always restore
  bool restoreAtMargin;          // a value exactly the margin past is restored
};

Validated check(double v, double current, std::optional<Bound> lower, std::optional<Bound> upper) {
  auto past = [&](const Bound& b, double by) -> Validated {
    if (!b.margin) return {current, Outcome::Restored};
    const bool restore = b.restoreAtMargin ? by >= *b.margin : by > *b.margin;
    return restore ? Validated{current, Outcome::Restored} : Validated{b.value, Outcome::Snapped};
  };
  if (lower && v < lower->value) return past(*lower, lower->value - v);
  if (upper && v > upper->value) return past(*upper, v - upper->value);
  return {v, Outcome::Stands};
}

}  // namespace

VKRLib_Vector2 Points::*pointOf(Field field) {
  switch (field) {
    case Field::CPMLevel:
    case Field::CPMDelta:
      return &Points::cpm;
    case Field::DRMLevel:
    case Field::DRMDelta:
      return &Points::drm;
    case Field::DRPLevel:
    case Field::DRPDelta:
      return &Points::drp;
    case Field::CPPLevel:
    case Field::CPPDelta:
      return &Points::cpp;
    case Field::CenterLevel:
      break;
  }
  return &Points::center;
}

bool isLevelField(Field field) {
  return field == Field::CPMLevel || field == Field::DRMLevel || field == Field::DRPLevel ||
         field == Field::CPPLevel || field == Field::CenterLevel;
}

Validated validateEdit(Field field, double v, const Points& p, const EffectiveRange& range) {
  const double L = kLevelSnapMargin, D = kDeltaSnapMargin;
  switch (field) {
    case Field::CPMLevel:
      return check(v, p.cpm.y, Bound{range.minLevel, std::nullopt, false},
                   Bound{p.drm.y, L, false});
    case Field::DRMLevel:
      return check(v, p.drm.y, Bound{p.cpm.y, L, true}, Bound{p.center.y, L, false});
    case Field::CenterLevel:
      return check(v, p.center.y, Bound{p.drm.y, L, true}, Bound{p.drp.y, L, false});
    case Field::DRPLevel:
      return check(v, p.drp.y, Bound{p.center.y, L, true}, Bound{p.cpp.y, L, false});
    case Field::CPPLevel:
      return check(v, p.cpp.y, Bound{p.drp.y, L, true}, Bound{range.maxLevel, std::nullopt, false});
    case Field::CPMDelta:
      return check(v, p.cpm.x, Bound{range.minDeltaEv, std::nullopt, false},
                   Bound{p.drm.x, D, true});
    case Field::DRMDelta:
      return check(v, p.drm.x, Bound{p.cpm.x, D, false}, Bound{p.center.x, D, true});
    case Field::DRPDelta:
      return check(v, p.drp.x, Bound{p.center.x, D, true}, Bound{p.cpp.x, D, false});
    case Field::CPPDelta:
      return check(v, p.cpp.x, Bound{p.drp.x, D, true},
                   Bound{range.maxDeltaEv, std::nullopt, false});
  }
  return {v, Outcome::Stands};
}

}  // namespace profile_edit
