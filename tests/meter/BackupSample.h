// Meter images for the backup file tests and the seed corpus of the backup reader: every
// slot and section with its own values within the family's ranges ("OFF" on the Q-612
// family), and slot names with blanks, quotes and other punctuation that a backup keeps.
#pragma once

#include "MeterNumberText.h"
#include "mediaData.h"

#include <array>
#include <optional>
#include <string>

namespace metertest {

inline std::string sampleSlotName(int slot) {
  static const char* const kNames[mediaData::kSlotCount] = {"Studio A",
                                                            "Say \"cheese\"",
                                                            "f/8; 1/125",
                                                            "",
                                                            "Night~#4",
                                                            "DEL\x7F"
                                                            "end",
                                                            "  padded  ",
                                                            "a'b'c",
                                                            "x-1.0+2.5",
                                                            "1234567890123456789012345678901"};
  return kNames[slot - 1];
}

// Fills the image as a meter of the given ID with distinct values in every slot.
inline void fillSampleImage(mediaData& image, int meterID, unsigned seed = 0) {
  image.setConnectionMeterID(meterID);
  image.createAllData(mediaData::defaultValueTexts());
  image.setStructB_cameraInfo("SAMPLE");
  const int type = image.getConnectionModelType();
  const int half = type == 1 ? 35 : 50;  // half the range limit, in tenths
  const auto isos = image.getISODataArray().value_or(std::vector<std::string>{});
  for (int slot = 1; slot <= mediaData::kSlotCount; ++slot) {
    image.setStructC_cameraInfo(slot, sampleSlotName(slot));
    for (int s = 0; s < mediaData::kSectionCount; ++s) {
      mediaData::ISOValueList list;
      for (std::size_t i = 0; i < isos.size(); ++i) {
        const int n = static_cast<int>(i + seed) + 7 * slot + 3 * s;
        mediaData::ISOValueBlock block{{"0", isos[i]}};
        block["1"] = meter::tenthsText(n % 101 - 50);
        block["2"] = meter::tenthsText(-((n * 3) % (half + 1)));
        block["3"] = meter::tenthsText(-((n * 5 + 1) % (half + 1)));
        block["4"] = meter::tenthsText((n * 7 + 2) % (half + 1));
        block["5"] = meter::tenthsText((n * 11 + 3) % (half + 1));
        if (type == 1 && n % 11 == 0) block["2"] = "OFF";
        if (type == 1 && n % 13 == 0) block["4"] = "OFF";
        list.push_back(std::move(block));
      }
      image.setCM_Section(slot, s, list);
    }
  }
}

// Everything a read of a backup file may change in an image.
struct ImageSnapshot {
  int meterID = -1;
  std::optional<std::string> setting;
  std::array<std::optional<std::string>, mediaData::kSlotCount> names;
  std::array<std::optional<mediaData::Bytes>, mediaData::kSlotCount> bytes;
  bool operator==(const ImageSnapshot&) const = default;
};

inline ImageSnapshot snapshotOf(const mediaData& m) {
  ImageSnapshot s{m.getConnectionMeterID(), m.getStructB_cameraInfo(), {}, {}};
  for (int slot = 1; slot <= mediaData::kSlotCount; ++slot) {
    s.names[slot - 1] = m.getStructC_cameraInfo(slot);
    s.bytes[slot - 1] = m.slotData(slot);
  }
  return s;
}

}  // namespace metertest
