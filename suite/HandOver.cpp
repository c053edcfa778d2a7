/*
 * Fills in the preferences keys that tell a utility what to do at its next start. The apply
 * functions change a dictionary in memory; the write functions run them inside
 * updatePersistentDomain, so the edit is made on the domain's current contents. The write must
 * therefore come before the utility is launched.
 */
#include "suite/HandOver.h"

namespace suite {

void applyFirmwareHandOver(platform::Preferences::Dictionary& domain, int meterID,
                           const VersionList* list) {
  domain[kBootModeKey] = kBootModeValue;
  if (const auto target = targetMeterForMeterID(meterID)) domain[kTargetMeterKey] = *target;
  const auto mainKey = mainKeyForMeterID(meterID);
  // Stays null without a list, without a main key for the meter, or without an entry under that
  // key.
  const VersionEntry* entry = list && mainKey ? list->find(*mainKey) : nullptr;
  // Empty strings are written rather than nothing, so that values of an earlier hand-over do not
  // pass for this one's.
  domain[kNewVersionKey] = entry ? entry->version : std::string();
  domain[kNewDateKey] = entry ? entry->date : std::string();
  if (!hasRadioKeys(meterID)) return;
  const std::pair<const char*, const char*> radioKeys[] = {
      {kRFfarmNewVersionKey, kRadioApplicationKey},
      {kRFloaderNewVersionKey, kRadioLoaderKey},
      {kRFloaderUpdaterNewVersionKey, kRadioLoaderUpdaterKey},
  };
  for (const auto& [handOverKey, listKey] : radioKeys) {
    // Without a list all three versions are missing, so all three keys are erased.
    const auto version = list ? list->version(listKey) : std::nullopt;
    if (version) {
      domain[handOverKey] = *version;
    } else {
      domain.erase(handOverKey);
    }
  }
}

void applyUpdaterHandOver(platform::Preferences::Dictionary& domain) {
  domain[kBootModeKey] = kBootModeValue;
}

bool writeFirmwareHandOver(platform::Preferences& preferences, std::string_view velflashDomain,
                           int meterID, const VersionList* list) {
  return preferences.updatePersistentDomain(velflashDomain,
                                            [&](platform::Preferences::Dictionary& domain) {
                                              applyFirmwareHandOver(domain, meterID, list);
                                            });
}

bool writeUpdaterHandOver(platform::Preferences& preferences, std::string_view velupdateDomain) {
  return preferences.updatePersistentDomain(
      velupdateDomain,
      [](platform::Preferences::Dictionary& domain) { applyUpdaterHandOver(domain); });
}

}  // namespace suite
