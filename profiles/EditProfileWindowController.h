// The profile editor: the five meter values of one element of a measured profile (one ISO,
// light source and metering), typed as a level or a delta EV into the fields beside the
// graph or dragged on the graph's markers. Every accepted change goes at once into the
// profile held in memory; the file is written only when the user leaves the window, chooses
// another profile or quits and answers the save question.
//
// The main window makes it once and keeps it for the run; while it is shown it is joined to
// the main window's unsaved-work registry, so a quit is handed to it first.
#pragma once

#include "windowbase/QuitSequence.h"
#include "profiles/ProfileEditRules.h"
#include "profiles/ProfileWindowController.h"
#include "views/MarkerDrag.h"

#include <QString>

#include <array>
#include <memory>

class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class ProfileGraph;
class DeltaEvIndicationView;
class ProfileSaveWindowController;

// What the main window gives the editor for quitting.
struct EditProfileWindowHooks {
  // The registry the shown window joins; none: it joins none.
  app::UnsavedWorkRegistry* unsavedWork = nullptr;
  // Asks the application to quit again once a quit handed to this window has closed it.
  std::function<void()> terminate;
};

class EditProfileWindowController : public ProfileWindowController, public app::UnsavedWorkHolder {
public:
  static constexpr const char* kFrameKey = "EditProfileWinFrame";
  static constexpr const char* kSettingsKey = "EditProfileWinSettings";
  // Light source, metering and ISO index.
  static constexpr std::size_t kSettingsCount = 3;
  // A centre change that puts CPM below or CPP above this many EV (rounded) is undone.
  static constexpr int kCentreShiftLimitEv = 10;
  // The save question's answers.
  enum ConfirmationCode { kOverwrite = 0, kSaveAs = 1, kDiscard = 2, kCancel = 3 };

  using Hooks = EditProfileWindowHooks;

  EditProfileWindowController() : EditProfileWindowController(Options{}, Hooks{}) {}
  EditProfileWindowController(Options options, Hooks hooks);
  ~EditProfileWindowController() override;

  void initialWindow() override;

  // app::UnsavedWorkHolder
  bool hasUnsavedWork() const override;
  void doTerminateProcess() override;

  void setProfileList();
  void selectProfile();
  void sourceChanged();
  void meteringChanged() { sourceChanged(); }
  void isoChanged();
  void editTextChanged(QLineEdit* sender);
  // The end of an edit in any field.
  void handleTextEditEnd(QLineEdit* field);
  void graphMeterValueChanged(views::Marker marker);
  void graphMeterValueMouseUp(views::Marker marker);
  void leaveWindow();
  void showSaveConfirmationSheet();
  void confirmationDidEnd(int returnCode);
  void savePatchParam();
  void didEndSavePatchParamSheet(int returnCode);

