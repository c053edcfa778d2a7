/*
 * Checks the conversion between text records and the signed tenths of an EV held in the bytes of
 * ten meter slots. The meter ID selects the family, and with it the ISO list, the record layout
 * and whether OFF exists, so it has to be set before a slot is encoded or decoded. A slot must
 * already hold a buffer before a section can be written into it, and the write may change only
 * that section's bytes. Prefilled and random buffers make stray writes visible. The codec tests
 * repeat under two locales with the same expected results.
 */
#include "DecimalCommaLocale.h"
#include "MeterNumberText.h"
#include "mediaData.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using Bytes = mediaData::Bytes;
using Block = mediaData::ISOValueBlock;

Bytes randomBytes(std::size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  // The fixed seed lets a failing buffer be produced again. The distribution draws int because the
  // standard does not define it for 8-bit types.
  std::uniform_int_distribution<int> d(0, 255);
  Bytes b(n);
  for (auto& x : b) x = static_cast<std::uint8_t>(d(gen));
  return b;
}

// Meter IDs of the three families.
constexpr int kFamilies[][2] = {{2, 1}, {11, 2}, {20, 3}};

class SlotCodec : public ::testing::TestWithParam<bool> {
protected:
  metertest::DecimalCommaLocale locale{GetParam()};
};

}  // namespace

TEST(MeterImage, ModelTypeAndISOListFollowTheMeterID) {
  struct Case {
    int id;
    int type;
    std::size_t isos;
  };
  const Case cases[] = {{2, 1, 35},  {3, 1, 35},  {10, 2, 52}, {11, 2, 52}, {12, 2, 52},
                        {13, 2, 52}, {20, 3, 67}, {-1, 0, 0},  {0, 0, 0},   {4, 0, 0},
                        {9, 0, 0},   {14, 0, 0},  {19, 0, 0},  {21, 0, 0}};
  mediaData image;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    image.setConnectionMeterID(c.id);
    EXPECT_EQ(image.getConnectionModelType(), c.type);
    const auto isos = image.getISODataArray();
    if (c.isos == 0) {
      EXPECT_FALSE(isos.has_value());
      continue;
    }
    ASSERT_TRUE(isos.has_value());
    EXPECT_EQ(isos->size(), c.isos);
    EXPECT_EQ(isos->front(), "3");
    // Three entries double the ISO, so 100 at index 15 fixes the length: 51 further entries, or 17
    // doublings, reach 13107200 at index 66.
    EXPECT_EQ(isos->at(15), "100");
    EXPECT_EQ(isos->back(), c.isos == 35 ? "8000" : c.isos == 52 ? "409600" : "13107200");
  }
}

TEST(MeterImage, StartsUnidentifiedAndCopiesOnlyIdentification) {
  mediaData fresh;
  EXPECT_EQ(fresh.getConnectionMeterID(), -1);
  EXPECT_EQ(fresh.getConnectionModelType(), 0);
  EXPECT_FALSE(fresh.getOpenState());
  EXPECT_FALSE(fresh.getStructB_cameraInfo());
  EXPECT_FALSE(fresh.getStructC_camera10Info());
  EXPECT_FALSE(fresh.getFirmWareVersion());
  EXPECT_FALSE(fresh.getRfModuleSyubetu());

  mediaData image;
  image.setConnectionMeterID(20);
  image.setFirmWareVersion("16");
  image.setRfModuleFirmClass("0003");
  image.setRfModuleUmu(1);
  image.setRfModuleSyuBT(4);
  image.setStructB_cameraInfo("Studio");
  image.setStructC_camera4Info("Portrait");
  image.setOpenState(true);
  image.createAllData(mediaData::defaultValueTexts());

  // Copies from fresh into image, unset values included, so the identification is cleared while
  // names, open state and slots remain.
  image.copyVersionInformation(fresh);
  EXPECT_EQ(image.getConnectionMeterID(), -1);
  EXPECT_FALSE(image.getFirmWareVersion());
  EXPECT_FALSE(image.getRfModuleFirmClass());
  EXPECT_EQ(image.getRfModuleUmu(), 0);
  EXPECT_EQ(image.getRfModuleSyuBT(), 0);
  EXPECT_EQ(image.getStructB_cameraInfo(), "Studio");
  EXPECT_EQ(image.getStructC_camera4Info(), "Portrait");
  EXPECT_TRUE(image.getOpenState());
  EXPECT_TRUE(image.slotData(1).has_value());
}

