// The meter link end to end over the in-process HID manager served by the simulated meter.
#include <algorithm>
#include <fstream>

#include <gtest/gtest.h>

#include "LinkRig.h"
#include "meterProtocol.h"

using namespace linkrig;

namespace {

// Returns the rig on the heap with a meter of the default HID properties attached, but not opened,
// so a test can still change the meter's state or refuse the open before it calls open().
std::unique_ptr<Rig> openHidRig(std::int32_t id) {
  auto rig = std::make_unique<Rig>(id);
  rig->plugHid();
  return rig;
}

}  // namespace

TEST(HidLink, ListsOnlyTheMetersOfOurVendorInOrderOfArrival) {
  // The rig itself plugs nothing in. The endpoints below are declared after it and so are
  // destroyed before the meter and the manager they refer to.
  Rig rig(11);
  using metersim::HidEndpoint;
  auto other = HidEndpoint::meterProperties(0x7002, "X");
  // The product stays 0x7002, the same as the listed endpoint d, so the vendor alone must keep
  // this one off the list.
  other.vendorID = 0x1234;
  // The reverse case: the vendor is left as meterProperties sets it, and the product 0x7003 must
  // be what excludes it.
  auto wrongProduct = HidEndpoint::meterProperties(0x7003, "Y");
  metersim::HidEndpoint a(rig.meter, rig.hidManager, other);
  metersim::HidEndpoint b(rig.meter, rig.hidManager, HidEndpoint::meterProperties(0x7004, "FIRST"));
  metersim::HidEndpoint c(rig.meter, rig.hidManager, wrongProduct);
  // Plugged in after 0x7004 though its product number is lower, so a list sorted by product would
  // put it first and fail the checks below.
  metersim::HidEndpoint d(rig.meter, rig.hidManager,
                          HidEndpoint::meterProperties(0x7002, "SECOND"));

  const auto paths = rig.hid.listedPaths();
  ASSERT_EQ(paths.size(), 2u);
  EXPECT_TRUE(paths[0].starts_with("USB_2f5a_7004_0x")) << paths[0];
  EXPECT_TRUE(paths[1].starts_with("USB_2f5a_7002_0x")) << paths[1];
  EXPECT_EQ(rig.hid.getPrimaryDeviceName(), paths[0]);
  EXPECT_TRUE(rig.hid.driverCheck(paths[1]));

  // Unplugged and plugged in again, a meter gets a new path.
  b.unplug();
  // The meter that comes back goes to the end of the list: d, formerly paths[1], moves up to index
  // 0, and b reappears at index 1 under a path that differs from its old one.
  b.plug();
  const auto again = rig.hid.listedPaths();
  ASSERT_EQ(again.size(), 2u);
  EXPECT_EQ(again[0], paths[1]);
  EXPECT_NE(again[1], paths[0]);
}

TEST(HidLink, PrefersAHidMeterOverASerialOne) {
  Rig rig(20);
  rig.plugSerial();
  rig.plugHid();
  std::uint64_t count = 0;
  // The check counts the meters on both transports and also makes the choice: the interface type
  // is already HID here, before anything has been opened.
  ASSERT_TRUE(rig.stream.deviseOpenCheck(&count));
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(rig.stream.interfaceType(), deviceDataStream::kInterfaceHID);
}

TEST(HidLink, IdentifiesEveryModelAndReadsTheRadioFields) {
  // The ids cover the three groups of modelTypeOf: 2 and 3 give type 1, 10 to 13 give type 2, and
  // 20 gives type 3.
  for (std::int32_t id : {2, 3, 10, 11, 12, 13, 20}) {
    SCOPED_TRACE(id);
    auto rig = openHidRig(id);
    auto s = metersim::makeMeterState(id);
    // Model 10 answers 0000 and the others 0001, so the check of umu below sees both values and
    // can't pass on a constant.
    s.identification["G00007"] = id == 10 ? "0000" : "0001";
    s.identification["G0000B"] = "0004";
    s.identification["G00019"] = "0103";
    rig->meter.setState(s);
    ASSERT_TRUE(rig->open());
    EXPECT_EQ(rig->stream.meterID(), id);
    std::string version;
    ASSERT_TRUE(rig->stream.getVersion(version));
    EXPECT_EQ(version, s.expectedVersionString());
    // For models 2 and 3 the version string is the whole check. From 10 on, the reply to G00019
    // must also sit at characters 32 to 35, and getVersion must have stored the radio fields in
    // the image, "0004" as the number 4.
    if (id >= 10) {
      EXPECT_EQ(version.substr(32, 4), "0103");
      EXPECT_EQ(rig->image.umu.load(), id == 10 ? 0 : 1);
      EXPECT_EQ(rig->image.syuBT.load(), 4);
    }
  }
}

