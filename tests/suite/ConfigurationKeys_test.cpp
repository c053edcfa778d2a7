/*
 * Runs the rules for the stored configuration keys on in-memory dictionaries and compares the
 * result key by key. A fixed set of values goes into applyConfigurationKeys or
 * fillMissingConfigurationKeys together with a domain that is empty or holds a few entries, and a
 * table of first-start values says what the untouched keys must then hold. The case tables settle
 * which stored values survive, which are rewritten, and when a start may replace the stored
 * release and its date. The remaining tests read a release out of a bundle's manifest on disk and
 * check the types and numbers of the registered defaults.
 */
#include "suite/BuildInfo.h"
#include "suite/ConfigurationKeys.h"

#include "FolderFiles.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using Value = platform::Preferences::Value;
using Dictionary = platform::Preferences::Dictionary;

namespace {

// Fixed inputs, so the expected texts can be written out literally and do not depend on the build,
// the date or the user's home. The three bundle paths in firstStartValues derive from the one
// folder given here.
suite::ConfigurationValues sampleValues() {
  suite::ConfigurationValues values;
  values.install = suite::InstallPaths::inFolder("/home/u/.local/share/BRIVANT/Velmora");
  values.version = "1.2.3";
  values.date = "20260102";
  values.downloadDirectory = "/home/u/Downloads";
  return values;
}

// Velmora's value of each key on an empty domain.
const std::map<std::string, Value>& firstStartValues() {
  // Built once at the first call and shared by the tests. Callers get a const reference, so no
  // test can change what another one compares with.
  static const std::map<std::string, Value> all = {
      {"VkrSoftwareFullPath", "/home/u/.local/share/BRIVANT/Velmora/Velmora.app"},
      {"VkrFWDownloaderFullPath", "/home/u/.local/share/BRIVANT/Velmora/Velflash.app"},
      {"VkrUpdaterFullPath", "/home/u/.local/share/BRIVANT/Velmora/Velupdate.app"},
      {"VkrSoftwareInstallFolder", "/home/u/.local/share/BRIVANT/Velmora"},
      {"VkrUpdateNotificationSettings", true},
      {"FirmwareUpdateNotificationSettings", true},
      {"VkrSoftwareInstallVersion", "1.2.3"},
      {"VkrSoftwareUpdateDate", "20260102"},
      {"ProxyEnableSettings", "0"},
      {"ProxyAddressSettings", ""},
      {"ProxyPortSettings", "0"},
      {"ProxyUserNameSettings", ""},
      {"ProxyPasswordSettings", ""},
      {"BaseURL", suite::kDefaultBaseURL},
      {"VersionConfirmURL", "ver_info/Velmora5/check_version.txt"},
      {"DownloadListAppURL", "ver_info/Velmora5/APLM/<VERSION>/file_list.txt"},
      {"DownloadListFirmURL", "ver_info/Velmora3/firmware/<MODEL>/<VERSION>/file_list.txt"},
      {"DownloadDirectory", "/home/u/Downloads"},
  };
  return all;
}

}  // namespace

TEST(ConfigurationKeys, FirstStartWritesAllEighteenKeysWithTheirValues) {
  Dictionary domain;
  suite::applyConfigurationKeys(domain, sampleValues());
  // Catches keys written beyond the table; the loop below would notice only missing or wrong ones.
  ASSERT_EQ(domain.size(), 18u);
  for (const auto& [key, value] : firstStartValues()) {
    SCOPED_TRACE(key);
    // Asserted first, since at() would throw on a missing key before the comparison could report
    // it.
    ASSERT_TRUE(domain.count(key));
    EXPECT_EQ(domain.at(key), value);
  }
  // The switch and the port are text here, not numbers.
  EXPECT_TRUE(domain.at("ProxyEnableSettings").is_string());
  EXPECT_TRUE(domain.at("ProxyPortSettings").is_string());
}

