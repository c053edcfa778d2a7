// Fuzz target for the meter image's decoders: slot, custom and user bytes come from the
// meter (or a retyped backup), so any bytes must decode without running past a buffer, and
// what a decoder gives must encode and decode to the same values again.
#include "VKRFlexListBuffer.h"
#include "MeterBytesInput.h"
#include "mediaData.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void require(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto input = meterbytes::split(data, size);
  if (!input) return 0;
  const meterbytes::Config& c = input->config;
  mediaData image;
  meterbytes::fill(image, *input);
  image.setSlotData(1, input->slot);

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