TEST_P(SlotCodec, ValueBytesBecomeShortestTenthsTexts) {
  // Byte b of every field is b / 10 EV; the texts are the shortest decimal form.
  struct Case {
    std::int8_t byte;
    const char* text;
  };
  const Case cases[] = {{-25, "-2.5"},   {10, "1"},     {0, "0"},     {3, "0.3"},
                        {-128, "-12.8"}, {127, "12.7"}, {-1, "-0.1"}, {-30, "-3"}};
  mediaData image;
  image.setConnectionMeterID(20);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Bytes b(mediaData::kHIDSlotSize, 0);
    for (int i = 0; i < 5; ++i) b[i] = static_cast<std::uint8_t>(c.byte);
    image.setSlotData(1, b);
    const auto list = image.getCM1_IncidenceRegular();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 67u);
    const Block& first = list->front();
    // Key 0 comes from the family's ISO list, not from the slot bytes.
    EXPECT_EQ(first.at("0"), "3");
    for (const char* key : {"1", "2", "3", "4", "5"}) EXPECT_EQ(first.at(key), c.text);
  }
}

// Digits past the first decimal are cut towards zero, so -2.55 gives -25 and 0.05 gives 0. Reading
// skips leading spaces and stops at the first character that does not fit, and a text without a
// number gives 0.
TEST_P(SlotCodec, NumberTextsEncodeTruncatedTenths) {
  struct Case {
    const char* text;
    std::int8_t byte;
  };
  const Case cases[] = {{"-0.7", -7},   {"+2.5", 25}, {"-2.55", -25}, {"0.05", 0},    {"-1.0", -10},
                        {"  3.33", 33}, {"1.9x", 19}, {"OFF", 0},     {"abc", 0},     {"", 0},
                        {".5", 5},      {"-.25", -2}, {"12.7", 127},  {"-12.8", -128}};
  for (const auto& [meterID, type] : kFamilies) {
    mediaData image;
    image.setConnectionMeterID(meterID);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::to_string(type) + " " + c.text);
      // 0x55 matches none of the expected bytes, so a byte that still holds it was not written.
      image.setSlotData(2, Bytes(mediaData::kHIDSlotSize, 0x55));
      auto list = image.createViewList({c.text, c.text, c.text, c.text, c.text});
      image.setCM2_IncidenceFlash(list);
      const Bytes& b = *image.slotData(2);
      if (type == 1) {
        // Section 1: main records at byte 140, allowance records at byte 638. "OFF" is
        // its own byte there, except in the centre.
        const std::uint8_t off =
            std::string(c.text) == "OFF" ? 0x80 : static_cast<std::uint8_t>(c.byte);
        EXPECT_EQ(b[140], off);                                // DRM
        EXPECT_EQ(b[143], static_cast<std::uint8_t>(c.byte));  // centre
        EXPECT_EQ(b[142], 0x55);                               // not the codec's
        EXPECT_EQ(b[638], off);                                // allowance below
      } else {
        // Section 1 follows one full section of 5-byte records: 52 * 5 = 260 or 67 * 5 = 335. The
        // byte before it belongs to section 0 and must keep its fill.
        const std::size_t start = type == 2 ? 260 : 335;
        for (int k = 0; k < 5; ++k) EXPECT_EQ(b[start + k], static_cast<std::uint8_t>(c.byte));
        EXPECT_EQ(b[start - 1], 0x55);
      }
    }
  }
}

