// The update-notification sheet and its proxy sheet, with sample settings.
#include "WindowShots.h"

#include "app/ProxySettingWindowController.h"
#include "app/UpdateNotificationSettingWindowController.h"

#include "platform/Preferences.h"

#include <QDialog>

// Builds the notification sheet on preferences kept in the work folder, takes its picture, then
// opens the proxy sheet through the detail action and takes that one too. The password callbacks
// are set before the sheet is built, because the store goes in through its constructor. The proxy
// sheet is cancelled before the sheet that opened it is hidden.
WINDOWSHOTS(net) {
  platform::Preferences preferences("windowshots-net", shots.workFolder() / "preferences");
  preferences.update([](platform::Preferences::Dictionary& values) {
    values["VkrUpdateNotificationSettings"] = true;
    values["FirmwareUpdateNotificationSettings"] = false;
    values["ProxyEnableSettings"] = true;
    values["ProxyAddressSettings"] = "proxy.example.lan";
    values["ProxyPortSettings"] = 3128;
    values["ProxyUserNameSettings"] = "photographer";
  });
  // A sample password, kept in memory only: the pictures need no keyring.
  app::ProxyPasswordStore passwords;
  passwords.read = [](platform::Preferences&) {
    return platform::CredentialStore::Lookup{platform::CredentialStore::Result::Ok,
                                             std::string("sample")};
  };
  passwords.store = [](const std::string&) { return platform::CredentialStore::Result::Ok; };

  app::UpdateNotificationSettingWindowController sheet(preferences, nullptr, passwords);
  sheet.loadWindow();
  shots.grab(sheet.window(), "UpdateNotificationSettingWindow", true);
  sheet.window()->show();
  // proxySheet() is first used after this action, which runs while the parent sheet is showing.
  sheet.updateNotificationSettingDetailAction();
  shots.grab(sheet.proxySheet()->window(), "ProxySettingWindow", true);
  sheet.proxySheet()->proxySettingCancelAction();
  sheet.window()->hide();
}
