// Meter operations end to end: the meter image drives the command layer and a transport,
// which talk to the simulated meter over a pseudo-terminal or the in-process HID backend;
// results are checked against the simulator's committed state.
#include "HIDDriver.h"
#include "MeterTestSettings.h"
#include "USB/deviceDataStream.h"
#include "USB/deviceProgressIndicator.h"
#include "mediaData.h"
#include "platform/Alert.h"
#include "platform/HidManager.h"
#include "tools/metersim/MeterSimulator.h"
#include "tools/metersim/QuickLinkTiming.h"
#include "usbSerialDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <future>
#include <mutex>
#include <thread>

namespace {

using Bytes = mediaData::Bytes;
using namespace std::chrono_literals;

// Upper limit for waits that normally end much sooner. Reaching it means something hangs, so it
// can be long without slowing a passing run.
constexpr auto kGenerous = 60s;

// Records the bar as the command layer sets it.
class RecordingProgress : public deviceProgressIndicator {
public:
  // The minimum is dropped; a new range changes the maximum and leaves the recorded value alone.
  void progressSetMinMax(double, double maximum) override { set(_maximum, maximum); }
  void progressSetMaximum(double maximum) override { set(_maximum, maximum); }
  void progressSetValue(double value) override { set(_value, value); }
  void progressSetDeterminate(bool determinate) override {
    std::lock_guard l(_m);
    _determinate = determinate;
  }
  // Takes the lock because an operation may run on a worker thread while the test thread asks.
  bool determinate() const {
    std::lock_guard l(_m);
    return _determinate;
  }

private:
  // Takes the field by reference so that the three setters share one locked write. Binding the
  // reference reads nothing, so doing it before the lock is taken is harmless.
  void set(double& field, double v) {
    std::lock_guard l(_m);
    field = v;
  }
  mutable std::mutex _m;
  double _maximum = 0, _value = 0;
  bool _determinate = false;
};

// Keeps every alert; notes whether the progress was still counting when it came up.
class ProbeAlert : public platform::Alert {
public:
  // Keeps a reference, so the progress object must outlive the alert. MeterRig declares progress
  // first for this reason.
  explicit ProbeAlert(const RecordingProgress& progress) : _progress(progress) {}
  // Stands in for the dialog: it records the request and returns 0 at once, so an operation that
  // raises an alert is not held up.
  int show(const platform::AlertRequest& request) override {
    std::lock_guard l(_m);
    EXPECT_EQ(request.titleId, "20000");
    EXPECT_EQ(request.buttonIds, std::vector<std::string>{"OK"});
    _messages.push_back(request.messageId);
    // Sampled here and not after the operation, because by then the bar has been switched back and
    // the state at alert time is lost.
    _countingAtAlert.push_back(_progress.determinate());
    // The hook runs with _m held, so it must not call back into this object; std::mutex is not
    // recursive.
    if (_onShow) _onShow();
    return 0;
  }
  std::vector<std::string> messages() const {
    std::lock_guard l(_m);
    return _messages;
  }
  // Runs parallel to messages(): entry i tells whether the bar was counting when message i came
  // up.
  std::vector<bool> countingAtAlert() const {
    std::lock_guard l(_m);
    return _countingAtAlert;
  }
  void onShow(std::function<void()> f) {
    std::lock_guard l(_m);
    _onShow = std::move(f);
  }

private:
  const RecordingProgress& _progress;
  mutable std::mutex _m;
  std::vector<std::string> _messages;
  std::vector<bool> _countingAtAlert;
  std::function<void()> _onShow;
};

// This and the two helpers below pass the simulator's quick timings to the stream and both
// drivers, so that waiting for a lost reply costs a test little.
deviceDataStream::Options streamOptions(const std::filesystem::path& folder) {
  return metersim::quickStreamOptions(folder);
}

HIDDriver::Timing hidTiming() {
  return metersim::quickHidTiming();
}

usbSerialDriver::Timing serialTiming() {
  return metersim::quickSerialTiming();
}

// The process ID keeps parallel test processes apart and the counter keeps the rigs of one process
// apart, as in "vkr-meter-ops-4711-1" and then "-2". A folder left by an earlier process with the
// same ID is emptied first, so no stale device entry is found in it.
std::filesystem::path freshFolder() {
  static int n = 0;
  auto p = std::filesystem::temp_directory_path() /
           ("vkr-meter-ops-" + std::to_string(::getpid()) + "-" + std::to_string(++n));
  std::filesystem::remove_all(p);
  std::filesystem::create_directories(p);
  return p;
}

// One simulated meter on one link, the live meter image and everything between them.
struct MeterRig {
  MeterRig(std::int32_t meterID, metersim::Link link)
      : link(link),
        meter(metersim::makeMeterState(meterID)),
        folder(freshFolder()),
        hid(manager, hidTiming()),
        serial(serialTiming()),
        stream(serial, hid, streamOptions(folder)),
        alert(progress) {
    // Installed in the body, once the alert member exists. The earlier handler is kept for the
    // destructor.
    former = platform::Alert::install(&alert);
    // The HID driver is started before the endpoint joins the manager; the destructor takes them
    // down in the opposite order.
    hid.initHID();
    if (link == metersim::Link::Hid)
      endpoint = std::make_unique<metersim::HidEndpoint>(meter, manager);
    else
      port = std::make_unique<metersim::SerialPort>(meter, folder / "cu.BRIVANT_Lightmeter-1");
    // The image and the stream refer to each other, so this link can be made only when both
    // members exist.
    stream.setMediaData(&image);
    stream.setProgressInstances(&progress);
    image.setDeviceConnection(&stream);
    // Cut down to keep the unknown-model test short; that test measures against this same 150 ms.
    image.setUnknownModelMinimumDuration(150ms);
    image.createAllData(mediaData::defaultValueTexts());
  }
  // The connection is closed while its link still exists, and then the simulated device goes. The
  // former alert handler is restored before the alert member dies, and the folder is removed last
  // because the serial port's device entry lives in it.
  ~MeterRig() {
    image.driverClose();
    port.reset();
    endpoint.reset();
    hid.termHID();
    platform::Alert::install(former);
    std::filesystem::remove_all(folder);
  }

