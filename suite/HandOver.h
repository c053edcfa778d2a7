// The hand-over of an update to Velflash or Velupdate: the task is written into the utility's
// own preferences domain before it is launched, and the utility reads it at its start. Only
// the hand-over keys change; every other key of the domain stays as it was.
#pragma once

#include "platform/Preferences.h"
#include "suite/VersionList.h"

#include <string_view>

namespace suite {

inline constexpr const char* kBootModeKey = "BootMode";
inline constexpr const char* kBootModeValue = "-vkrboot";
inline constexpr const char* kTargetMeterKey = "TargetMeter";
inline constexpr const char* kNewVersionKey = "NewVersion";
inline constexpr const char* kNewDateKey = "NewDate";
inline constexpr const char* kRFfarmNewVersionKey = "RFfarmNewVersion";
inline constexpr const char* kRFloaderNewVersionKey = "RFloaderNewVersion";
inline constexpr const char* kRFloaderUpdaterNewVersionKey = "RFloaderUpdaterNewVersion";

// Velflash's task: BootMode; TargetMeter by meter ID (not written for an ID without one);
// NewVersion and NewDate of the meter's main entry (empty when the list has none); for meter
// IDs 11 to 13 the three radio versions, a key removed when its entry is missing. list: none
// when the last fetch failed.
void applyFirmwareHandOver(platform::Preferences::Dictionary& domain, int meterID,
                           const VersionList* list);
// Velupdate's task: BootMode only.
void applyUpdaterHandOver(platform::Preferences::Dictionary& domain);

// The same, written into the named domain in one locked read-modify-write; false when it
// could not be written.
bool writeFirmwareHandOver(platform::Preferences& preferences, std::string_view velflashDomain,
                           int meterID, const VersionList* list);
bool writeUpdaterHandOver(platform::Preferences& preferences, std::string_view velupdateDomain);

}  // namespace suite
