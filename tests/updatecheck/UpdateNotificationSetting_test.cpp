/*
 * Drives the two settings sheets with simulated clicks and keys and checks what ends up in the
 * preferences, the password store and the recorded alerts. Each test opens the notification sheet
 * over a preferences file in a temporary folder, and most go on to the proxy sheet through its
 * Detail button. A proxy edit travels in two stages: OK on the proxy sheet hands it to the
 * notification sheet, and OK there writes it out. The tests flush deferred deletes between the two
 * stages, after which the proxy sheet's pointer must not be used.
 */
#include "updatecheck/ProxySettingWindowController.h"
#include "updatecheck/UpdateNotificationSettingWindowController.h"

#include "QuestionKeys.h"
#include "TempDir.h"
#include "platform/Alert.h"
#include "platform/Preferences.h"
#include "platform/RecordingAlert.h"
#include "platform/qt/QtStrings.h"
#include "ui_ProxySettingWindow.h"
#include "ui_UpdateNotificationSettingWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

using app::ProxySettingWindowController;
using app::UpdateNotificationSettingWindowController;
using platform::CredentialStore;
using platform::Preferences;

// A test never enters exec(), so pending deleteLater() deletions are sent here by type;
// processEvents() then handles whatever else is queued.
void flushDeferredDeletes() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
}

// On its box: a check box stretched over its row takes clicks on its box and label only.
void clickCheckBox(QCheckBox* box) {
  // With no position given, QTest clicks the centre of the widget, which can lie in the empty part
  // of a stretched row. Eight pixels from the left edge at half height lands on the box.
  QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
}

// A credential store in memory, answering as the real one does.
struct MemoryStore {
  // Empty means that nothing is stored, which is different from a stored empty string.
  std::optional<std::string> password;
  // What the next store call reports; reading does not look at it.
  CredentialStore::Result answer = CredentialStore::Result::Ok;
  // Counts refused calls too, so zero proves that storing was not even tried.
  int stores = 0;

  // Both functions capture this, so the MemoryStore must outlive every controller that was given
  // them. The fixture sees to that: its store member lives until after the test body's local sheet
  // is gone.
  app::ProxyPasswordStore passwords() {
    app::ProxyPasswordStore store;
    store.read = [this](Preferences& preferences) -> CredentialStore::Lookup {
      if (password) return {CredentialStore::Result::Ok, password};
      // With nothing in memory, a password left in the preferences is moved: it is remembered here
      // and its key removed. A second read then finds it in memory and leaves the preferences
      // alone.
      const auto legacy = preferences.stringForKey(CredentialStore::kLegacyPasswordKey);
      if (!legacy) return {CredentialStore::Result::NotFound, std::nullopt};
      password = legacy;
      preferences.removeObjectForKey(CredentialStore::kLegacyPasswordKey);
      return {CredentialStore::Result::Ok, legacy};
    };
    store.store = [this](const std::string& value) {
      ++stores;
      // A refused call leaves the earlier password as it was.
      if (answer == CredentialStore::Result::Ok) password = value;
      return answer;
    };
    return store;
  }
};

class UpdateNotificationSettingTest : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(strings.load(VELMORA_STRINGS_DIR "/Velmora.qm"));
    platform::Strings::install(&strings);
    platform::Alert::install(&alert);
    // The two switches start with opposite values, so a sheet that mixed them up would show it.
    // The proxy values are strings, which lets a test tell an untouched "0" from a rewritten
    // value.
    ASSERT_TRUE(preferences.update([](Preferences::Dictionary& values) {
      values["VkrUpdateNotificationSettings"] = true;
      values["FirmwareUpdateNotificationSettings"] = false;
      values["ProxyEnableSettings"] = "0";
      values["ProxyAddressSettings"] = "";
      values["ProxyPortSettings"] = "0";
      values["ProxyUserNameSettings"] = "";
    }));
  }
  // Pending deletions run first, while the alert and the strings are still installed. Both are
  // fixture members installed by pointer, so they are uninstalled before the fixture is destroyed.
  void TearDown() override {
    flushDeferredDeletes();
    platform::Alert::install(nullptr);
    platform::Strings::install(nullptr);
  }

  std::unique_ptr<UpdateNotificationSettingWindowController> openSheet() {
    auto sheet = std::make_unique<UpdateNotificationSettingWindowController>(preferences, nullptr,
                                                                             store.passwords());
    sheet->loadWindow();
    // The window is really shown because the tests check its visibility and send it keys.
    sheet->window()->show();
    return sheet;
  }

  // Opens the proxy sheet from the notification sheet's Detail button.
  ProxySettingWindowController* openProxy(UpdateNotificationSettingWindowController& sheet) {
    QTest::mouseClick(sheet.ui()._detailButton, Qt::LeftButton);
    // An ASSERT cannot be used in a function that returns a value, so a missing sheet is only
    // recorded as a failure here.
    EXPECT_TRUE(sheet.proxySheet());
    return sheet.proxySheet();
  }

  platform::QtStrings strings;
  platform::RecordingAlert alert;
  vkr_test::TempDir dir;
  // Built from dir.path(), so it has to be declared after dir.
  Preferences preferences{"velmora", dir.path()};
  MemoryStore store;
};