  // Parts, for the main window and the tests.
  QComboBox* profilePopUpButton() const { return _profilePopUpButton; }
  QComboBox* lightingSourcePopup() const { return _lightingSourcePopup; }
  QComboBox* measuringModePopup() const { return _measuringModePopup; }
  QComboBox* isoPopUpButton() const { return _isoPopUpButton; }
  ProfileGraph* graphView() const { return _graphView; }
  DeltaEvIndicationView* deltaEvIndView() const { return _deltaEvIndView; }
  QLineEdit* levelField(views::Marker marker) const;
  QLineEdit* deltaField(views::Marker marker) const;
  QLineEdit* centreLevelField() const { return _cntLevelTF; }
  QPushButton* returnButton() const { return _returnMainButton; }
  QDialog* confirmationWindow() const { return _confirmationWindow; }
  QPushButton* confirmationButton(ConfirmationCode code) const;
  ProfileSaveWindowController* saveSheet() const { return _saveSheet.get(); }
  VKRLib_BrivantPatchParameter& patchParameter() const { return *_patchParam; }
  const VKRLib_BrivantPatchIdentifier& patchIdentifier() const { return _patchIdentifier; }
  int measurementMethod() const { return _measurementMethod; }
  const QString& profilePath() const { return _profilePath; }
  bool isProfileChanged() const { return _isProfileChanged; }
  bool isCalcData() const { return _isCalcData; }

private:
  void awakeFromNib();
  void buildWindow();
  void selectionDidEnd() override;
  std::vector<int> windowSettings() const override;
  void updatePatchIdentifier();
  void updateISOPopupState();
  void createGraphData();
  void showCurrentMeterValues();
  void updateDeltaEvIndication();
  void textFieldEnabler(bool enabled);
  void clearValues();
  void rememberFieldValues();
  bool currentPoints(profile_edit::Points& points) const;
  profile_edit::Points pointsFromFields() const;
  void writePoints(const profile_edit::Points& points);
  void setMarker(views::Marker marker, const VKRLib_Vector2& point);
  void applyCentreChange(const profile_edit::Points& before);
  bool writeProfileFile(const QString& path);
  // The edits are saved or dropped: the profile chosen meanwhile is loaded, else the window closes.
  void continuePendingChoice();
  void abandonPendingChoice();
  void closeWindow();
  void syncMembership();
  void answerConfirmation(int returnCode);
  void endSaveSheet(int returnCode);
  bool windowShouldClose() override;
  bool returnsToMainWindow() const override { return !_shouldTerminate; }
  // The fields in the order of _remembered.
  std::array<QLineEdit*, 10> allFields() const;
  int fieldIndex(const QLineEdit* field) const;

  Hooks _hooks;
  QComboBox* _profilePopUpButton = nullptr;
  QComboBox* _lightingSourcePopup = nullptr;
  QComboBox* _measuringModePopup = nullptr;
  QComboBox* _isoPopUpButton = nullptr;
  ProfileGraph* _graphView = nullptr;
  DeltaEvIndicationView* _deltaEvIndView = nullptr;
  QLabel* _graphTitleText = nullptr;
  QLineEdit* _cpmLevelTF = nullptr;
  QLineEdit* _cpmDeltaEVTF = nullptr;
  QLineEdit* _drmLevelTF = nullptr;
  QLineEdit* _drmDeltaEVTF = nullptr;
  QLineEdit* _cntLevelTF = nullptr;
  QLineEdit* _cntDeltaEVTF = nullptr;
  QLineEdit* _drpLevelTF = nullptr;
  QLineEdit* _drpDeltaEVTF = nullptr;
  QLineEdit* _cppLevelTF = nullptr;
  QLineEdit* _cppDeltaEVTF = nullptr;
  QPushButton* _returnMainButton = nullptr;
  QPushButton* _helpButton = nullptr;
  QDialog* _confirmationWindow = nullptr;
  QPushButton* _saveOverwriteBtOnConfWin = nullptr;
  QPushButton* _saveAsBtOnConfWin = nullptr;
  QPushButton* _backToMainBtOnConfWin = nullptr;
  QPushButton* _cancelBtOnConfWin = nullptr;
  std::unique_ptr<ProfileSaveWindowController> _saveSheet;

  std::unique_ptr<VKRLib_BrivantPatchParameter> _patchParam;
  VKRLib_BrivantPatchIdentifier _patchIdentifier;
  int _measurementMethod = 0;
  QString _profilePath;
  // The element's curves, and the same without their flat runs at the lowest and highest level.
  VKRLib_CurveSet _zbEVComponent;
  VKRLib_CurveSet _zbEVComponent4Cnv;
  profile_edit::EffectiveRange _range;
  // The value each field showed after the last accepted change, in the fields' order: CPM
  // level and delta, DRM, DRP, CPP, then the centre's level and delta.
  std::array<float, 10> _remembered{};
  // A marker drag of this editor's own graph is running (the graph posts with no sender).
  std::array<bool, 4> _dragging{};
  bool _isProfileChanged = false;
  bool _backToSelectProfile = false;
  bool _shouldTerminate = false;
  bool _shouldTerminateEnd = false;
  bool _isCalcData = false;
  int _selectProfileIndex = 0;
  bool _closing = false;
  std::vector<platform::ObserverToken> _graphObservers;
  app::UnsavedWorkRegistry::Membership _membership;
  bool _joined = false;
};