TEST(HidLink, AModelCodeOutsideTheTableLeavesTheMeterUnidentified) {
  auto rig = openHidRig(13);
  // Opened first with a code from the table, so the stream holds model 13 and the -1 below shows
  // that an unknown code replaces an earlier identification.
  ASSERT_TRUE(rig->open());
  auto s = rig->meter.state();
  s.identification["G00000"] = "0021";
  rig->meter.setState(s);
  std::string code;
  EXPECT_TRUE(rig->stream.getMeterID(code));  // no failure here: the caller decides
  EXPECT_EQ(code, "0021");
  EXPECT_EQ(rig->stream.meterID(), -1);

  // On the radio path the second model code decides the fields after the date.
  s.identification["G00000"] = "0013";
  rig->meter.setState(s);
  ASSERT_TRUE(rig->stream.getMeterID(code));
  // The code changes between getMeterID and getVersion. Since the version string must start with
  // 0015, getVersion has to ask for the model again and not reuse the one identified before.
  s.identification["G00000"] = "0015";
  rig->meter.setState(s);
  std::string version;
  ASSERT_TRUE(rig->stream.getVersion(version));
  EXPECT_EQ(rig->stream.meterID(), -1);
  EXPECT_EQ(version.substr(0, 4), "0015");
  // The string keeps its full length of 52 characters: 20 up to the end of the date, then 32 zeros
  // in place of the fields that an unknown model doesn't fill.
  EXPECT_EQ(version.substr(20), std::string(32, '0'));
}

TEST(HidLink, WaitsForABusyMeterAndForTheRadioState) {
  auto rig = openHidRig(11);
  ASSERT_TRUE(rig->open());
  std::string code;
  // A busy spell of 0.1 s lies well inside kRetryLimit of 2 s, and with a retry every 0.01 s the
  // command gets through once the meter is free.
  rig->meter.setBusyFor(Seconds{0.1});
  EXPECT_TRUE(rig->stream.getMeterID(code));
  EXPECT_EQ(code, "0011");
  // Busy for 60 s, the meter outlasts the retry limit of 2 s. The bound of 20 s lies between the
  // two, so a link that waited for the meter to become free would fail the test.
  rig->meter.setBusyFor(kLongTimeout);
  const auto start = Clock::now();
  EXPECT_FALSE(rig->stream.getMeterID(code));
  EXPECT_LT(since(start), kFailedBound.count());
  // Ends the busy spell at once; otherwise it would still be running during the radio checks below
  // and make them fail for the wrong reason.
  rig->meter.setBusyFor(Seconds{0});

  std::string version;
  rig->meter.setRadioUnknownFor(Seconds{0.1});
  const double maxBefore = rig->stream.progressMaximum();
  EXPECT_TRUE(rig->stream.getVersion(version));
  EXPECT_GT(rig->stream.progressMaximum(), maxBefore);  // each repeated poll raises it
  rig->meter.setRadioUnknownFor(kLongTimeout);
  EXPECT_FALSE(rig->stream.getVersion(version));
  rig->meter.setRadioUnknownFor(Seconds{0});

  auto s = rig->meter.state();
  s.identification["G00007"] = "0002";
  rig->meter.setState(s);
  // Cleared so that the count below covers this one getVersion: a radio answer of 0002 must end it
  // after the second command instead of being polled again.
  rig->meter.clearTranscript();
  EXPECT_FALSE(rig->stream.getVersion(version));
  EXPECT_EQ(rig->meter.transcript().size(), 2u);  // G00001, G00007: no more
}

