/*
 * Holds the table that ties each preferences key to its write rule, and turns it into edits of a
 * domain dictionary in memory. In applyConfigurationKeys every key passes through velmoraWrites,
 * which decides from the stored domain, and then mostly through defaultValue, which picks the
 * value by name. fillMissingConfigurationKeys shares the table and defaultValue but asks only
 * whether a key is present. The paths, release and date come from a ConfigurationValues that the
 * caller fills beforehand. registeredDefaults stands apart from the table.
 */
#include "suite/ConfigurationKeys.h"

#include "suite/BuildInfo.h"

#include <string_view>

namespace suite {

using Value = platform::Preferences::Value;
using Dictionary = platform::Preferences::Dictionary;

// A new key needs the array size raised here and in the header, and a branch in defaultValue;
// without the branch its default is the empty string.
const std::array<ConfigurationKey, 18>& configurationKeys() {
  using enum KeyType;
  using enum WriteRule;
  static const std::array<ConfigurationKey, 18> all = {{
      {keys::VkrSoftwareFullPath, String, WhenMissing},
      {keys::VkrFWDownloaderFullPath, String, WhenMissing},
      {keys::VkrUpdaterFullPath, String, WhenMissing},
      {keys::VkrSoftwareInstallFolder, String, WhenMissing},
      {keys::VkrUpdateNotificationSettings, Boolean, NormalisedBoolean},
      {keys::FirmwareUpdateNotificationSettings, Boolean, NormalisedBoolean},
      {keys::VkrSoftwareInstallVersion, String, UnlessNewerInstalled},
      {keys::VkrSoftwareUpdateDate, String, UnlessNewerInstalled},
      // The proxy switch and port are written as the text "0" here; the settings sheet later
      // stores a boolean and an integer, and every reader converts.
      {keys::ProxyEnableSettings, String, WithProxyEnable},
      {keys::ProxyAddressSettings, String, WithProxyEnable},
      {keys::ProxyPortSettings, String, WithProxyEnable},
      {keys::ProxyUserNameSettings, String, WithProxyEnable},
      {keys::ProxyPasswordSettings, String, WithProxyEnable},
      {keys::BaseURL, String, WhenMissing},
      {keys::VersionConfirmURL, String, VersionList},
      {keys::DownloadListAppURL, String, Always},
      {keys::DownloadListFirmURL, String, Always},
      {keys::DownloadDirectory, String, WhenMissing},
  }};
  return all;
}

ConfigurationValues ConfigurationValues::forThisBuild(std::string downloadDirectory) {
  ConfigurationValues values;
  values.version = buildVersion();
  values.date = buildDate();
  values.downloadDirectory = std::move(downloadDirectory);
  return values;
}

namespace {

// Null means the key is absent; an empty string or a false value counts as present. The pointer
// refers into the dictionary and lasts only as long as its entry.
const Value* stored(const Dictionary& domain, const char* key) {
  auto it = domain.find(key);
  return it == domain.end() ? nullptr : &it->second;
}

bool endsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// Whether the domain records an installed release newer than this program's.
bool newerReleaseInstalled(const Dictionary& domain, const ConfigurationValues& values) {
  const Value* installed = stored(domain, keys::VkrSoftwareInstallVersion);
  // A missing or non-text version counts as not newer, so the key is then written with this
  // program's release. An equal release is written again too, as the comparison is strict.
  if (installed == nullptr || !installed->is_string()) return false;
  return leadingNumber(installed->get<std::string>()) > leadingNumber(values.version);
}

// Whether Velmora writes the key at this start.
bool velmoraWrites(const ConfigurationKey& key, const Dictionary& domain,
                   const ConfigurationValues& values) {
  const Value* now = stored(domain, key.name);
  switch (key.rule) {
    case WriteRule::WhenMissing:
      return now == nullptr;
    case WriteRule::NormalisedBoolean:
    case WriteRule::Always:
      return true;
    case WriteRule::UnlessNewerInstalled:
      return !newerReleaseInstalled(domain, values);
    // One test decides for all five proxy keys, so they are written together or not at all,
    // whatever the other four hold.
    case WriteRule::WithProxyEnable:
      return stored(domain, keys::ProxyEnableSettings) == nullptr;
    // A stored value that is not text is also left alone.
    case WriteRule::VersionList:
      // A version list at another path stays; one under another folder is moved back.
      return now == nullptr ||
             (now->is_string() && endsWith(now->get<std::string>(), kVersionListFileName));
  }
  return false;
}

}  // namespace

// Gives the switches true whatever is stored; their stored reading is taken in
// applyConfigurationKeys. name is a string_view so that the comparisons below match characters,
// not pointers.
Value defaultValue(const ConfigurationKey& key, const ConfigurationValues& values) {
  const std::string_view name = key.name;
  if (key.rule == WriteRule::NormalisedBoolean) return true;
  if (name == keys::VkrSoftwareFullPath) return values.install.velmora.string();
  if (name == keys::VkrFWDownloaderFullPath) return values.install.velflash.string();
  if (name == keys::VkrUpdaterFullPath) return values.install.velupdate.string();
  if (name == keys::VkrSoftwareInstallFolder) return values.install.folder.string();
  if (name == keys::VkrSoftwareInstallVersion) return values.version;
  if (name == keys::VkrSoftwareUpdateDate) return values.date;
  if (name == keys::ProxyEnableSettings || name == keys::ProxyPortSettings) return "0";
  if (name == keys::BaseURL) return values.baseURL;
  if (name == keys::VersionConfirmURL) return kDefaultVersionConfirmURL;
  if (name == keys::DownloadListAppURL) return kDefaultDownloadListAppURL;
  if (name == keys::DownloadListFirmURL) return kDefaultDownloadListFirmURL;
  if (name == keys::DownloadDirectory) return values.downloadDirectory;
  return "";  // proxy host, user name and password
}

void applyConfigurationKeys(Dictionary& domain, const ConfigurationValues& values) {
  // Decided on the domain as it was stored, before any key of this start is written: the
  // proxy keys look at ProxyEnableSettings, which they write themselves.
  const Dictionary before = domain;
  // In an empty domain ProxyEnableSettings is written first, yet the address, port, user name and
  // password still find it missing in the copy and are written as well. Tested against domain
  // itself, those four would be skipped.
  for (const ConfigurationKey& key : configurationKeys()) {
    if (!velmoraWrites(key, before, values)) continue;
    if (key.rule == WriteRule::NormalisedBoolean) {
      const Value* now = stored(before, key.name);
      // A missing switch becomes true, and a stored one keeps its meaning but becomes a real
      // boolean. Using defaultValue here would turn a switched-off notification on again at every
      // start.
      domain[key.name] = now == nullptr || platform::Preferences::boolValue(*now);
    } else {
      domain[key.name] = defaultValue(key, values);
    }
  }
}

void fillMissingConfigurationKeys(Dictionary& domain, const ConfigurationValues& values) {
  for (const ConfigurationKey& key : configurationKeys()) {
    if (key.rule == WriteRule::NormalisedBoolean) continue;
    // Each key depends on its own presence alone, so no copy of the domain is needed. Unlike at
    // Velmora's start, a missing proxy port is filled in even when ProxyEnableSettings is stored.
    if (stored(domain, key.name) == nullptr) domain[key.name] = defaultValue(key, values);
  }
}

// The levels are doubles and the indexes integers. DefaultProfileGen looks up four of the levels
// by these exact names and stops if one is missing or not a number, so a renamed key must be
// changed there too.
Dictionary registeredDefaults() {
  return {
      {"ClipingPointPSettings", 245.0},
      {"DynamicRangePSettings", 230.0},
      {"CompensationSettings", 118.0},
      {"DynamicRangeMSettings", 35.0},
      {"ClipingPointMSettings", 20.0},
      {"SimplePatchISO", 15},
      {"SimplePatchILShutterSpeed", 18},
      {"SimplePatchILApertureValue", 7},
      {"SimplePatchRLShutterSpeed", 18},
      {"SimplePatchRLApertureValue", 7},
      {"AdvancePatchISO", 15},
      {"AdvancePatchILShutterSpeed", 18},
      {"AdvancePatchILApertureValue", 7},
      {"AdvancePatchRLShutterSpeed", 18},
      {"AdvancePatchRLApertureValue", 7},
      {"AdvanceLightSource", 1},
  };
}

}  // namespace suite
