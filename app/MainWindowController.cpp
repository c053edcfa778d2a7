#include "app/MainWindowController.h"

#include "app/CloseBoxWatch.h"

#include "windowbase/HelpDocument.h"
#include "library/ProfileSelectSheet.h"

#include "ui_CustomSettingTab.h"
#include "ui_MainWindow.h"
#include "ui_SelectProfileEditModeSheet.h"
#include "ui_SelectProfileTypeSheet.h"
#include "ui_SelectViewProfileModeSheet.h"
#include "ui_UserSettingTab.h"

#include "meterflows/SettingsEditorController.h"
#include "app/SplashWindow.h"
#include "platform/qt/Dismissal.h"
#include "platform/qt/EditCommands.h"
#include "platform/qt/QtSleepWatcher.h"
#include "windowbase/WindowFrame.h"

#include "VKRLib_Brivant.h"
#include "platform/Alert.h"
#include "platform/Bundle.h"
#include "platform/Strings.h"
#include "platform/qt/Localize.h"
#include "suite/BuildInfo.h"
#include "suite/SuitePaths.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QEventLoop>
#include <QItemSelectionModel>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>
#include <QTreeView>

#include <future>
#include <tuple>

namespace app {

namespace {

QString localized(const char* id) {
  return QString::fromStdString(platform::localizedString(id));
}

QImage bundleImage(const char* name) {
  // A missing picture leaves the image empty; nothing is reported.
  auto path = platform::Bundle::resource(name);
  return path ? QImage(QString::fromStdString(path->string())) : QImage();
}

void runMainLoopFor(std::chrono::milliseconds step) {
  QEventLoop loop;
  QTimer::singleShot(step, &loop, &QEventLoop::quit);
  loop.exec();
}

constexpr const char* kTagProperty = "tag";

}  // namespace

void MainWindowController::initialize(platform::Preferences& preferences,
                                      const suite::ConfigurationValues& values) {
  suite::ensureProfileFolders();
  preferences.registerDefaults(suite::registeredDefaults());
  // One read-modify-write of the domain as stored: the registered defaults never count as
  // present and never reach the file. Most starts find every key as the rules want it; the
  // file is then left as it is rather than replaced and synced to disk again.
  const platform::Preferences::Dictionary stored =
      preferences.persistentDomainForName(preferences.domain());
  platform::Preferences::Dictionary wanted = stored;
  applyConfigurationKeys(wanted, values);
  if (wanted == stored) return;
  preferences.update(
      [&](platform::Preferences::Dictionary& domain) { applyConfigurationKeys(domain, values); });
}

MainWindowController::MainWindowController(platform::HidManager& hidManager)
    : MainWindowController(hidManager, Options{}) {}

MainWindowController::MainWindowController(platform::HidManager& hidManager, Options options)
    : _options(std::move(options)),
      _hidDriver(hidManager),
      _deviceDataStream(_usbSerialDriver, _hidDriver, _options.stream),
      _window(std::make_unique<QMainWindow>()),
      _ui(std::make_unique<Ui::MainWindow>()) {
  // The progress sheets' pictures are read on a worker while the window is being built.
  auto pictures = std::async(std::launch::async, [] {
    return std::tuple{bundleImage("TransferPC.tif"), bundleImage("TransferExp.tif"),
                      bundleImage("TransferExpQ314.tif"), bundleImage("TransferExpQ905.tif")};
  });
  // The three meter images share the one command layer and so the one connection; the
  // command layer reads the model and firmware of the live one.
  for (mediaData* image : {&_mediaData, &_mediaDataBackUp, &_mediaDataUpdate})
    image->setDeviceConnection(&_deviceDataStream);
  _deviceDataStream.setMediaData(&_mediaData);
  _deviceDataStream.setProgressInstances(&_progressIndicator);

  _ui->setupUi(_window.get());
  if (_options.preferences)
    retrieveWindowFrame(*_options.preferences, kMainWindowFrameKey, *_window);
  // The close box quits also while a sheet runs over the window (the update check's
  // progress sheet among them), where Qt would drop the request: the quit then ends the
  // sheet with the window.
  _closeBoxWatch = std::make_unique<CloseBoxWatch>(*_window, [this] {
    const QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal->windowModality() == Qt::WindowModal &&
        modal->parentWidget() && modal->parentWidget()->window() == _window.get())
      QTimer::singleShot(0, this, &MainWindowController::requestTerminate);
  });
  _library = std::make_unique<MainWindowLibrary>(
      *this, _ui->_profileList, _ui->_selectedProfileList, _ui->_currentProfileList,
      _ui->_currentProfileText, ProfileLibrary(suite::profileLibraryFolder()), ProfileTrash());
  _createProfileList = [this] { _library->createProfileList(); };
  // The picker of the modify roads: only a listed profile's name comes back from it.
  _factories.profileSelectWindow = [this]() -> ProfileSelectSheetService* {
    return new ProfileSelectSheet(_library->profileLibrary(), _window.get());
  };

