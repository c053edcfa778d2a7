/*
 * Checks how the downloader identifies a meter, using a simulated one on a simulated link. A test
 * prepares the meter's answers, plugs it in and has driverCheck find it; identify then gathers the
 * four strings and the result in one value. The model answer sets the ID and the model type and
 * takes part in deciding whether two more radio queries follow. The tests also look at the
 * commands the meter received and at whether the port was closed again.
 */
#include <gtest/gtest.h>

#include "FlashRig.h"

using namespace flashrig;
using flasher::Q612FWDownloader;

namespace {

struct Versions {
  std::string model, version, rfClass, rfRelease;
  bool ok = false;
};

Versions identify(Q612FWDownloader& d) {
  Versions v;
  v.ok = d.getCurrentVersion(v.model, v.version, v.rfClass, v.rfRelease);
  return v;
}

// The state goes in before the plug and the check, so the first query already meets it. A failed
// check is reported without ending the test, as ASSERT cannot be used in a function that returns a
// value.
std::unique_ptr<FlashRig> serialRig(std::int32_t id, metersim::MeterState state) {
  auto rig = std::make_unique<FlashRig>(id);
  rig->meter.setState(std::move(state));
  rig->plugSerial();
  EXPECT_TRUE(rig->downloader.driverCheck());
  return rig;
}

std::vector<std::string> queries(const FlashRig& rig) {
  std::vector<std::string> out;
  for (auto& c : rig.meter.transcript())
    if (c[0] == 'G') out.push_back(c);
  return out;
}

}  // namespace

TEST(MeterIdentification, ConvertsRadioReleases) {
  // Hex digits become a decimal number padded to at least three digits: 0063 is 6 x 16 + 3 = 99,
  // shown as 099. The odd inputs fit a reading in pairs, high pair first: "1" gives 1 x 256 + 0,
  // and in "ZZ0A" the unreadable pair counts as 0.
  for (auto [in, out] : {std::pair<std::string, std::string>{"0005", "005"},
                         {"0063", "099"},
                         {"0112", "274"},
                         {"03E8", "1000"},
                         {"03e8", "1000"},
                         {"", "000"},
                         {"1", "256"},
                         {"ZZ0A", "010"}}) {
    SCOPED_TRACE(in);
    EXPECT_EQ(Q612FWDownloader::ChangeRFReleaseVersion(in), out);
  }
}

