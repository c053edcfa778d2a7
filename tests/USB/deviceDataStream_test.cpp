// The command layer's helpers: reply codes, hexadecimal conversion, comparisons, progress.
#include "deviceDataStream.h"

#include <gtest/gtest.h>

#include "LinkRig.h"

// The field is read as a 16-bit two's complement number, but just FFFC to FFFF count as codes:
// 0xFFFC is 65532, less 65536 gives -4. FFFB, ordinary data and a field of three characters give
// 0.
TEST(deviceDataStream, AnswersReplyCodes) {
  const struct {
    const char* field;
    int code;
  } cases[] = {{"FFFC", -4}, {"FFFD", -3}, {"FFFE", -2}, {"FFFF", -1},
               {"FFFB", 0},  {"FFF0", 0},  {"0011", 0},  {"FFF", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    EXPECT_EQ(deviceDataStream::checkResponse(c.field), c.code);
  }
}

TEST(deviceDataStream, ConvertsHexadecimalDigits) {
  std::uint8_t b = 0;
  deviceDataStream::charToHex(&b, "a7");
  EXPECT_EQ(b, 0xA7);
  deviceDataStream::charToHex(&b, "A7");
  EXPECT_EQ(b, 0xA7);
  deviceDataStream::charToHex(&b, "G1");  // not a digit: 0 for that half
  EXPECT_EQ(b, 0x01);
  char two[2];
  deviceDataStream::hexToChar(two, 0x3B);
  EXPECT_EQ(std::string(two, 2), "3B");

  std::vector<std::uint8_t> bytes;
  // "1A2" is taken as "01A2", giving 0x01 and 0xA2. The next call replaces these bytes and does
  // not append to them.
  deviceDataStream::charToHexCStr(bytes, "1A2");  // odd length: a leading 0
  EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0x01, 0xA2}));
  deviceDataStream::charToHexCStr(bytes, "AB");  // fewer than three: copied
  EXPECT_EQ(bytes, (std::vector<std::uint8_t>{'A', 'B'}));
}

TEST(deviceDataStream, ComparesPartsOfReplies) {
  const deviceDataStream::deviceReply reply{'W', '0', '0', '0', '2', '0'};
  // The pair is offset and length, so {1, 5} skips the W. An empty range matches an empty text,
  // and {4, 3} needs index 6 while the reply ends at 5.
  EXPECT_TRUE(deviceDataStream::compareData("00020", reply, {1, 5}));
  EXPECT_FALSE(deviceDataStream::compareData("00021", reply, {1, 5}));
  EXPECT_TRUE(deviceDataStream::compareData("", reply, {3, 0}));
  EXPECT_FALSE(deviceDataStream::compareData("200", reply, {4, 3}));  // past the reply
}

TEST(deviceDataStream, SetsProgressMaximumPerOperation) {
  linkrig::Rig rig(11);
  // A count of 0 selects the default of 1336, while 70 is taken as the maximum itself.
  const struct {
    const char* what;
    std::function<void()> clear;
    double maximum;
  } cases[] = {
      {"612 x5", [&] { rig.stream.clearProgressFor612(5); }, 1336},
      {"612 x-1", [&] { rig.stream.clearProgressFor612(-1); }, 16},
      {"314 x10", [&] { rig.stream.clearProgressFor314(10); }, 13411},
      {"default 0", [&] { rig.stream.clearProgress(0); }, 1336},
      {"given 70", [&] { rig.stream.clearProgress(70); }, 70},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.clear();
    // One rig serves all cases, so each call must overwrite the maximum of the one before, in the
    // stream and in the progress receiver alike, and set the loaded size back to 0.
    EXPECT_EQ(rig.stream.progressMaximum(), c.maximum);
    EXPECT_EQ(rig.progress.maximum.load(), c.maximum);
    EXPECT_EQ(rig.stream.accsessLoadDataSize(), 0);
  }
}
