/*
 * Checks how a meter image turns setting texts, held by key, into setting bytes and back. A test
 * first gives the image its meter ID, and for some tables also radio and firmware, because these
 * choose the row table; it then writes texts, inspects the bytes and decodes them again. Custom
 * settings are one packed four-byte word for IDs 2 and 3 and one byte per row for the other
 * tables, while user settings sit at fixed offsets in a single buffer. The parameterised tests
 * expect the same texts and bytes under both locales.
 */
#include "DecimalCommaLocale.h"
#include "MeterTestSettings.h"
#include "VKRFlexListBuffer.h"
#include "mediaData.h"

#include <gtest/gtest.h>

namespace {

using Bytes = mediaData::Bytes;

class SettingCodec : public ::testing::TestWithParam<bool> {
protected:
  // GetParam is already valid while members are initialised, and the locale object lives until the
  // test body has finished.
  metertest::DecimalCommaLocale locale{GetParam()};
};

customUserSettingData values(std::initializer_list<std::pair<const char*, const char*>> kv) {
  customUserSettingData d;
  for (const auto& [k, v] : kv) d.setStringValue(std::string(v), k);
  return d;
}

// Assembles four bytes, lowest first, without a bounds check, so pos + 3 must lie inside b. The
// top byte is widened to unsigned before its shift, since as an int a value of 0x80 or more would
// move into the sign bit. For example C0 5D 00 00 gives 0x5DC0, which is 24000.
std::uint32_t le32(const Bytes& b, std::size_t pos) {
  return b[pos] | b[pos + 1] << 8 | b[pos + 2] << 16 | static_cast<std::uint32_t>(b[pos + 3]) << 24;
}

// One image per custom table: meter ID, radio presence and type, firmware.
struct TableCase {
  int meterID, umu, type;
  const char* firmware;
};
const TableCase kEveryCustomTable[] = {
    {2, 0, 0, "10"},  {3, 0, 0, "10"},  {10, 0, 0, "10"}, {11, 0, 0, "10"},
    {12, 0, 0, "10"}, {13, 0, 0, "10"}, {20, 0, 0, "15"}, {20, 0, 0, "16"},
    {20, 1, 2, "15"}, {20, 1, 2, "16"}, {20, 1, 1, "15"}, {20, 1, 1, "16"},
    {20, 1, 4, "15"}, {20, 1, 4, "16"}, {20, 1, 5, "15"}, {20, 1, 5, "16"}};

}  // namespace

TEST(SettingValues, ContainerKeepsTextsAndReadsLow16Bits) {
  customUserSettingData d;
  EXPECT_EQ(d.getUShortValue("MSS"), 0);
  EXPECT_FALSE(d.isValidIndex("MSS"));
  d.setStringValue(std::string("70000"), "A");
  d.setStringValue(std::string("-1"), "B");
  d.setStringValue(std::string(" 12abc"), "C");
  d.setStringValue(std::string("x"), "D");
  // 70000 - 65536 = 4464, and -1 has all sixteen low bits set. Leading spaces are skipped, reading
  // stops at the first character that is no digit, and a text without digits gives 0.
  EXPECT_EQ(d.getUShortValue("A"), 4464);
  EXPECT_EQ(d.getUShortValue("B"), 65535);
  EXPECT_EQ(d.getUShortValue("C"), 12);
  EXPECT_EQ(d.getUShortValue("D"), 0);
  // A null text leaves the old value in place instead of clearing it.
  d.setStringValue(std::nullopt, "A");
  EXPECT_EQ(d.getStringValue("A"), "70000");
  d.setUShortValue(7, "A");
  EXPECT_EQ(d.getStringValue("A"), "7");
  EXPECT_TRUE(d.isValidIndex("A"));
  EXPECT_FALSE(d.getStringValue("Z"));
}

