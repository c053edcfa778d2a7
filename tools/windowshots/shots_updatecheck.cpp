// The update sheet for a Q-314DR-EL with a newer release on the server, and the
// update-notification sheet with its proxy sheet, with sample settings.
#include "WindowShots.h"

#include "SampleMeterFacts.h"

#include "updatecheck/ProxySettingWindowController.h"
#include "updatecheck/UpdateCheckController.h"
#include "updatecheck/UpdateConfirmSource.h"
#include "updatecheck/UpdateNotificationSettingWindowController.h"

#include "platform/Bundle.h"
#include "platform/NotificationCenter.h"
#include "platform/Preferences.h"
#include "platform/qt/QtMainThread.h"

#include <sys/stat.h>

#include <QDialog>
#include <QLabel>
#include <QProgressBar>

// Takes four pictures: the notification sheet and its proxy sheet from sample preferences, then
// the update sheet and the progress sheet. No check is started. The update sheet's outcome is
// worked out from a version list written in the code, and the progress bar is set by hand. The
// preferences serve all the controllers, and the update sheet's source is handed on to the check
// controller, so it has to be built first.
WINDOWSHOTS(updatecheck) {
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
  // Reports success and drops the password, so nothing is kept.
  passwords.store = [](const std::string&) { return platform::CredentialStore::Result::Ok; };

  app::UpdateNotificationSettingWindowController sheet(preferences, nullptr, passwords);
  sheet.loadWindow();
  shots.grab(sheet.window(), "UpdateNotificationSettingWindow", true);
  sheet.window()->show();
  sheet.updateNotificationSettingDetailAction();
  shots.grab(sheet.proxySheet()->window(), "ProxySettingWindow", true);
  sheet.proxySheet()->proxySettingCancelAction();
  sheet.window()->hide();

  {
    const suite::MeterFacts meter = vkr_test::sampleRadioMeter(12);
    suite::UpdateCheck::Outcome outcome;
    // Each line holds a name, a version and a date. The 4.10 given to makeUpdateTexts below is
    // lower than the 5.02 listed for APLM.
    outcome.list = suite::VersionList::parse(
        "APLM,5.02,20240301\nQ-314DR_EL,14,20240102\nQ-314RFA,12.0102,20240101\n");
    outcome.texts = suite::makeUpdateTexts(meter, &*outcome.list, "4.10", std::string("20230715"));
    // Both button flags are derived from the texts, so the texts are made first. The list is
    // passed as a pointer into the outcome and must have been parsed by then.
    outcome.firmwareButton = suite::isFirmWareUpdate(meter, outcome.texts, &*outcome.list);
    outcome.vkrButton = suite::isVKRUpdate(outcome.texts);

    const auto channel = shots.workFolder() / "channel";
    std::filesystem::create_directories(channel);
    ::chmod(channel.c_str(), 0700);
    platform::NotificationCenter center;
    app::UpdateConfirmSource::Options options;
    options.channelFolder = channel;
    // Answers that the launch worked without starting anything.
    options.launch = [](const std::filesystem::path&) { return true; };
    // The sheet's pictures (the meter's, Velmora's icon) are read from the bundle's resources:
    // a bundle of the work folder with the pictures the bundles carry.
    const auto bundle = shots.workFolder() / "updatecheck-bundle";
    std::filesystem::create_directories(bundle);
    // This throws if Resources already exists in the bundle folder, so the work folder has to
    // start without it.
    std::filesystem::create_directory_symlink(VELMORA_GENERATED_RESOURCES_DIR,
                                              bundle / "Resources");
    platform::Bundle::setMainFolder(bundle);
    app::UpdateConfirmSource source(nullptr, preferences, center, options);
    source.setViewInformation(outcome, meter);
    shots.grab(source.window(), "UpdateConfirmWindow", true);
    // A label with no picture would still be photographed without complaint, so each icon is
    // checked and an empty one is reported as missed. Both object names must exist in the window.
    for (const char* icon : {"_firmUpdateIcon", "_vkrUpdateIcon"})
      if (source.window()->findChild<QLabel*>(icon)->pixmap().isNull())
        shots.missed("UpdateConfirmWindow", std::string("no picture in ") + icon);
    source.window()->hide();
    platform::Bundle::setMainFolder({});

    // The check's progress sheet as it stands while the server is asked.
    mediaData live, update;
    platform::QtMainThread mainThread;
    app::UpdateCheckController check(nullptr, preferences, live, update, source, mainThread, {});
    if (auto* bar = check.progressWindow()->findChild<QProgressBar*>("_webProgBar")) {
      // The range comes before the value, because QProgressBar ignores a value outside its range.
      // At 1 of 100 the bar looks barely begun.
      bar->setRange(0, 100);
      bar->setValue(1);
    }
    shots.grab(check.progressWindow(), "WebProgressWindow", true);
    check.progressWindow()->hide();
  }
}
