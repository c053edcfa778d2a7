// The rules of the profile editor that need no window: how a typed level or delta EV is kept
// within its neighbours and the curves' effective range. A value beyond a bound by a little
// is moved onto the bound (snapped); one beyond it by more goes back to the point's own
// value (restored).
#pragma once

#include "engine/VKRLib_Types.h"

namespace profile_edit {

// The editor's fields, in the order an edit is looked up.
enum class Field {
  CPMLevel,
  CPMDelta,
  DRMLevel,
  DRMDelta,
  DRPLevel,
  DRPDelta,
  CPPLevel,
  CPPDelta,
  CenterLevel
};

// The five points of an element (x delta EV, y level).
struct Points {
  VKRLib_Vector2 cpm, drm, drp, cpp, center;
};

// The first point of the first curve and the last point of the last curve.
struct EffectiveRange {
  double minLevel = 0, minDeltaEv = 0, maxLevel = 0, maxDeltaEv = 0;
};

enum class Outcome { Stands, Snapped, Restored };
struct Validated {
  double value = 0;
  Outcome outcome = Outcome::Stands;
};

// How far past a neighbour a level or a delta EV may be typed and still be snapped onto it.
inline constexpr double kLevelSnapMargin = 0.5;
inline constexpr double kDeltaSnapMargin = 0.05;

// The value v typed into the field, kept within its bounds.
Validated validateEdit(Field field, double v, const Points& points, const EffectiveRange& range);

// The point a field edits.
VKRLib_Vector2 Points::*pointOf(Field field);
bool isLevelField(Field field);

}  // namespace profile_edit