// The scaled result has to be exact, because a binary product just under 1001 would be truncated
// to 1000. Too many digits give the largest 64-bit value instead of wrapping. The rounded form
// takes halves away from zero, so 0.25 gives 3 and -0.25 gives -3.
TEST_P(SlotCodec, DecimalTextsAreReadExactly) {
  EXPECT_EQ(meter::decimalTextScaled("1.001", 3), 1001);
  EXPECT_EQ(meter::decimalTextScaled("23.976", 3), 23976);
  EXPECT_EQ(meter::decimalTextScaled("-0.7", 1), -7);
  EXPECT_EQ(meter::decimalTextScaled("4.35", 1), 43);
  EXPECT_EQ(meter::decimalTextScaled("2,5", 1), 20);  // a comma is not a decimal point
  EXPECT_EQ(meter::decimalTextScaled("99999999999999999999999", 3),
            std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(meter::decimalTextScaledRounded("0.25", 1), 3);
  EXPECT_EQ(meter::decimalTextScaledRounded("-0.25", 1), -3);
  EXPECT_EQ(meter::decimalTextScaledRounded("0.249", 1), 2);
  EXPECT_EQ(meter::tenthsText(-25), "-2.5");
  EXPECT_EQ(meter::thousandthsFixedText(-500), "-0.500");
  EXPECT_EQ(meter::floatText(29.97f), "29.97");
}

// 0x80 is both OFF and -128, and the position decides: in the range and allowance fields it reads
// as OFF, in the centre as -12.8. Both texts encode to 0x80 again, which is why the buffer
// survives the round trip.
TEST_P(SlotCodec, Q612OffBytesRoundTripButCentreHasNoOff) {
  mediaData image;
  image.setConnectionMeterID(2);
  Bytes b(mediaData::kSerialSlotSize, 0);
  b[0] = 0x80;    // DRM of ISO 3
  b[3] = 0x80;    // centre of ISO 3
  b[569] = 0x80;  // allowance above DRP of ISO 3
  image.setSlotData(1, b);
  auto list = image.getCM1_IncidenceRegular();
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 35u);
  EXPECT_EQ(list->front().at("3"), "OFF");
  EXPECT_EQ(list->front().at("1"), "-12.8");
  EXPECT_EQ(list->front().at("5"), "OFF");
  EXPECT_EQ(list->front().at("2"), "0");
  image.setSlotData(1, Bytes(mediaData::kSerialSlotSize, 0));
  image.setCM1_IncidenceRegular(*list);
  EXPECT_EQ(*image.slotData(1), b);
  // On the other families "OFF" is not tested for and reads as 0.
  image.setConnectionMeterID(10);
  // Filled with 9 so that a written 0 differs from a byte left alone.
  image.setSlotData(1, Bytes(mediaData::kHIDSlotSize, 9));
  image.setCM1_IncidenceRegular(image.createViewList({"OFF", "OFF", "OFF", "OFF", "OFF"}));
  EXPECT_EQ((*image.slotData(1))[0], 0);
}

TEST_P(SlotCodec, DecodeThenEncodeKeepsEverySlotByteForEveryFamily) {
  for (const auto& [meterID, type] : kFamilies) {
    for (std::size_t size : {mediaData::kSerialSlotSize, mediaData::kHIDSlotSize}) {
      if (type != 1 && size == mediaData::kSerialSlotSize) continue;
      SCOPED_TRACE(std::to_string(meterID) + " " + std::to_string(size));
      mediaData image;
      image.setConnectionMeterID(meterID);
      const Bytes original = randomBytes(size, 7u * meterID + size);
      image.setSlotData(3, original);
      std::vector<mediaData::ISOValueList> lists;
      for (int s = 0; s < 4; ++s) lists.push_back(*image.getCM_Section(3, s));
      image.setSlotData(3, Bytes(size, 0));
      // Bytes outside the sections are not the codec's: start from the original there.
      image.setSlotData(3, original);
      for (int s = 0; s < 4; ++s) image.setCM_Section(3, s, lists[s]);
      EXPECT_EQ(*image.slotData(3), original);
      // And a zeroed buffer gets exactly the section bytes back.
      image.setSlotData(3, Bytes(size, 0));
      for (int s = 0; s < 4; ++s) image.setCM_Section(3, s, lists[s]);
      const Bytes& b = *image.slotData(3);
      for (std::size_t i = 0; i < size; ++i) {
        // Marks the bytes the sections own. Type 1 has 4 sections of 35 four-byte records, 560
        // bytes in which the third of each record is not written, then from 568 two allowance
        // bytes per record, 4 * 35 * 2 = 280, up to 848. The others use 5 bytes per record: 4 * 52
        // * 5 = 1040 and 4 * 67 * 5 = 1340.
        bool sectionByte;
        if (type == 1)
          sectionByte = (i < 560 && i % 4 != 2) || (i >= 568 && i < 848);
        else
          sectionByte = i < (type == 2 ? 1040u : 1340u);
        ASSERT_EQ(b[i], sectionByte ? original[i] : 0) << "byte " << i;
      }
    }
  }
}