TEST_F(UpdateNotificationSettingTest, ShowsTheSwitchesAndWritesOnlyThemWithoutAProxyEdit) {
  auto sheet = openSheet();
  const auto& ui = sheet->ui();
  // Index 0 is "Check" and stands for true, index 1 for false; the seeded true and false therefore
  // show as 0 and 1.
  EXPECT_EQ(ui._vkrUpdatePopUp->currentIndex(), 0);
  EXPECT_EQ(ui._firmwareUpdatePopUp->currentIndex(), 1);
  EXPECT_EQ(ui._okButton->text(), "OK");
  EXPECT_EQ(ui._vkrUpdatePopUp->itemText(0), "Check");

  ui._vkrUpdatePopUp->setCurrentIndex(1);
  ui._firmwareUpdatePopUp->setCurrentIndex(0);
  // The proxy sheet closed with Cancel after edits changes nothing.
  ProxySettingWindowController* proxy = openProxy(*sheet);
  clickCheckBox(proxy->ui()._proxyCheckBox);
  QTest::keyClicks(proxy->ui()._addressField, "proxy.local");
  QTest::mouseClick(proxy->ui()._cancelButton, Qt::LeftButton);
  EXPECT_FALSE(sheet->isEditedProxySetting());

  QTest::mouseClick(ui._okButton, Qt::LeftButton);
  // 1 is QDialog::Accepted. Both pop-ups were flipped, so the two stored switches must have
  // changed places.
  EXPECT_EQ(sheet->window()->result(), 1);
  EXPECT_FALSE(preferences.boolForKey("VkrUpdateNotificationSettings"));
  EXPECT_TRUE(preferences.boolForKey("FirmwareUpdateNotificationSettings"));
  // Still the seeded string, so OK did not rewrite the proxy keys.
  EXPECT_EQ(preferences.stringForKey("ProxyEnableSettings"), "0");
  EXPECT_EQ(preferences.stringForKey("ProxyAddressSettings"), "");
  EXPECT_EQ(store.stores, 0);
}

TEST_F(UpdateNotificationSettingTest, CancelWritesNothing) {
  auto sheet = openSheet();
  sheet->ui()._vkrUpdatePopUp->setCurrentIndex(1);
  QTest::mouseClick(sheet->ui()._cancelButton, Qt::LeftButton);
  EXPECT_EQ(sheet->window()->result(), 0);
  EXPECT_TRUE(preferences.boolForKey("VkrUpdateNotificationSettings"));
}