  // The && chain stops at the first step that fails, so a false result leaves the later steps
  // unrun. The tests use it to get a connected meter and a filled image.
  bool automaticRead() {
    return image.driverCheck() && image.checkConnection() && image.loadVersion() &&
           image.loadBasicData();
  }

  bool hidLink() const { return link == metersim::Link::Hid; }
  // The model type comes from the image, so this is meaningful only once the meter has been
  // identified. Type 1 has three slots; other types count as ten.
  std::size_t slots() const { return image.getConnectionModelType() == 1 ? 3 : 10; }

  // The custom bytes as the meter holds them, in transfer order.
  Bytes meterCustomBytes(const metersim::MeterState& s) const {
    // A serial meter keeps its custom settings as one block, already in transfer order.
    if (!hidLink()) return Bytes(s.serialCustom.begin(), s.serialCustom.end());
    Bytes out;
    // Over HID the meter stores items by code, so the stream's code list supplies the order. at()
    // throws when the meter lacks a code, which ends the test instead of shifting the bytes after
    // it.
    for (const auto& code : stream.customSettingItemCodes()) out.push_back(s.customItems.at(code));
    return out;
  }

  // The user buffer the meter's items give: flags inverted, words low byte first.
  static Bytes meterUserBytes(const metersim::MeterState& s) {
    Bytes out;
    // The cast keeps the low eight bits, so 0x2345 is appended as 45 and then 23.
    auto word = [&out](std::uint16_t w) {
      out.push_back(static_cast<std::uint8_t>(w));
      out.push_back(static_cast<std::uint8_t>(w >> 8));
    };
    // Items of the first two pages take five bytes: one flag and two words. Page 0 comes
    // completely before page 1.
    for (const auto* page : {&s.userPage0, &s.userPage1})
      for (const auto& item : *page) {
        // The two sides use opposite senses: 0 in the meter becomes 1 in the image, and other
        // values become 0.
        out.push_back(item.meterFlag == 0 ? 1 : 0);
        word(item.word1);
        word(item.word2);
      }
    // Items of the third page have another layout: the flag, the text as it stands, then a single
    // word.
    for (const auto& item : s.userPage2) {
      out.push_back(item.meterFlag == 0 ? 1 : 0);
      out.insert(out.end(), item.text.begin(), item.text.end());
      word(item.word);
    }
    return out;
  }

  // Slot bytes as the meter keeps them after a write of `sent`: over the serial link word
  // indices 298 and 299 are never written, so the meter keeps its own bytes there.
  Bytes heldAfterWrite(const std::vector<std::uint8_t>& meterSlot, const Bytes& sent) const {
    // Both sides are first cut to the bytes that travel, so the indices below mean the same place
    // in each.
    Bytes held = travelling(meterSlot);
    const Bytes s = travelling(sent);
    if (!hidLink())
      for (std::size_t i = 564; i < 568; ++i) held[i] = s[i];
    // Over serial, bytes 564 to 567 now come from what was sent. A comparison with
    // travelling(sent) therefore passes over these two words and still checks the rest of the
    // slot.
    return held;
  }

  // The slot bytes that travel for this link and model.
  Bytes travelling(const std::vector<std::uint8_t>& slot) const {
    // The serial link carries only the front part of a slot, so the rest is cut off before
    // comparing.
    if (!hidLink()) return Bytes(slot.begin(), slot.begin() + mediaData::kSerialSlotSize);
    Bytes b(slot.begin(), slot.end());
    // For model type 2 the bytes from 1040 on are set to zero and not cut off, so the length still
    // matches a full slot in the image.
    if (image.getConnectionModelType() == 2) std::fill(b.begin() + 1040, b.end(), 0);
    return b;
  }

