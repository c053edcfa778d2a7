// Velmora's central object: the controller of the main window, the owner of the meter
// objects and of every flow of the main window, and the one that starts and ends the run.
//
// How Velmora's windows are built, and which folder may use which: ARCHITECTURE.md.
//
// Start-up runs in this order: initialize() (folders, defaults, configuration keys), the
// constructor (meter objects, observers, engine), awakeFromNib() (polling, splash, texts,
// first tab). Quitting goes through requestTerminate() from all four roads.
#pragma once

#include "meterflows/DriverHousekeeping.h"
#include "library/MainWindowLibrary.h"
#include "app/MenuValidation.h"
#include "meterflows/MeterPoller.h"
#include "meterflows/MeterTransferFlows.h"
#include "windowbase/ProfileWindowServices.h"
#include "meterflows/ProgressIndicator.h"
#include "windowbase/QuitSequence.h"

#include "HIDDriver.h"
#include "USB/deviceDataStream.h"
#include "fileData.h"
#include "mediaData.h"
#include "platform/NotificationCenter.h"
#include "platform/Preferences.h"
#include "suite/ConfigurationKeys.h"
#include "usbSerialDriver.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

class QAction;
class QDialog;
class QMainWindow;

namespace platform {
class HidManager;
class QtSleepWatcher;
}  // namespace platform

namespace Ui {
class MainWindow;
class CustomSettingTab;
class UserSettingTab;
class SelectProfileTypeSheet;
class SelectViewProfileModeSheet;
class SelectProfileEditModeSheet;
}  // namespace Ui

