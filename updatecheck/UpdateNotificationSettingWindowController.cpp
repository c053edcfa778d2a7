/*
 * Edits two on/off switches and the proxy settings as private copies, taken from the preferences
 * at construction and written back on OK. loadWindow builds the dialog and puts the switches into
 * its pop-ups; the Detail button passes the proxy copies to a child sheet. When that sheet ends
 * with 1, didEndProxySetting takes its values back and sets _isEditedProxySetting, which later
 * decides whether OK touches the proxy keys and the password. loadWindow must run before the
 * button actions, since they use _window and _ui unchecked.
 */
#include "updatecheck/UpdateNotificationSettingWindowController.h"

#include "updatecheck/ProxySettingWindowController.h"
#include "platform/Alert.h"
#include "platform/qt/Dismissal.h"
#include "platform/qt/Localize.h"
#include "suite/ConfigurationKeys.h"
#include "ui_UpdateNotificationSettingWindow.h"

#include <QDialog>

namespace app {

namespace {

using platform::CredentialStore;

// Item 0 of each pop-up means on, item 1 off.
constexpr int kOnItem = 0;
constexpr int kOffItem = 1;

// The alert when the store could not keep the password.
constexpr const char* kNoKeyringMessage = "53160";
constexpr const char* kKeyringRefusedMessage = "53161";

// A stored number below 0 or above kNoPort becomes kNoPort. The range is checked on the signed
// value, because casting first would turn -1 into a large positive number.
std::uint32_t storedPort(const platform::Preferences& preferences) {
  const long long port = preferences.integerForKey(suite::keys::ProxyPortSettings);
  if (port < 0 || port > ProxySettingWindowController::kNoPort)
    return ProxySettingWindowController::kNoPort;
  return static_cast<std::uint32_t>(port);
}

}  // namespace

UpdateNotificationSettingWindowController::UpdateNotificationSettingWindowController(
    platform::Preferences& preferences, QWidget* parentWindow, ProxyPasswordStore passwords)
    : _preferences(preferences), _parentWindow(parentWindow), _passwords(std::move(passwords)) {
  using namespace suite::keys;
  _vkrUpdateNotification = preferences.boolForKey(VkrUpdateNotificationSettings);
  _firmwareUpdateNotification = preferences.boolForKey(FirmwareUpdateNotificationSettings);
  _proxyEnabled = preferences.boolForKey(ProxyEnableSettings);
  _proxyAddress = preferences.stringForKey(ProxyAddressSettings).value_or("");
  _proxyPort = storedPort(preferences);
  _proxyUserName = preferences.stringForKey(ProxyUserNameSettings).value_or("");
  // A password still in the preferences is moved into the store here.
  _proxyPassword = _passwords.read(preferences).password.value_or("");
  _isEditedProxySetting = false;
}

UpdateNotificationSettingWindowController::~UpdateNotificationSettingWindowController() {
  // The QPointer is null once the parent window has deleted the dialog, and deleting null does
  // nothing, so the dialog is not freed twice.
  delete _window;
}

void UpdateNotificationSettingWindowController::loadWindow() {
  // A second call keeps the existing dialog; building it again would lose the choices made in the
  // pop-ups.
  if (_window) return;
  _window = new QDialog(_parentWindow);
  _ui = std::make_unique<Ui::UpdateNotificationSettingWindow>();
  _ui->setupUi(_window);
  platform::localize(_window);
  awakeFromNib();
  connect(_ui->_okButton, &QPushButton::clicked, this,
          [this] { updateNotificationSettingOkAction(); });
  connect(_ui->_cancelButton, &QPushButton::clicked, this,
          [this] { updateNotificationSettingCancelAction(); });
  connect(_ui->_detailButton, &QPushButton::clicked, this,
          [this] { updateNotificationSettingDetailAction(); });
  // Dismissing the sheet is its Cancel: nothing is stored.
  platform::setDismissButton(*_window, _ui->_cancelButton);
}

// Null until loadWindow has run.
QDialog* UpdateNotificationSettingWindowController::window() {
  return _window;
}

ProxySettingWindowController* UpdateNotificationSettingWindowController::proxySheet() const {
  return _proxySheet;
}

void UpdateNotificationSettingWindowController::awakeFromNib() {
  _ui->_vkrUpdatePopUp->setCurrentIndex(_vkrUpdateNotification ? kOnItem : kOffItem);
  _ui->_firmwareUpdatePopUp->setCurrentIndex(_firmwareUpdateNotification ? kOnItem : kOffItem);
}

// Starts the proxy sheet from the current copies, so a second visit begins with what the first one
// confirmed, even though OK has not stored it yet. open() returns at once; the outcome arrives
// later through finished.
void UpdateNotificationSettingWindowController::updateNotificationSettingDetailAction() {
  auto* proxy = new ProxySettingWindowController(_window, this);
  proxy->setIsProxySettings(_proxyEnabled);
  proxy->setAddress(_proxyAddress);
  proxy->setPort(_proxyPort);
  proxy->setUserName(_proxyUserName);
  proxy->setPassword(_proxyPassword);
  proxy->loadWindow();
  _proxySheet = proxy;
  QDialog* sheet = proxy->window();
  sheet->setWindowModality(Qt::WindowModal);
  connect(
      sheet, &QDialog::finished, this,
      [this, proxy](int returnCode) { didEndProxySetting(returnCode, proxy); },
      Qt::SingleShotConnection);
  sheet->open();
}

void UpdateNotificationSettingWindowController::didEndProxySetting(
    int returnCode, ProxySettingWindowController* proxy) {
  proxy->window()->hide();
  // Any other code leaves the copies and the flag as they were, so an earlier confirmation still
  // counts: confirm port 8080, open the sheet again and cancel it, and OK still writes 8080.
  if (returnCode == 1) {
    _proxyEnabled = proxy->IsProxySettings();
    _proxyAddress = proxy->Address();
    _proxyPort = proxy->Port();
    _proxyUserName = proxy->UserName();
    _proxyPassword = proxy->Password();
    _isEditedProxySetting = true;
  }
  // Released from inside its own signal.
  proxy->deleteLater();
}

void UpdateNotificationSettingWindowController::updateNotificationSettingOkAction() {
  using namespace suite::keys;
  _vkrUpdateNotification = _ui->_vkrUpdatePopUp->currentIndex() == kOnItem;
  _firmwareUpdateNotification = _ui->_firmwareUpdatePopUp->currentIndex() == kOnItem;
  _preferences.update([&](platform::Preferences::Dictionary& values) {
    values[VkrUpdateNotificationSettings] = _vkrUpdateNotification;
    values[FirmwareUpdateNotificationSettings] = _firmwareUpdateNotification;
    if (_isEditedProxySetting) {
      values[ProxyEnableSettings] = _proxyEnabled;
      values[ProxyAddressSettings] = _proxyAddress;
      values[ProxyPortSettings] = _proxyPort;
      values[ProxyUserNameSettings] = _proxyUserName;
    }
  });
  // Runs after the other values are written, so a failing store does not hold them back: the alert
  // appears and the sheet still closes with 1. The password entry in the preferences is removed
  // only once the store has answered Ok, so a refusal does not delete it. An empty password is
  // handed to the store too.
  if (_isEditedProxySetting) {
    const CredentialStore::Result stored = _passwords.store(_proxyPassword);
    if (stored == CredentialStore::Result::Ok) {
      _preferences.removeObjectForKey(ProxyPasswordSettings);
    } else {
      platform::showAlert("20000", stored == CredentialStore::Result::NoService
                                       ? kNoKeyringMessage
                                       : kKeyringRefusedMessage);
    }
  }
  _window->hide();
  _window->done(1);
}

void UpdateNotificationSettingWindowController::updateNotificationSettingCancelAction() {
  _window->hide();
  _window->done(0);
}

}  // namespace app