  auto& center = platform::NotificationCenter::defaultCenter();
  auto observe = [&](const char* name, std::function<void()> handler) {
    _observers.push_back(center.addObserver(
        name, [handler = std::move(handler)](const platform::Notification&) { handler(); }));
  };
  observe(notifications::kShowMainWindow, [this] { handleShowMainWindow(); });
  observe(notifications::kProfileDidSaved, [this] { profileDidSaved(); });
  observe(notifications::kMeterTimerStopRequest, [this] {
    if (_meterPolling) _meterPolling->meterTimerStopRequest();
  });
  observe(notifications::kMeterTimerRestartRequest, [this] {
    if (_meterPolling) _meterPolling->meterTimerRestartRequest();
  });
  observe(notifications::kShutDownRequest, [this] { shutDownRequest(); });
  // Every window's close (will-close of any window) and every window shown or hidden (menu
  // validation) passes the application's filter.
  qApp->installEventFilter(this);

  std::tie(_pcImage, _meterImageQ612, _meterImageQ314, _meterImageQ905) = pictures.get();

  createMeterPoller();

  VKRLib_Brivant::Init(0);

  // USB-driver housekeeping, last of the instance's start; the installer's run blocks the
  // start until the user has finished with it.
  _housekeeping = _options.housekeeping;
  if (_housekeeping.folder.empty()) _housekeeping.folder = suite::InstallPaths::defaults().folder;
  DriverHousekeeping(_housekeeping).run();

  // Commands of this window; the others are wired by the windows' own code.
  wireMenuItem(_ui->_kAboutVKRMenuItem, [this] { showAboutPanel(); });
  wireMenuItem(_ui->_kInstallAccessRuleMenuItem, [this] { installAccessRuleAction(); });
  wireMenuItem(_ui->_kQuitVKRMenuItem, [this] { requestTerminate(); });
  wireMenuItem(_ui->_kCreatProfireMenuItem, [this] { makeProfileAction(); });
  wireMenuItem(_ui->_kViewProfireMenuItem, [this] { referenceProfileAction(); });
  wireMenuItem(_ui->_kEditProfireMenuItem, [this] { editProfileAction(); });
  wireMenuItem(_ui->_kVKRHelpMenuItem, [this] { showHelpPDF(); });
  // Edit: on the text field that has the focus, as its own keys do.
  wireMenuItem(_ui->_kCuteMenuItem, [] { platform::runEditCommand(platform::EditCommand::Cut); });
  wireMenuItem(_ui->_kCopyMenuItem, [] { platform::runEditCommand(platform::EditCommand::Copy); });
  wireMenuItem(_ui->_kPasteMenuItem,
               [] { platform::runEditCommand(platform::EditCommand::Paste); });
  for (QMenu* menu : _window->findChildren<QMenu*>())
    connect(menu, &QMenu::aboutToShow, this, &MainWindowController::refreshMenuItems);

  connect(_ui->_creatProfileButton, &QPushButton::clicked, this, [this] { makeProfileAction(); });
  connect(_ui->_editProfileButton, &QPushButton::clicked, this, [this] { editProfileAction(); });
  connect(_ui->_viewProfileButton, &QPushButton::clicked, this,
          [this] { referenceProfileAction(); });
  connect(_ui->_profileList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &MainWindowController::refreshMenuItems);
  // The library's commands: by the menu (picker first) and on the selected row.
  wireMenuItem(_ui->_kImportMenuItem, [this] { _library->importAction(); });
  wireMenuItem(_ui->_kExportMenuItem, [this] { _library->exportAction(); });
  wireMenuItem(_ui->_kDeleteProfileMenuItem, [this] { _library->deletProfileForMenu(); });
  wireMenuItem(_ui->_kRenameProfileMenuItem, [this] { _library->renameProfileForMenu(); });
  wireMenuItem(_ui->_kDeleteMenuItem, [this] { _library->deletProfile(); });
  wireMenuItem(_ui->_kRenameMenuItem, [this] { _library->renameProfile(); });
  _ui->_profileList->addAction(_ui->_kRenameMenuItem);
  _ui->_profileList->addAction(_ui->_kDeleteMenuItem);
  connect(_ui->_selectProfileButton, &QPushButton::clicked, this,
          [this] { _library->selectProfile(); });
  connect(_ui->_profileClearButton, &QPushButton::clicked, this,
          [this] { _library->clearProfileAction(); });
  // The flows behind these come with the transfer, settings and update code.
  for (QWidget* later :
       std::initializer_list<QWidget*>{_ui->_transferButton, _ui->_updateFirmwareButton})
    later->setEnabled(false);
  startSettingsEditor();
  connect(_ui->_mainTab, &QTabWidget::currentChanged, this, [this](int index) {
    const QWidget* page = _ui->_mainTab->widget(index);
    if (page == _ui->_customSettingTab || page == _ui->_userSettingTab) makeSettingsTabs();
  });

  wireSheetButtons();

  // The meter flows: the Transfer button, their menu items and the poller's read steps.
  _transferFlows = std::make_unique<MeterTransferFlows>(*this, _options.transfer);
}

MainWindowController::~MainWindowController() {
  if (_accessRuleInstall.joinable()) _accessRuleInstall.join();
  qApp->removeEventFilter(this);
  _observers.clear();
  // The windows opened from here are children, some still joined to the registry of unsaved
  // work: they go while the members they use are still there.
  while (!children().isEmpty()) delete children().first();
  VKRLib_Brivant::End();
}