TEST(HidLink, ReadsAndWritesNamesAndSlotsOfBothLayouts) {
  for (std::int32_t id : {11, 20}) {
    SCOPED_TRACE(id);
    auto rig = openHidRig(id);
    ASSERT_TRUE(rig->open());
    const auto before = rig->meter.state();
    // The bytes of a slot that the model really transfers. The caller's buffer has 1340 bytes for
    // both models, so for model 11 the last 300 must come back as zeros.
    const std::size_t used = id == 20 ? 1340 : 1040;

    std::string name;
    ASSERT_TRUE(rig->stream.getBStruct(name));
    EXPECT_EQ(name, before.settingNameText());
    for (int slot : {1, 10}) {
      ASSERT_TRUE(rig->stream.getCStructCameraName(name, slot));
      EXPECT_EQ(name, before.slotNameText(slot));
    }
    std::vector<std::uint8_t> data;
    ASSERT_TRUE(rig->stream.getCStructCameraData(data, 10));
    ASSERT_EQ(data.size(), 1340u);
    // Slots are numbered from 1 in the calls but stored from index 0, so slot 10 is slotData[9].
    const auto& slot10 = before.slotData[9];
    EXPECT_TRUE(std::equal(data.begin(), data.begin() + static_cast<long>(used), slot10.begin()));
    EXPECT_TRUE(std::all_of(data.begin() + static_cast<long>(used), data.end(),
                            [](auto b) { return b == 0; }));

    std::vector<std::uint8_t> written(1340);
    // Since 13 is odd, the pattern runs through all 256 byte values before it repeats (5, 18, 31
    // and so on), so a shifted or swapped block wouldn't compare equal.
    for (std::size_t i = 0; i < written.size(); ++i)
      written[i] = static_cast<std::uint8_t>(i * 13 + 5);
    rig->meter.clearTranscript();
    ASSERT_TRUE(rig->stream.setBStruct("A NAME OF THIRTY-TWO CHARACTERS!"));  // cut to 31
    // An empty name is a valid write that clears the slot's name, not a request to leave it alone.
    ASSERT_TRUE(rig->stream.setCStructCameraName("", 3));
    ASSERT_TRUE(rig->stream.setCStructCameraData(written, 10));
    ASSERT_TRUE(rig->stream.saveUpdate());
    // Read after saveUpdate, because written values wait in the meter's working state until they
    // are committed.
    const auto after = rig->meter.state();
    EXPECT_EQ(after.settingNameText(), "A NAME OF THIRTY-TWO CHARACTERS");
    EXPECT_EQ(after.slotNameText(3), "");
    EXPECT_TRUE(std::equal(written.begin(), written.begin() + static_cast<long>(used),
                           after.slotData[9].begin()));
    EXPECT_TRUE(std::equal(after.slotData[9].begin() + static_cast<long>(used),
                           after.slotData[9].end(),
                           before.slotData[9].begin() + static_cast<long>(used)));  // not sent

    const auto t = rig->meter.transcript();
    EXPECT_NE(std::find(t.begin(), t.end(), "W00903"), t.end());  // slot 10
    // The count is the same 17 for both models although their slot data differ by 300 bytes, so it
    // must not depend on the data size.
    EXPECT_EQ(std::count_if(t.begin(), t.end(), [](auto& c) { return c.back() == 'B'; }), 16 + 1);
    EXPECT_EQ(std::count(t.begin(), t.end(), "W0000E"), 3);  // two busy polls, then done
  }
}