  // Members are built in this order and destroyed in reverse. The stream needs the two drivers and
  // the folder, the HID driver needs the manager, and the alert needs the progress, so moving a
  // line can hand a constructor an unbuilt object.
  metersim::Link link;
  metersim::Meter meter;
  std::filesystem::path folder;
  platform::InProcessHidManager manager;
  HIDDriver hid;
  usbSerialDriver serial;
  deviceDataStream stream;
  RecordingProgress progress;
  ProbeAlert alert;
  platform::Alert* former = nullptr;
  // One of these two is set, depending on the link; the other stays null. Pointers let the
  // destructor remove the device before the driver shuts down.
  std::unique_ptr<metersim::HidEndpoint> endpoint;
  std::unique_ptr<metersim::SerialPort> port;
  mediaData image;
};

struct Family {
  std::int32_t meterID;
  metersim::Link link;
};

// Gives names such as ID2_Serial and ID20_HID. GoogleTest accepts only letters, digits and
// underscores here, and the names must differ within the suite.
std::string familyName(const ::testing::TestParamInfo<Family>& info) {
  return "ID" + std::to_string(info.param.meterID) +
         (info.param.link == metersim::Link::Hid ? "_HID" : "_Serial");
}

class MeterOperations : public ::testing::TestWithParam<Family> {
protected:
  // GoogleTest sets the parameter before it builds the fixture, so it can be used in a member
  // initialiser. Each test gets its own rig, and no state carries over.
  MeterRig rig{GetParam().meterID, GetParam().link};
};

}  // namespace

TEST_P(MeterOperations, AutomaticReadFillsTheImageFromTheMeter) {
  ASSERT_TRUE(rig.automaticRead());
  // A snapshot by value; later changes in the meter do not show in it, so tests call state() again
  // after a write.
  const auto s = rig.meter.state();
  mediaData& image = rig.image;
  EXPECT_EQ(image.getConnectionMeterID(), GetParam().meterID);
  EXPECT_EQ(image.getConnectionMeterCount(), 1u);
  EXPECT_TRUE(image.getOpenState());
  const std::string version = s.expectedVersionString();
  // The fields are cut from fixed places in the version string: two characters from 6, eight from
  // 8 and four from 16.
  EXPECT_EQ(image.getFirmWareVersion(), version.substr(6, 2));
  EXPECT_EQ(image.getRomMakeYmd(), version.substr(8, 8));
  EXPECT_EQ(image.getBootVersion(), version.substr(16, 4));
  if (image.getConnectionModelType() >= 2) {
    EXPECT_EQ(image.getRfModuleSyubetu(), version.substr(48, 4));
    // The image holds a number where the string holds a digit, so '1' at position 31 must come
    // back as 1.
    EXPECT_EQ(image.getRfModuleUmu(), version[31] - '0');
  } else {
    // Model type 1 reports no radio fields, and they must stay unset instead of holding empty or
    // old text.
    EXPECT_FALSE(image.getFirmWareBuildNo());
    EXPECT_FALSE(image.getRfModuleSyubetu());
  }
  EXPECT_EQ(image.getStructB_cameraInfo(), s.settingNameText());
  // Runs to 10 on every family, so that a three-slot meter is also checked for leaving slots 4 to
  // 10 unset.
  for (int slot = 1; slot <= 10; ++slot) {
    SCOPED_TRACE(slot);
    if (slot <= static_cast<int>(rig.slots()))
      EXPECT_EQ(image.getStructC_cameraInfo(slot), s.slotNameText(slot));
    else
      EXPECT_FALSE(image.getStructC_cameraInfo(slot));
  }
  EXPECT_EQ(*image.customSettingBytes(), rig.meterCustomBytes(s));
  if (image.getConnectionModelType() >= 2)
    EXPECT_EQ(*image.userSettingBytes(), MeterRig::meterUserBytes(s));
  else
    EXPECT_FALSE(image.userSettingBytes());
  // The decoded custom settings carry one value per row of the meter's table.
  const auto* table = meter::customTableFor(image.getConnectionMeterID(), image.getRfModuleUmu(),
                                            image.getRfModuleSyuBT(), image.getFirmWareVersion());
  EXPECT_EQ(image.getCustomSettingData().count(), meter::flexListRowCount(table));
  // The bar must have stopped counting once the last operation is over.
  EXPECT_FALSE(rig.progress.determinate());
  EXPECT_TRUE(rig.alert.messages().empty());
}

