// Fuzz target for the meter image's decoders: slot, custom and user bytes come from the
// meter (or a retyped backup), so any bytes must decode without running past a buffer, and
// what a decoder gives must encode and decode to the same values again.
#include "VKRFlexListBuffer.h"
#include "mediaData.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

struct Config {
  int meterID, umu, type;
  const char* firmware;
};
constexpr Config kConfigs[] = {{2, 0, 0, "10"},  {3, 0, 0, "10"},  {10, 0, 0, "10"},
                               {11, 1, 1, "17"}, {12, 0, 0, "10"}, {13, 0, 0, "10"},
                               {20, 0, 0, "15"}, {20, 1, 4, "17"}, {20, 1, 5, "16"},
                               {20, 1, 7, "15"}, {-1, 0, 0, ""}};

void require(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const Config& c = kConfigs[data[0] % (sizeof kConfigs / sizeof kConfigs[0])];
  mediaData image;
  image.setConnectionMeterID(c.meterID);
  image.setRfModuleUmu(c.umu);
  image.setRfModuleSyuBT(c.type);
  image.setFirmWareVersion(std::string(c.firmware));

  // Split the rest into a slot buffer, a custom buffer and a user buffer.
  const std::uint8_t* p = data + 3;
  std::size_t left = size - 3;
  auto take = [&](std::size_t n) {
    n = std::min(n, left);
    std::vector<std::uint8_t> out(p, p + n);
    p += n;
    left -= n;
    return out;
  };
  const std::size_t slotSize = static_cast<std::size_t>(data[1]) * 6;  // 0 to 1530
  image.setSlotData(1, take(slotSize));
  image.setCustomSettingBytes(take(data[2] % 40));
  image.setUserSettingBytes(take(mediaData::kUserSettingSize));

  for (int s = 0; s < mediaData::kSectionCount; ++s) {
    auto list = image.getCM_Section(1, s);
    if (!list) continue;
    image.setCM_Section(1, s, *list);
    require(image.getCM_Section(1, s) == list);
  }

  const customUserSettingData custom = image.getCustomSettingData();
  image.setCustomSettingData(custom);
  const customUserSettingData again = image.getCustomSettingData();
  // Rows without bytes had no value before and get the default 0 now.
  for (const _VKRFLexListBuffer* row =
           meter::customTableFor(c.meterID, c.umu, c.type, std::string(c.firmware));
       row && row->key; ++row)
    if (custom.isValidIndex(row->key))
      require(again.getStringValue(row->key) == custom.getStringValue(row->key));

  if (auto user = image.getUserSettingData()) {
    image.setUserSettingData(*user);
    require(image.userSettingBytes()->size() == mediaData::kUserSettingSize);
    // Texts of whole rows come back as they were on the Q-905, whose texts are exact; a
    // filter name that fills all 32 bytes keeps its first 31 characters.
    if (image.getConnectionModelType() == 3) {
      const auto back = image.getUserSettingData();
      for (const _VKRFLexListBuffer* row = meter::userTableFor(20); row->key; ++row) {
        if (!user->isValidIndex(row->key)) continue;
        std::string expected = *user->getStringValue(row->key);
        if (mediaData::isUSFIUSFN(row->key)) expected = expected.substr(0, 31);
        require(back->getStringValue(row->key) == expected);
      }
    }
  }
  return 0;
}