TEST(HidLink, CustomSettingsFollowModelRadioAndFirmware) {
  // The item count depends on four inputs together. For model 20 without radio, firmware 16 adds
  // one item to the 28 of firmware 15; with radio type 4 it adds two, from 30 to 32; with type 5
  // it adds one, from 30 to 31.
  const struct {
    std::int32_t id;
    int umu, type;
    const char* firmware;
    std::size_t items;
  } cases[] = {{11, 1, 4, "17", 23}, {12, 0, 0, "17", 23}, {10, 0, 0, "17", 21},
               {13, 1, 4, "17", 22}, {20, 0, 0, "15", 28}, {20, 0, 0, "16", 29},
               {20, 1, 1, "15", 31}, {20, 1, 1, "16", 32}, {20, 1, 4, "15", 30},
               {20, 1, 4, "16", 32}, {20, 1, 5, "15", 30}, {20, 1, 5, "16", 31},
               {20, 1, 2, "15", 31}, {20, 1, 2, "16", 32}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + " radio " + std::to_string(c.umu) + " type " +
                 std::to_string(c.type) + " firmware " + c.firmware);
    auto rig = openHidRig(c.id);
    ASSERT_TRUE(rig->open());
    // The radio fields and the firmware are set in the image after the open, since the item list
    // is chosen from there. A getVersion call after this point would overwrite the radio fields
    // with the meter's answers.
    rig->image.umu = c.umu;
    rig->image.syuBT = c.type;
    rig->image.setFirmWareVersion(c.firmware);
    rig->meter.clearTranscript();
    std::vector<std::uint8_t> custom;
    ASSERT_TRUE(rig->stream.getCustomSetting(custom));
    ASSERT_EQ(custom.size(), c.items);
    // The codes run parallel to the values: custom[k] belongs to codes[k], for reading and for
    // writing.
    const auto codes = rig->stream.customSettingItemCodes();
    const auto state = rig->meter.state();
    for (std::size_t k = 0; k < codes.size(); ++k)
      EXPECT_EQ(custom[k], state.customItems.at(codes[k]));
    const auto t = rig->meter.transcript();
    // One command to begin with and two for each item, so 23 items make 47 commands and 32 items
    // make 65.
    EXPECT_EQ(t.size(), 1 + 2 * c.items);
    // This is the combination where the newer firmware adds two items; both commands must have
    // been sent.
    if (c.id == 20 && c.type == 4 && std::string(c.firmware) == "16") {
      EXPECT_NE(std::find(t.begin(), t.end(), "W02323"), t.end());
      EXPECT_NE(std::find(t.begin(), t.end(), "W03043"), t.end());
    }
    // Model 10 has 21 items against the 23 of models 11 and 12, and must not be asked for items it
    // lacks.
    if (c.id == 10) {
      EXPECT_EQ(std::find(t.begin(), t.end(), "W02033"), t.end());
      EXPECT_EQ(std::find(t.begin(), t.end(), "W02103"), t.end());
    }

    std::vector<std::uint8_t> values(custom.size());
    // Gives 5, 4, 3, 2, 1, 0 and then 5 again: the whole permitted range, with no unsigned wrap
    // because k % 6 is at most 5.
    for (std::size_t k = 0; k < values.size(); ++k)
      values[k] = static_cast<std::uint8_t>(5 - k % 6);
    ASSERT_TRUE(rig->stream.setCustomSetting(values));
    ASSERT_TRUE(rig->stream.saveUpdate());
    const auto after = rig->meter.state();
    for (std::size_t k = 0; k < codes.size(); ++k) {
      // A code may stand in the list more than once. Its later write replaces the earlier one, so
      // a single expected value exists just for codes that occur once.
      if (std::count(codes.begin(), codes.end(), codes[k]) == 1) {
        EXPECT_EQ(after.customItems.at(codes[k]), values[k]);
      }
    }

    // A value above 5 refuses the whole write before anything is sent, so that no earlier
    // item waits uncommitted in the meter for the next operation's commit.
    rig->meter.clearTranscript();
    const auto before = rig->meter.workingState();
    // The bad value is the fourth item, after three good ones. A write that checked item by item
    // while sending would already have changed those three.
    values[3] = 6;
    EXPECT_FALSE(rig->stream.setCustomSetting(values));
    EXPECT_TRUE(rig->meter.transcript().empty());
    EXPECT_EQ(rig->meter.workingState().customItems, before.customItems);
    // A list one item short is refused as well, since its values could not be matched to the
    // codes.
    EXPECT_FALSE(rig->stream.setCustomSetting(std::vector<std::uint8_t>(c.items - 1)));
  }
}

