// The configuration keys of Velmora's preferences domain: their names, types, default values
// and the rules by which each program writes them at start. This is the one place that
// knows them; Velmora applies its rules at every start, Velflash and Velupdate fill in the
// keys they find missing, each through the functions below on a domain dictionary, so the
// rules can be checked without a program around them.
#pragma once

#include "platform/Preferences.h"
#include "suite/SuitePaths.h"
#include "suite/VersionList.h"

#include <array>
#include <string>

namespace suite {

namespace keys {
inline constexpr const char* VkrSoftwareFullPath = "VkrSoftwareFullPath";
inline constexpr const char* VkrFWDownloaderFullPath = "VkrFWDownloaderFullPath";
inline constexpr const char* VkrUpdaterFullPath = "VkrUpdaterFullPath";
inline constexpr const char* VkrSoftwareInstallFolder = "VkrSoftwareInstallFolder";
inline constexpr const char* VkrUpdateNotificationSettings = "VkrUpdateNotificationSettings";
inline constexpr const char* FirmwareUpdateNotificationSettings =
    "FirmwareUpdateNotificationSettings";
inline constexpr const char* VkrSoftwareInstallVersion = "VkrSoftwareInstallVersion";
inline constexpr const char* VkrSoftwareUpdateDate = "VkrSoftwareUpdateDate";
inline constexpr const char* ProxyEnableSettings = "ProxyEnableSettings";
inline constexpr const char* ProxyAddressSettings = "ProxyAddressSettings";
inline constexpr const char* ProxyPortSettings = "ProxyPortSettings";
inline constexpr const char* ProxyUserNameSettings = "ProxyUserNameSettings";
inline constexpr const char* ProxyPasswordSettings = "ProxyPasswordSettings";
inline constexpr const char* BaseURL = "BaseURL";
inline constexpr const char* VersionConfirmURL = "VersionConfirmURL";
inline constexpr const char* DownloadListAppURL = "DownloadListAppURL";
inline constexpr const char* DownloadListFirmURL = "DownloadListFirmURL";
inline constexpr const char* DownloadDirectory = "DownloadDirectory";
}  // namespace keys

// The update server's base address (ours to set); every request goes to it followed by "/"
// and a path.
inline constexpr const char* kDefaultBaseURL = "https://update.brivant.example";
inline constexpr const char* kDefaultVersionConfirmURL = "ver_info/Velmora5/check_version.txt";
inline constexpr const char* kDefaultDownloadListAppURL =
    "ver_info/Velmora5/APLM/<VERSION>/file_list.txt";
inline constexpr const char* kDefaultDownloadListFirmURL =
    "ver_info/Velmora3/firmware/<MODEL>/<VERSION>/file_list.txt";

enum class KeyType { String, Boolean };

// When Velmora writes a key at start.
enum class WriteRule {
  WhenMissing,
  // Every start, as a boolean: the stored value's boolean reading, YES when missing.
  NormalisedBoolean,
  Always,
  // Every start, unless the stored release is newer than this program's: the installed
  // release's version (and its date) never go backwards, so an older signed release cannot be
  // offered or installed over a newer one.
  UnlessNewerInstalled,
  // With the other proxy keys, only when ProxyEnableSettings is missing.
  WithProxyEnable,
  // When missing, and when the stored value names the version list under another folder.
  VersionList,
};

struct ConfigurationKey {
  const char* name;
  KeyType type;
  WriteRule rule;
};

// The eighteen keys in the order Velmora applies them.
const std::array<ConfigurationKey, 18>& configurationKeys();

// What this run of a program puts into the keys.
struct ConfigurationValues {
  InstallPaths install = InstallPaths::defaults();
  // The running build's release and date ("yyyyMMdd").
  std::string version;
  std::string date;
  // The user's downloads folder.
  std::string downloadDirectory;
  std::string baseURL = kDefaultBaseURL;

  // This build's version and date, the default install paths and the given downloads folder.
  static ConfigurationValues forThisBuild(std::string downloadDirectory);
};

// The value Velmora stores for a key when it writes it (the default, or the normalised
// boolean for the two switches given the stored value, which may be absent).
platform::Preferences::Value defaultValue(const ConfigurationKey& key,
                                          const ConfigurationValues& values);

// Velmora's start: applies every key's write rule to its domain as stored on disk (registered
// defaults do not count as present).
void applyConfigurationKeys(platform::Preferences::Dictionary& domain,
                            const ConfigurationValues& values);

// Velflash's and Velupdate's start: every missing key gets Velmora's value (the same install
// paths, so the programs never disagree on where a bundle is); the two notification switches
// are left to Velmora, and a present key is never changed.
void fillMissingConfigurationKeys(platform::Preferences::Dictionary& domain,
                                  const ConfigurationValues& values);

// The profile-creation defaults Velmora registers in memory at start (five levels, eleven
// pop-up indexes); a value the user stored wins over them.
platform::Preferences::Dictionary registeredDefaults();

}  // namespace suite