TEST_P(SettingCodec, Q612CustomWordsPackTheirBitFields) {
  mediaData image;
  image.setConnectionMeterID(2);
  image.setCustomSettingData(values({{"ASSV", "1"}, {"LMMCS", "2"}}));
  EXPECT_EQ(*image.customSettingBytes(), (Bytes{0x04, 0x00, 0x00, 0x08}));

  // Two-bit fields keep their low bits; keys without a value are 0.
  image.setCustomSettingData(values({{"MSS", "7"}}));
  // MSS starts at bit 3 of the first byte: 7 & 3 = 3 and 3 << 3 = 0x18. The last byte is 0 again,
  // so an encode rebuilds the word rather than merging into the earlier one.
  EXPECT_EQ(*image.customSettingBytes(), (Bytes{0x18, 0x00, 0x00, 0x00}));

  image.setConnectionMeterID(3);
  // All seventeen rows of ID 3 are listed, zeros included, because decoding gives a value for each
  // row and the result is compared with this set as a whole.
  const auto cine = values({{"ISO2", "2"},
                            {"MSS", "2"},
                            {"CPD", "3"},
                            {"VKRV", "1"},
                            {"APOFF", "3"},
                            {"ILLUD", "2"},
                            {"ILMMS", "1"},
                            {"LUMMS", "3"},
                            {"LMMCS", "1"},
                            {"ASSV", "0"},
                            {"PMS", "0"},
                            {"EVMS", "0"},
                            {"FAMS", "0"},
                            {"MMUSS", "0"},
                            {"AVCM", "0"},
                            {"DRSD", "0"},
                            {"CVDEF", "0"}});
  image.setCustomSettingData(cine);
  EXPECT_EQ(*image.customSettingBytes(), (Bytes{0x12, 0x46, 0x63, 0x07}));
  EXPECT_EQ(image.getCustomSettingData(), cine);

  // The bits that belong to no row are ignored.
  image.setConnectionMeterID(2);
  image.setCustomSettingBytes(Bytes{0x00, 0x80, 0xF3, 0xF3});
  const auto decoded = image.getCustomSettingData();
  EXPECT_EQ(decoded.count(), 14u);
  EXPECT_EQ(decoded.getStringValue("APOFF"), "3");
  EXPECT_EQ(decoded.getStringValue("LMMCS"), "0");
  EXPECT_EQ(decoded.getStringValue("VKRV"), "0");
}

TEST_P(SettingCodec, EveryCustomTableRoundTripsOneBytePerRow) {
  for (const auto& c : kEveryCustomTable) {
    SCOPED_TRACE(std::to_string(c.meterID) + "/" + std::to_string(c.umu) + "/" +
                 std::to_string(c.type) + "/" + c.firmware);
    mediaData image;
    image.setConnectionMeterID(c.meterID);
    image.setRfModuleUmu(c.umu);
    image.setRfModuleSyuBT(c.type);
    image.setFirmWareVersion(std::string(c.firmware));
    const _VKRFLexListBuffer* table =
        meter::customTableFor(c.meterID, c.umu, c.type, std::string(c.firmware));
    ASSERT_NE(table, nullptr);
    const customUserSettingData in = metertest::lastChoices(table);
    image.setCustomSettingData(in);
    const std::size_t rows = meter::flexListRowCount(table);
    EXPECT_EQ(image.customSettingBytes()->size(), c.meterID <= 3 ? 4u : rows);
    EXPECT_EQ(image.getCustomSettingData(), in);
  }
  // A new image has no meter ID and so no table: encoding yields an empty buffer and decoding no
  // values.
  mediaData none;
  none.setCustomSettingData(values({{"DIST", "1"}}));
  EXPECT_TRUE(none.customSettingBytes()->empty());
  EXPECT_EQ(none.getCustomSettingData().count(), 0u);
}

TEST_P(SettingCodec, Q314CustomBytesAreTheLow8Bits) {
  mediaData image;
  image.setConnectionMeterID(10);
  image.setCustomSettingData(values({{"DIST", "300"}}));
  ASSERT_EQ(image.customSettingBytes()->size(), 21u);
  // 300 is 0x12C, of which the byte keeps 0x2C, or 44; the upper bits are lost for good.
  EXPECT_EQ((*image.customSettingBytes())[0], 44);
  EXPECT_EQ(image.getCustomSettingData().getStringValue("DIST"), "44");
  // A buffer shorter than the table gives values only for the rows it holds.
  image.setCustomSettingBytes(Bytes{1, 2});
  const auto partial = image.getCustomSettingData();
  EXPECT_EQ(partial.count(), 2u);
  EXPECT_EQ(partial.getStringValue("FRDI"), "2");
}

