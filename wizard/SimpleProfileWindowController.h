// The profile-creation wizard: one window that leads through six steps to one element of a
// camera profile (one ISO speed, one light source) made from photographs of a test target,
// and then to saving the profile. The main window makes a new controller for every opening
// (simple, advanced, or advanced adding to a stored profile) and releases it with deleteLater
// when the window's close posts "showMainWindow", the last thing the close does.
//
// Opening, in this order: the constructor (init), setOpenQuickMode, addProfireFilePathSet
// (only to add to a stored profile), loadWindow (the interface set-up, which enters step 1),
// retrieveWindowPosition, showWindow. The step machine is the plain SimpleProfileSteps; this
// class carries its moves out on the widgets of "SimpleProfileWindow".
//
// Seams for the later steps. The shot choice, EXIF check and corner marks (steps 4 and 5),
// the patch calculation with its progress sheet, the results page and saving are built on
// this window by filling the protected operations below; the step machine calls them at the
// points named, and their bodies here are what the window does until they are built:
// - openTarget: Next from step 3, after the settings are taken over; the folder choice, which
//   sets the strip's shots and enters step 4 (operationModeChange(kImagesStep)) once a folder
//   is chosen. Until built, no folder is asked for and the wizard stays on step 3.
// - nextButtonEnableCheck: in step 4, whether Next is offered: the strip's checked count
//   equals the target's shot count (built).
// - cornerMarksCompleteCheck: in step 5, whether Next is offered: the strip's completed count
//   has reached its maximum (built).
// - CalcPatchPoint: Next from step 5: whether the shown shot's corners form a valid target;
//   NO keeps step 5 with "03043". Until built: NO.
// - LightOutputSet: entering step 5, every record's light output from the strip. Until built:
//   nothing.
// - setISTccbAndImage, initIndicateImageExifInfo: entering steps 4 and 5 (built for what this
//   window holds: the shown shot and its information are cleared).
// - beginProgressSheet / endProgressSheet and calcPatchParamWithArray, setExpMeterValues,
//   createGraphData: entering step 6, each answering 0 on success; any other answer shows
//   "03040" and returns to step 3 with the element removed. Until built: kNotBuilt.
// - savePatchParam: the save button and the close question's Save; a successful save posts
//   "ProfileDidSaved" and closes the window (closeWindow). Until built: the window stays open,
//   as after a failed save.
// - The exposure sheet for shots without EXIF data and the progress sheet are the later
//   steps' own dialogs, with their own interface files; their set-up (the sheet's cine values
//   read locale-free into _exifSettingFrameRate and _exifSettingOpenAngle, its items in the
//   user's decimal sign) joins awakeFromNib with them.
// - The strip's notifications ("SelectThumbnail", "CheckMarkThumbnail",
//   "MouseDownThumbnailArea", "CheckThumbnailMax") and the graph's eight are observed by the
//   later steps for the window's life (observer tokens held here, filtered by sender); the
//   light-output and results fields' end of editing joins handleTextEndEditing.
// Steps, moves and what each step shows: SimpleProfileSteps.h. Until an addition has started
// and outside step 6 the window closes without a question; otherwise "03041" offers Save,
// Close without saving and Cancel (the last also for Escape).
// The element being made is _patchIdentifier's key in _patchParam; _patchArray holds one
// PatchDataObject per checked shot; _backupPatchParam is what a save outside step 6 writes
// once an addition has started.
#pragma once

#include "windowbase/ProfileWindowServices.h"
#include "windowbase/QuitSequence.h"
#include "wizard/PatchDataObject.h"
#include "wizard/SimpleProfileSteps.h"

#include "VKRLib_BrivantPatchIdentifier.h"
#include "VKRLib_BrivantPatchParameter.h"

#include <QPixmap>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class QAbstractButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QWidget;
class VKRLib_Image;

namespace platform {
class Preferences;
}

namespace Ui {
class SimpleProfileWindow;
}