TEST(HidLink, ReadsAndWritesTheUserSettings) {
  auto rig = openHidRig(20);
  ASSERT_TRUE(rig->open());
  const auto before = rig->meter.state();
  std::vector<std::uint8_t> user;
  ASSERT_TRUE(rig->stream.getUserSetting(user));
  // The 1250 bytes are two pages of 20 items at 5 bytes, starting at 0 and 100, and a third page
  // of 30 items at 35 bytes, starting at 200.
  ASSERT_EQ(user.size(), 1250u);
  for (std::size_t i = 0; i < 20; ++i) {
    SCOPED_TRACE(i);
    const auto& v = before.userPage0[i];
    const std::uint8_t* item = user.data() + 5 * i;
    EXPECT_EQ(item[0], v.meterFlag == 0 ? 1 : 0);  // stored inverted
    // Words are stored low byte first.
    EXPECT_EQ(item[1] | (item[2] << 8), v.word1);
    EXPECT_EQ(item[3] | (item[4] << 8), v.word2);
    EXPECT_EQ(user[100 + 5 * i + 1] | (user[100 + 5 * i + 2] << 8), before.userPage1[i].word1);
  }
  for (std::size_t i = 0; i < 30; ++i) {
    SCOPED_TRACE(i);
    // An item of the third page is one flag byte, 32 bytes of text and a two-byte word. The last
    // one starts at 200 + 35 * 29 = 1215 and ends exactly at 1250.
    const std::uint8_t* item = user.data() + 200 + 35 * i;
    EXPECT_EQ(item[0], before.userPage2[i].meterFlag == 0 ? 1 : 0);
    // Reads up to the first zero, so the text has to leave room for a terminator within its 32
    // bytes.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(item + 1)),
              metersim::MeterState::text(before.userPage2[i].text));
    EXPECT_EQ(static_cast<std::uint16_t>(item[33] | (item[34] << 8)), before.userPage2[i].word);
  }

  // A value item: flag 0 and the value bytes 45 23 01 00.
  const std::uint8_t example[5] = {0, 0x45, 0x23, 0x01, 0x00};
  std::copy(example, example + 5, user.begin());
  user[200] = 1;
  const std::string filter = "ND0.3 WITH A NAME OF 31 LETTERS";
  // Clears the 32 text bytes first. The filter name fills 31 of them, and byte 232 stays zero as
  // its terminator.
  std::fill(user.begin() + 201, user.begin() + 233, 0);
  std::copy(filter.begin(), filter.end(), user.begin() + 201);
  user[233] = 0xFC;
  user[234] = 0xFF;
  rig->meter.clearTranscript();
  ASSERT_TRUE(rig->stream.setUserSetting(user));
  ASSERT_TRUE(rig->stream.saveUpdate());
  const auto t = rig->meter.transcript();
  // Skips the opening command and compares the six that follow. Flag 0 is sent inverted as 0001 in
  // W00015, the bytes 45 23 as 2345 in W23457, and 01 00 as 0001 in W00019.
  EXPECT_EQ(std::vector<std::string>(t.begin() + 1, t.begin() + 7),
            (std::vector<std::string>{"W00003", "W00015", "W23457", "W00019", "W0000D", "W00013"}));
  const auto after = rig->meter.state();
  EXPECT_EQ(after.userPage0[0].meterFlag, 1);
  EXPECT_EQ(after.userPage0[0].word1, 0x2345);
  EXPECT_EQ(after.userPage0[0].word2, 0x0001);
  EXPECT_EQ(after.userPage2[0].meterFlag, 0);
  EXPECT_EQ(metersim::MeterState::text(after.userPage2[0].text), filter);
  // The bytes FC FF, low byte first, make 0xFFFC, which checks that a word with its top bit set
  // survives the trip.
  EXPECT_EQ(after.userPage2[0].word, 0xFFFC);

  std::vector<std::uint8_t> again;
  ASSERT_TRUE(rig->stream.getUserSetting(again));
  // Reading back gives the very bytes written, so the flag inversion on the way out and the one on
  // the way in must cancel out.
  EXPECT_EQ(again, user);
  EXPECT_FALSE(rig->stream.setUserSetting(std::vector<std::uint8_t>(1249)));
}

TEST(HidLink, ResetsTheProfilesToTheFactoryOnes) {
  auto rig = openHidRig(13);
  ASSERT_TRUE(rig->open());
  ASSERT_TRUE(rig->stream.setProfileReset());
  ASSERT_TRUE(rig->stream.saveUpdate());
  const auto after = rig->meter.state();
  // The reset must run exactly once for the command and its commit together.
  EXPECT_EQ(after.resetCount, 1);
  for (int slot = 1; slot <= 10; ++slot) {
    SCOPED_TRACE(slot);
    EXPECT_EQ(after.slotNameText(slot), metersim::factorySlotName(slot));
    EXPECT_EQ(after.slotData[static_cast<std::size_t>(slot - 1)], metersim::factorySlotData(slot));
  }
}

