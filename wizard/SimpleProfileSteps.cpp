/*
 * Works out the moves between the wizard's steps and the tables of what each step shows, touching
 * no widget. next(), back() and select() read the current step and the mode and return a StepMove;
 * they are const, so the step changes only when the caller reports it through entered(). Both
 * backward paths end in backTo(), which fills in the side effects of leaving a step. The static
 * methods depend on their arguments alone, and view() takes its image and corner texts from the
 * two navigation ID helpers.
 */
#include "wizard/SimpleProfileSteps.h"

#include <algorithm>

namespace wizard {

namespace {

// Message IDs have five digits with leading zeros: 3011 becomes "03011". The min keeps the
// unsigned subtraction from wrapping round for a longer number.
std::string id(int number) {
  std::string text = std::to_string(number);
  return std::string(5 - std::min<std::size_t>(5, text.size()), '0') + text;
}

}  // namespace

StepMove SimpleProfileSteps::next() const {
  StepMove move;
  move.from = _operatioMode;
  // From step 6 the min of 7 and 6 gives a move from 6 to 6, so none() is true although the gate
  // is still kCheckCorners.
  move.to = std::min(_operatioMode + 1, kResultsStep);
  if (_mQuickMode && move.to == kLightSourceStep) move.to = kCameraStep;
  switch (move.to) {
    case kImagesStep:
      move.gate = StepMove::kTakeOverSettings;
      break;
    case kCornersStep:
      move.gate = StepMove::kHandLightOutput;
      break;
    case kResultsStep:
      move.gate = StepMove::kCheckCorners;
      break;
    default:
      break;
  }
  return move;
}

StepMove SimpleProfileSteps::backTo(int target) const {
  StepMove move;
  move.from = _operatioMode;
  move.to = target;
  if (move.none()) return move;
  move.backwards = true;
  move.removesElement = _operatioMode == kResultsStep;
  move.clearsFrame = _operatioMode >= kImagesStep;
  return move;
}

StepMove SimpleProfileSteps::back() const {
  int target = _operatioMode - 1;
  // Simple mode goes from 3 straight to 1. In step 1 the max below lifts target 0 back to 1, which
  // makes an empty move.
  if (_mQuickMode && target == kLightSourceStep) target = kTargetStep;
  return backTo(std::max(target, kTargetStep));
}

StepMove SimpleProfileSteps::select(int tag) const {
  const int target = tag == 0 ? kTargetStep : tag;
  // Only the buttons of the current and earlier steps are enabled: a step button moves back.
  if (target < kTargetStep || target > _operatioMode) return backTo(_operatioMode);
  return backTo(target);
}

std::array<StepButtonLayout, kStepButtonCount> SimpleProfileSteps::stepBar(bool quick) {
  std::array<StepButtonLayout, kStepButtonCount> bar;
  for (int i = 1; i <= kStepButtonCount; ++i) {
    StepButtonLayout& b = bar[i - 1];
    b.nameId = id(3010 + i);
    b.frameOf = i;
    if (quick) {
      // The ordinals follow the visible buttons: button 3 is the second step shown.
      b.ordinalId = id(3001 + (i <= 1 ? i : i - 1));
      // Buttons 3 to 6 take the frames of slots 2 to 5 and so close the gap of button 2. Button 3
      // gets 3001 + 2 as its ordinal, "03003".
      b.frameOf = i >= 3 && i <= 6 ? i - 1 : i;
      b.collapsed = i == 2 || i == 7;
    } else {
      b.ordinalId = id(3001 + i);
      b.collapsed = i == 7;
    }
  }
  return bar;
}

std::string SimpleProfileSteps::imagesNavigationId(const StepSettings& s) {
  if (s.rangeMode != 1 && s.rangeMode != 2) return {};
  const bool expansion = s.rangeMode == 2;
  switch (s.target) {
    case 1:
      return expansion ? "03048" : "03047";
    case 2:
      return expansion ? "03050" : "03049";
    case 3:
      return expansion ? "03052" : "03051";
    case 6:
      return expansion ? "03061" : "03060";
    default:
      return {};
  }
}

std::string SimpleProfileSteps::cornersNavigationId(const StepSettings& s) {
  switch (s.target) {
    case 1:
      return "03053";
    case 2:
    case 6:
      return "03054";
    case 3:
      return s.colorChecker == 1   ? "03056"
             : s.colorChecker == 2 ? "03055"
             : s.colorChecker == 3 ? "03057"
                                   : std::string();
    default:
      return {};
  }
}

StepView SimpleProfileSteps::view(int step, bool quick, const StepSettings& s) {
  StepView v;
  using B = StepView::Box;
  switch (step) {
    case kTargetStep:
      v = {3, 0, {B::kHide, B::kHide, B::kHide, B::kUnchanged}, "03027", false};
      break;
    case kLightSourceStep:
      v = {0, 1, {B::kShow, B::kHide, B::kHide, B::kUnchanged}, "03028", true};
      break;
    // Simple mode leaves the second box alone here: step 1 has hidden it and step 2 is jumped
    // over.
    case kCameraStep:
      v = {4,
           2,
           {B::kShow, quick ? B::kUnchanged : B::kShow, B::kHide, B::kUnchanged},
           s.cineMode == 2 ? "03059" : "03029",
           true};
      break;
    case kImagesStep:
      v = {1, 3, {B::kUnchanged, B::kUnchanged, B::kShow, B::kHide}, imagesNavigationId(s), true};
      break;
    case kCornersStep:
      v = {1,
           3,
           {B::kUnchanged, B::kUnchanged, B::kUnchanged, B::kShow},
           cornersNavigationId(s),
           true};
      break;
    case kResultsStep:
      // The pages change only once the calculation has succeeded.
      v = {2, 4, {}, quick ? "03032" : "03033", true};
      break;
    default:
      break;
  }
  return v;
}

// Target 1 needs 11 shots, or 21 in the expansion range; other targets need 3 or 5. A range other
// than 2 counts as normal.
int SimpleProfileSteps::requiredShotCount(int target, int rangeMode) {
  const bool expansion = rangeMode == 2;
  if (target == 1) return expansion ? 21 : 11;
  return expansion ? 5 : 3;
}

}  // namespace wizard
