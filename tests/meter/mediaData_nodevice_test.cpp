// Meter operations with no meter attached, or no command layer wired: every operation fails
// with its alert, the lock is released and nothing in the image changes.
#include "HIDDriver.h"
#include "USB/deviceDataStream.h"
#include "mediaData.h"
#include "platform/Alert.h"
#include "platform/HidManager.h"
#include "platform/RecordingAlert.h"
#include "usbSerialDriver.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace {

// The member order matters: alerts must exist before former's initialiser installs its address.
// The destructor puts the earlier handler back while alerts is still alive, so no pointer to a
// dead object stays installed.
struct AlertGuard {
  platform::RecordingAlert alerts;
  platform::Alert* former = platform::Alert::install(&alerts);
  ~AlertGuard() { platform::Alert::install(former); }
  // The list grows over the whole test and a call does not clear it, so callers compare it with a
  // running total. Title and button are checked for each request on the way.
  std::vector<std::string> messages() const {
    std::vector<std::string> out;
    for (const auto& r : alerts.requests()) {
      EXPECT_EQ(r.titleId, "20000");
      EXPECT_EQ(r.buttonIds, std::vector<std::string>{"OK"});
      out.push_back(r.messageId);
    }
    return out;
  }
};

}  // namespace

TEST(MeterOperationsWithoutMeter, EveryOperationFailsWithItsAlertAndReleasesTheLock) {
  AlertGuard guard;
  platform::InProcessHidManager manager;
  HIDDriver hid(manager);
  usbSerialDriver serial;
  deviceDataStream::Options options;
  // The stream gets this folder as its device folder and nothing is put in it, so no serial meter
  // turns up.
  options.deviceFolder = std::filesystem::temp_directory_path() / "vkr-meter-empty-dev";
  std::filesystem::create_directories(options.deviceFolder);
  deviceDataStream stream(serial, hid, options);

  mediaData image;
  // The wiring goes both ways: the image sends its operations to the stream, and the stream is
  // told which image it works for.
  image.setDeviceConnection(&stream);
  stream.setMediaData(&image);
  image.setConnectionMeterID(20);
  image.createAllData(mediaData::defaultValueTexts());
  image.setStructB_cameraInfo("Set");
  for (int slot = 1; slot <= 10; ++slot)
    image.setStructC_cameraInfo(slot, "P" + std::to_string(slot));
  image.setCustomSettingBytes(mediaData::Bytes(28, 1));
  image.setUserSettingBytes(mediaData::Bytes(1250, 2));
  // This copies the bytes, so the comparison at the end is against the old content and not the
  // live slot against itself.
  const auto slotBefore = *image.slotData(4);

  EXPECT_FALSE(image.driverCheck());
  EXPECT_EQ(image.getConnectionMeterCount(), 0u);
  EXPECT_EQ(image.getConnectionMeterID(), -1);
  // The failed driverCheck has just left the ID at -1, so it is set again for the operations below
  // to start from a known meter.
  image.setConnectionMeterID(20);

  struct Case {
    const char* name;
    std::function<bool()> run;
    const char* message;  // null: no alert
  };
  // The saves expect 20005 just like the reads, because they fail on the missing connection before
  // a write can begin.
  const std::vector<Case> cases = {
      {"checkConnection_noAlert", [&] { return image.checkConnection_noAlert(); }, nullptr},
      {"checkConnection", [&] { return image.checkConnection(); }, "20005"},
      {"loadVersion", [&] { return image.loadVersion(); }, "20005"},
      {"loadBasicData", [&] { return image.loadBasicData(); }, "20005"},
      {"loadCameraNames", [&] { return image.loadCameraNames(); }, "20005"},
      {"loadCustomSetting", [&] { return image.loadCustomSetting(); }, "20005"},
      {"loadUserSetting", [&] { return image.loadUserSetting(); }, "20005"},
      {"allDataLoad", [&] { return image.allDataLoad(); }, "20005"},
      {"saveDataForCustomSetting", [&] { return image.saveDataForCustomSetting(); }, "20005"},
      {"saveDataForUserSetting", [&] { return image.saveDataForUserSetting(); }, "20005"},
      {"allDataSave", [&] { return image.allDataSave(true); }, "20005"},
      {"saveDataForCamera1",
       [&] {
         return image.saveDataForCamera1(true, false, false, true, false, false, false, false,
                                         false, false);
       },
       "20005"},
      {"resetProfile", [&] { return image.resetProfile(); }, "20005"},
  };
  // Alerts pile up in the guard, so the expected number runs along with the cases: 0 after the
  // first, 1 after the second, 12 after the last. The ASSERT on the size also keeps back() off an
  // empty list.
  std::size_t expectedAlerts = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(c.run());
    if (c.message) ++expectedAlerts;
    const auto messages = guard.messages();
    ASSERT_EQ(messages.size(), expectedAlerts);
    if (c.message) {
      EXPECT_EQ(messages.back(), c.message);
    }
    EXPECT_FALSE(image.getOpenState());
  }
  // Nothing read was stored.
  EXPECT_EQ(image.getStructB_cameraInfo(), "Set");
  EXPECT_EQ(image.getStructC_camera7Info(), "P7");
  EXPECT_EQ(*image.slotData(4), slotBefore);
  EXPECT_EQ(image.customSettingBytes()->size(), 28u);
  EXPECT_EQ(image.userSettingBytes()->size(), 1250u);
}

TEST(MeterOperationsWithoutMeter, MissingDataIsRefusedWithoutAlert) {
  AlertGuard guard;
  mediaData image;
  platform::InProcessHidManager manager;
  HIDDriver hid(manager);
  usbSerialDriver serial;
  deviceDataStream stream(serial, hid);
  image.setDeviceConnection(&stream);
  image.setConnectionMeterID(11);
  // The image has no names or bytes yet, so these saves are refused for lack of data. A failed
  // connection would have raised 20005, as in the test above; the empty alert list at the end
  // rules that out.
  EXPECT_FALSE(image.saveDataForUserSetting());
  EXPECT_FALSE(image.saveDataForCustomSetting());
  EXPECT_FALSE(image.allDataSave(false));
  EXPECT_FALSE(image.saveDataForCamera1(true, false, false, false, false, false, false, false,
                                        false, false));
  image.setStructB_cameraInfo("Set");
  image.createAllData(mediaData::defaultValueTexts());
  // Slot 1 has bytes but no name.
  EXPECT_FALSE(image.saveDataForCamera1(true, false, false, false, false, false, false, false,
                                        false, false));
  EXPECT_TRUE(guard.messages().empty());
}

TEST(MeterOperationsWithoutMeter, UnwiredImageFailsLikeAClosedMeter) {
  AlertGuard guard;
  mediaData image;
  EXPECT_FALSE(image.driverCheck());
  // With no stream set there is nothing to close, and both calls must simply return.
  image.driverClose();
  image.driverClose314();
  EXPECT_FALSE(image.checkConnection_noAlert());
  EXPECT_TRUE(guard.messages().empty());
  EXPECT_FALSE(image.allDataLoad());
  EXPECT_EQ(guard.messages(), std::vector<std::string>{"20005"});
}
