// The wizard's step machine without its widgets: which step a move leads to and what it
// does on the way, what each step shows (pages, summary boxes, navigation text, buttons and
// indicators), the step bar of each mode and whether closing asks about unsaved work.
// SimpleProfileWindowController carries the moves out on its widgets.
//
// Steps: 1 target type, 2 light source (advanced mode only), 3 camera settings, 4 target
// images, 5 corner marks, 6 calculation and results. Next and Back move one step (simple
// mode jumps over step 2), the step buttons move back to any earlier step, Next from 3 ends
// in 4 only once a folder of shots is chosen, and step 6 is left by Back, a step button, the
// add-profile action (to step 2) or closing.
#pragma once

#include <array>
#include <string>

namespace wizard {

inline constexpr int kTargetStep = 1;
inline constexpr int kLightSourceStep = 2;
inline constexpr int kCameraStep = 3;
inline constexpr int kImagesStep = 4;
inline constexpr int kCornersStep = 5;
inline constexpr int kResultsStep = 6;
// The step bar has seven slots; the seventh never serves.
inline constexpr int kStepButtonCount = 7;

// A move between steps and what happens on the way.
struct StepMove {
  // What must happen before the target step is entered.
  enum Gate {
    kEnter,             // the target step is entered at once
    kTakeOverSettings,  // 3 -> 4: settings read, element question, folder choice
    kHandLightOutput,   // 4 -> 5: the shown shot's light output goes to the strip
    kCheckCorners,      // 5 -> 6: the shown shot's corner marks must form a target
  };
  int from = 0;
  int to = 0;
  Gate gate = kEnter;
  // A move back (Back or a step button): _preOperationflg is set while the step is entered.
  bool backwards = false;
  // Leaving step 6 backwards: the element just made is removed from the profile again.
  bool removesElement = false;
  // Leaving a step of 4 or more backwards: the strip's frame is reset.
  bool clearsFrame = false;
  // Nothing to do (a click on the current step's button).
  bool none() const { return from == to; }
};

// One slot of the step bar.
struct StepButtonLayout {
  std::string ordinalId;  // "03002".."03008"
  std::string nameId;     // "03011".."03017"
  bool collapsed = false;
  // The slot (1 to 7) whose frame the button takes: simple mode closes the bar up.
  int frameOf = 0;
};

// What entering a step shows.
struct StepView {
  enum Box { kUnchanged, kShow, kHide };
  int page1 = 0;  // _operationTabView1
  int page3 = 0;  // _operationTabView3
  // Summary boxes: target type, light source, measurement data, light.
  std::array<Box, 4> boxes{kUnchanged, kUnchanged, kUnchanged, kUnchanged};
  // Empty: the navigation text stays as it is.
  std::string navigationId;
  bool backEnabled = true;
};

// The settings the step texts depend on.
struct StepSettings {
  int target = 1;        // 1, 2, 3, 6
  int colorChecker = 1;  // 1 Passport, 2 Classic, 3 Mini
  int rangeMode = 1;     // 1 normal, 2 expansion
  int cineMode = 1;      // 1 photo, 2 cine
};

class SimpleProfileSteps {
public:
  enum Indicator { kGreen, kRed, kGray };

  explicit SimpleProfileSteps(bool quick = true) : _mQuickMode(quick) {}

  bool quick() const { return _mQuickMode; }
  void setQuick(bool quick) { _mQuickMode = quick; }
  int step() const { return _operatioMode; }
  // The step is now the current one.
  void entered(int step) { _operatioMode = step; }
  bool addProfile() const { return _mAddProfile; }
  // Set by the add-profile action; never cleared for the window's life.
  void startAddProfile() { _mAddProfile = true; }

  StepMove next() const;
  StepMove back() const;
  // A step button; tag 0 stands for no sender (step 1).
  StepMove select(int tag) const;

  // Closing asks "03041" once an addition has started or in step 6.
  bool asksBeforeClosing() const { return _mAddProfile || _operatioMode == kResultsStep; }

  // The step bar and title of a mode.
  static std::array<StepButtonLayout, kStepButtonCount> stepBar(bool quick);
  static std::string titleId(bool quick) { return quick ? "03000" : "03001"; }
  // What entering the step shows, in the mode and with the settings.
  static StepView view(int step, bool quick, const StepSettings& settings);
  static std::string imagesNavigationId(const StepSettings& settings);
  static std::string cornersNavigationId(const StepSettings& settings);
  // Button k (1 to 7) in step n: enabled up to the current step, the seventh never.
  static bool stepButtonEnabled(int button, int step) {
    return button < kStepButtonCount && button <= step;
  }
  static Indicator indicator(int button, int step) {
    return button < step ? kGreen : button == step ? kRed : kGray;
  }
  // How many shots the target needs in the range.
  static int requiredShotCount(int target, int rangeMode);

private:
  StepMove backTo(int target) const;

  bool _mQuickMode = true;
  bool _mAddProfile = false;
  int _operatioMode = kTargetStep;
};

}  // namespace wizard