TEST_P(MeterOperations, ReadAllThenWriteAllReachTheMeter) {
  ASSERT_TRUE(rig.automaticRead());
  ASSERT_TRUE(rig.image.allDataLoad());
  auto s = rig.meter.state();
  for (int slot = 1; slot <= static_cast<int>(rig.slots()); ++slot) {
    SCOPED_TRACE(slot);
    // Slots count from 1 in the image and from 0 in the meter state.
    EXPECT_EQ(*rig.image.slotData(slot), rig.travelling(s.slotData[slot - 1]));
  }

  // Change every slot through the codec, then write everything back.
  mediaData& image = rig.image;
  for (int slot = 1; slot <= static_cast<int>(rig.slots()); ++slot) {
    image.setStructC_cameraInfo(slot, "Written " + std::to_string(slot));
    // The third value depends on the slot, for example "-2.3" for slot 3 and "-2.0" for slot 10.
    // Slots written to the wrong place would then differ from what is expected.
    auto list = image.createViewList({"0.5", "-1", "-2." + std::to_string(slot % 10), "2", "1"});
    for (int section = 0; section < 4; ++section) image.setCM_Section(slot, section, list);
  }
  // The whole write must end in one commit, not one per slot, so the count before it is kept.
  const int commits = s.commitCount;
  ASSERT_TRUE(image.allDataSave(true));
  s = rig.meter.state();
  EXPECT_EQ(s.commitCount, commits + 1);
  for (int slot = 1; slot <= static_cast<int>(rig.slots()); ++slot) {
    SCOPED_TRACE(slot);
    EXPECT_EQ(s.slotNameText(slot), "Written " + std::to_string(slot));
    // The meter's bytes stand on the left and the image's on the right, both reduced to what the
    // link carries.
    EXPECT_EQ(rig.heldAfterWrite(s.slotData[slot - 1], *image.slotData(slot)),
              rig.travelling(*image.slotData(slot)));
  }
  EXPECT_TRUE(rig.alert.messages().empty());
}

TEST_P(MeterOperations, WriteProfilesSendsTheChosenSlotsOnly) {
  ASSERT_TRUE(rig.automaticRead());
  mediaData& image = rig.image;
  const auto before = rig.meter.state();
  // Slot 3 gets a new name in the image but is not chosen below. The meter must keep its old one,
  // which shows that the flags decide and not what has changed.
  image.setStructB_cameraInfo("Field kit");
  image.setStructC_camera1Info("First");
  image.setStructC_camera3Info("Third");
  image.setStructC_camera4Info("Fourth");
  image.setCM1_IncidenceRegular(image.createViewList({"1", "-1", "-2", "2", "1"}));
  rig.meter.setCommitBusyPolls(0);  // no commit poll raises the bar's maximum
  ASSERT_TRUE(
      image.saveDataForCamera1(true, false, false, true, false, false, false, false, false, false));
  const auto s = rig.meter.state();
  EXPECT_EQ(s.settingNameText(), "Field kit");
  EXPECT_EQ(s.slotNameText(1), "First");
  EXPECT_EQ(s.slotNameText(3), before.slotNameText(3));
  EXPECT_EQ(rig.heldAfterWrite(s.slotData[0], *image.slotData(1)),
            rig.travelling(*image.slotData(1)));
  // The raw slots are compared in full here, because a slot that was not chosen must not change in
  // a single byte.
  EXPECT_EQ(s.slotData[2], before.slotData[2]);
  if (image.getConnectionModelType() >= 2) {
    EXPECT_EQ(s.slotNameText(4), "Fourth");
    EXPECT_EQ(rig.stream.progressMaximum(), 2683.0);
  } else {
    // Slot 4 does not count on the Q-612 family.
    EXPECT_EQ(s.slotNameText(4), before.slotNameText(4));
    // The setting name alone counts 16 steps, as the partial-write test shows, which leaves 440
    // for slot 1. The chosen slot 4 adds nothing to the bar.
    EXPECT_EQ(rig.stream.progressMaximum(), 456.0);
  }
  EXPECT_TRUE(rig.alert.messages().empty());
}

TEST_P(MeterOperations, CustomAndUserSettingsRoundTripThroughTheMeter) {
  ASSERT_TRUE(rig.automaticRead());
  mediaData& image = rig.image;
  const auto* table = meter::customTableFor(image.getConnectionMeterID(), image.getRfModuleUmu(),
                                            image.getRfModuleSyuBT(), image.getFirmWareVersion());
  image.setCustomSettingData(metertest::lastChoices(table, image.getCustomSettingData()));
  ASSERT_TRUE(image.saveDataForCustomSetting());
  EXPECT_EQ(rig.meterCustomBytes(rig.meter.state()), *image.customSettingBytes());

  if (image.getConnectionModelType() >= 2) {
    // Works on a copy; the image takes the edits when setUserSettingData is called.
    auto user = *image.getUserSettingData();
    user.setStringValue(std::string("74.565"), "USFRUS01FR");  // bytes 45 23 01 00
    user.setStringValue(std::string("0"), "USFRUS01");
    user.setStringValue(std::string("ND0.6 soft"), "USFIUS02FN");
    user.setStringValue(std::string("-2.1"), "USFIUS02FC");
    image.setUserSettingData(user);
    // Drops the commands of the automatic read and the custom save, so the search below sees just
    // the user write.
    rig.meter.clearTranscript();
    ASSERT_TRUE(image.saveDataForUserSetting());
    const auto transcript = rig.meter.transcript();
    auto sent = [&](const std::string& c) {
      return std::find(transcript.begin(), transcript.end(), c) != transcript.end();
    };
    // 74.565 is held in thousandths: 74565 is 0x00012345. The low word 2345 and the high word 0001
    // are the first four digits of this command and the next.
    EXPECT_TRUE(sent("W23457"));
    EXPECT_TRUE(sent("W00019"));
    EXPECT_EQ(MeterRig::meterUserBytes(rig.meter.state()), *image.userSettingBytes());
  } else {
    // Model type 1 has no user settings. The save is refused quietly, which the empty alert list
    // at the end confirms.
    EXPECT_FALSE(image.saveDataForUserSetting());
  }

  // A fresh image reads the same values back.
  mediaData again;
  // The second image starts without settings of its own, so what it returns below must have come
  // from the meter.
  again.setDeviceConnection(&rig.stream);
  // The custom table is chosen by meter ID, firmware version and radio fields. The new image has
  // not read them, so they are copied for the bytes to decode the same way.
  again.copyVersionInformation(image);
  // The stream is shared and may already be open; the new image has to start from the same open
  // state.
  again.setOpenState(image.getOpenState());
  ASSERT_TRUE(again.loadCustomSetting());
  EXPECT_EQ(again.getCustomSettingData(), image.getCustomSettingData());
  // One entry per meter ID in the suite below. at() throws for an ID that is not listed, so a new
  // family needs its step count here.
  const std::map<int, double> customMaximum = {{2, 4}, {3, 4}, {11, 24}, {20, 31}};
  EXPECT_EQ(rig.stream.progressMaximum(), customMaximum.at(GetParam().meterID));
  if (image.getConnectionModelType() >= 2) {
    ASSERT_TRUE(again.loadUserSetting());
    EXPECT_EQ(*again.userSettingBytes(), *image.userSettingBytes());
    EXPECT_EQ(again.getUserSettingData()->getStringValue("USFRUS01FR"), "74.565");
  }
  EXPECT_TRUE(rig.alert.messages().empty());
}