// Each key alone stored as a value of its own type ("present") or of another type, the rest
// missing: what the key holds afterwards.
TEST(ConfigurationKeys, WriteRuleOfEveryKeyForPresentAndOtherTypedValues) {
  // The two "after" columns hold either the expected value or keep. The column with the other type
  // shows whether a rule converts, ignores or replaces what it finds: the text "0" under
  // VkrUpdateNotificationSettings ends as false, and the integer 1 under
  // FirmwareUpdateNotificationSettings as true.
  struct Case {
    const char* key;
    Value present;
    Value afterPresent;
    Value other;
    Value afterOther;
  };
  const auto& fresh = firstStartValues();
  // Null can serve as the marker because no row stores or expects a real null; a row that did
  // could not be told from keep.
  const Value keep = nullptr;  // the stored value stays
  const Case cases[] = {
      {"VkrSoftwareFullPath", "/opt/V.app", keep, 7, keep},
      {"VkrFWDownloaderFullPath", "/opt/F.app", keep, true, keep},
      {"VkrUpdaterFullPath", "/opt/U.app", keep, Value::array(), keep},
      {"VkrSoftwareInstallFolder", "/opt", keep, 1.5, keep},
      {"VkrUpdateNotificationSettings", false, false, "0", false},
      {"FirmwareUpdateNotificationSettings", false, false, 1, true},
      // Rewritten with this build's release at every start over an older one (a newer one
      // stays, TheInstalledReleaseNeverGoesBackwards).
      {"VkrSoftwareInstallVersion", "0.5", fresh.at("VkrSoftwareInstallVersion"), 3,
       fresh.at("VkrSoftwareInstallVersion")},
      {"VkrSoftwareUpdateDate", "20991231", fresh.at("VkrSoftwareUpdateDate"), 20991231,
       fresh.at("VkrSoftwareUpdateDate")},
      {"ProxyEnableSettings", true, keep, "1", keep},
      // Without the switch, the other proxy keys are written together with it.
      {"ProxyAddressSettings", "proxy.lan", "", 5, ""},
      {"ProxyPortSettings", 8080, "0", "8080", "0"},
      {"ProxyUserNameSettings", "me", "", false, ""},
      {"ProxyPasswordSettings", "secret", "", 1, ""},
      {"BaseURL", "https://mirror.example", keep, 0, keep},
      {"VersionConfirmURL", "other/list.txt", keep, 12, keep},
      {"DownloadListAppURL", "x/<VERSION>", fresh.at("DownloadListAppURL"), 1,
       fresh.at("DownloadListAppURL")},
      {"DownloadListFirmURL", "y/<MODEL>", fresh.at("DownloadListFirmURL"), 1,
       fresh.at("DownloadListFirmURL")},
      {"DownloadDirectory", "/data/dl", keep, Value::object(), keep},
  };
  // A key added to configurationKeys() without a row here fails at this count. The names
  // themselves are not compared.
  ASSERT_EQ(std::size(cases), suite::configurationKeys().size());
  for (const Case& c : cases) {
    // Both runs build their own domain, so the second stored type does not meet what the first run
    // wrote.
    for (const auto& [stored, expected] :
         {std::pair{c.present, c.afterPresent}, std::pair{c.other, c.afterOther}}) {
      SCOPED_TRACE(std::string(c.key) + " stored as " + stored.dump());
      Dictionary domain{{c.key, stored}};
      suite::applyConfigurationKeys(domain, sampleValues());
      // A null expectation selects the stored value: BaseURL must still hold the mirror's address,
      // while ProxyPortSettings stored as 8080 must have become the text "0".
      EXPECT_EQ(domain.at(c.key), expected.is_null() ? stored : expected);
      // Every other key holds its first-start value, except the proxy keys, which a stored
      // ProxyEnableSettings holds back.
      const bool proxyHeldBack = std::string(c.key) == "ProxyEnableSettings";
      // Looks for side effects of the one stored key. A VkrSoftwareInstallVersion of 0.5, for
      // example, must not keep the date or the paths from being written.
      for (const auto& [key, value] : fresh) {
        if (key == c.key) continue;
        // rfind from position 0 can match only at the start, which makes it a prefix test. With
        // the switch stored, the other four proxy keys must be absent, not merely empty.
        if (proxyHeldBack && key.rfind("Proxy", 0) == 0) {
          EXPECT_FALSE(domain.count(key)) << key;
        } else {
          EXPECT_EQ(domain.at(key), value) << key;
        }
      }
    }
  }
}