class SimpleProfileWindowController : public app::SimpleProfileWindowService,
                                      public app::UnsavedWorkHolder {
  Q_OBJECT
public:
  // The frame kept between runs.
  static constexpr const char* kFrameKey = "SimpleProfileWinFrame";
  static constexpr const char* kShowMainWindow = "showMainWindow";
  // The answer of a later step's operation that is not built yet.
  static constexpr int kNotBuilt = -1;
  // Light output the strip accepts, in EV; beyond it 0.0 is handed on.
  static constexpr float kMaxLightOutput = 9.9f;
  // Valid cine values.
  static constexpr double kMinFrameRate = 0.001, kMaxFrameRate = 99999.999;
  static constexpr double kMinOpenAngle = 0.001, kMaxOpenAngle = 360.0;
  static constexpr unsigned kCineFractionDigits = 3;
  // The shutter and aperture tables: pop-up index to engine step.
  static int ShutterSpeed(int index);
  static int ApertureValue(int index);
  static constexpr int kShutterItems = 28;
  static constexpr int kApertureItems = 17;

  // init. The preferences are the shared ones when none are given.
  explicit SimpleProfileWindowController(platform::Preferences* preferences = nullptr);
  ~SimpleProfileWindowController() override;

  // --- opening (app::SimpleProfileWindowService) ---
  void setOpenQuickMode(bool quick) override;
  int addProfireFilePathSet(const QString& path) override;
  void loadWindow() override;
  void retrieveWindowPosition() override;
  void showWindow() override;

  // The main window's registry of windows with unsaved work, joined from showWindow until the
  // window closes; a quit then asks this window (doTerminateProcess), which calls quit again
  // once closed.
  void joinUnsavedWork(app::UnsavedWorkRegistry& registry, std::function<void()> quit);
  bool hasUnsavedWork() const override;
  void doTerminateProcess() override;

  // --- actions of the window ---
  void nextOperationAction();
  void preOperationAction();
  // A step button by its tag; 0 stands for no sender (step 1).
  void operationSelectAction(int tag);
  void cancelAction();
  void addProfileAction();
  void showHelpPDF();
  void selectFolderAction() { openTarget(); }

  // --- settings page ---
  void selectTargetAction(int tag);
  void selectTargetColorAction(int tag);
  void selectLightSourcAction(int tag);
  void selectExposureRangeModeAction(int tag);
  void selectCINEModeAction(int tag);
  void selectISOAction();
  void selectIlShutterSpeedAction();
  void selectIlApertureAction();
  void selectIl10ValueAction();
  void selectRlShutterSpeedAction();
  void selectRlApertureAction();
  void selectRl10ValueAction();
  void selectIlFrameRateAction();
  void selectIlOpenAngleAction();
  void selectRlFrameRateAction();
  void selectRlOpenAngleAction();
  // The end of editing of a field of the window (the cine fields of the settings page here).
  void handleTextEndEditing(QWidget* field);
  void setPatchIdentifierWithWindowSettings();
  void updateISOPopupState();
  // YES when the user's locale writes 1.1 as "1,1".
  static bool localizeDecimalPoint();

  // Enters the step (operationModeChange:).
  void operationModeChange(int step);
  // Closes the window for good: frame stored, "showMainWindow" posted.
  void closeWindow();

  // --- state, for the later steps and for tests ---
  QWidget* window() const { return _window.get(); }
  Ui::SimpleProfileWindow& ui() const { return *_ui; }
  const wizard::SimpleProfileSteps& steps() const { return _steps; }
  int operatioMode() const { return _steps.step(); }
  bool quickMode() const { return _steps.quick(); }
  bool addProfileStarted() const { return _steps.addProfile(); }
  const QString& addProfileName() const { return _addProfileName; }
  int target() const { return _target; }
  int colorChecker() const { return _colorChecker; }
  int lightSource() const { return _lightSource; }
  int iso() const { return _iso; }
  int exposureRangeMode() const { return _exposureRangeMode; }
  int cineMode() const { return _cineMode; }
  std::array<int, 6> meterIndices() const;
  std::array<double, 4> storedCineValues() const;
  const VKRLib_BrivantPatchIdentifier& patchIdentifier() const { return _patchIdentifier; }
  VKRLib_BrivantPatchParameter& patchParam() { return _patchParam; }
  const VKRLib_BrivantPatchParameter& backupPatchParam() const { return _backupPatchParam; }
  std::vector<std::unique_ptr<PatchDataObject>>& patchArray() { return _patchArray; }
  // The four cine fields: IL frame rate, IL open angle, RL frame rate, RL open angle.
  std::array<QComboBox*, 4> cineFields() const;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

  // Seams of the later steps (see the head comment).
  virtual void openTarget() {}
  virtual bool nextButtonEnableCheck();
  virtual bool cornerMarksCompleteCheck();
  virtual bool CalcPatchPoint() { return false; }
  virtual void LightOutputSet() {}
  virtual void setISTccbAndImage(std::unique_ptr<VKRLib_Image> image);
  virtual void initIndicateImageExifInfo();
  virtual void beginProgressSheet() {}
  virtual void endProgressSheet() {}
  virtual int calcPatchParamWithArray() { return kNotBuilt; }
  virtual int setExpMeterValues() { return kNotBuilt; }
  virtual int createGraphData() { return kNotBuilt; }
  virtual void savePatchParam() {}

  // Shows the step's indicators and enables its buttons (step 6: only after success).
  void showStepButtons(int step);
  // The path of the strip's selected shot; empty while none is selected.
  QString selectedShotPath() const;
  // The light output typed in the field goes to the strip's selected shot; a value beyond
  // kMaxLightOutput either way goes as 0.0. Nothing while no shot is selected.
  void handLightOutputToStrip();
  // The text of a message ID.
  QString text(const char* id) const;
  // The preferences the window reads and writes.
  platform::Preferences& preferences() const { return _preferences; }

private:
  void awakeFromNib();
  void buildStepBar();
  void connectActions();
  void runBackMove(const wizard::StepMove& move);
  void takeOverSettings();
  void enterResultsStep();
  void failResultsStep();
  void showTargetSummary();
  void setBox(QWidget* box, wizard::StepView::Box state);
  void showCinePages(int count);
  void restorePopUps();
  // _iso and the six meter indices from the pop-ups.
  void readPopUps();
  void checkCineField(int field);
  void applyValueFieldsEditable();
  wizard::StepSettings stepSettings() const;

  platform::Preferences& _preferences;
  std::unique_ptr<QWidget> _window;
  std::unique_ptr<Ui::SimpleProfileWindow> _ui;
  wizard::SimpleProfileSteps _steps;
  app::UnsavedWorkRegistry* _unsavedWorkRegistry = nullptr;
  app::UnsavedWorkRegistry::Membership _unsavedWork;
  std::function<void()> _quit;

  bool _preOperationflg = false;
  bool _closing = false;
  bool _closed = false;
  QString _addProfileName;

  int _target = 1;
  int _colorChecker = 1;
  int _lightSource = 0;
  int _iso = 0;
  int _ilShutterValue = 0, _ilApertureValue = 0, _il10Value = 0;
  int _rlShutterValue = 0, _rlApertureValue = 0, _rl10Value = 0;
  int _exposureRangeMode = 1;
  int _cineMode = 1;
  double _ilFrameRate = 0, _ilOpenAngle = 0, _rlFrameRate = 0, _rlOpenAngle = 0;

  VKRLib_BrivantPatchIdentifier _patchIdentifier;
  VKRLib_BrivantPatchParameter _patchParam;
  VKRLib_BrivantPatchParameter _backupPatchParam;
  std::vector<std::unique_ptr<PatchDataObject>> _patchArray;
  std::unique_ptr<VKRLib_Image> _isTccb;

  QPixmap _redIndicatorImage, _greenIndicatorImage, _grayIndicatorImage;
  std::array<QAbstractButton*, wizard::kStepButtonCount> _operationButtons{};
  std::array<QLabel*, wizard::kStepButtonCount> _indicatorImages{};
};