TEST_P(MeterOperations, FirstExchangeIsRetriedOnceAfterReopening) {
  ASSERT_TRUE(rig.automaticRead());
  // The fault hits the first command of the next operation. One lost reply is made good by
  // reopening and repeating, so the caller notices nothing.
  rig.meter.injectFault(metersim::Fault::NoReply);
  ASSERT_TRUE(rig.image.loadCameraNames());
  EXPECT_TRUE(rig.image.getOpenState());
  EXPECT_TRUE(rig.alert.messages().empty());

  // Each fault counts the commands from now on; the second hits the repeated exchange.
  const auto name = rig.image.getStructB_cameraInfo();
  rig.meter.injectFault(metersim::Fault::NoReply);
  rig.meter.injectFault(metersim::Fault::WrongLetter, 1);
  EXPECT_FALSE(rig.image.loadCameraNames());
  EXPECT_EQ(rig.alert.messages(), std::vector<std::string>{"20005"});
  // The failed read must not replace the name that was read successfully before.
  EXPECT_EQ(rig.image.getStructB_cameraInfo(), name);

  rig.meter.clearFaults();
  rig.image.setStructB_cameraInfo("Never");
  rig.meter.injectFault(metersim::Fault::NoReply);
  rig.meter.injectFault(metersim::Fault::NoReply, 1);
  // With no slot chosen the save still sends the setting name, so there is an exchange for the
  // faults to hit.
  EXPECT_FALSE(rig.image.saveDataForCamera1(false, false, false, false, false, false, false, false,
                                            false, false));
  // Alerts add up over the test: 20005 is from the failed read above, 20004 from this failed
  // write.
  EXPECT_EQ(rig.alert.messages(), (std::vector<std::string>{"20005", "20004"}));
  EXPECT_NE(rig.meter.state().settingNameText(), "Never");
  // The lock was released: the next operation runs.
  rig.meter.clearFaults();
  EXPECT_TRUE(rig.image.loadCameraNames());
}

TEST_P(MeterOperations, FailedReadLeavesNamesAndSlotsAsTheyWere) {
  ASSERT_TRUE(rig.automaticRead());
  mediaData& image = rig.image;
  // These names differ from the meter's, so a failed read that stored even one name would show.
  for (int slot = 1; slot <= 10; ++slot)
    image.setStructC_cameraInfo(slot, "Kept " + std::to_string(slot));
  image.setStructB_cameraInfo("Kept set");
  const auto slotsBefore = image.getAllCameraData();

  struct Case {
    metersim::Fault fault;
    // Number of commands that still get a proper answer before the fault strikes.
    int skip;
  };
  // Faults after the names, inside the slot bytes, and in the name of slot 2.
  const Case cases[] = {{metersim::Fault::WrongLetter, 500},
                        {metersim::Fault::NoReply, 900},
                        {metersim::Fault::ShortReply, 40},
                        {metersim::Fault::Garbage, 1200}};
  std::size_t alerts = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.fault));
    // Removes what the previous case may have left, so that the skip counts for this fault alone.
    rig.meter.clearFaults();
    rig.meter.injectFault(c.fault, c.skip);
    EXPECT_FALSE(image.allDataLoad());
    EXPECT_EQ(rig.alert.messages().size(), ++alerts);
    EXPECT_EQ(rig.alert.messages().back(), "20005");
    EXPECT_EQ(image.getStructB_cameraInfo(), "Kept set");
    for (int slot = 1; slot <= 10; ++slot)
      EXPECT_EQ(image.getStructC_cameraInfo(slot), "Kept " + std::to_string(slot));
    EXPECT_EQ(image.getAllCameraData(), slotsBefore);
    EXPECT_FALSE(rig.progress.determinate());
    // Let the late reply of a slow fault drain before the next case.
    image.driverClose();
  }
  // After four failed reads the same operation must still work, so none of them left the lock or
  // the link in a bad state.
  rig.meter.clearFaults();
  EXPECT_TRUE(image.allDataLoad());
}

