/*
 * Checks the keys that are handed to the two utilities through their own preference domains. A
 * meter id and a parsed version list go into applyFirmwareHandOver, which edits a dictionary;
 * writeFirmwareHandOver brings the same keys into a stored domain, and the updater's variant
 * writes just a boot mode. Several tests compare the whole dictionary, so a key too many fails as
 * well as a missing one.
 */
#include "suite/HandOver.h"

#include "TempDir.h"

#include <gtest/gtest.h>

namespace {

using platform::Preferences;
using namespace suite;

// The first date carries extra text on purpose: "20240102extra" has to arrive as the NewDate
// 20240102.
const VersionList kList = VersionList::parse(
    "Q-314DR_EL,14,20240102extra\nQ-314RFA,12.0102,20240101\nQ-314RFL,13.0009,20240101\n"
    "Q-314RFU,01.0001,20240101\nQ-612CINE,21,20230505\n");

TEST(HandOver, FirmwareForAQ314DrElWritesEveryKey) {
  Preferences::Dictionary domain{{"Other", "kept"}};
  applyFirmwareHandOver(domain, 12, &kList);
  EXPECT_EQ(domain, (Preferences::Dictionary{{"Other", "kept"},
                                             {"BootMode", "-vkrboot"},
                                             {"TargetMeter", "-Q314DR_EL"},
                                             {"NewVersion", "14"},
                                             {"NewDate", "20240102"},
                                             {"RFfarmNewVersion", "12.0102"},
                                             {"RFloaderNewVersion", "13.0009"},
                                             {"RFloaderUpdaterNewVersion", "01.0001"}}));
}

TEST(HandOver, NoEntryHandsOverEmptyTextsAndRemovesTheRadioKeys) {
  Preferences::Dictionary domain{{"RFfarmNewVersion", "old"}, {"RFloaderNewVersion", "old"}};
  // Holds the updater's radio line alone. The two radio keys without a line are erased, not left
  // with their old versions, while NewVersion and NewDate are written as empty texts.
  const VersionList list = VersionList::parse("Q-314RFU,01.0001,20240101\n");
  applyFirmwareHandOver(domain, 11, &list);
  EXPECT_EQ(domain, (Preferences::Dictionary{{"BootMode", "-vkrboot"},
                                             {"TargetMeter", "-Q314DR"},
                                             {"NewVersion", ""},
                                             {"NewDate", ""},
                                             {"RFloaderUpdaterNewVersion", "01.0001"}}));
  Preferences::Dictionary failed{{"RFfarmNewVersion", "old"}};
  // A null list acts like one without entries.
  applyFirmwareHandOver(failed, 13, nullptr);
  EXPECT_FALSE(failed.contains("RFfarmNewVersion"));
  EXPECT_EQ(failed.at("NewVersion"), "");
}

TEST(HandOver, OtherMetersLeaveTheRadioKeysAndAnUnknownOneHasNoTarget) {
  Preferences::Dictionary domain{{"RFfarmNewVersion", "old"}, {"TargetMeter", ""}};
  // Meter 3 has no radio keys, so the old radio version is left alone here, where ids 11 and 13
  // remove it.
  applyFirmwareHandOver(domain, 3, &kList);
  EXPECT_EQ(domain.at("TargetMeter"), "-Q612CINE");
  EXPECT_EQ(domain.at("NewVersion"), "21");
  EXPECT_EQ(domain.at("NewDate"), "20230505");
  EXPECT_EQ(domain.at("RFfarmNewVersion"), "old");

  Preferences::Dictionary unknown{{"TargetMeter", ""}};
  // No meter has the id 7: the target stays empty, yet the boot mode is still written.
  applyFirmwareHandOver(unknown, 7, &kList);
  EXPECT_EQ(unknown.at("TargetMeter"), "");
  EXPECT_EQ(unknown.at("BootMode"), "-vkrboot");
}

TEST(HandOver, WritesOnlyItsKeysIntoTheUtilitysOwnDomain) {
  vkr_test::TempDir dir;
  Preferences velmora("velmora-domain", dir.path());
  Preferences velflash("velflash-domain", dir.path());
  // An entry of the utility's own shows that the hand-over merges into the domain and does not
  // replace it.
  ASSERT_TRUE(velflash.setObject("VelflashOwnKey", 7));
  ASSERT_TRUE(writeFirmwareHandOver(velmora, "velflash-domain", 12, &kList));
  EXPECT_EQ(velflash.integerForKey("VelflashOwnKey"), 7);
  EXPECT_EQ(velflash.stringForKey("TargetMeter"), "-Q314DR_EL");
  EXPECT_EQ(velflash.stringForKey("NewVersion"), "14");
  // The writes go through the velmora object, whose own domain must not pick them up.
  EXPECT_TRUE(velmora.persistentDomainForName("velmora-domain").empty());

  ASSERT_TRUE(writeUpdaterHandOver(velmora, "velupdate-domain"));
  EXPECT_EQ(velmora.persistentDomainForName("velupdate-domain"),
            (Preferences::Dictionary{{"BootMode", "-vkrboot"}}));
}

}  // namespace