TEST(HidLink, AStringCommandGoesAsOneReportOfItsOwnLength) {
  // A firmware line travels as one output report: the report ID and the line's characters.
  Rig rig(11);
  auto p = metersim::HidEndpoint::meterProperties();
  // One byte of the report is taken by the report ID, so 201 bytes leave 200 characters for the
  // line.
  p.maxOutputReportSize = 201;
  rig.plugHid(p);
  ASSERT_TRUE(rig.open());
  EXPECT_EQ(rig.stream.maxStringCommandLength(), 200u);
  std::string reply;
  // A short line, a middle one and one that fills the report exactly. The size seen by the
  // endpoint must be 7, 101 and 201, so short lines are not padded to the full report.
  for (std::size_t length : {6u, 100u, 200u}) {
    SCOPED_TRACE(length);
    const std::string line(length, 'D');
    ASSERT_TRUE(rig.stream.devideSendReciveStr(line, reply));
    EXPECT_EQ(rig.endpoint->reportSizes().back(), length + 1);
    EXPECT_EQ(rig.meter.transcript().back(), line);
  }
}

TEST(HidLink, AStringCommandLongerThanTheOutputReportIsNotSent) {
  auto rig = openHidRig(11);
  ASSERT_TRUE(rig->open());
  EXPECT_EQ(rig->stream.maxStringCommandLength(), 63u);
  const auto before = rig->endpoint->reportSizes().size();
  std::string reply = "kept";
  // One character over the limit of 63. The line must be refused whole, with no shortened report
  // sent and the caller's reply left as it was.
  EXPECT_FALSE(rig->stream.devideSendReciveStr(std::string(64, 'D'), reply));
  EXPECT_EQ(reply, "kept");
  EXPECT_EQ(rig->endpoint->reportSizes().size(), before);
}

TEST(HidLink, AnAbsurdInputReportSizeDoesNotSizeTheReader) {
  // The report size comes from the device's own descriptor; a device that claims reports of
  // 4 GB still gets a reader with a buffer of sensible size, and replies still arrive.
  Rig rig(11);
  auto p = metersim::HidEndpoint::meterProperties();
  p.maxInputReportSize = 0xFFFFFFFFu;
  rig.plugHid(p);
  // open() also asks for the meter's code, so its success already needs a reply to have come
  // through the reader.
  ASSERT_TRUE(rig.open());
  EXPECT_EQ(rig.stream.meterID(), 11);
}

TEST(HidLink, AnOpenThatOpensNothingAnswersNo) {
  auto rig = openHidRig(11);
  rig->endpoint->setRefuseOpen(true);
  std::uint64_t count = 0;
  // The check lists and selects the meter without opening it, so it still succeeds here; the
  // refusal shows up in deviseOpen.
  ASSERT_TRUE(rig->stream.deviseOpenCheck(&count));
  EXPECT_FALSE(rig->stream.deviseOpen());
  EXPECT_FALSE(rig->hid.getOpenStauts());
  EXPECT_EQ(rig->readers(), 0u);
  rig->endpoint->setRefuseOpen(false);
  // The selection outlives the failed open: this second try works without another deviseOpenCheck.
  EXPECT_TRUE(rig->stream.deviseOpen());
}

TEST(HidLink, UnpluggingAnOpenMeterFreesItAndItsReader) {
  auto rig = openHidRig(11);
  ASSERT_TRUE(rig->open());
  EXPECT_EQ(rig->readers(), 1u);
  rig->endpoint->unplug();
  // Looked at without any waiting, so the reader must have ended by the time unplug returns.
  EXPECT_EQ(rig->readers(), 0u);
  EXPECT_EQ(rig->hid.deviceCount(), 0u);
  std::string code;
  const auto start = Clock::now();
  EXPECT_FALSE(rig->stream.getMeterID(code));
  // Nothing is sent and nothing waited for: a wait would last a whole time-out.
  EXPECT_LT(since(start), kReceiveTimeout.count());
  EXPECT_FALSE(rig->stream.deviseOpenCheck(nullptr));
  EXPECT_EQ(rig->stream.meterID(), -1);

  rig->endpoint->plug();
  // Goes through deviseOpenCheck again, which selects the meter anew now that the unplug has
  // dropped the old entry.
  EXPECT_TRUE(rig->open());
  EXPECT_EQ(rig->stream.meterID(), 11);
}