void MainWindowController::awakeFromNib() {
  startMeterPolling();

  // The splash is made and brought to the front once the main window has drawn, while its
  // time runs: before the main loop runs, Qt shows a splash by running the loop itself, which
  // would draw the splash before the main window. Both come up with the loop's first turns.
  setSplashCloseAfter(_options.splashTime);

  if (_createProfileList) _createProfileList();
  // The slot controls and the Transfer button as the first polling tick leaves them while no
  // meter has been read (a meter's read sets them anew): the first drawing is then the one
  // the window keeps, and the tick draws nothing again.
  disableSlotControls();
  refreshTransferButton();

  platform::localize(_window.get());
  _textsLocalized = true;

  _mediaData.createAllData(mediaData::defaultValueTexts());
  _ui->_mainTab->setCurrentWidget(_ui->_profileListTab);
  refreshMenuItems();

  // The main window appears once it holds its texts and first tab, as the interface file's
  // window does after its wake-up; its first drawing is then the one the user keeps. Every
  // widget made has been sent a polish request, which a button answers by asking its parent
  // to lay out again: answered after the first drawing, it would have the whole tab drawn a
  // second time. The main window's own widgets have theirs answered now, so the window is
  // laid out once, when shown; the sheets' widgets are polished when they are first shown.
  for (QWidget* widget : _window->findChildren<QWidget*>())
    if (widget->window() == _window.get())
      QCoreApplication::sendPostedEvents(widget, QEvent::PolishRequest);
  _window->show();
}

void MainWindowController::startSettingsEditor() {
  // The editor keeps the meter's settings from the start; the tabs that show them come with
  // their first showing.
  SettingsEditorController::Options options;
  options.sheetParent = _window.get();
  options.pcImage = _pcImage;
  options.q612Image = _meterImageQ612;
  options.q314Image = _meterImageQ314;
  options.q905Image = _meterImageQ905;
  options.progress = &_progressIndicator;
  // Its writes run on the poller's worker: polling pauses, and a quit waits for the write.
  options.runWorker = [this](std::function<void()> body, std::function<void()> done) {
    _meterPoller->runWorker(std::move(body), std::move(done), true);
  };
  _settingsEditor = std::make_unique<SettingsEditorController>(
      _mediaData, SettingsEditorController::TabWidgets{}, SettingsEditorController::TabWidgets{},
      std::move(options));
}

