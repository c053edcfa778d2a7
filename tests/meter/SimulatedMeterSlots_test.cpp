// The simulated meter starts with profile values a real meter could hold, as the meter image
// reads them from its slots.
#include <gtest/gtest.h>

#include <charconv>
#include <string>

#include "MeterSimulator.h"
#include "mediaData.h"

namespace {

double ev(const mediaData::ISOValueBlock& block, const char* key) {
  const std::string& text = block.at(key);
  // The value starts at 0 and is returned even when the text does not parse, so a text such as
  // "OFF" fails the expectation below and still lets the remaining blocks be checked.
  double v = 0;
  // std::from_chars takes a minus sign but no plus, so a leading plus is stepped over: "+1.5" is
  // read from the 1.
  const char* begin = text.data() + (text.starts_with('+') ? 1 : 0);
  const auto [end, ec] = std::from_chars(begin, text.data() + text.size(), v);
  EXPECT_TRUE(ec == std::errc() && end == text.data() + text.size()) << key << " " << text;
  return v;
}

}  // namespace

TEST(SimulatedMeter, SlotsStartWithValuesARealMeterCouldHold) {
  for (int meterID : {2, 3, 10, 11, 12, 13, 20}) {
    const auto state = metersim::makeMeterState(meterID);
    mediaData image;
    image.setConnectionMeterID(meterID);
    for (int slot = 1; slot <= mediaData::kSlotCount; ++slot) {
      image.setSlotData(slot, state.slotData[static_cast<std::size_t>(slot - 1)]);
      for (int section = 0; section < mediaData::kSectionCount; ++section) {
        SCOPED_TRACE("meter " + std::to_string(meterID) + " slot " + std::to_string(slot) +
                     " section " + std::to_string(section));
        const auto list = image.getCM_Section(slot, section);
        ASSERT_TRUE(list);
        // An empty list would skip the loop below and pass without checking a value.
        ASSERT_FALSE(list->empty());
        for (const auto& block : *list) {
          const double centre = ev(block, "1"), drm = ev(block, "3"), drp = ev(block, "4");
          // Entries "2" and "5" are distances added to "3" and "4": with "3" at -3.0 and "2" at
          // -2.0, cpm is -5.0.
          const double cpm = drm + ev(block, "2"), cpp = drp + ev(block, "5");
          EXPECT_LE(-10.0, cpm);
          EXPECT_LE(cpm, drm);
          EXPECT_LE(drm, 0.0);
          EXPECT_LE(0.0, drp);
          EXPECT_LE(drp, cpp);
          EXPECT_LE(cpp, 10.0);
          EXPECT_LE(-5.0, centre);
          EXPECT_LE(centre, 5.0);
        }
      }
    }
  }
}

TEST(SimulatedMeter, SlotsDifferFromEachOther) {
  const auto state = metersim::makeMeterState(2);
  // Starting b after a compares a pair once and never a slot with itself.
  for (std::size_t a = 0; a < state.slotData.size(); ++a)
    for (std::size_t b = a + 1; b < state.slotData.size(); ++b)
      EXPECT_NE(state.slotData[a], state.slotData[b]) << a + 1 << " " << b + 1;
}