TEST(HidLink, ForgettingTheSelectedMeterUnlistsIt) {
  auto rig = openHidRig(11);
  rig->stream.deviseClose314();  // nothing selected yet: nothing removed
  EXPECT_EQ(rig->hid.deviceCount(), 1u);
  ASSERT_TRUE(rig->open());
  // Closes the open link as well as removing the entry: the reader count falls to zero without a
  // separate deviseClose.
  rig->stream.deviseClose314();
  EXPECT_EQ(rig->hid.deviceCount(), 0u);
  EXPECT_EQ(rig->readers(), 0u);
}

TEST(HidLink, EnumeratesHidrawFromASysfsFolder) {
  TempFolder sys;
  const auto classDir = sys.path() / "class" / "hidraw";
  // Usage page 0xFF00, usage 1, report ID 1 with 64 input bytes and 64 output bytes.
  const std::vector<std::uint8_t> meterDescriptor = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x85,
                                                     0x01, 0x75, 0x08, 0x95, 0x40, 0x09, 0x01, 0x81,
                                                     0x02, 0x09, 0x01, 0x91, 0x02, 0xC0};
  // A keyboard: usage page 1, usage 6, 8 input bytes without report ID.
  const std::vector<std::uint8_t> keyboard = {0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x75,
                                              0x08, 0x95, 0x08, 0x81, 0x00, 0xC0};
  // Writes one device the way sysfs shows it. HID_ID holds bus, vendor and product in hexadecimal,
  // with bus 0003 for USB. The streams are temporaries, so both files are closed and complete
  // before the manager reads them.
  auto makeEntry = [&](const std::string& name, const std::string& id, const std::string& uniq,
                       const std::vector<std::uint8_t>& descriptor) {
    const auto dir = classDir / name / "device";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "uevent") << "DRIVER=hid-generic\nHID_ID=" << id
                                  << "\nHID_NAME=Some device\nHID_UNIQ=" << uniq << "\n";
    std::ofstream(dir / "report_descriptor", std::ios::binary)
        .write(reinterpret_cast<const char*>(descriptor.data()),
               static_cast<std::streamsize>(descriptor.size()));
  };
  makeEntry("hidraw0", "0003:00002F5A:00007002", "Q314-0001", meterDescriptor);
  makeEntry("hidraw1", "0003:0000046D:0000C31C", "", keyboard);
  makeEntry("hidraw2", "0003:00002F5A:00007004", "Q905-0002", meterDescriptor);
  makeEntry("hidraw3", "0003:00002F5A:00007003", "OTHER", meterDescriptor);

  // The folder for the device nodes does not exist, so devices can be listed from sysfs but no
  // open can succeed.
  platform::HidrawManager manager(sys.path(), "/nonexistent-dev", false);
  const auto devices = manager.copyDevices();
  // The manager reports all four entries; picking out the meters by vendor and product is left to
  // the driver, which keeps two of them.
  ASSERT_EQ(devices.size(), 4u);
  const auto& meter = devices[0];
  EXPECT_EQ(meter.transport, "USB");
  EXPECT_EQ(meter.vendorID, 0x2F5A);
  EXPECT_EQ(meter.productID, 0x7002);
  EXPECT_EQ(meter.serialNumber, "Q314-0001");
  EXPECT_EQ(meter.deviceUsagePage, 0xFF00u);
  EXPECT_EQ(meter.deviceUsage, 1u);
  // The 64 data bytes plus one for the report ID. The keyboard below has no report ID, so its size
  // stays at 8.
  EXPECT_EQ(meter.maxInputReportSize, 65u);
  EXPECT_EQ(meter.node, "/nonexistent-dev/hidraw0");
  EXPECT_EQ(devices[1].deviceUsagePage, 1u);
  EXPECT_EQ(devices[1].deviceUsage, 6u);
  EXPECT_EQ(devices[1].maxInputReportSize, 8u);

  HIDDriver driver(manager, fastHid());
  ASSERT_EQ(driver.deviceCount(), 2u);
  EXPECT_TRUE(driver.listedPaths()[1].starts_with("USB_2f5a_7004_"));
  EXPECT_FALSE(driver.openDevice());  // not selected
  // Called for its effect: it selects the first listed meter, so the next open fails for the
  // missing node and not for want of a selection.
  driver.getPrimaryDeviceName();
  EXPECT_FALSE(driver.openDevice());  // its node does not exist

  std::filesystem::remove_all(classDir / "hidraw0");
  makeEntry("hidraw5", "0003:00002F5A:00007002", "Q314-0003", meterDescriptor);
  // One rescan has to deliver both a removal and an arrival to a driver that already exists. The
  // new 0x7002 entry goes behind the 0x7004 one that stayed.
  manager.rescan();
  const auto paths = driver.listedPaths();
  ASSERT_EQ(paths.size(), 2u);
  EXPECT_TRUE(paths[0].starts_with("USB_2f5a_7004_"));
  EXPECT_TRUE(paths[1].starts_with("USB_2f5a_7002_"));
}