// Both sheets answered on the shown widget: Return (and, from the proxy's address field, Tab
// then Return) is OK and stores; Escape and the close box are Cancel and store nothing.
TEST_F(UpdateNotificationSettingTest, ReturnEscapeAndTheCloseBox) {
  struct Row {
    vkr_test::Key key;
    bool stored;
  };
  const Row rows[] = {{vkr_test::Key::Escape, false},
                      {vkr_test::Key::CloseBox, false},
                      {vkr_test::Key::Return, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(vkr_test::nameOf(row.key));
    // Reset in each round, so that the value found afterwards can only come from this round's key.
    ASSERT_TRUE(preferences.update(
        [](Preferences::Dictionary& values) { values["VkrUpdateNotificationSettings"] = true; }));
    auto sheet = openSheet();
    sheet->ui()._vkrUpdatePopUp->setCurrentIndex(1);
    vkr_test::press(*sheet->window(), row.key);
    EXPECT_FALSE(sheet->window()->isVisible());
    // The pop-up was set to index 1, which is stored as false. Return stores it, so the preference
    // reads false; after Escape it is still the true set above.
    EXPECT_EQ(preferences.boolForKey("VkrUpdateNotificationSettings"), !row.stored);
  }
  const Row proxyRows[] = {{vkr_test::Key::Escape, false},
                           {vkr_test::Key::CloseBox, false},
                           {vkr_test::Key::TabReturn, true},
                           {vkr_test::Key::Return, true}};
  for (const Row& row : proxyRows) {
    SCOPED_TRACE(std::string("proxy ") + vkr_test::nameOf(row.key));
    auto sheet = openSheet();
    ProxySettingWindowController* proxy = openProxy(*sheet);
    clickCheckBox(proxy->ui()._proxyCheckBox);
    // The port is typed before the address so that the focus ends in the address field, where the
    // Tab of the TabReturn row has to start.
    QTest::keyClicks(proxy->ui()._portField, "8080");
    QLineEdit* address = proxy->ui()._addressField;
    address->setFocus();
    QTest::keyClicks(address, "proxy.local");
    // Address and port are both filled in, so a row that stores nothing does so because of its key
    // and not because OK was disabled.
    ASSERT_TRUE(proxy->ui()._okButton->isEnabled());
    vkr_test::press(*proxy->window(), row.key);
    flushDeferredDeletes();
    EXPECT_EQ(sheet->isEditedProxySetting(), row.stored);
    // The key closes the proxy sheet only; the notification sheet stays open to take the edit.
    EXPECT_TRUE(sheet->window()->isVisible());
  }
}

TEST_F(UpdateNotificationSettingTest, UseProxyNeedsAddressAndPortAndThePortIsAPort) {
  auto sheet = openSheet();
  ProxySettingWindowController* proxy = openProxy(*sheet);
  const auto& ui = proxy->ui();
  EXPECT_FALSE(ui._addressField->isEnabled());
  EXPECT_TRUE(ui._okButton->isEnabled());
  EXPECT_EQ(ui._passwordField->echoMode(), QLineEdit::Password);

  clickCheckBox(ui._proxyCheckBox);
  EXPECT_TRUE(ui._addressField->isEnabled());
  EXPECT_FALSE(ui._okButton->isEnabled());
  QTest::keyClicks(ui._addressField, "proxy.local");
  EXPECT_FALSE(ui._okButton->isEnabled());

  // Keys are checked one at a time, and one that would make the text invalid is dropped. For
  // "65536" the field holds 6553 when the last 6 would exceed 65535, so 6553 stays; in "8a0" only
  // the letter is lost, and a leading 0 is refused.
  const struct {
    const char* typed;
    const char* shown;
  } ports[] = {{"0", ""},     {"99999", "9999"},   {"65536", "6553"}, {"65535", "65535"},
               {"8a0", "80"}, {"123456", "12345"}, {"1", "1"}};
  for (const auto& port : ports) {
    SCOPED_TRACE(port.typed);
    ui._portField->clear();
    QTest::keyClicks(ui._portField, port.typed);
    EXPECT_EQ(ui._portField->text(), port.shown);
  }
  // The last row left "1" in the field, the smallest port, and with the address that is enough for
  // OK.
  EXPECT_TRUE(ui._okButton->isEnabled());
  ui._portField->clear();
  EXPECT_FALSE(ui._okButton->isEnabled());

  // Switched off, OK is enabled even with an empty port, which is stored as no port.
  clickCheckBox(ui._proxyCheckBox);
  EXPECT_TRUE(ui._okButton->isEnabled());
  QTest::mouseClick(ui._okButton, Qt::LeftButton);
  flushDeferredDeletes();
  EXPECT_TRUE(sheet->isEditedProxySetting());
  EXPECT_FALSE(sheet->proxyEnabled());
  // The address is kept although the proxy is switched off.
  EXPECT_EQ(sheet->proxyAddress(), "proxy.local");
  EXPECT_EQ(sheet->proxyPort(), ProxySettingWindowController::kNoPort);

  QTest::mouseClick(sheet->ui()._okButton, Qt::LeftButton);
  EXPECT_FALSE(preferences.boolForKey("ProxyEnableSettings"));
  EXPECT_EQ(preferences.stringForKey("ProxyAddressSettings"), "proxy.local");
  // No port is written as 4294967295, the largest unsigned 32-bit value. It does not fit a signed
  // 32-bit int, hence the LL.
  EXPECT_EQ(preferences.integerForKey("ProxyPortSettings"), 4294967295LL);
}

TEST_F(UpdateNotificationSettingTest, ALegacyPasswordIsShownAndEndsInTheStoreOnly) {
  ASSERT_TRUE(preferences.setObject("ProxyPasswordSettings", "legacy-Pw"));
  auto sheet = openSheet();
  ProxySettingWindowController* proxy = openProxy(*sheet);
  const auto& ui = proxy->ui();
  EXPECT_EQ(ui._passwordField->text(), "legacy-Pw");
  // The capture spans the typing and both OK clicks, so a password printed at either stage would
  // be found.
  testing::internal::CaptureStderr();
  clickCheckBox(ui._proxyCheckBox);
  QTest::keyClicks(ui._addressField, "proxy.local");
  QTest::keyClicks(ui._portField, "3128");
  QTest::keyClicks(ui._userNameField, "user");
  // Without clearing, the typed keys would be added to the legacy password already shown.
  ui._passwordField->clear();
  QTest::keyClicks(ui._passwordField, "new-Pw");
  QTest::mouseClick(ui._okButton, Qt::LeftButton);
  flushDeferredDeletes();
  QTest::mouseClick(sheet->ui()._okButton, Qt::LeftButton);
  const std::string console = testing::internal::GetCapturedStderr();

  EXPECT_EQ(store.password, "new-Pw");
  EXPECT_FALSE(preferences.objectForKey("ProxyPasswordSettings"));
  EXPECT_TRUE(preferences.boolForKey("ProxyEnableSettings"));
  EXPECT_EQ(preferences.integerForKey("ProxyPortSettings"), 3128);
  EXPECT_EQ(preferences.stringForKey("ProxyUserNameSettings"), "user");
  EXPECT_EQ(console.find("new-Pw"), std::string::npos);
  // The console line names the address, the port and the result of the check, while the search
  // before it shows that the password is not printed.
  EXPECT_NE(console.find("OK btn check[address='proxy.local' port='3128' result=1]"),
            std::string::npos);
  EXPECT_TRUE(alert.requests().empty());
}

TEST_F(UpdateNotificationSettingTest, WithoutAKeyringThePasswordIsNotKeptAndTheUserIsTold) {
  store.answer = CredentialStore::Result::NoService;
  auto sheet = openSheet();
  ProxySettingWindowController* proxy = openProxy(*sheet);
  clickCheckBox(proxy->ui()._proxyCheckBox);
  QTest::keyClicks(proxy->ui()._addressField, "proxy.local");
  QTest::keyClicks(proxy->ui()._portField, "8080");
  QTest::keyClicks(proxy->ui()._passwordField, "typed-Pw");
  QTest::mouseClick(proxy->ui()._okButton, Qt::LeftButton);
  flushDeferredDeletes();
  QTest::mouseClick(sheet->ui()._okButton, Qt::LeftButton);

  // An ASSERT, because the next line indexes the first request.
  ASSERT_EQ(alert.requests().size(), 1u);
  EXPECT_EQ(alert.requests()[0].messageId, "53160");
  EXPECT_FALSE(store.password);
  // The refused password does not hold back the other proxy settings.
  EXPECT_TRUE(preferences.boolForKey("ProxyEnableSettings"));
  // The file is read as raw text, so the password would be found under whatever key it had been
  // written.
  std::ifstream file(preferences.pathForDomain("velmora"));
  const std::string text{std::istreambuf_iterator<char>(file), {}};
  EXPECT_EQ(text.find("typed-Pw"), std::string::npos);
}

}  // namespace