TEST_P(MeterOperations, UnplugMidTransferEndsInTheReadAlert) {
  ASSERT_TRUE(rig.automaticRead());
  const auto names = rig.image.getStructC_camera1Info();
  // The link goes after 300 commands, well into the transfer, where the retry of the first
  // exchange no longer helps.
  rig.meter.injectFault(metersim::Fault::Unplug, 300);
  EXPECT_FALSE(rig.image.allDataLoad());
  EXPECT_EQ(rig.alert.messages(), std::vector<std::string>{"20005"});
  EXPECT_EQ(rig.image.getStructC_camera1Info(), names);
  rig.image.driverClose();
  // Looking again finds no meter, and this must also clear the ID and version of the one that was
  // there.
  EXPECT_FALSE(rig.image.driverCheck());
  EXPECT_EQ(rig.image.getConnectionMeterID(), -1);
  EXPECT_FALSE(rig.image.getFirmWareVersion());
}

namespace {

// Waits until the meter has seen n commands of a running transfer; false when the transfer
// ended before that (or only a hang would keep it going).
bool transferReaches(MeterRig& rig, std::future<bool>& transfer, std::size_t n) {
  // n counts from the last clearTranscript, so callers clear the transcript before they start the
  // transfer.
  const auto limit = std::chrono::steady_clock::now() + kGenerous;
  while (std::chrono::steady_clock::now() < limit) {
    // Waits in short slices of 20 ms, so that a transfer that ends early is noticed soon and not
    // after the full limit.
    if (rig.meter.waitForTranscript(n, 0.02s)) return true;
    // Asking with zero time does not use up the future; the caller can still call get(). The
    // transcript is looked at once more, because the last commands may have arrived after the wait
    // above ran out.
    if (transfer.wait_for(0s) == std::future_status::ready)
      return rig.meter.transcript().size() >= n;
  }
  return false;
}

// Added to the failure message of a transfer that ended too soon, since the alert tells how it
// ended.
std::string alertsText(const MeterRig& rig) {
  std::string out = "alerts:";
  for (const auto& m : rig.alert.messages()) out += " " + m;
  return out;
}

}  // namespace

TEST_P(MeterOperations, CloseFromAnotherThreadStopsReadAndWriteOfAllSlots) {
  ASSERT_TRUE(rig.automaticRead());
  mediaData& image = rig.image;
  const auto slotsBefore = image.getAllCameraData();
  rig.meter.clearTranscript();
  // Slow replies give the other thread time to close while the slot bytes move.
  rig.meter.setReplyDelay(0.0005s);
  // The async policy forces a real thread. With the default policy the read might not start until
  // get(), and the close would have nothing to interrupt.
  auto worker = std::async(std::launch::async, [&] { return image.allDataLoad(); });
  // The close must fall in the middle of the transfer, so the test first waits for enough commands
  // to have passed. The two links use different counts.
  ASSERT_TRUE(transferReaches(rig, worker, rig.hidLink() ? 400 : 120)) << alertsText(rig);
  image.driverClose();
  // Waits with a limit before get(), which has none, so a transfer that ignores the close shows up
  // as a failed assertion.
  ASSERT_EQ(worker.wait_for(kGenerous), std::future_status::ready);
  EXPECT_FALSE(worker.get());
  EXPECT_EQ(rig.alert.messages(), std::vector<std::string>{"20005"});
  EXPECT_EQ(image.getAllCameraData(), slotsBefore);

  // The reply to the exchange the close cut off may still arrive after the reopen; it is
  // waited out and dropped, so the read gets its own answers without its retry (a retry
  // would open the serial link a second time). The wait for it is short; a busy machine may
  // hold the meter's reply back longer, so the meter first answers what it was sent.
  if (rig.port) ASSERT_TRUE(rig.port->waitUntilAnswered(kGenerous));
  rig.meter.clearTranscript();
  ASSERT_TRUE(image.loadCameraNames());
  if (!rig.hidLink()) {
    const auto sent = rig.meter.transcript();
    // "[" appears once per opening of the serial link, so a second one would mean that the read
    // needed its retry.
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "["), 1);
  }

  // The same for a write of all slots; nothing is committed.
  const int commits = rig.meter.state().commitCount;
  rig.meter.clearTranscript();
  auto writer = std::async(std::launch::async, [&] { return image.allDataSave(true); });
  ASSERT_TRUE(transferReaches(rig, writer, rig.hidLink() ? 400 : 120)) << alertsText(rig);
  image.driverClose();
  ASSERT_EQ(writer.wait_for(kGenerous), std::future_status::ready);
  EXPECT_FALSE(writer.get());
  const auto messages = rig.alert.messages();
  // One alert from the interrupted read and one from the interrupted write; the close itself adds
  // none.
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages.back(), "20005");
  // The commit comes after the data, so a write cut off midway must leave the count as it was.
  EXPECT_EQ(rig.meter.state().commitCount, commits);
  rig.meter.setReplyDelay(0s);
  EXPECT_TRUE(image.loadCameraNames());
}

