// The update-notification sheet: whether Velmora checks the update server at start for a new
// release and for new meter firmware, and, through its Detail button, the proxy sheet. It
// holds its own copy of the values from its creation until OK or Cancel; nothing reaches the
// preferences or the credential store before OK. OK writes the two switches every time and
// the proxy values only when the proxy sheet was confirmed; the password goes to the
// credential store, never to the preferences, and when the store cannot keep it the user is
// told.
#pragma once

#include "windowbase/ProfileWindowServices.h"

#include "platform/CredentialStore.h"
#include "platform/Preferences.h"

#include <QDialog>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QWidget;

namespace Ui {
class UpdateNotificationSettingWindow;
}

namespace app {

class ProxySettingWindowController;

// Where the sheet keeps the proxy password: the credential store; tests put their own here.
struct ProxyPasswordStore {
  std::function<platform::CredentialStore::Lookup(platform::Preferences&)> read =
      platform::CredentialStore::readProxyPassword;
  std::function<platform::CredentialStore::Result(const std::string&)> store =
      platform::CredentialStore::storeProxyPassword;
};

class UpdateNotificationSettingWindowController : public SettingsSheetService {
  Q_OBJECT

public:
  // Reads the values (init): the two switches, the four proxy keys and the password.
  UpdateNotificationSettingWindowController(platform::Preferences& preferences,
                                            QWidget* parentWindow,
                                            ProxyPasswordStore passwords = {});
  ~UpdateNotificationSettingWindowController() override;

  void loadWindow() override;
  QDialog* window() override;

  void updateNotificationSettingOkAction();
  void updateNotificationSettingCancelAction();
  void updateNotificationSettingDetailAction();
  void didEndProxySetting(int returnCode, ProxySettingWindowController* proxy);

  // The sheet's copy of the values, and the open proxy sheet, for tests.
  bool isEditedProxySetting() const { return _isEditedProxySetting; }
  bool proxyEnabled() const { return _proxyEnabled; }
  const std::string& proxyAddress() const { return _proxyAddress; }
  std::uint32_t proxyPort() const { return _proxyPort; }
  const std::string& proxyUserName() const { return _proxyUserName; }
  const std::string& proxyPassword() const { return _proxyPassword; }
  ProxySettingWindowController* proxySheet() const;
  const Ui::UpdateNotificationSettingWindow& ui() const { return *_ui; }

private:
  void awakeFromNib();

  platform::Preferences& _preferences;
  QWidget* _parentWindow;
  ProxyPasswordStore _passwords;
  // Deleted with this controller unless its parent window took it along first.
  QPointer<QDialog> _window;
  std::unique_ptr<Ui::UpdateNotificationSettingWindow> _ui;
  QPointer<ProxySettingWindowController> _proxySheet;

  bool _vkrUpdateNotification = false;
  bool _firmwareUpdateNotification = false;
  bool _proxyEnabled = false;
  std::string _proxyAddress;
  std::uint32_t _proxyPort = 0;
  std::string _proxyUserName;
  std::string _proxyPassword;
  bool _isEditedProxySetting = false;
};

}  // namespace app