// The whole file name decides. "ver_info/Old/check_version.txt" and the bare "check_version.txt"
// end under the Velmora5 folder, while "check_version.txt.bak" contains the same text but is
// another name and stays.
TEST(ConfigurationKeys, VersionListUnderAnotherFolderIsMovedBackOtherFileNamesStay) {
  const struct {
    const char* stored;
    const char* after;
  } cases[] = {
      {"ver_info/Old/check_version.txt", "ver_info/Velmora5/check_version.txt"},
      {"check_version.txt", "ver_info/Velmora5/check_version.txt"},
      {"ver_info/Velmora5/versions.txt", "ver_info/Velmora5/versions.txt"},
      {"ver_info/check_version.txt.bak", "ver_info/check_version.txt.bak"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    Dictionary domain{{"VersionConfirmURL", c.stored}};
    suite::applyConfigurationKeys(domain, sampleValues());
    EXPECT_EQ(domain.at("VersionConfirmURL"), c.after);
  }
}

// The switch stands for the whole proxy group: once it is stored, the address "p" survives and the
// missing port and password stay missing. In the table above, a stored address without the switch
// ends as an empty text.
TEST(ConfigurationKeys, ProxyKeysComeOnlyWithAMissingSwitch) {
  Dictionary domain{{"ProxyEnableSettings", true}, {"ProxyAddressSettings", "p"}};
  suite::applyConfigurationKeys(domain, sampleValues());
  EXPECT_EQ(domain.at("ProxyEnableSettings"), true);
  EXPECT_EQ(domain.at("ProxyAddressSettings"), "p");
  EXPECT_FALSE(domain.count("ProxyPortSettings"));
  EXPECT_FALSE(domain.count("ProxyPasswordSettings"));
}

TEST(ConfigurationKeys, UtilitiesFillOnlyMissingKeysWithTheSameInstallPaths) {
  Dictionary domain{{"BaseURL", "https://mirror.example"}, {"VkrSoftwareInstallVersion", "3"}};
  suite::fillMissingConfigurationKeys(domain, sampleValues());
  EXPECT_EQ(domain.at("BaseURL"), "https://mirror.example");
  EXPECT_EQ(domain.at("VkrSoftwareInstallVersion"), "3");
  // The filling call leaves out the two notification switches, which explains the count at the
  // end: 18 keys less these 2 are 16.
  EXPECT_FALSE(domain.count("VkrUpdateNotificationSettings"));
  EXPECT_FALSE(domain.count("FirmwareUpdateNotificationSettings"));
  // Whichever program fills the paths first, Velmora finds the bundles it installed.
  Dictionary velmora;
  suite::applyConfigurationKeys(velmora, sampleValues());
  for (const char* key : {"VkrSoftwareFullPath", "VkrFWDownloaderFullPath", "VkrUpdaterFullPath",
                          "VkrSoftwareInstallFolder"}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(domain.at(key), velmora.at(key));
  }
  EXPECT_EQ(domain.size(), 16u);
}

TEST(ConfigurationKeys, ThisBuildsVersionAndDateAreTheProjectsOwn) {
  const auto values = suite::ConfigurationValues::forThisBuild("/d");
  EXPECT_EQ(values.version, VELMORA_PROJECT_VERSION);
  EXPECT_EQ(values.date, VELMORA_TEST_BUILD_DATE);
  // Eight digits with the year first make text order equal to date order, so the string comparison
  // below is a valid lower bound.
  ASSERT_EQ(values.date.size(), 8u);
  EXPECT_EQ(values.date.find_first_not_of("0123456789"), std::string::npos);
  EXPECT_GE(values.date, "20260101");
  // The stored 0.90 has to count as older than this build for both keys to be rewritten. The
  // expected values come from buildVersion() and buildDate(), not from the macros, so the two
  // sources are compared as well.
  Dictionary domain{{"VkrSoftwareInstallVersion", "0.90"}, {"VkrSoftwareUpdateDate", "20191122"}};
  suite::applyConfigurationKeys(domain, values);
  EXPECT_EQ(domain.at("VkrSoftwareInstallVersion"), suite::buildVersion());
  EXPECT_EQ(domain.at("VkrSoftwareUpdateDate"), suite::buildDate());
}

// Releases compare as numbers: as text "10" sorts before "9.99", yet it is the newer one and has
// to stay. An equal release is written again, and a missing or empty one gives way.
TEST(ConfigurationKeys, TheInstalledReleaseNeverGoesBackwards) {
  struct Case {
    const char* stored;  // VkrSoftwareInstallVersion as stored; nullptr: missing
    const char* ours;
    bool written;  // this start writes its own release and date
  } cases[] = {
      {"5.03", "1.0.0", false}, {"5.03", "5.03", true}, {"5.03", "5.10", true},
      {"3.00", "5.03", true},   {nullptr, "5.03", true}, {"", "5.03", true},
      {"10", "9.99", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.stored ? c.stored : "(missing)") + " / " + c.ours);
    auto values = suite::ConfigurationValues::forThisBuild("/d");
    values.version = c.ours;
    values.date = "20260102";
    // The old date is stored in each case. When the release is held back, 20250505 must stay too,
    // so that release and date do not come from different builds.
    Dictionary domain{{"VkrSoftwareUpdateDate", "20250505"}};
    if (c.stored) domain["VkrSoftwareInstallVersion"] = c.stored;
    suite::applyConfigurationKeys(domain, values);
    // A row with a null stored text must have written set, as the null pointer would otherwise
    // become the expected value.
    EXPECT_EQ(domain.at("VkrSoftwareInstallVersion"), c.written ? c.ours : c.stored);
    EXPECT_EQ(domain.at("VkrSoftwareUpdateDate"), c.written ? "20260102" : "20250505");
  }
}