TEST_P(MeterOperations, UnknownModelCodeFailsAfterTheMinimumDuration) {
  auto s = rig.meter.state();
  // Replaces the model code in the meter's answer, so the exchange itself succeeds and just the
  // model is not recognised.
  s.identification["G00000"] = "0015";
  rig.meter.setState(s);
  ASSERT_TRUE(rig.image.driverCheck());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(rig.image.checkConnection_noAlert());
  // The rig set the minimum to 150 ms. A lower bound is enough here; a slow machine may take
  // longer without failing the test.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 150ms);
  EXPECT_EQ(rig.image.getConnectionMeterID(), -1);
  EXPECT_TRUE(rig.alert.messages().empty());
  EXPECT_FALSE(rig.image.checkConnection());
  EXPECT_EQ(rig.alert.messages(), std::vector<std::string>{"20005"});
}

TEST_P(MeterOperations, FailedNameReadOfSlot2KeepsTheNamesReadBefore) {
  ASSERT_TRUE(rig.automaticRead());
  rig.meter.clearTranscript();
  ASSERT_TRUE(rig.image.loadCameraNames());
  // On model type 1 this is 4 names of 16 steps, the setting name and three slots, so 64.
  // Otherwise a name is one step, and the setting name with ten slots makes 11.
  EXPECT_EQ(rig.stream.progressMaximum(), rig.image.getConnectionModelType() == 1 ? 64.0 : 11.0);
  const auto transcript = rig.meter.transcript();
  // The first command of slot 2's name: its select over HID, its first word over serial.
  const auto at =
      std::find(transcript.begin(), transcript.end(), rig.hidLink() ? "W00103" : "L04001");
  ASSERT_NE(at, transcript.end());

  mediaData& image = rig.image;
  image.setStructB_cameraInfo("Before");
  image.setStructC_camera1Info("Before 1");
  // The index equals the number of commands before this one. At index 5, for example, five are
  // answered and the sixth fails. This relies on the second read sending the same commands as the
  // recorded one.
  rig.meter.injectFault(metersim::Fault::WrongLetter, static_cast<int>(at - transcript.begin()));
  EXPECT_FALSE(image.loadCameraNames());
  EXPECT_EQ(rig.alert.messages(), std::vector<std::string>{"20005"});
  // The setting name and slot 1 had already arrived when slot 2 failed. They must not be stored,
  // because names are taken over together or not at all.
  EXPECT_EQ(image.getStructB_cameraInfo(), "Before");
  EXPECT_EQ(image.getStructC_camera1Info(), "Before 1");
}

TEST_P(MeterOperations, PartialWritesSendOnlyWhatTheyShould) {
  ASSERT_TRUE(rig.automaticRead());
  mediaData& image = rig.image;
  for (int slot = 1; slot <= 10; ++slot)
    image.setStructC_cameraInfo(slot, "Sent " + std::to_string(slot));
  image.setStructB_cameraInfo("Not sent");
  const auto before = rig.meter.state();
  rig.meter.clearTranscript();
  ASSERT_TRUE(image.allDataSave(false));
  auto s = rig.meter.state();
  // With false, the setting name stays out of the write, while slot 3 is sent and slot 4 is not.
  EXPECT_EQ(s.settingNameText(), before.settingNameText());
  EXPECT_EQ(s.slotNameText(3), "Sent 3");
  EXPECT_EQ(s.slotNameText(4), before.slotNameText(4));
  if (rig.hidLink()) {
    // The state cannot tell a skipped write from one that sent the old value again, so the
    // commands themselves are checked.
    const auto t = rig.meter.transcript();
    EXPECT_EQ(std::find(t.begin(), t.end(), "W00011"), t.end());
    EXPECT_EQ(std::find(t.begin(), t.end(), "W00303"), t.end());
  }
  // Slot 5 alone on the Q-612 family is no slot at all: the setting name is still written
  // and committed.
  if (image.getConnectionModelType() == 1) {
    const int commits = s.commitCount;
    // Without busy polls the commit adds no steps, and the maximum below is exactly that of the
    // setting name.
    rig.meter.setCommitBusyPolls(0);
    ASSERT_TRUE(image.saveDataForCamera1(false, false, false, false, true, false, false, false,
                                         false, false));
    EXPECT_EQ(rig.stream.progressMaximum(), 16.0);
    s = rig.meter.state();
    EXPECT_EQ(s.settingNameText(), "Not sent");
    EXPECT_EQ(s.commitCount, commits + 1);
  }
  EXPECT_TRUE(rig.alert.messages().empty());
}