void MainWindowController::makeSettingsTabs() {
  if (_customTabUi) return;
  // Nothing of these tabs is drawn before one of them is shown: building them then keeps them
  // off the start.
  _customTabUi = std::make_unique<Ui::CustomSettingTab>();
  _userTabUi = std::make_unique<Ui::UserSettingTab>();
  _customTabUi->setupUi(_ui->_customSettingTab);
  _userTabUi->setupUi(_ui->_userSettingTab);
  const std::initializer_list<QWidget*> pages{_ui->_customSettingTab, _ui->_userSettingTab};
  if (_textsLocalized)
    for (QWidget* page : pages) platform::localize(page);
  // The editor sets the outlines and buttons as its trees stand.
  _settingsEditor->attachTabs(
      {_ui->_customSettingTab, _customTabUi->_customSettingOutlineView,
       _customTabUi->_customSettingResetButton, _customTabUi->_customSettingSaveButton},
      {_ui->_userSettingTab, _userTabUi->_userSettingOutlineView,
       _userTabUi->_userSettingResetButton, _userTabUi->_userSettingSaveButton});
  // Made on a page that is being shown: shown with it, in its first drawing, as the children it
  // was made with would be.
  for (QWidget* page : pages)
    for (QWidget* child : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (!child->testAttribute(Qt::WA_WState_ExplicitShowHide)) child->show();
}

void MainWindowController::createMeterPoller() {
  MeterPoller::Window hooks;
  hooks.transferButtonEnableCheck = [this] {
    return _transferButtonEnableCheck && _transferButtonEnableCheck();
  };
  hooks.setTransferButtonEnabled = [this](bool on) { _ui->_transferButton->setEnabled(on); };
  hooks.disableSlotControls = [this] { disableSlotControls(); };
  hooks.alert = [this](const mediaData::AlertDictionary& request) {
    performSelectorMWAlert(request);
  };
  // While the attached meter cannot be opened, the hint under the meter's list names the fix.
  hooks.accessDenied = [this](bool denied) {
    _ui->_errMessage->setText(localized(denied ? "07065" : "01420"));
    _ui->_errMessage->setVisible(true);
  };
  hooks.updateCheckWanted = [] {
    // As stored: a missing switch reads NO.
    platform::Preferences::Dictionary domain;
    try {
      const auto& prefs = platform::Preferences::shared();
      domain = prefs.persistentDomainForName(prefs.domain());
    } catch (const std::logic_error&) {
      return false;  // no preferences installed (a test of the window alone)
    }
    auto on = [&](const char* key) {
      auto it = domain.find(key);
      return it != domain.end() && platform::Preferences::boolValue(it->second);
    };
    return on("VkrUpdateNotificationSettings") || on("FirmwareUpdateNotificationSettings");
  };
  hooks.startUpdateCheck = _options.startUpdateCheck;
  hooks.refreshUpdateSheet = _options.refreshUpdateSheet;
  hooks.closeSplashIfDue = [this] { closeSplashIfDue(); };
  hooks.makeCurrentUnitData = [this](int meterID) {
    if (_settingsEditor) _settingsEditor->makeCurrentUnitData(meterID);
  };
  // The automatic read's settings and names; the settings editor gets its snapshot here, on
  // the worker that read them. (The transfer flow's read of the slot list takes this place
  // and must end the same way.)
  hooks.readToExpmeterFunction = [this] {
    const bool ok = _mediaData.loadBasicData();
    if (ok && _settingsEditor)
      _settingsEditor->handOverSnapshot(MeterSettingsSnapshot::take(_mediaData));
    _mediaData.driverClose();
    return ok;
  };
  _meterPoller = std::make_unique<MeterPoller>(
      MeterPoller::Meters{_mediaData, _mediaDataBackUp, _mediaDataUpdate}, std::move(hooks),
      MeterPoller::Images{_pcImage, _meterImageQ612, _meterImageQ314, _meterImageQ905},
      _options.polling);
  setMeterPolling(_meterPoller.get());

  // The device check runs on the poller's worker; the menus take its last answer rather
  // than a second check on this thread that would cross it.
  _meterAttachedCheck = [this] { return _meterPoller->meterAttached(); };
}

void MainWindowController::watchSleep() {
  if (_sleepWatcher) return;
  // System and display sleep pause polling and release the meter; without a bus nothing
  // comes and polling simply runs.
  _sleepWatcher = std::make_unique<platform::QtSleepWatcher>();
  _meterPoller->followSleep(*_sleepWatcher);
}

void MainWindowController::afterFirstDrawing() {
  if (_closeSplashTime) splashWindow()->bringToFront(_window.get());
  // Waits on the message buses (their connections, the owners of the services watched);
  // nothing of it is drawn, and no sleep or wake can be acted on before the loop runs.
  watchSleep();
}

void MainWindowController::startMeterPolling() {
  _meterPoller->start();
}

// ----- splash -----

void MainWindowController::setSplashTimrClose(int seconds) {
  setSplashCloseAfter(std::chrono::seconds(seconds));
}

void MainWindowController::setSplashCloseAfter(std::chrono::milliseconds delay) {
  _closeSplashTime = std::chrono::steady_clock::now() + delay;
}

void MainWindowController::closeSplashIfDue(std::chrono::steady_clock::time_point now) {
  if (!_closeSplashTime || now <= *_closeSplashTime) return;
  if (_splashWindow) _splashWindow->hide();
  _closeSplashTime.reset();
}

SplashWindow* MainWindowController::splashWindow() {
  if (!_splashWindow) _splashWindow = std::make_unique<SplashWindow>();
  return _splashWindow.get();
}

// ----- the windows the program registers -----

void MainWindowController::setProfileWindowFactories(ProfileWindowFactories factories) {
  _factories = std::move(factories);
  wireSheetButtons();
}

void MainWindowController::setActiveHolderLookup(std::function<UnsavedWorkHolder*()> lookup) {
  _activeHolder = std::move(lookup);
}

void MainWindowController::makeModeSheets() {
  // The three mode-selection sheets are made together when one of them is first asked for.
  _typeUi = std::make_unique<Ui::SelectProfileTypeSheet>();
  _viewUi = std::make_unique<Ui::SelectViewProfileModeSheet>();
  _editUi = std::make_unique<Ui::SelectProfileEditModeSheet>();
  _selectProfileTypeSheet = std::make_unique<QDialog>(_window.get());
  _typeUi->setupUi(_selectProfileTypeSheet.get());
  _selectViewProfileModeSheet = std::make_unique<QDialog>(_window.get());
  _viewUi->setupUi(_selectViewProfileModeSheet.get());
  _selectProfileEditModeSheet = std::make_unique<QDialog>(_window.get());
  _editUi->setupUi(_selectProfileEditModeSheet.get());
  // Made after the window's texts were replaced, they get theirs now (before, that walk
  // reaches them as children of the window).
  if (_textsLocalized)
    for (QDialog* sheet : {_selectProfileTypeSheet.get(), _selectViewProfileModeSheet.get(),
                           _selectProfileEditModeSheet.get()})
      platform::localize(sheet);
  connect(_typeUi->_simpleModeButton, &QPushButton::clicked, this,
          [this] { makeSimpleModeAction(); });
  connect(_typeUi->_advanceModeButton, &QPushButton::clicked, this,
          [this] { makeAdvanceModeAction(); });
  connect(_typeUi->_manualModeButton, &QPushButton::clicked, this,
          [this] { makeManualModeAction(); });
  connect(_typeUi->_returnMainButton, &QPushButton::clicked, this,
          [this] { cancelMakeProfileAction(); });
  connect(_viewUi->_singleModeButton, &QPushButton::clicked, this,
          [this] { referenceSingleModeAction(); });
  connect(_viewUi->_variousModeButton, &QPushButton::clicked, this,
          [this] { referencePluralityModeAction(); });
  connect(_viewUi->_cancelViewModeButton, &QPushButton::clicked, this,
          [this] { cancelReferenceAction(); });
  connect(_editUi->_changeExposurRangeButton, &QPushButton::clicked, this,
          [this] { changeProfoleAction(); });
  connect(_editUi->_modifyProfileButton, &QPushButton::clicked, this,
          [this] { addProfoleAction(); });
  connect(_editUi->_modifyProfileManualModeButton, &QPushButton::clicked, this,
          [this] { addProfileForManualModeAction(); });
  connect(_editUi->_editCancelButton, &QPushButton::clicked, this,
          [this] { cancelEditProfileAction(); });
  // Dismissing a mode-selection sheet is its cancel button.
  platform::setDismissButton(*_selectProfileTypeSheet, _typeUi->_returnMainButton);
  platform::setDismissButton(*_selectViewProfileModeSheet, _viewUi->_cancelViewModeButton);
  platform::setDismissButton(*_selectProfileEditModeSheet, _editUi->_editCancelButton);

  wireSheetButtons();
}

QDialog* MainWindowController::selectProfileTypeSheet() {
  if (!_selectProfileTypeSheet) makeModeSheets();
  return _selectProfileTypeSheet.get();
}

QDialog* MainWindowController::selectViewProfileModeSheet() {
  if (!_selectViewProfileModeSheet) makeModeSheets();
  return _selectViewProfileModeSheet.get();
}

QDialog* MainWindowController::selectProfileEditModeSheet() {
  if (!_selectProfileEditModeSheet) makeModeSheets();
  return _selectProfileEditModeSheet.get();
}

void MainWindowController::wireSheetButtons() {
  // A choice whose window is not built stays disabled; Cancel always works.
  const auto& f = _factories;
  if (_typeUi) {
  _typeUi->_simpleModeButton->setEnabled(bool(f.simpleProfileWindow));
  _typeUi->_advanceModeButton->setEnabled(bool(f.simpleProfileWindow));
  _typeUi->_manualModeButton->setEnabled(bool(f.manualModeWindow));
  _viewUi->_singleModeButton->setEnabled(bool(f.referenceSingleWindow));
  _viewUi->_variousModeButton->setEnabled(bool(f.referencePluralityWindow));
  _editUi->_changeExposurRangeButton->setEnabled(bool(f.editProfileWindow));
  _editUi->_modifyProfileButton->setEnabled(f.profileSelectWindow && f.simpleProfileWindow);
  _editUi->_modifyProfileManualModeButton->setEnabled(f.profileSelectWindow && f.manualModeWindow);
  }
  if (f.exposureRangeSettingWindow &&
      !menuItem("_kRangeSettingMenuItem")->property("wired").toBool())
    wireMenuItem(_ui->_kRangeSettingMenuItem, [this] { defaultExposureSettingAction(); });
  if (f.updateNotificationSettingWindow &&
      !menuItem("_kUpdateNotificationSettingMenuItem")->property("wired").toBool())
    wireMenuItem(_ui->_kUpdateNotificationSettingMenuItem, [this] { updateNotificationSetting(); });
}

void MainWindowController::releaseLater(QObject* controller) {
  // Often called from inside the controller's own close sequence.
  if (controller) controller->deleteLater();
}

// ----- sheets and alerts -----

void MainWindowController::beginSheet(QDialog* sheet, std::function<void(int)> didEnd) {
  sheet->setWindowModality(Qt::WindowModal);
  connect(
      sheet, &QDialog::finished, this,
      [this, didEnd = std::move(didEnd)](int returnCode) {
        if (didEnd) didEnd(returnCode);
        refreshMenuItems();
      },
      Qt::SingleShotConnection);
  sheet->open();
  refreshMenuItems();
}

void MainWindowController::closeSheet(QDialog* sheet) {
  // Hide the sheet, then end it with 1.
  sheet->hide();
  sheet->done(kClosedSheetCode);
}

void MainWindowController::addBlockingWindow(QWidget* window) {
  // Guarded: a window that has gone blocks nothing.
  addBlockingWindow([guarded = QPointer<QWidget>(window)]() -> QWidget* { return guarded; });
}

void MainWindowController::addBlockingWindow(std::function<QWidget*()> lookup) {
  _blockingWindows.push_back(std::move(lookup));
  refreshMenuItems();
}

void MainWindowController::performSelectorMWAlert(const mediaData::AlertDictionary& request) {
  auto value = [&](const char* key) {
    auto it = request.find(key);
    return it == request.end() ? std::string() : it->second;
  };
  platform::AlertRequest alert;
  alert.titleId = value("title");
  alert.messageId = value("message");
  alert.buttonIds = {value("button")};
  platform::Alert::shared().show(alert);
}

// ----- menus -----

QAction* MainWindowController::menuItem(const char* objectName) const {
  return _window->findChild<QAction*>(objectName);
}

void MainWindowController::installAccessRuleAction() {
  if (_accessRuleInstall.joinable()) return;  // the installer's question is up already
  // The password question is the opener's own window; this window keeps drawing meanwhile.
  _accessRuleInstall = std::thread([this, options = _housekeeping] {
    DriverHousekeeping(options).installAgain();
    QMetaObject::invokeMethod(
        this,
        [this] { _accessRuleInstall.join(); },
        Qt::QueuedConnection);
  });
}

void MainWindowController::wireMenuItem(QAction* item, std::function<void()> action) {
  item->setProperty("wired", true);
  // A shortcut triggers the item without a menu opening: the rule is asked once more.
  connect(item, &QAction::triggered, this, [this, item, action = std::move(action)] {
    if (isEnabled(item->property(kTagProperty).toInt(), menuState())) action();
  });
  refreshMenuItems();
}

void MainWindowController::setTransferEnableCheck(std::function<bool()> check) {
  _transferButtonEnableCheck = std::move(check);
  refreshMenuItems();
}

void MainWindowController::setMeterAttachedCheck(std::function<bool()> check) {
  _meterAttachedCheck = std::move(check);
  refreshMenuItems();
}

void MainWindowController::setReadBackupReady(bool ready) {
  _readBackupReady = ready;
  refreshMenuItems();
}

void MainWindowController::disableSlotControls() {
  _ui->_selectProfileButton->setEnabled(false);
  _ui->_selectedProfileList->setEnabled(false);
  _ui->_errMessage->setVisible(true);
  _ui->_currentProfileText->setEnabled(false);
  _ui->_currentProfileList->setEnabled(false);
}

void MainWindowController::refreshTransferButton() {
  _ui->_transferButton->setEnabled(_transferButtonEnableCheck && _transferButtonEnableCheck());
}

void MainWindowController::setMenuActive(bool active) {
  _menuActive = active;
  refreshMenuItems();
}

bool MainWindowController::anyBlockingWindow() const {
  if (SimpleProfileWinCont) return true;
  for (QDialog* sheet : {_selectProfileTypeSheet.get(), _selectViewProfileModeSheet.get(),
                         _selectProfileEditModeSheet.get()})
    if (sheet && sheet->isVisible()) return true;
  for (const auto& lookup : _blockingWindows)
    if (const QWidget* window = lookup(); window && window->isVisible()) return true;
  return false;
}

MenuState MainWindowController::menuState() const {
  MenuState state;
  state.blockingWindow = anyBlockingWindow();
  state.menuActive = _menuActive;
  state.mainWindowOpen = _isMainWindowOpen;
  state.mainWindowVisible = _window->isVisible();
  state.readBackupReady = _readBackupReady;
  const QWidget* viewer = _backUpCheckWindow ? _backUpCheckWindow() : nullptr;
  state.backUpCheckWindowVisible = viewer && viewer->isVisible();
  const auto selected = _ui->_profileList->selectionModel()->selectedRows();
  state.selectedProfileRow = selected.isEmpty() ? -1 : selected.first().row();
  // Asked only when the conditions before it hold; driverCheck takes no lock.
  if (_meterAttachedCheck) {
    state.meterAttached = _meterAttachedCheck;
  } else {
    state.meterAttached = [this] { return const_cast<mediaData&>(_mediaData).driverCheck(); };
  }
  state.transferEnabled = _transferButtonEnableCheck;
  return state;
}

void MainWindowController::refreshMenuItems() {
  _menuRefreshQueued = false;
  const MenuState state = menuState();
  for (QAction* item : _window->findChildren<QAction*>()) {
    const QVariant tag = item->property(kTagProperty);
    if (!tag.isValid()) continue;
    item->setEnabled(item->property("wired").toBool() && isEnabled(tag.toInt(), state));
  }
}

void MainWindowController::scheduleMenuRefresh() {
  if (_menuRefreshQueued) return;
  _menuRefreshQueued = true;
  QTimer::singleShot(0, this, &MainWindowController::refreshMenuItems);
}

// ----- actions -----

void MainWindowController::showAboutPanel() {
  auto* about = new QMessageBox(_window.get());
  about->setAttribute(Qt::WA_DeleteOnClose);
  about->setObjectName("AboutPanel");
  const QString name = localized("01023");
  about->setWindowTitle(name);
  about->setTextFormat(Qt::PlainText);
  about->setText(name);
  // The release, never the build: the name and the version only.
  about->setInformativeText(localized("01466").arg(QString::fromStdString(suite::buildVersion())));
  about->setStyleSheet(
      "QLabel#qt_msgbox_label { font-size: 18px; font-weight: bold; min-width: 260px; }");
  about->setIconPixmap(QApplication::windowIcon().pixmap(64));
  about->setStandardButtons(QMessageBox::Ok);
  about->button(QMessageBox::Ok)->setText(localized("OK"));
  about->open();
  about->raise();
  about->activateWindow();
}

void MainWindowController::makeProfileAction() {
  beginSheet(selectProfileTypeSheet(), {});
}

void MainWindowController::referenceProfileAction() {
  beginSheet(selectViewProfileModeSheet(), {});
}

void MainWindowController::editProfileAction() {
  beginSheet(selectProfileEditModeSheet(), {});
}

void MainWindowController::cancelMakeProfileAction() {
  closeSheet(selectProfileTypeSheet());
}

void MainWindowController::cancelReferenceAction() {
  closeSheet(selectViewProfileModeSheet());
}

void MainWindowController::cancelEditProfileAction() {
  closeSheet(selectProfileEditModeSheet());
}

void MainWindowController::makeSimpleModeAction() {
  closeSheet(selectProfileTypeSheet());
  openWizard(true);
}

void MainWindowController::makeAdvanceModeAction() {
  closeSheet(selectProfileTypeSheet());
  openWizard(false);
}

void MainWindowController::makeManualModeAction() {
  closeSheet(selectProfileTypeSheet());
  openManualMode();
}

void MainWindowController::referenceSingleModeAction() {
  closeSheet(selectViewProfileModeSheet());
  openReferenceWindow(ReferenceSingleWinCont, _factories.referenceSingleWindow);
}

void MainWindowController::referencePluralityModeAction() {
  closeSheet(selectViewProfileModeSheet());
  openReferenceWindow(ReferencePluralityWinCont, _factories.referencePluralityWindow);
}

void MainWindowController::changeProfoleAction() {
  closeSheet(selectProfileEditModeSheet());
  openReferenceWindow(EditProfileWinCont, _factories.editProfileWindow);
}

void MainWindowController::addProfoleAction() {
  pickProfileToModify(true);
}

void MainWindowController::addProfileForManualModeAction() {
  pickProfileToModify(false);
}

void MainWindowController::defaultExposureSettingAction() {
  openSettingsSheet(_factories.exposureRangeSettingWindow);
}

void MainWindowController::updateNotificationSetting() {
  openSettingsSheet(_factories.updateNotificationSettingWindow);
}

void MainWindowController::openWizard(bool quick) {
  if (!_factories.simpleProfileWindow) return;
  SimpleProfileWindowService* wizard = _factories.simpleProfileWindow();
  wizard->setParent(this);
  SimpleProfileWinCont = wizard;
  wizard->setOpenQuickMode(quick);
  wizard->loadWindow();
  wizard->retrieveWindowPosition();
  wizard->showWindow();
  closeMainWindow();
  refreshMenuItems();
}

void MainWindowController::openManualMode() {
  if (!_factories.manualModeWindow) return;
  ManualModeWindowService* manual = _factories.manualModeWindow();
  manual->setParent(this);
  ManualModeWinCont = manual;
  manual->loadWindow();
  manual->setEditMode(0);
  manual->retrieveWindowPosition();
  manual->showWindow();
  closeMainWindow();
}

void MainWindowController::openReferenceWindow(
    QPointer<ReferenceWindowService>& kept, const std::function<ReferenceWindowService*()>& make) {
  if (kept) {
    kept->initialWindow();
  } else {
    if (!make) return;
    kept = make();
    kept->setParent(this);
  }
  kept->showWindow();
  closeMainWindow();
}

void MainWindowController::openSettingsSheet(const std::function<SettingsSheetService*()>& make) {
  if (!make) return;
  setMenuActive(false);
  SettingsSheetService* sheet = make();
  sheet->setParent(this);
  sheet->loadWindow();
  beginSheet(sheet->window(), [this, sheet](int) {
    setMenuActive(true);
    releaseLater(sheet);
  });
}

void MainWindowController::pickProfileToModify(bool forWizard) {
  if (!_factories.profileSelectWindow) return;
  setMenuActive(false);
  closeSheet(selectProfileEditModeSheet());
  ProfileSelectSheetService* picker = _factories.profileSelectWindow();
  picker->setParent(this);
  picker->loadWindow();
  picker->addDefault(false);
  picker->addProfileMakeMode(true);
  picker->setProfileMakeMode(forWizard ? 0 : 1);
  picker->setInformationText(localized("06004"));
  picker->createProfileList();
  beginSheet(picker->window(), [this, picker, forWizard](int returnCode) {
    if (forWizard) {
      didEndSelectPatchParamSheetForModify(returnCode, picker);
    } else {
      didEndSelectPatchParamSheetForModifyManualMode(returnCode, picker);
    }
  });
}

QString MainWindowController::profileFileName(const QString& pickerName) {
  const int dot = pickerName.lastIndexOf('.');
  if (dot >= 0 && pickerName.mid(dot + 1).compare("PPF", Qt::CaseInsensitive) == 0)
    return pickerName;
  return pickerName + ".PPF";
}

QString MainWindowController::modifyProfilePath(const QString& pickerName, bool forWizard) {
  const QString file = profileFileName(pickerName);
  if (forWizard && "/" + file.toUpper() == "/CAMERA_DEFAULT.PPF")
    return QString::fromStdString(
        (platform::Bundle::resourcesFolder() / "CAMERA_DEFAULT.PPF").string());
  // The library file as it is really named, whatever the case of its extension; a name
  // that names no listed profile reaches no file.
  const ProfileLibrary library(suite::profileLibraryFolder());
  const auto found = library.find(ProfileLibrary::withoutExtension(file.toStdString()));
  return found ? QString::fromStdString(found->string()) : QString();
}

void MainWindowController::didEndSelectPatchParamSheetForModify(int returnCode,
                                                                ProfileSelectSheetService* picker) {
  setMenuActive(true);
  picker->window()->hide();
  if (returnCode == 1 && _factories.simpleProfileWindow) {
    const QString path = modifyProfilePath(picker->profileName(), true);
    SimpleProfileWindowService* wizard = _factories.simpleProfileWindow();
    wizard->setParent(this);
    SimpleProfileWinCont = wizard;
    wizard->setOpenQuickMode(false);
    if (wizard->addProfireFilePathSet(path) != 0) {
      releaseLater(wizard);
      SimpleProfileWinCont = nullptr;
      platform::showAlert("20000", "10015", "OK");
    } else {
      wizard->loadWindow();
      wizard->retrieveWindowPosition();
      wizard->showWindow();
      closeMainWindow();
    }
  }
  releaseLater(picker);
  refreshMenuItems();
}

void MainWindowController::didEndSelectPatchParamSheetForModifyManualMode(
    int returnCode, ProfileSelectSheetService* picker) {
  setMenuActive(true);
  picker->window()->hide();
  if (returnCode == 1 && _factories.manualModeWindow) {
    const QString path = modifyProfilePath(picker->profileName(), false);
    ManualModeWindowService* manual = _factories.manualModeWindow();
    manual->setParent(this);
    ManualModeWinCont = manual;
    if (manual->addProfireFilePathSetting(path) != 0) {
      releaseLater(manual);
      ManualModeWinCont = nullptr;
      platform::showAlert("20000", "10015", "OK");
    } else {
      manual->loadWindow();
      manual->setEditMode(2);
      manual->retrieveWindowPosition();
      manual->showWindow();
      manual->addProfileDataShow();
      closeMainWindow();
    }
  }
  releaseLater(picker);
}

void MainWindowController::showHelpPDF() {
  showHelpDocument(_options.openUrl);
}

// ----- notifications -----

void MainWindowController::handleShowMainWindow() {
  _isMainWindowOpen = true;
  _window->show();
  // The wizard posts this from inside its own close: it goes once that has returned.
  if (SimpleProfileWinCont) {
    releaseLater(SimpleProfileWinCont);
    SimpleProfileWinCont = nullptr;
  }
  refreshMenuItems();
}

void MainWindowController::profileDidSaved() {
  if (_createProfileList) _createProfileList();
}

// ----- windows closing -----

void MainWindowController::closeMainWindow() {
  if (_options.preferences && _window->isVisible())
    storeWindowFrame(*_options.preferences, kMainWindowFrameKey, *_window);
  _closingMainWindow = true;
  _window->close();
  _closingMainWindow = false;
}

void MainWindowController::windowWillClose(QWidget* window) {
  _ui->_mainTab->setCurrentWidget(_ui->_profileListTab);
  if (window == _window.get()) _isMainWindowOpen = false;
  refreshMenuItems();
}

bool MainWindowController::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type == QEvent::Paint && watched == _window.get() && !_firstDrawingSeen) {
    _firstDrawingSeen = true;
    // Queued: once this drawing, its children's and the screen's included, is done.
    QMetaObject::invokeMethod(this, [this] { afterFirstDrawing(); }, Qt::QueuedConnection);
  }
  if (type != QEvent::Close && type != QEvent::Show && type != QEvent::Hide)
    return QObject::eventFilter(watched, event);
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget || !widget->isWindow()) return QObject::eventFilter(watched, event);
  if (type == QEvent::Close) {
    if (widget == _window.get() && !_closingMainWindow) {
      // The user's close of the main window is a quit, decided after this event.
      event->ignore();
      QTimer::singleShot(0, this, &MainWindowController::requestTerminate);
      return true;
    }
    windowWillClose(widget);
  } else {
    if (type == QEvent::Show) offerQuitIn(widget);
    scheduleMenuRefresh();
  }
  return QObject::eventFilter(watched, event);
}