// A control character after the number empties the release instead of cutting it back to 5.03. A
// manifest without a version line and a missing manifest give the empty text too.
TEST(ConfigurationKeys, TheReleaseOfABundleIsItsManifestsVersion) {
  vkr_test::TempDir dir("velmora-release");
  struct Case {
    std::string manifest;
    std::string release;
  } cases[] = {
      {"VKR-MANIFEST 1\nbundle Velmora.app\nidentifier x\nversion 5.03\nkey 00\n", "5.03"},
      {"VKR-MANIFEST 1\nbundle Velmora.app\nversion 5.03\x1b[2J\n", ""},
      {"VKR-MANIFEST 1\nbundle Velmora.app\n", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.manifest);
    const auto bundle = dir.path() / "Velmora.app";
    // The cases share one folder, so a manifest left by an earlier case has to go first.
    std::filesystem::remove_all(bundle);
    std::filesystem::create_directories(bundle / "_signature");
    // An empty text stands for no manifest at all: the _signature folder is there, but the file is
    // not created.
    if (!c.manifest.empty()) vkr_test::writeFile(bundle / "_signature/manifest", c.manifest);
    EXPECT_EQ(suite::releaseOfManifest(bundle), c.release);
  }
}

TEST(ConfigurationKeys, SixteenRegisteredDefaults) {
  const Dictionary defaults = suite::registeredDefaults();
  ASSERT_EQ(defaults.size(), 16u);
  // These five are stored as floating-point values and the other eleven as integers. Value keeps
  // the two apart, so a level registered as a whole number would be counted on the wrong side.
  const std::map<std::string, double> levels = {{"ClipingPointPSettings", 245},
                                                {"DynamicRangePSettings", 230},
                                                {"CompensationSettings", 118},
                                                {"DynamicRangeMSettings", 35},
                                                {"ClipingPointMSettings", 20}};
  int reals = 0, integers = 0;
  for (const auto& [key, value] : defaults) {
    SCOPED_TRACE(key);
    if (value.is_number_float()) {
      ++reals;
      // at() throws for a floating-point value under a key outside the five, so a stray one fails
      // here even before the counts.
      EXPECT_EQ(value.get<double>(), levels.at(key));
    } else {
      ASSERT_TRUE(value.is_number_integer());
      ++integers;
    }
  }
  EXPECT_EQ(reals, 5);
  EXPECT_EQ(integers, 11);
  EXPECT_EQ(defaults.at("SimplePatchISO"), 15);
  EXPECT_EQ(defaults.at("AdvancePatchRLShutterSpeed"), 18);
  EXPECT_EQ(defaults.at("SimplePatchILApertureValue"), 7);
  EXPECT_EQ(defaults.at("AdvanceLightSource"), 1);
}