TEST(MeterIdentification, IdentifiesEveryModel) {
  const struct {
    std::int32_t id;
    const char* model;
    std::int32_t type;
    bool radio;
  } cases[] = {{2, "Q-612D/DR", 1, false}, {3, "Q-612CINE", 1, false},  {10, "Q-314D", 2, false},
               {11, "Q-314DR", 2, true},   {12, "Q-314DR-EL", 2, true}, {13, "Q-314DR-PX", 2, true},
               {20, "Q-905D", 3, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    auto rig = serialRig(c.id, metersim::makeMeterState(c.id));
    const auto v = identify(rig->downloader);
    ASSERT_TRUE(v.ok);
    EXPECT_EQ(v.model, c.model);
    EXPECT_EQ(v.version, "17");
    EXPECT_EQ(rig->downloader.getConnectionMeterID(), c.id);
    EXPECT_EQ(rig->downloader.getConnectionModelType(), c.type);
    // The simulated radio application is class "03", release 0x0105.
    EXPECT_EQ(v.rfClass, c.radio ? "03" : "");
    // 0x0105 is 256 + 5 = 261. Without a radio both strings stay empty.
    EXPECT_EQ(v.rfRelease, c.radio ? "261" : "");
    EXPECT_FALSE(rig->serial.getOpenStauts());
  }
}

TEST(MeterIdentification, AnUnknownModelIsStillAskedItsVersionsButNoRadio) {
  auto state = metersim::makeMeterState(11);
  // Just the model answer changes; the simulator still has the radio of an 11, so the missing
  // radio queries come from the unknown model.
  state.identification["G00000"] = "0099";
  auto rig = serialRig(11, state);
  const auto v = identify(rig->downloader);
  ASSERT_TRUE(v.ok);
  EXPECT_EQ(v.model, "");
  EXPECT_EQ(v.version, "17");
  EXPECT_EQ(rig->downloader.getConnectionMeterID(), -1);
  EXPECT_EQ(rig->downloader.getConnectionModelType(), 0);
  EXPECT_EQ(queries(*rig), (std::vector<std::string>{"G00000", "G00001", "G00007", "G0000B"}));
}

TEST(MeterIdentification, AQ905ReadsItsRadioOnlyWithTheModule) {
  for (const char* module : {"0001", "0000"}) {
    SCOPED_TRACE(module);
    auto state = metersim::makeMeterState(20);
    state.identification["G00007"] = module;
    auto rig = serialRig(20, state);
    const auto v = identify(rig->downloader);
    ASSERT_TRUE(v.ok);
    // The last digit of the G00007 answer tells whether the module is there. With it, two radio
    // queries join the four basic ones.
    const bool radio = module[3] == '1';
    EXPECT_EQ(rig->downloader.getRFmojyuru_umu(), radio ? 1 : 0);
    EXPECT_EQ(rig->downloader.getDennpa_Syubetu(), 4);
    EXPECT_EQ(v.rfClass, radio ? "03" : "");
    EXPECT_EQ(queries(*rig).size(), radio ? 6u : 4u);
  }
}

TEST(MeterIdentification, ReadsBothRadioPartsRaw) {
  auto rig = serialRig(11, metersim::makeMeterState(11));
  std::string appClass, appRelease, loaderClass, loaderRelease;
  ASSERT_TRUE(rig->downloader.getCurrentRFVersion_NoChange(appClass, appRelease, loaderClass,
                                                           loaderRelease));
  EXPECT_EQ(appClass, "03");
  EXPECT_EQ(appRelease, "0105");
  EXPECT_EQ(loaderClass, "02");
  EXPECT_EQ(loaderRelease, "0201");
  EXPECT_FALSE(rig->serial.getOpenStauts());
}

TEST(MeterIdentification, AnUnplugMidQueryFreesTheLockForTheNextPoll) {
  auto rig = serialRig(11, metersim::makeMeterState(11));
  rig->meter.injectFault(metersim::Fault::Unplug, 2);
  EXPECT_FALSE(identify(rig->downloader).ok);
  EXPECT_FALSE(rig->serial.getOpenStauts());
  // The check after the unplug must fail and forget the meter's ID, before the same meter is
  // plugged in and found again.
  EXPECT_FALSE(rig->downloader.driverCheck());
  EXPECT_EQ(rig->downloader.getConnectionMeterID(), -1);
  rig->plugSerial();
  ASSERT_TRUE(rig->downloader.driverCheck());
  const auto v = identify(rig->downloader);
  EXPECT_TRUE(v.ok);
  EXPECT_EQ(v.model, "Q-314DR");
}

TEST(MeterIdentification, NoMeterAndTwoMeters) {
  FlashRig rig(11);
  EXPECT_FALSE(rig.downloader.driverCheck());
  EXPECT_EQ(rig.downloader.getConnectionMeterID(), -1);
  EXPECT_FALSE(identify(rig.downloader).ok);
  EXPECT_TRUE(rig.alert.requests().empty());

  rig.plugSerial();
  rig.plugHid();
  EXPECT_TRUE(rig.downloader.driverCheck());
  const auto requests = rig.alert.requests();
  // Two meters are no failure: driverCheck still answers true, after one alert.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].titleId, "20000");
  EXPECT_EQ(requests[0].messageId, "07027");
  EXPECT_EQ(requests[0].buttonIds, std::vector<std::string>{"OK"});
  // The poll goes on with the meter the link chose: the HID one.
  EXPECT_TRUE(identify(rig.downloader).ok);
  EXPECT_EQ(rig.stream.interfaceType(), deviceDataStream::kInterfaceHID);
}
