// The comparison window: up to five profiles at one ISO speed (the camera tab, "1") or one
// profile at up to five ISO speeds (the ISO tab, "2"), each tab with its own graph and
// legend, both under the shared light-source and metering pop-ups.
//
// A profile pop-up's tag names its slot: 1 to 5 the camera tab's profiles, 6 the ISO tab's.
// A camera slot set back to "no profile" only hides its curve; the ISO tab's profile is
// emptied.
#pragma once

#include "profiles/ProfileWindowController.h"

#include <array>
#include <memory>

class ProfileGraph;
class QSplitter;

namespace Ui {
class ReferencePluralityWindow;
}

class ReferencePluralityWindowController : public ProfileWindowController {
public:
  static constexpr const char* kFrameKey = "MultiRefWinFrame";
  static constexpr const char* kSettingsKey = "MultiRefWinSettings";
  // Light source, metering, the five ISO-tab ISO indexes, the camera ISO index, the tab.
  static constexpr std::size_t kSettingsCount = 9;
  static constexpr int kSlotCount = 6;
  static constexpr int kISOSlotTag = 6;
  // The left pane's width at start and on every reset; the right pane's least width.
  static constexpr int kLeftPaneWidth = 267;
  static constexpr int kRightPaneMinimumWidth = 400;

  explicit ReferencePluralityWindowController(Options options = {});
  ~ReferencePluralityWindowController() override;

  void initialWindow() override;
  void setProfileList();
  // The action of a profile pop-up (its tag names the slot).
  void selectProfile(QComboBox* sender);
  void updatePatchIdentifier();
  void updateISOPopupState();
  void createGraphData();
  void sourceChanged();
  void meteringChanged();
  void isoChanged();
  // Sets the left pane to its start width; the right one takes what the left one lost.
  void setLeftPaneWidth();

  Ui::ReferencePluralityWindow& ui() const { return *_ui; }
  // The profile pop-up of a slot (tag 1 to 6), or null.
  QComboBox* profilePopup(int tag) const;
  // The ISO pop-up of the ISO tab's curve n (1 to 5), or null.
  QComboBox* isoPopup(int curve) const;
  VKRLib_BrivantPatchParameter& patchParameter(int tag) const { return *_patchParam[tag - 1]; }
  bool isDefaultProfile(int tag) const { return _isDefaultProfile[tag - 1]; }
  const QString& profilePath(int tag) const { return _profilePath[tag - 1]; }
  const VKRLib_BrivantPatchIdentifier& cameraIdentifier() const { return _patchIdentifier_C; }
  const VKRLib_BrivantPatchIdentifier& isoIdentifier(int curve) const {
    return _patchIdentifier_I[curve - 1];
  }
  int measurementMethod() const { return _measurementMethod; }
  bool isISOTabShown() const;

private:
  void awakeFromNib();
  void selectionDidEnd() override;
  std::vector<int> windowSettings() const override;
  std::optional<int> fillPrintPage(PrintPreviewWindowController& preview) override;
  void showCurve(ProfileGraph& graph, int curve, VKRLib_BrivantPatchParameter& profile,
                 const VKRLib_BrivantPatchIdentifier& identifier, bool builtIn);
  void clearISOGraph();

  std::unique_ptr<Ui::ReferencePluralityWindow> _ui;
  // Slots 1 to 6 at index 0 to 5.
  std::array<std::unique_ptr<VKRLib_BrivantPatchParameter>, kSlotCount> _patchParam;
  std::array<QString, kSlotCount> _profilePath;
  std::array<bool, kSlotCount> _isDefaultProfile{};
  VKRLib_BrivantPatchIdentifier _patchIdentifier_C;
  std::array<VKRLib_BrivantPatchIdentifier, 5> _patchIdentifier_I;
  int _measurementMethod = 0;
  int _selProfileActionSourceTag = 0;
};