// Every test of the suite runs once per line, two families on each link. A new meter ID also needs
// an entry in the step table of the round-trip test.
INSTANTIATE_TEST_SUITE_P(Families, MeterOperations,
                         ::testing::Values(Family{2, metersim::Link::Serial},
                                           Family{3, metersim::Link::Serial},
                                           Family{11, metersim::Link::Hid},
                                           Family{20, metersim::Link::Hid}),
                         familyName);

TEST(MeterOperationsHID, ResetRestoresTheFactoryProfilesAndCommits) {
  MeterRig rig(13, metersim::Link::Hid);
  ASSERT_TRUE(rig.automaticRead());
  ASSERT_TRUE(rig.image.resetProfile());
  const auto s = rig.meter.state();
  EXPECT_EQ(s.resetCount, 1);
  for (int slot = 1; slot <= 10; ++slot) {
    SCOPED_TRACE(slot);
    EXPECT_EQ(s.slotNameText(slot), metersim::factorySlotName(slot));
    // Compared in full and not through travelling(), since the meter restores its slots itself and
    // no slot bytes cross the link.
    EXPECT_EQ(s.slotData[slot - 1], metersim::factorySlotData(slot));
  }
  // Reads the names back, so that the image as well as the meter shows the factory values.
  ASSERT_TRUE(rig.image.loadCameraNames());
  EXPECT_EQ(rig.image.getStructC_camera10Info(), metersim::factorySlotName(10));
}

TEST(MeterOperationsHID, CommitFailureIsShownWhileTheProgressStillCounts) {
  MeterRig rig(20, metersim::Link::Hid);
  ASSERT_TRUE(rig.automaticRead());
  // The reset command answers; the commit that follows does not.
  rig.meter.injectFault(metersim::Fault::NoReply, 1);
  EXPECT_FALSE(rig.image.resetProfile());
  EXPECT_EQ(rig.alert.messages(), std::vector<std::string>{"20004"});
  // The alert must come up while the bar is still counting, and the bar must be off when the
  // operation returns; the next check covers that.
  EXPECT_EQ(rig.alert.countingAtAlert(), std::vector<bool>{true});
  EXPECT_FALSE(rig.progress.determinate());
  rig.meter.clearFaults();
  // Succeeds only if the failed attempt gave up the lock.
  EXPECT_TRUE(rig.image.resetProfile());
}

TEST(MeterOperationsHID, VersionOfAQ612AfterAQ314ClearsTheRadioFields) {
  MeterRig rig(12, metersim::Link::Hid);
  ASSERT_TRUE(rig.automaticRead());
  // Makes sure a radio field was filled, otherwise finding it empty later would prove nothing.
  ASSERT_TRUE(rig.image.getRfModuleFirmClass());
  // Puts another model behind the same endpoint, as if the meters had been swapped without the
  // program closing the connection.
  rig.meter.setState(metersim::makeMeterState(2));
  ASSERT_TRUE(rig.image.checkConnection());
  ASSERT_TRUE(rig.image.loadVersion());
  EXPECT_EQ(rig.image.getConnectionMeterID(), 2);
  EXPECT_TRUE(rig.image.getFirmWareVersion());
  // Model type 1 does not report these fields, so values of the previous meter would stay if
  // loadVersion did not clear them.
  for (const auto& field : {rig.image.getFirmWareBuildNo(), rig.image.getDestinationCode(),
                            rig.image.getRfModuleFlag(), rig.image.getRfModuleFirmClass(),
                            rig.image.getRfModuleFirmRelease(), rig.image.getRfModuleLoaderClass(),
                            rig.image.getRfModuleLoaderRelease(), rig.image.getRfModuleSyubetu()})
    EXPECT_FALSE(field);
  EXPECT_TRUE(rig.image.loadBasicData());
}

TEST(MeterOperationsHID, TwoAttachedMetersAreCountedAndTheHIDOneIsUsed) {
  MeterRig rig(20, metersim::Link::Hid);
  metersim::Meter second(metersim::makeMeterState(2));
  // Placed in the folder the rig's stream searches, so that the meter is found next to the one on
  // HID.
  metersim::SerialPort port(second, rig.folder / "cu.BRIVANT_Lightmeter-2");
  ASSERT_TRUE(rig.image.driverCheck());
  EXPECT_EQ(rig.image.getConnectionMeterCount(), 2u);
  ASSERT_TRUE(rig.image.checkConnection());
  EXPECT_EQ(rig.image.getConnectionMeterID(), 20);
  // port is destroyed before rig, so the connection is closed here while both devices still exist.
  rig.image.driverClose();
}

TEST(MeterOperationsSerial, ResetIsRefusedOverTheSerialLink) {
  MeterRig rig(2, metersim::Link::Serial);
  ASSERT_TRUE(rig.automaticRead());
  EXPECT_FALSE(rig.image.resetProfile());
  EXPECT_EQ(rig.alert.messages(), std::vector<std::string>{"20004"});
  // The refusal comes with the write alert, and the meter must not have carried out a reset.
  EXPECT_EQ(rig.meter.state().resetCount, 0);
}