// ----- quitting -----

void MainWindowController::offerQuitIn(QWidget* window) {
  // The main window is hidden while a profile window is open: the profile windows (wizard,
  // editor, manual entry, comparisons) carry the Quit command themselves, so that Ctrl+Q
  // runs the one quit sequence from whichever of them the user is in. Dialogs and sheets
  // keep to their own keys.
  if (window == _window.get() || window->windowType() != Qt::Window) return;
  QAction* quit = _ui->_kQuitVKRMenuItem;
  if (!window->actions().contains(quit)) window->addAction(quit);
}

void MainWindowController::requestTerminate() {
  if (_terminating) return;
  // A meter left half written has lost its profiles: no quit while a write runs.
  if (_meterPolling && _meterPolling->meterWriteRunning()) {
    platform::showAlert("20000", "01464", "OK");
    return;
  }
  // Every open window with unsaved work answers first, whichever window is active.
  if (UnsavedWorkHolder* holder =
          _unsavedWork.holderToAsk(_activeHolder ? _activeHolder() : nullptr)) {
    holder->doTerminateProcess();
    return;
  }
  applicationWillTerminate();
  if (_options.terminate) {
    _options.terminate();
  } else {
    // exit, not quit: quit asks every window to close once more, and a profile window's close
    // is its road back to the main window, which would cancel the quit the user has already
    // answered for.
    QCoreApplication::exit(0);
  }
}