namespace app {

class CloseBoxWatch;
class SettingsEditorController;
class SplashWindow;

// Notification names the main window observes and posts.
// The main window's frame in the preferences.
inline constexpr const char* kMainWindowFrameKey = "MainWindowWinFrame";

namespace notifications {
inline constexpr const char* kShowMainWindow = "showMainWindow";
inline constexpr const char* kProfileDidSaved = "ProfileDidSaved";
inline constexpr const char* kRenameDidEndEditting = "RenameDidEndEditting";
inline constexpr const char* kMeterTimerStopRequest = "MeterTimerStopRequest";
inline constexpr const char* kMeterTimerRestartRequest = "MeterTimerRestartRequest";
inline constexpr const char* kShutDownRequest = "ShutDownRequest";
inline constexpr const char* kUpdateConfirmWindowShow = "kUpdateConfirmWindowShowNitification";
}  // namespace notifications

class MainWindowController : public QObject,
                             public MainWindowLibrary::Host,
                             public MeterTransferFlows::Host {
  Q_OBJECT

public:
  struct Options {
    // How long the splash stays up at start.
    std::chrono::milliseconds splashTime{3000};
    // The quit's wait; its closeMeter, when set, is told of every release of the meter.
    QuitWait quitWait;
    // Where the serial meters are listed (tests use a folder of their own).
    deviceDataStream::Options stream;
    // Opens a document with the desktop's default viewer (QDesktopServices by default).
    std::function<bool(const QUrl&)> openUrl;
    // Ends the program once the quit sequence is done (QCoreApplication::quit by default).
    std::function<void()> terminate;
    // Velmora's preferences, where the main window keeps its frame (none: not kept).
    platform::Preferences* preferences = nullptr;
    // The polling tick (tests shorten it).
    MeterPoller::Options polling;
    // The driver housekeeping at start; an empty folder means the install folder.
    DriverHousekeeping::Options housekeeping;
    // The file panels and the backup folder of the meter flows.
    MeterTransferFlows::Options transfer;
    // Polling's once-per-run update check, and its refresh of a shown update sheet after an
    // unplug (the program's update check; none in tests of the window alone).
    std::function<void()> startUpdateCheck;
    std::function<void()> refreshUpdateSheet;
  };

  // Class initialisation, before the instance exists: the library folders, the registered
  // defaults and the configuration keys, written once.
  static void initialize(platform::Preferences& preferences,
                         const suite::ConfigurationValues& values);

  explicit MainWindowController(platform::HidManager& hidManager);
  MainWindowController(platform::HidManager& hidManager, Options options);
  ~MainWindowController() override;

  // Once the interface is set up: polling, splash, texts, lists, first tab.
  void awakeFromNib();

  QMainWindow* window() const override { return _window.get(); }
  // Made on first use: at start, once the main window has drawn.
  SplashWindow* splashWindow();
  // The custom-settings and user-settings tabs.
  SettingsEditorController* settingsEditor() const override { return _settingsEditor.get(); }

  // --- the meter objects (the poller and the meter flows reach the meter only here) ---
  mediaData& liveMediaData() override { return _mediaData; }
  mediaData& backUpMediaData() override { return _mediaDataBackUp; }
  mediaData& updateMediaData() { return _mediaDataUpdate; }
  fileData& backupFileData() override { return _fileData; }
  fileData& backupFileDataToSave() override { return _fileDataToSave; }
  deviceDataStream& deviceConnection() { return _deviceDataStream; }
  ProgressIndicator& deviceProgressIndicator() override { return _progressIndicator; }
  // The computer's picture of the progress sheets.
  const QImage& pcImage() const override { return _pcImage; }

  // The meter polling (MeterPoller); set where it is started, in startMeterPolling().
  void setMeterPolling(MeterPollingControl* polling) { _meterPolling = polling; }
  MeterPollingControl* meterPolling() const { return _meterPolling; }
  // The poller itself: the flows of the other windows set their hooks on its window().
  MeterPoller& meterPoller() override { return *_meterPoller; }
  // The transfer, backup, restore, reset and read flows.
  MeterTransferFlows& transferFlows() { return *_transferFlows; }

  // --- splash ---
  void setSplashTimrClose(int seconds);
  void setSplashCloseAfter(std::chrono::milliseconds delay);
  // Each polling tick: hides the splash once its time is over, then forgets the time.
  void closeSplashIfDue(
      std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());

  // --- the windows the program registers ---
  void setProfileWindowFactories(ProfileWindowFactories factories);
  const ProfileWindowFactories& profileWindowFactories() const { return _factories; }
  // Builds the library list (createProfileList); the library's code sets it.
  void setProfileListBuilder(std::function<void()> builder) { _createProfileList = builder; }
  UnsavedWorkRegistry& unsavedWork() { return _unsavedWork; }
  // The holder of the window that is active, if that window holds one.
  void setActiveHolderLookup(std::function<UnsavedWorkHolder*()> lookup);

  // --- sheets and alerts ---
  // Begins the dialog as a sheet on the main window; didEnd gets finished()'s return code.
  void beginSheet(QDialog* sheet, std::function<void(int)> didEnd) override;
  // A window whose visibility blocks the main window's commands (the update sheet, the
  // progress sheet, the confirmation sheets, the update-check progress window).
  void addBlockingWindow(QWidget* window) override;
  // The same for a window made on first use: the lookup answers none while it is not made.
  void addBlockingWindow(std::function<QWidget*()> lookup);
  // The backup viewer's window, or none while it is not made.
  void setBackUpCheckWindow(std::function<QWidget*()> lookup) override {
    _backUpCheckWindow = std::move(lookup);
  }
  // "title", "message", "button" message IDs; from any thread, waits for the user.
  void performSelectorMWAlert(const mediaData::AlertDictionary& request);

  // --- menus ---
  // Wires a command: the item becomes subject to menu validation and runs the action.
  void wireMenuItem(QAction* item, std::function<void()> action) override;
  QAction* menuItem(const char* objectName) const override;
  // Evaluates every menu item again (call it whenever a state the rule reads changes).
  void refreshMenuItems() override;
  MenuState menuState() const;
  void setTransferEnableCheck(std::function<bool()> check) override;
  // Whether a meter is attached, for tags 104, 121, 122: the live image's driverCheck until
  // the poller gives its last probe's answer, which costs no look at the devices.
  void setMeterAttachedCheck(std::function<bool()> check);
  void setReadBackupReady(bool ready) override;
  bool readBackupReady() const { return _readBackupReady; }
  bool menuActive() const { return _menuActive; }
  // The menu switch: off while a sheet or a library run opened from here is under way.
  void setMenuActive(bool active) override;
  // Enables the Transfer button by the transfer rule (off until the transfer code sets it).
  void refreshTransferButton() override;
  // The meter-slot controls off, as while no meter has been read.
  void disableSlotControls();

  // The profile library's lists and flows.
  MainWindowLibrary& library() override { return *_library; }
  bool isMainWindowOpen() const { return _isMainWindowOpen; }

  // --- actions ---
  void showAboutPanel();
  // Option menu: runs the meter's access-rule installer (written anew when the install
  // folder has none) on a thread of its own; polling finds the meter once the rights hold.
  void installAccessRuleAction();
  bool accessRuleInstallRunning() const { return _accessRuleInstall.joinable(); }
  void makeProfileAction();
  void referenceProfileAction();
  void editProfileAction();
  void makeSimpleModeAction();
  void makeAdvanceModeAction();
  void makeManualModeAction();
  void cancelMakeProfileAction();
  void cancelReferenceAction();
  void cancelEditProfileAction();
  void referenceSingleModeAction();
  void referencePluralityModeAction();
  void changeProfoleAction();
  void addProfoleAction();
  void addProfileForManualModeAction();
  void defaultExposureSettingAction();
  void updateNotificationSetting();
  void showHelpPDF();

  // --- sheet ends ---
  void didEndSelectPatchParamSheetForModify(int returnCode, ProfileSelectSheetService* picker);
  void didEndSelectPatchParamSheetForModifyManualMode(int returnCode,
                                                      ProfileSelectSheetService* picker);

  // --- notification handlers ---
  void handleShowMainWindow();
  void profileDidSaved();
  void shutDownRequest();

  // --- quitting ---
  // The terminate request of all four roads (Quit, the main window's close button,
  // shutDownRequest, a window's own quit after its question).
  void requestTerminate();
  // Gives a top-level window of the program the Quit command and its key.
  void offerQuitIn(QWidget* window);
  // The closing steps once the quit is decided.
  void applicationWillTerminate();
  bool shutDownRequested() const { return _shutDownRequest; }

  // The mode-selection sheets, made when one of them is first asked for.
  QDialog* selectProfileTypeSheet();
  QDialog* selectViewProfileModeSheet();
  QDialog* selectProfileEditModeSheet();
  SimpleProfileWindowService* simpleProfileWindow() const { return SimpleProfileWinCont; }
  ManualModeWindowService* manualModeWindow() const { return ManualModeWinCont; }

  bool eventFilter(QObject* watched, QEvent* event) override;

  // The strings of the profile to modify: the picker's name with ".PPF" appended unless it
  // ends in "PPF" in any case; the built-in profile comes from the bundle (wizard only).
  static QString profileFileName(const QString& pickerName);
  static QString modifyProfilePath(const QString& pickerName, bool forWizard);

private:
  // Where MeterPoller is created and started: the one place polling begins.
  void startMeterPolling();
  void startSettingsEditor();
  // The two settings tabs' widgets, made when one of them is first shown and handed to the
  // settings editor.
  void makeSettingsTabs();
  void createMeterPoller();
  void watchSleep();
  // Start-up work that the first drawing of the main window need not wait for.
  void afterFirstDrawing();
  void closeMainWindow();
  void windowWillClose(QWidget* window);
  // Closing a sheet hides it and ends it with this code.
  static constexpr int kClosedSheetCode = 1;
  void closeSheet(QDialog* sheet);
  void openReferenceWindow(QPointer<ReferenceWindowService>& kept,
                           const std::function<ReferenceWindowService*()>& make);
  void openWizard(bool quick);
  void openManualMode();
  void pickProfileToModify(bool forWizard);
  void openSettingsSheet(const std::function<SettingsSheetService*()>& make);
  void releaseLater(QObject* controller);
  void makeModeSheets();
  void wireSheetButtons();
  bool anyBlockingWindow() const;
  void scheduleMenuRefresh();
  void terminateNow();

  Options _options;

  // Meter objects, in the order they depend on each other.
  usbSerialDriver _usbSerialDriver;
  HIDDriver _hidDriver;
  deviceDataStream _deviceDataStream;
  mediaData _mediaData;
  mediaData _mediaDataBackUp;
  mediaData _mediaDataUpdate;
  fileData _fileData;
  fileData _fileDataToSave;
  ProgressIndicator _progressIndicator;
  MeterPollingControl* _meterPolling = nullptr;
  // The meter flows; they outlive the poller, whose worker runs their steps.
  std::unique_ptr<MeterTransferFlows> _transferFlows;
  DriverHousekeeping::Options _housekeeping;
  std::thread _accessRuleInstall;
  // Destroyed before the meter objects above, which its worker uses.
  std::unique_ptr<MeterPoller> _meterPoller;
  std::unique_ptr<platform::QtSleepWatcher> _sleepWatcher;

  // Declared before the window it works in, so that the window's tables go first.
  std::unique_ptr<MainWindowLibrary> _library;
  std::unique_ptr<QMainWindow> _window;
  std::unique_ptr<Ui::MainWindow> _ui;
  std::unique_ptr<QDialog> _selectProfileTypeSheet;
  std::unique_ptr<Ui::CustomSettingTab> _customTabUi;
  std::unique_ptr<Ui::UserSettingTab> _userTabUi;
  std::unique_ptr<Ui::SelectProfileTypeSheet> _typeUi;
  std::unique_ptr<QDialog> _selectViewProfileModeSheet;
  std::unique_ptr<Ui::SelectViewProfileModeSheet> _viewUi;
  std::unique_ptr<QDialog> _selectProfileEditModeSheet;
  std::unique_ptr<Ui::SelectProfileEditModeSheet> _editUi;
  // The window's texts have been replaced by their localized texts (awakeFromNib).
  bool _textsLocalized = false;
  bool _firstDrawingSeen = false;
  std::unique_ptr<SplashWindow> _splashWindow;
  std::unique_ptr<CloseBoxWatch> _closeBoxWatch;

  QImage _pcImage, _meterImageQ612, _meterImageQ314, _meterImageQ905;

  ProfileWindowFactories _factories;
  QPointer<SimpleProfileWindowService> SimpleProfileWinCont;
  QPointer<ManualModeWindowService> ManualModeWinCont;
  QPointer<ReferenceWindowService> ReferenceSingleWinCont;
  QPointer<ReferenceWindowService> ReferencePluralityWinCont;
  QPointer<ReferenceWindowService> EditProfileWinCont;
  std::function<void()> _createProfileList;
  std::function<bool()> _transferButtonEnableCheck;
  std::function<bool()> _meterAttachedCheck;
  std::function<UnsavedWorkHolder*()> _activeHolder;
  UnsavedWorkRegistry _unsavedWork;
  // Each answers its window, or none while it is not made or after it went.
  std::vector<std::function<QWidget*()>> _blockingWindows;
  std::function<QWidget*()> _backUpCheckWindow;
  std::vector<std::pair<QAction*, std::function<void()>>> _wiredItems;

  std::vector<platform::ObserverToken> _observers;
  std::optional<std::chrono::steady_clock::time_point> _closeSplashTime;

  bool _loadToLightMeter = false;
  bool _isMainWindowOpen = true;
  bool _autoUpdateCheckExec = false;
  bool _shutDownRequest = false;
  bool _readBackupReady = true;
  bool _menuActive = true;
  bool _closingMainWindow = false;
  bool _terminating = false;
  bool _menuRefreshQueued = false;
  // Last, so it goes before the window and the meter objects it works on.
  std::unique_ptr<SettingsEditorController> _settingsEditor;
};

}  // namespace app
