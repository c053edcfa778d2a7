// The manual-entry window: a camera profile typed in by hand. For each of the 67 ISO speeds,
// per light source and metering, the user types the centre value and the four meter values
// in EV into the table, or drags them on the four-handle slider; ISO speeds left empty show
// values interpolated from the filled ones. The profile is saved as version 3, class 1.
//
// The main window makes a new controller for every opening, new (edit mode 0) or modifying
// a stored profile (2); a closed window is not shown again. While it is open the window is
// joined to the main window's unsaved-work registry, so a quit asks about unsaved changes.
#pragma once

#include "library/ProfileLibrary.h"
#include "windowbase/ProfileWindowServices.h"
#include "windowbase/QuitSequence.h"
#include "engine/VKRLib_BrivantPatchParameter.h"
#include "engine/VKRLib_String.h"
#include "platform/NotificationCenter.h"
#include "platform/Preferences.h"
#include "profiles/ProfileDataObject.h"

#include <QString>

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

class QAbstractTableModel;
class QComboBox;
class QPushButton;
class QTableView;
class QWidget;
class SliderView;
class DeltaEvIndicationView;
class ProfileSaveWindowController;

// What a manual-entry window is given by whoever opens it.
struct ManualModeWindowOptions {
  std::filesystem::path libraryFolder = ProfileLibrary::defaultFolder();
  // Where the frame is kept; none: the installed preferences, if any.
  platform::Preferences* preferences = nullptr;
  // The registry the open window joins; none: it joins none.
  app::UnsavedWorkRegistry* unsavedWork = nullptr;
  // Asks the application to quit again, after a quit handed to this window closed it.
  std::function<void()> terminate;
  // The system beep of a refused value.
  std::function<void()> beep;
};

class ManualModeWindowController : public app::ManualModeWindowService,
                                   public app::UnsavedWorkHolder {
public:
  static constexpr const char* kFrameKey = "ManualProfileWinFrame";
  static constexpr const char* kSettingsKey = "ManualProfileWinSettings";
  static constexpr int kRowCount = 67;
  // The answer of changeValue for a value refused or no row to put it in.
  static constexpr int kValueRefused = -10001;
  static constexpr double kCenterLimit = 5.0;
  static constexpr double kMeterLimit = 10.0;
  // The table's columns by identifier, the ISO column first.
  static const std::array<const char*, 6>& columnIdentifiers();

  using Options = ManualModeWindowOptions;

  ManualModeWindowController() : ManualModeWindowController(Options{}) {}
  explicit ManualModeWindowController(Options options);
  ~ManualModeWindowController() override;

  // app::ManualModeWindowService
  int addProfireFilePathSetting(const QString& path) override;
  void loadWindow() override;
  void setEditMode(int mode) override { _editMode = mode; }
  void retrieveWindowPosition() override;
  void showWindow() override;
  void addProfileDataShow() override;

  // app::UnsavedWorkHolder
  bool hasUnsavedWork() const override;
  void doTerminateProcess() override;

  // Actions.
  void sourceButtonAction();
  void measuringButtonAction();
  void saveButtonAction() { DirtyCheckAndProc(); }
  void cancelButtonAction();
  bool DirtyCheckAndProc();
  void didEndSavePatchParamSheet(int returnCode);
  void tableViewDoubleClickedAction(int row, int column);
  // A typed cell value; false when the row or column takes none.
  bool setObjectValue(int row, int column, const QString& entry);
  int changeValue(unsigned index, double value, int trriger, bool* isChange);
  void graphMeterValueChanged(const std::string& name);
  void resetValue();

  // Rows.
  int getSelectedListIndex() const;
  ProfileDataObject* getCurrentProfileData();
  const ProfileDataObject* getOrgCurrentProfileData() const;
  int getCurrentIsoSpeed() const;
  int getSourceLight() const;
  int getmeasurementMethod() const;
  bool isPachElmEmpty() const;
  const std::vector<ProfileDataObject>& listData() const { return _listData; }

  // The window and its parts, for the main window and the tests.
  QWidget* window() const { return _window.get(); }
  QComboBox* sourcePopupButton() const { return _sourcePopupButton; }
  QComboBox* measuringPopupButton() const { return _measuringPopupButton; }
  SliderView* sliderView() const { return _sliderView; }
  DeltaEvIndicationView* deltaEvIndView() const { return _deltaEvIndView; }
  QTableView* tableView() const { return _manualModeTableView; }
  QAbstractTableModel* tableModel() const { return _tableModel.get(); }
  QPushButton* saveButton() const { return _saveButton; }
  QPushButton* cancelButton() const { return _cancelButton; }
  ProfileSaveWindowController* saveSheet() const { return _saveSheet.get(); }
  VKRLib_BrivantPatchParameter& patchParameter() const { return *_patchParam; }
  QString savePath() const;
  bool isDirty() const { return _isDirty; }
  int editMode() const { return _editMode; }
  const QString& profileName() const { return _profileName; }
  // The remembered EV value and level of a point (centre, CPM, DRM, DRP, CPP).
  float rememberedDeltaEV(unsigned index) const { return _deltaEVVal.at(index); }
  float rememberedLevel(unsigned index) const { return _levelVal.at(index); }

private:
  class TableModel;

  void awakeFromNib();
  void buildWindow();
  void updatePatchIdentifier();
  void createListData(bool firstLoad);
  void fillRow(ProfileDataObject& row);
  void backupListData() { _listDataOrg = _listData; }
  void complementChartData();
  void setSliderData(const ProfileDataObject& row);
  void setCurrentSliderData();
  void setCurrentEvLevelValue();
  // The row's levels and EV values become the remembered ones.
  void rememberValues(const ProfileDataObject& row);
  void updateDeltaEvIndication();
  void saveMeterValueFromSliderView(const std::string& name);
  void selectRow(int row);
  void reloadTable();
  bool writeProfile(const QString& path);
  void closeWindow();
  void syncMembership();
  void windowWillClose();
  bool eventFilter(QObject* watched, QEvent* event) override;
  platform::Preferences* preferences() const;
  void beep() const;

  Options _options;
  std::unique_ptr<QWidget> _window;
  QComboBox* _sourcePopupButton = nullptr;
  QComboBox* _measuringPopupButton = nullptr;
  SliderView* _sliderView = nullptr;
  DeltaEvIndicationView* _deltaEvIndView = nullptr;
  QTableView* _manualModeTableView = nullptr;
  QPushButton* _cancelButton = nullptr;
  QPushButton* _saveButton = nullptr;
  std::unique_ptr<QAbstractTableModel> _tableModel;
  std::unique_ptr<ProfileSaveWindowController> _saveSheet;

  std::unique_ptr<VKRLib_BrivantPatchParameter> _patchParam;
  VKRLib_BrivantPatchIdentifier _patchIdentifier;
  int _sourceLight = 0;
  int _measurementMethod = 0;
  std::vector<ProfileDataObject> _listData;
  std::vector<ProfileDataObject> _listDataOrg;
  // Remembered values by point: centre, CPM, DRM, DRP, CPP.
  std::array<float, 5> _levelVal{};
  std::array<float, 5> _deltaEVVal{};
  bool _isDirty = false;
  int _editMode = 0;
  QString _profileName;
  // The file the main window opened to modify, as it is named.
  QString _profileFilePath;
  VKRLib_PathSpecA _savePathSpecA;
  bool _closing = false;
  bool _closed = false;
  bool _terminateAfterClose = false;
  std::vector<platform::ObserverToken> _sliderObservers;
  app::UnsavedWorkRegistry::Membership _membership;
  bool _joined = false;
};