void MainWindowController::shutDownRequest() {
  _shutDownRequest = true;
  // The poller releases the meter once its worker, if one runs, has finished.
  if (_meterPolling) {
    _meterPolling->meterTimerStopRequest();
  } else {
    _mediaData.driverClose();
  }
  closeMainWindow();
  requestTerminate();
}

void MainWindowController::applicationWillTerminate() {
  _terminating = true;
  closeMainWindow();
  const auto start = _options.quitWait.now();
  if (!_shutDownRequest) splashWindow()->bringToFront();
  // Polling stops first, so no tick starts a read during the wait; a running worker ends
  // its meter operation and is joined before the meter is closed under it.
  if (_meterPolling) {
    _meterPolling->meterTimerStopRequest();
    bool idle = false;
    QEventLoop loop;
    _meterPolling->whenWorkerIdle([&] {
      idle = true;
      loop.quit();
    });
    if (!idle) loop.exec();
  }
  if (_shutDownRequest) {
    _mediaData.driverClose();
    return;
  }
  QuitWait wait = _options.quitWait;
  if (!wait.runLoopFor) wait.runLoopFor = runMainLoopFor;
  wait.closeMeter = [this, observer = wait.closeMeter] {
    _mediaData.driverClose();
    if (observer) observer();
  };
  wait.run(start);
}

}  // namespace app