TEST_P(SlotCodec, DefaultDataFillsEverySlotOfTheFamily) {
  for (const auto& [meterID, type] : kFamilies) {
    SCOPED_TRACE(meterID);
    mediaData image;
    image.setConnectionMeterID(meterID);
    image.createAllData(mediaData::defaultValueTexts());
    const auto all = image.getAllCameraData();
    ASSERT_EQ(all.size(), 40u);
    const std::size_t isos = image.getISODataArray()->size();
    for (const auto& list : all) {
      ASSERT_EQ(list.size(), isos);
      for (const Block& block : list) {
        EXPECT_EQ(block.at("1"), "0");
        EXPECT_EQ(block.at("2"), "-1");
        EXPECT_EQ(block.at("3"), "-2.5");
        EXPECT_EQ(block.at("4"), "2.5");
        EXPECT_EQ(block.at("5"), "1");
      }
    }
    for (int slot = 1; slot <= 10; ++slot) {
      const Bytes& b = *image.slotData(slot);
      ASSERT_EQ(b.size(), mediaData::kHIDSlotSize);
      if (type == 2) {
        // The 52-ISO layout ends at byte 1040, and the rest of the slot stays zero.
        for (std::size_t i = 1040; i < b.size(); ++i) ASSERT_EQ(b[i], 0);
      }
    }
  }
  // Without a family the slots are still created, all zero, but there is no layout to decode them
  // with.
  mediaData none;
  none.createAllData(mediaData::defaultValueTexts());
  EXPECT_EQ(*none.slotData(1), Bytes(mediaData::kHIDSlotSize, 0));
  EXPECT_TRUE(none.getAllCameraData().empty());
}

TEST_P(SlotCodec, SerialSlotIsGrownBeforeAWiderLayoutIsWritten) {
  // A Q-612 slot read over the serial link, then the image retyped for a Q-905 backup.
  mediaData image;
  image.setConnectionMeterID(2);
  const Bytes serial = randomBytes(mediaData::kSerialSlotSize, 3);
  image.setSlotData(1, serial);
  image.setConnectionMeterID(20);
  const auto list = image.createViewList({"1", "-1", "-2", "2", "1"});
  // The section starts at 3 * 335 = 1005, beyond the serial data, so growing the buffer must keep
  // the old bytes in front unchanged. Its last byte is the fifth of record 66, 1005 + 66 * 5 + 4 =
  // 1339, which holds the second text, -1, as -10.
  image.setCM1_reflectionFlash(list);  // section 3 ends at byte 1339
  const Bytes& b = *image.slotData(1);
  ASSERT_EQ(b.size(), mediaData::kHIDSlotSize);
  EXPECT_EQ(b[1339], static_cast<std::uint8_t>(-10));
  EXPECT_TRUE(std::equal(serial.begin(), serial.end(), b.begin()));
  // Decoding a short buffer reads zeros past its end instead of running over it.
  image.setSlotData(2, Bytes(100, 10));
  const auto decoded = image.getCM2_reflectionFlash();
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->back().at("1"), "0");
}

TEST_P(SlotCodec, ShortListsLeaveTheRemainingRecordsAndAbsentSlotsStayAbsent) {
  mediaData image;
  image.setConnectionMeterID(12);
  image.setSlotData(5, Bytes(mediaData::kHIDSlotSize, 0x11));
  auto list = image.createViewList({"0.3", "0", "0", "0", "0"});
  // Two records cover bytes 0 to 9. The first text lands in the third byte of each, at 2 and 7,
  // and byte 12, in the third record, keeps its fill.
  list.resize(2);
  image.setCM5_IncidenceRegular(list);
  const Bytes& b = *image.slotData(5);
  EXPECT_EQ(b[2], 3);
  EXPECT_EQ(b[7], 3);
  EXPECT_EQ(b[12], 0x11);
  EXPECT_FALSE(image.getCM6_IncidenceRegular());
  // Encoding into an absent slot does nothing; it creates no buffer.
  image.setCM6_IncidenceRegular(list);
  EXPECT_FALSE(image.slotData(6));
  // getAllCameraData ends before the first absent slot.
  EXPECT_TRUE(image.getAllCameraData().empty());
}