TEST_P(SettingCodec, UserSettingsExistOnlyOnTheQ314AndQ905) {
  mediaData image;
  image.setConnectionMeterID(2);
  // Raw bytes are stored whatever the meter ID; only the conversion needs a user table. With ID 2
  // decoding gives nothing, and encoding leaves the stored bytes as they were.
  image.setUserSettingBytes(Bytes{1, 2, 3});
  EXPECT_FALSE(image.getUserSettingData());
  image.setUserSettingData(values({{"USFRUS01", "1"}}));
  EXPECT_EQ(*image.userSettingBytes(), (Bytes{1, 2, 3}));
  image.setConnectionMeterID(-1);
  EXPECT_FALSE(image.getUserSettingData());
}

// Keys ending in FR and AS are stored as thousandths in four bytes, those ending in FC as tenths
// in two. ID 20 prints thousandths with three decimals throughout, while ID 11 drops trailing
// zeros unless the value is whole, so 172800 becomes 172.8 but 180000 becomes 180.000. Tenths
// print one decimal on both.
TEST_P(SettingCodec, UserValueTextsFollowTheFamily) {
  struct Case {
    const char* key;
    // A switch byte and its four-byte value form a record of 5, so USFRUS20FR is at 1 + 19 * 5 =
    // 96. USFIUS records take 35 bytes each from 200, which puts USFIUS30FC at 233 + 29 * 35 =
    // 1248.
    std::size_t offset;
    const char* in;
    std::int64_t stored;  // as the buffer holds it
    const char* q314;     // decoded on a Q-314
    const char* q905;     // decoded on a Q-905
  };
  const Case cases[] = {
      {"USFRUS01FR", 1, "29.97", 29970, "29.97", "29.970"},
      {"USFRUS02FR", 6, "23.976", 23976, "23.976", "23.976"},
      {"USFRUS03FR", 11, "24.000", 24000, "24.000", "24.000"},
      {"USFRUS20FR", 96, "1.001", 1001, "1.001", "1.001"},
      {"USSAUS01AS", 101, "172.8", 172800, "172.8", "172.800"},
      {"USSAUS20AS", 196, "180", 180000, "180.000", "180.000"},
      {"USSAUS05AS", 121, "-0.5", -500, "-0.5", "-0.500"},
      {"USFIUS01FC", 233, "-0.4", -4, "-0.4", "-0.4"},
      {"USFIUS02FC", 268, "-2.1", -21, "-2.1", "-2.1"},
      {"USFIUS03FC", 303, "0", 0, "0.0", "0.0"},
      {"USFIUS30FC", 1248, "2", 20, "2.0", "2.0"},
  };
  for (int meterID : {11, 20}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::to_string(meterID) + " " + c.key + " " + c.in);
      mediaData image;
      image.setConnectionMeterID(meterID);
      image.setUserSettingData(values({{c.key, c.in}}));
      const Bytes& b = *image.userSettingBytes();
      ASSERT_EQ(b.size(), mediaData::kUserSettingSize);
      const bool correction = std::string(c.key).ends_with("FC");
      // The 16-bit cast restores the sign: FC FF reads as 65532 in an int and as -4 after the
      // cast.
      const std::int64_t stored =
          correction ? static_cast<std::int16_t>(b[c.offset] | b[c.offset + 1] << 8)
                     : static_cast<std::int32_t>(le32(b, c.offset));
      EXPECT_EQ(stored, c.stored);
      const auto decoded = image.getUserSettingData();
      ASSERT_TRUE(decoded);
      EXPECT_EQ(decoded->getStringValue(c.key), meterID == 20 ? c.q905 : c.q314);
    }
  }
  // "-0.4" is stored as the bytes FC FF.
  mediaData image;
  image.setConnectionMeterID(13);
  image.setUserSettingData(values({{"USFIUS01FC", "-0.4"}}));
  EXPECT_EQ((*image.userSettingBytes())[233], 0xFC);
  EXPECT_EQ((*image.userSettingBytes())[234], 0xFF);
}