TEST(HidLink, TheSystemManagerStartsAndStopsItsMonitor) {
  // Whatever this machine has attached: listing, the udev monitor and its end must not hang.
  platform::HidrawManager manager;
  HIDDriver driver(manager, fastHid());
  // Passes with no meter attached, when the loop has nothing to check. The driver is declared
  // after the manager and so ends before it.
  for (const auto& path : driver.listedPaths()) EXPECT_TRUE(path.starts_with("USB_2f5a_")) << path;
}

TEST(HidLink, ReadsReportDescriptorsThatAreCutShortOrUnusual) {
  using D = std::vector<std::uint8_t>;
  // The low two bits of a short item's first byte give its data length, so 0x06 announces two
  // bytes and the second case supplies one. After 0xFE comes a length byte: 0x02 skips two data
  // bytes beyond the tag, while 0x40 runs past the end.
  const struct {
    const char* what;
    D descriptor;
    // The input size counts whole bytes, plus one where report IDs are used. With two IDs of 2 and
    // 7 bytes the result is 7 + 1 = 8. In the push and pop case the report size returns to 8 bits,
    // so two fields make 2 bytes.
    std::uint32_t page, usage, inputSize;
  } cases[] = {
      {"empty", {}, 0, 0, 0},
      {"cut inside an item", {0x06, 0x00}, 0, 0, 0},
      {"long item skipped",
       {0xFE, 0x02, 0x10, 0xAA, 0xBB, 0x05, 0x0C, 0x09, 0x01, 0xA1, 0x01, 0xC0},
       0x0C,
       1,
       0},
      {"long item cut", {0xFE, 0x40, 0x10}, 0, 0, 0},
      {"four-byte usage carries its page",
       {0x0B, 0x02, 0x00, 0x0D, 0x00, 0xA1, 0x01, 0x75, 0x08, 0x95, 0x03, 0x81, 0x02, 0xC0},
       0x0D,
       2,
       3},
      {"push and pop keep the report size",
       {0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x75, 0x08, 0x95, 0x02, 0xA4, 0x75, 0x01, 0xB4, 0x81,
        0x02, 0xC0},
       1,
       2,
       2},
      {"two report IDs: the longer one",
       {0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x85, 0x01, 0x75, 0x08, 0x95,
        0x02, 0x81, 0x02, 0x85, 0x02, 0x95, 0x07, 0x81, 0x02, 0xC0},
       1,
       2,
       8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Malformed input gives a summary of zeros rather than an error, so a caller has to be ready
    // for a size of 0.
    const auto summary = platform::HidrawManager::parseReportDescriptor(c.descriptor);
    EXPECT_EQ(summary.usagePage, c.page);
    EXPECT_EQ(summary.usage, c.usage);
    EXPECT_EQ(summary.maxInputReportSize, c.inputSize);
  }
}

TEST(HidLink, ReadsTheOutputReportSizeApartFromTheInputOne) {
  // Report ID 1: 63 input bytes and 511 output bytes.
  const std::vector<std::uint8_t> descriptor = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01,
                                                0x85, 0x01, 0x75, 0x08, 0x95, 0x3F, 0x81,
                                                0x02, 0x96, 0xFF, 0x01, 0x91, 0x02, 0xC0};
  // The descriptor changes its report count from 63 to 511 between the input and the output item,
  // so each size must be worked out with the count in force at its own item: 63 + 1 and 511 + 1.
  const auto summary = platform::HidrawManager::parseReportDescriptor(descriptor);
  EXPECT_EQ(summary.maxInputReportSize, 64u);
  EXPECT_EQ(summary.maxOutputReportSize, 512u);
}
