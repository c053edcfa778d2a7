// Any bytes as a version list from the server. Whatever the list holds, every entry it keeps
// has a safe version and a short date, and the update texts, buttons, decision and hand-over
// built from it never cut past the end of a text.
#include "suite/HandOver.h"
#include "suite/VersionList.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  const suite::VersionList list = suite::VersionList::parse(body);
  for (const char* key : suite::kVersionListKeys) {
    const suite::VersionEntry* entry = list.find(key);
    if (!entry) continue;
    if (!suite::isSafeVersion(entry->version) || entry->date.size() > 8 || entry->fields.size() < 3)
      std::abort();
  }
  for (int meterID : {-1, 2, 3, 10, 11, 12, 13, 20}) {
    for (int flag : {0, 1}) {
      suite::MeterFacts meter;
      meter.meterID = meterID;
      meter.rfModuleUmu = flag;
      meter.firmwareVersion = "1";
      meter.rfFirmClass = "01";
      meter.rfFirmRelease = "0g";
      const suite::UpdateTexts texts = suite::makeUpdateTexts(meter, &list, "4.10", "2023");
      suite::isFirmWareUpdate(meter, texts, &list);
      suite::isVKRUpdate(texts);
      suite::shouldOfferUpdate({false, true, true, meterID, flag}, texts);
      platform::Preferences::Dictionary domain;
      suite::applyFirmwareHandOver(domain, meterID, &list);
    }
  }
  return 0;
}