TEST_P(SettingCodec, UserSwitchesAndFilterNamesHaveTheirPlaces) {
  mediaData image;
  image.setConnectionMeterID(20);
  image.setUserSettingData(values({{"USFRUS02", "1"},
                                   {"USSAUS01", "1"},
                                   {"USFIUS01", "1"},
                                   {"USFIUS01FN", "ND0.3"},
                                   {"USFIUS30FN", "1234567890123456789012345678901234"}}));
  const Bytes& b = *image.userSettingBytes();
  EXPECT_EQ(b[5], 1);
  EXPECT_EQ(b[100], 1);
  EXPECT_EQ(b[200], 1);
  EXPECT_EQ(std::string(b.begin() + 201, b.begin() + 206), "ND0.3");
  for (std::size_t i = 206; i < 233; ++i) EXPECT_EQ(b[i], 0) << i;
  // A longer name keeps 31 characters and its terminating zero.
  const std::size_t last = 200 + 35 * 29 + 1;
  EXPECT_EQ(std::string(b.begin() + last, b.begin() + last + 31),
            "1234567890123456789012345678901");
  EXPECT_EQ(b[last + 31], 0);
  const auto decoded = image.getUserSettingData();
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->getStringValue("USFIUS01FN"), "ND0.3");
  EXPECT_EQ(decoded->getStringValue("USFIUS01"), "1");
  EXPECT_EQ(decoded->getStringValue("USFIUS02"), "0");
  EXPECT_EQ(decoded->getStringValue("USFR"), "");
  EXPECT_EQ(decoded->count(), 173u);
}

TEST_P(SettingCodec, TableDefaultsRoundTripForBothUserTables) {
  for (int meterID : {10, 20}) {
    SCOPED_TRACE(meterID);
    mediaData image;
    image.setConnectionMeterID(meterID);
    customUserSettingData defaults;
    for (const _VKRFLexListBuffer* row = meter::userTableFor(meterID); row->key; ++row)
      defaults.setStringValue(std::string(row->defaultValue), row->key);
    image.setUserSettingData(defaults);
    // Copied, not referenced, because the second encode overwrites the image's buffer and the
    // comparison needs the earlier bytes.
    const Bytes first = *image.userSettingBytes();
    ASSERT_EQ(first.size(), mediaData::kUserSettingSize);
    const auto decoded = image.getUserSettingData();
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->getStringValue("USFRUS07FR"), "24.000");
    EXPECT_EQ(decoded->getStringValue("USSAUS07AS"), "180.000");
    EXPECT_EQ(decoded->getStringValue("USFIUS25FN"), "User Filter 25");
    image.setUserSettingData(*decoded);
    EXPECT_EQ(*image.userSettingBytes(), first);
  }
}

TEST_P(SettingCodec, ShortUserBufferGivesValuesOnlyForWholeRows) {
  mediaData image;
  image.setConnectionMeterID(12);
  // Seven bytes hold the first record in 0 to 4, the second switch in 5 and only one of the four
  // bytes of USFRUS02FR. That row gets no value at all instead of a number padded with zeros.
  Bytes b(7, 0);
  b[0] = 1;
  b[1] = 0xC0;
  b[2] = 0x5D;  // 24000
  image.setUserSettingBytes(b);
  const auto decoded = image.getUserSettingData();
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->getStringValue("USFRUS01"), "1");
  EXPECT_EQ(decoded->getStringValue("USFRUS01FR"), "24.000");
  EXPECT_EQ(decoded->getStringValue("USFRUS02"), "0");
  EXPECT_FALSE(decoded->getStringValue("USFRUS02FR"));
  EXPECT_FALSE(decoded->getStringValue("USFIUS30FC"));
}

// The whole key has to match: a trailing space, a number outside the group's range, another suffix
// or a letter in place of a digit is refused.
TEST(SettingKeys, KindTestsCompareExactly) {
  EXPECT_TRUE(mediaData::isUSFR("USFR"));
  EXPECT_FALSE(mediaData::isUSFR("USFR "));
  EXPECT_TRUE(mediaData::isUSFRUS("USFRUS20"));
  EXPECT_FALSE(mediaData::isUSFRUS("USFRUS21"));
  EXPECT_FALSE(mediaData::isUSFRUS("USFRUS00"));
  EXPECT_TRUE(mediaData::isUSFIUS("USFIUS30"));
  EXPECT_FALSE(mediaData::isUSFIUS("USFIUS31"));
  EXPECT_TRUE(mediaData::isUSSAUSAS("USSAUS01AS"));
  EXPECT_FALSE(mediaData::isUSSAUSAS("USSAUS01FR"));
  EXPECT_TRUE(mediaData::isUSFIUSFN("USFIUS30FN"));
  EXPECT_FALSE(mediaData::isUSFIUSFC("USFIUS3AFC"));
}

INSTANTIATE_TEST_SUITE_P(Locales, SettingCodec, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "DecimalComma" : "C"; });