// Values are rounded to tenths, halves away from zero, and limited: the centre to ±5, the lower
// range to -7 through 0 and the upper to 0 through 7. An allowance may use only what its range
// leaves of the 7, so -6.5 cuts -1.0 to -0.5, and 7.44, limited to 7, leaves 0. OFF and values
// with the wrong sign become 0.
TEST_P(SlotCodec, Q612RoundingKeepsValuesInsideTheMeterRange) {
  struct Case {
    Block in;
    Block out;
  };
  const Case cases[] = {
      {{{"1", "5.26"}, {"2", "-1.0"}, {"3", "-6.5"}, {"4", "7.44"}, {"5", "1.0"}},
       {{"1", "5"}, {"2", "-0.5"}, {"3", "-6.5"}, {"4", "7"}, {"5", "0"}}},
      {{{"1", "0.25"}, {"2", "-0.25"}, {"3", "-1"}, {"4", "1"}, {"5", "0.25"}},
       {{"1", "0.3"}, {"2", "-0.3"}, {"3", "-1"}, {"4", "1"}, {"5", "0.3"}}},
      {{{"1", "-9"}, {"2", "OFF"}, {"3", "-2.5"}, {"4", "OFF"}, {"5", "OFF"}},
       {{"1", "-5"}, {"2", "0"}, {"3", "-2.5"}, {"4", "0"}, {"5", "0"}}},
      {{{"1", "0"}, {"2", "1"}, {"3", "0.4"}, {"4", "-0.5"}, {"5", "-2"}},
       {{"1", "0"}, {"2", "0"}, {"3", "0"}, {"4", "0"}, {"5", "0"}}},
      {{{"1", "0"}, {"2", "-3"}, {"3", "-8"}, {"4", "9"}, {"5", "3"}},
       {{"1", "0"}, {"2", "0"}, {"3", "-7"}, {"4", "7"}, {"5", "0"}}},
  };
  mediaData image;
  image.setConnectionMeterID(3);
  for (const auto& c : cases) {
    mediaData::ISOValueList list{c.in};
    image.roundValue(1, list);
    for (const char* key : {"1", "2", "3", "4", "5"}) {
      SCOPED_TRACE(std::string(key) + " of " + c.in.at(key));
      EXPECT_EQ(list[0].at(key), c.out.at(key));
    }
    mediaData::ISOValueList unchanged{c.in};
    // Type 2 must leave the list as it is although the image still has a Q-612 ID: the argument
    // decides.
    image.roundValue(2, unchanged);
    EXPECT_EQ(unchanged[0], c.in);
  }
  // The adjustments use ±10 for the other families.
  EXPECT_EQ(mediaData::convReappearanceMinus("-8", 3), "-8");
  // The room left is -10 - (-7.5) = -2.5, so -4 is cut to that.
  EXPECT_EQ(mediaData::convAllowanceMinus("-4", "-7.5", 2), "-2.5");

  // AllRoundValue rounds every section of every slot on the Q-612 family only.
  image.createAllData({"7", "-1", "-2.5", "2.5", "1"});
  image.AllRoundValue(1);
  EXPECT_EQ(image.getCM3_reflectionFlash()->back().at("1"), "5");
  image.setConnectionMeterID(20);
  // Rebuilt after the ID change, because the earlier bytes were laid out for the Q-612.
  image.createAllData({"7", "-1", "-2.5", "2.5", "1"});
  // A copy, since a reference to the slot would be compared with itself.
  const Bytes before = *image.slotData(10);
  image.AllRoundValue(3);
  EXPECT_EQ(*image.slotData(10), before);
}

INSTANTIATE_TEST_SUITE_P(Locales, SlotCodec, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "DecimalComma" : "C"; });
