/*
 * Checks the EXIF reader against small photographs and raw byte blocks that each test builds,
 * writes into a temporary folder and reads back. The fixture's read() returns the status and
 * leaves the decoded entries in the shared list `values`, which the tests then search by tag or
 * compare in file order through tags(). Each read gives that list new contents, so what a lookup
 * returned is used before the next read. The last two tests need no file: they check the name
 * tables and the number formatting directly.
 */
#include "VKRExif_ExifReader.h"

#include "TempDir.h"
#include "PhotoTestFiles.h"
#include "TestPhotos.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using vkr_test::ByteOrder;
using vkr_test::ExifEntry;
using vkr_test::ExifSpec;

namespace {

using photo_test::Container;
using photo_test::name;
// Pairs with the container's name() in the trace messages, which then read like "JPEG MM". MM and
// II are the marks that open a big-endian and a little-endian TIFF header.
const char* name(ByteOrder o) {
  return o == ByteOrder::BigEndian ? "MM" : "II";
}

class ExifReaderTest : public ::testing::Test {
protected:
  // The path depends only on the file name and the container, so a second call with the same two
  // reuses it: read the file before writing the next one. A failed write is recorded as a test
  // failure, but the path is still returned.
  std::string write(const ExifSpec& spec, Container container, const std::string& file = "photo") {
    const vkr_test::RgbImage picture = vkr_test::quarters(16, 8);
    std::filesystem::path path;
    EXPECT_TRUE(photo_test::write(dir.path(), file, picture, spec, container, &path));
    return path.string();
  }

  // Writes the bytes exactly as given, for files that no ExifSpec describes. The caller's name is
  // used whole, with no extension added.
  std::string writeBytes(const std::vector<std::uint8_t>& bytes, const std::string& file) {
    const auto path = dir / file;
    EXPECT_TRUE(vkr_test::writeFile(path, bytes));
    return path.string();
  }

  // Uses a new reader each time but the same list. Tests that read several files compare the whole
  // list after each one, so they rely on a read replacing the earlier entries, not adding to them.
  VKRExif::Status read(const std::string& path) {
    return VKRExif_ExifReader().ReadExifValues(path, values);
  }

  // Keeps order and duplicates, so a comparison also shows where a sub-directory was entered and
  // whether a directory was walked twice.
  std::vector<std::uint64_t> tags() const {
    std::vector<std::uint64_t> result;
    for (const VKRExif_ExifValue& v : values) result.push_back(v.GetTag());
    return result;
  }

  vkr_test::TempDir dir{"exif-reader"};
  std::vector<VKRExif_ExifValue> values;
};

}  // namespace

TEST_F(ExifReaderTest, ReadsIfd0WithExifAndGpsDirectoriesInEitherByteOrderAndContainer) {
  for (Container container : {Container::Jpeg, Container::Tiff})
    for (ByteOrder order : {ByteOrder::BigEndian, ByteOrder::LittleEndian}) {
      SCOPED_TRACE(std::string(name(container)) + " " + name(order));
      ExifSpec spec;
      spec.byteOrder = order;
      spec.ifd0 = {
          ExifEntry::Ascii(0x010F, "Maker"), ExifEntry::Short(0x0112, {1}),
          ExifEntry::Short(0x8827, {100})};  // an out-of-place ISO in IFD0, after the Exif one
      spec.exif = {ExifEntry::Rational(0x829A, {{1, 250}}), ExifEntry::Short(0x8827, {400})};
      spec.gps = {ExifEntry::Byte(0x0000, {2, 3, 0, 0}), ExifEntry::Ascii(0x0001, "N")};
      ASSERT_EQ(read(write(spec, container)), VKRExif::Status::Normal);

      // IFD0 in file order, each sub-directory right after its pointer entry.
      std::vector<std::uint64_t> expected;
      // A TIFF keeps the picture's own tags, such as 0x0100 and 0x0101, in the same IFD0, so they
      // mix with the entries of the spec; a JPEG's IFD0 has only the latter. The pointers 0x8769
      // and 0x8825 are listed as entries too. 0x8827 comes twice: 400 from the Exif directory,
      // then 100 from IFD0.
      if (container == Container::Tiff)
        expected = {0x0100, 0x0101, 0x0102, 0x0103, 0x0106, 0x010F, 0x0111, 0x0112, 0x0115, 0x0116,
                    0x0117, 0x011C, 0x8769, 0x829A, 0x8827, 0x8825, 0x0000, 0x0001, 0x8827};
      else
        expected = {0x010F, 0x0112, 0x8769, 0x829A, 0x8827, 0x8825, 0x0000, 0x0001, 0x8827};
      EXPECT_EQ(tags(), expected);

      // The lookup answers with the first match in list order. The Exif directory is walked at its
      // pointer, before IFD0 reaches its own 0x8827, so the result is 400 and not 100.
      const VKRExif_ExifValue* iso = VKRExif_ExifAccessor::findExifValue(values, 0x8827);
      ASSERT_NE(iso, nullptr);
      EXPECT_EQ(iso->GetInt16Value(), 400);
      const VKRExif_ExifValue* maker = VKRExif_ExifAccessor::findExifValue(values, 0x010F);
      ASSERT_NE(maker, nullptr);
      EXPECT_EQ(maker->ToString(), "Maker");
      EXPECT_EQ(VKRExif_ExifAccessor::findExifValue(values, 0x0001)->ToString(), "N");
      EXPECT_EQ(VKRExif_ExifAccessor::findExifValue(values, 0x0000)->ToString(), "2, 3, 0, 0");
      EXPECT_EQ(VKRExif_ExifAccessor::findExifValue(values, 0x9999), nullptr);
    }
}

TEST_F(ExifReaderTest, DecodesEachValueTypeIntoValueAndText) {
  struct Case {
    const char* what;
    ExifEntry entry;
    // 64 bits wide because the same column must hold both 3000000000 and negative numbers such as
    // -70000.
    std::int64_t value;
    std::int64_t denominator;
    std::string text;
  };
  // For a list of integers the value is the last element while the text shows them all; for a list
  // of rationals both value and text come from the first. The denominator is 0 for everything that
  // is not a rational, and texts, UNDEFINED and floating-point entries leave the integer value at
  // 0. Three SHORTs take 6 bytes, more than the entry's 4-byte field, so they are stored elsewhere
  // and reached by offset.
  const std::vector<Case> cases = {
      {"SHORT of one", ExifEntry::Short(0x1001, {400}), 400, 0, "400"},
      {"SHORT of two keeps the last", ExifEntry::Short(0x1002, {100, 200}), 200, 0, "100, 200"},
      {"SHORT of three from an offset", ExifEntry::Short(0x1003, {1, 2, 3}), 3, 0, "1, 2, 3"},
      {"LONG above 2^31", ExifEntry::Long(0x1004, {3000000000}), 3000000000, 0, "3000000000"},
      {"BYTE", ExifEntry::Byte(0x1005, {7, 255}), 255, 0, "7, 255"},
      {"RATIONAL", ExifEntry::Rational(0x1006, {{1, 250}}), 1, 250, "1/250"},
      {"RATIONAL list takes the first", ExifEntry::Rational(0x1007, {{28, 10}, {5, 1}}), 28, 10,
       "28/10"},
      {"SRATIONAL negative", ExifEntry::SRational(0x1008, {{-5, 1}}), -5, 1, "-5/1"},
      {"SSHORT negative", ExifEntry::SShort(0x1009, {-3}), -3, 0, "-3"},
      {"SLONG negative", ExifEntry::SLong(0x100A, {-70000}), -70000, 0, "-70000"},
      {"SBYTE negative", ExifEntry::SByte(0x100B, {-1}), -1, 0, "-1"},
      {"ASCII up to its zero", ExifEntry::Ascii(0x100C, "Camera 1"), 0, 0, "Camera 1"},
      {"short ASCII inline", ExifEntry::Ascii(0x100D, "ab"), 0, 0, "ab"},
      {"UNDEFINED shows two bytes", ExifEntry::Undefined(0x100E, {0x30, 0x30, 0x32, 0x33, 0x31}), 0,
       0, "0x00003030"},
      {"FLOAT", ExifEntry::Float(0x100F, {1.5, -0.25}), 0, 0, "1.500000, -0.250000"},
      {"DFLOAT", ExifEntry::Double(0x1010, {2.125}), 0, 0, "2.125000"},
  };
  for (ByteOrder order : {ByteOrder::BigEndian, ByteOrder::LittleEndian}) {
    ExifSpec spec;
    spec.byteOrder = order;
    // All cases travel in one file, so each needs a tag of its own for the lookup below to find
    // it.
    for (const Case& c : cases) spec.exif.push_back(c.entry);
    ASSERT_EQ(read(write(spec, Container::Jpeg)), VKRExif::Status::Normal);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(name(order)) + " " + c.what);
      const VKRExif_ExifValue* v = VKRExif_ExifAccessor::findExifValue(values, c.entry.tag);
      ASSERT_NE(v, nullptr);
      EXPECT_EQ(v->GetType(), c.entry.type);
      // Must come back signed and wider than 32 bits, whatever the accessor's name says:
      // 3000000000 and -5 both have to survive.
      EXPECT_EQ(v->GetSInt32Value(), c.value);
      EXPECT_EQ(v->GetDenominator(), c.denominator);
      EXPECT_EQ(v->ToString(), c.text);
    }
  }
}

TEST_F(ExifReaderTest, RationalsDecodeWithAndWithoutSign) {
  ExifSpec spec;
  // Three rationals: a negative one (-5/3, tag 0x9201), an ordinary one (1/250, tag 0x829A) and
  // one with a denominator of 0 (tag 0x9204).
  spec.shutterSpeedValue(-5, 3).exposureTime(1, 250).set(spec.exif,
                                                         ExifEntry::Rational(0x9204, {{1, 0}}));
  ASSERT_EQ(read(write(spec, Container::Tiff)), VKRExif::Status::Normal);

  // 9 is neither of the answers 0 and 1, so it shows whether the call wrote to ok at all. It is
  // set again before the checks that follow.
  std::uint8_t ok = 9;
  const VKRExif_ExifValue* tv = VKRExif_ExifAccessor::findExifValue(values, 0x9201);
  ASSERT_NE(tv, nullptr);
  EXPECT_DOUBLE_EQ(tv->GetSRationalValue(&ok), -5.0 / 3.0);
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(tv->GetSInt16Value(), -5);
  // The low 16 bits of -5, taken unsigned: 65536 - 5 = 65531 = 0xFFFB.
  EXPECT_EQ(tv->GetInt16Value(), 0xFFFB);
  // Taken unsigned, the numerator is its 32-bit pattern.
  EXPECT_DOUBLE_EQ(tv->GetRationalValue(&ok), 4294967291.0 / 3.0);

  const VKRExif_ExifValue* time = VKRExif_ExifAccessor::findExifValue(values, 0x829A);
  ok = 9;
  EXPECT_DOUBLE_EQ(time->GetRationalValue(&ok), 0.004);
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(time->GetInt32Value(), 1);
  EXPECT_EQ(time->GetDenominator(), 250);

  // A zero denominator gives 0.0 with ok set to 0, so only ok tells it from a true zero.
  const VKRExif_ExifValue* zero = VKRExif_ExifAccessor::findExifValue(values, 0x9204);
  ok = 9;
  EXPECT_EQ(zero->GetRationalValue(&ok), 0.0);
  EXPECT_EQ(ok, 0);

  // Not a rational: 0.0 and ok untouched.
  spec = ExifSpec();
  spec.iso(400);
  ASSERT_EQ(read(write(spec, Container::Tiff, "short")), VKRExif::Status::Normal);
  ok = 9;
  EXPECT_EQ(VKRExif_ExifAccessor::findExifValue(values, 0x8827)->GetRationalValue(&ok), 0.0);
  EXPECT_EQ(ok, 9);
}

TEST_F(ExifReaderTest, AnswersTheStatusOfEachKindOfFile) {
  const vkr_test::RgbImage picture = vkr_test::quarters(16, 8);
  // The block starts at the TIFF header, which the edits below rely on: bytes 0-1 are the order
  // mark, 2-3 the number 42, 4-7 the offset of IFD0, and 8-9 the entry count of IFD0, which lies
  // at offset 8.
  const std::vector<std::uint8_t> block = vkr_test::buildExifBlock(ExifSpec().iso(200));

  vkr_test::JpegOptions foreignApp1;
  // 0xE1 is APP1, the marker EXIF also uses. The first APP1 decides: the expected status is a
  // format error even though an EXIF block was passed to the encoder as well.
  foreignApp1.segmentsBefore = {{0xE1, {'h', 't', 't', 'p', ':', '/', '/', 'n', 's', 0}}};
  vkr_test::JpegOptions jfifFirst;
  // APP0 (0xE0) and a comment (0xFE) are other markers, which the reader has to step over to reach
  // the EXIF segment.
  jfifFirst.segmentsBefore = {{0xE0, {'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0}},
                              {0xFE, {'h', 'i'}}};
  vkr_test::JpegOptions noExif;
  noExif.withExif = false;

  std::vector<std::uint8_t> zeroIfd0 = block;
  zeroIfd0[4] = zeroIfd0[5] = zeroIfd0[6] = zeroIfd0[7] = 0;
  std::vector<std::uint8_t> emptyIfd0 = block;
  emptyIfd0[8] = emptyIfd0[9] = 0;
  std::vector<std::uint8_t> badMagic = block;
  // The block is big-endian, so 42 is stored as 0, 42 and its low byte is byte 3.
  badMagic[3] = 43;
  const std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13};

  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    VKRExif::Status status;
  };
  const std::vector<Case> cases = {
      {"JPEG with EXIF after JFIF and a comment",
       vkr_test::encodeJpeg(picture.view(), &block, jfifFirst), VKRExif::Status::Normal},
      {"JPEG whose first APP1 is not EXIF",
       vkr_test::encodeJpeg(picture.view(), &block, foreignApp1), VKRExif::Status::FileFormatError},
      {"JPEG without APP1", vkr_test::encodeJpeg(picture.view(), nullptr, noExif),
       VKRExif::Status::NoExifInfo},
      {"TIFF header with IFD0 offset 0", zeroIfd0, VKRExif::Status::NoExifInfo},
      {"directory with a count of 0", emptyIfd0, VKRExif::Status::FileFormatError},
      {"PNG", png, VKRExif::Status::FileTypeError},
      {"shorter than 8 bytes", {0xFF, 0xD8, 0xFF}, VKRExif::Status::FileTypeError},
      {"TIFF order mark with another number", badMagic, VKRExif::Status::FileTypeError},
      {"JPEG start marker only",
       {0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x10, 'E', 'x'},
       VKRExif::Status::FileFormatError},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].what);
    ASSERT_FALSE(cases[i].bytes.empty());
    // These files are named case0, case1 and so on with no extension, so the status has to come
    // from their content.
    EXPECT_EQ(read(writeBytes(cases[i].bytes, "case" + std::to_string(i))), cases[i].status);
  }
  EXPECT_EQ(read((dir / "missing.jpg").string()), VKRExif::Status::FileOpenError);
  EXPECT_EQ(read(dir.path().string()), VKRExif::Status::FileOpenError);
  // A pipe under a photograph's name: refused at once, not waited on for a writer.
  const std::string pipe = (dir / "pipe.jpg").string();
  // The lambda fills `values` on another thread, but readFromFifo returns only once that thread
  // has finished. If the read hangs or the pipe cannot be made, it gives nothing, which does not
  // equal the status, so the check fails.
  EXPECT_EQ(photo_test::readFromFifo(pipe, [&] { return read(pipe); }),
            VKRExif::Status::FileOpenError);
}

TEST_F(ExifReaderTest, HostileDirectoriesEndTheirWalkAndKeepWhatWasRead) {
  // Directories point back to IFD0 (offset 8) and to themselves.
  ExifSpec loop;
  loop.ifd0 = {ExifEntry::Ascii(0x010F, "Maker"), ExifEntry::Raw(0x8825, vkr_test::kLong, 1, 8)};
  loop.exif = {ExifEntry::Short(0x8827, {800}), ExifEntry::Raw(0x8769, vkr_test::kLong, 1, 8)};
  ASSERT_EQ(read(write(loop, Container::Jpeg, "loop")), VKRExif::Status::Normal);
  // The pointers back to offset 8 stay in the list as entries but are not followed again. The walk
  // is 0x010F, the pointer 0x8769, that directory's own 0x8769 and 0x8827, then 0x8825 from IFD0.
  EXPECT_EQ(tags(), (std::vector<std::uint64_t>{0x010F, 0x8769, 0x8769, 0x8827, 0x8825}));

  // A value lying past the end of the file, and one whose size overflows any buffer:
  // the entries stay, without a value, and nothing is allocated for them.
  // A value too long for the entry at offset 0 is read from the header, never from
  // the entry's 4 bytes.
  ExifSpec past;
  // The second entry claims 0xFFFFFFFF doubles of 8 bytes, about 32 GiB, a size that does not fit
  // in 32 bits.
  past.exif = {ExifEntry::Raw(0x9003, vkr_test::kAscii, 20, 0x7FFFFFF0),
               ExifEntry::Raw(0x9004, vkr_test::kDouble, 0xFFFFFFFF, 40),
               ExifEntry::Short(0x8827, {1600}), ExifEntry::Raw(0xC100, vkr_test::kByte, 6, 0)};
  ASSERT_EQ(read(write(past, Container::Tiff, "past")), VKRExif::Status::Normal);
  // The first six bytes of the file: "MM" (77, 77), the number 42 as 0, 42, and the upper half of
  // the IFD0 offset.
  EXPECT_EQ(VKRExif_ExifAccessor::findExifValue(values, 0xC100)->ToString(), "77, 77, 0, 42, 0, 0");
  ASSERT_NE(VKRExif_ExifAccessor::findExifValue(values, 0x9003), nullptr);
  EXPECT_EQ(VKRExif_ExifAccessor::findExifValue(values, 0x9003)->ToString(), "");
  // The count stays as the file states it, even when no value could be read for it.
  EXPECT_EQ(VKRExif_ExifAccessor::findExifValue(values, 0x9004)->GetCount(), 0xFFFFFFFFu);
  EXPECT_EQ(VKRExif_ExifAccessor::findExifValue(values, 0x8827)->GetInt16Value(), 1600);

  // Texts stay within their budget: a real's text can be forty times its eight bytes.
  // A long list's text ends on a whole element; values are decoded beyond the budget.
  ExifSpec longTexts;
  // With six decimals, -1.7e308 takes 317 characters, so 70000 of them would make about 22 MB of
  // text from 560000 bytes. The short entries around the two lists show that their neighbours
  // still decode.
  longTexts.exif = {ExifEntry::Short(0x8827, {200, 400}),
                    ExifEntry::Double(0x1010, std::vector<double>(70000, -1.7e308)),
                    ExifEntry::Double(0x1011, std::vector<double>(70000, 1.7e308)),
                    ExifEntry::Short(0x8830, {3})};
  ASSERT_EQ(read(write(longTexts, Container::Tiff, "texts")), VKRExif::Status::Normal);
  std::uint64_t textBytes = 0;
  // Summed over all entries because the limit holds for a whole read, not for each value.
  for (const VKRExif_ExifValue& v : values) textBytes += v.ToString().size();
  EXPECT_LE(textBytes, VKRExif::kMaxExifTextBytesPerRead);
  EXPECT_EQ(VKRExif_ExifAccessor::findExifValue(values, 0x8827)->ToString(), "200, 400");
  const std::string& reals = VKRExif_ExifAccessor::findExifValue(values, 0x1010)->ToString();
  ASSERT_GT(reals.size(), 1000u);
  EXPECT_EQ(reals.substr(0, 2), "-1");
  // Every real ends in six decimals, so a text cut inside a number or after a separator would not
  // end this way.
  EXPECT_EQ(reals.substr(reals.size() - 7), ".000000");
  EXPECT_EQ(VKRExif_ExifAccessor::findExifValue(values, 0x8830)->GetInt16Value(), 3);

  // An Exif directory pointer past the end: a failure inside a sub-directory does not
  // fail the read.
  ExifSpec lostExif;
  lostExif.ifd0 = {ExifEntry::Raw(0x8769, vkr_test::kLong, 1, 0x00FFFFFF),
                   ExifEntry::Short(0x8830, {3})};
  ASSERT_EQ(read(write(lostExif, Container::Jpeg, "lost")), VKRExif::Status::Normal);
  // The entry after the bad pointer is still read, and the pointer itself stays in the list.
  EXPECT_EQ(tags(), (std::vector<std::uint64_t>{0x8769, 0x8830}));

  // IFD0 states more entries than the file holds.
  std::vector<std::uint8_t> block = vkr_test::buildExifBlock(ExifSpec().orientation(6));
  // The count becomes 65535. Unlike a failure in a sub-directory, one in IFD0 fails the read, yet
  // the entries decoded before it are kept.
  block[8] = 0xFF;
  block[9] = 0xFF;
  EXPECT_EQ(read(writeBytes(block, "count.tif")), VKRExif::Status::FileFormatError);
  ASSERT_FALSE(values.empty());
  EXPECT_EQ(values.front().GetTag(), 0x0112u);

  // IFD0 offset past the end of the file.
  block = vkr_test::buildExifBlock(ExifSpec().orientation(6));
  // The top byte of the big-endian offset, which turns 8 into 0x10000008.
  block[4] = 0x10;
  EXPECT_EQ(read(writeBytes(block, "offset.tif")), VKRExif::Status::FileFormatError);
}

// Types 1 to 12 have names; 0 and 13 lie just outside and give "---". An unknown tag gives an
// empty name, and the unknown type 13 still counts as 8 bytes per value.
TEST(ExifNames, GivesTitlesAndTypeNames) {
  EXPECT_EQ(VKRExif::GetTagName(0x829A), "Exposure Time");
  EXPECT_EQ(VKRExif::GetTagName(0x8827), "Photographic Sensitivity");
  EXPECT_EQ(VKRExif::GetTagName(0xBEEF), "");
  EXPECT_EQ(VKRExif::GetValueTypeName(1), "BYTE");
  EXPECT_EQ(VKRExif::GetValueTypeName(10), "SRATIONAL");
  EXPECT_EQ(VKRExif::GetValueTypeName(12), "DFLOAT");
  EXPECT_EQ(VKRExif::GetValueTypeName(0), "---");
  EXPECT_EQ(VKRExif::GetValueTypeName(13), "---");
  EXPECT_EQ(VKRExif_ExifUtility::GetValueSizeByte(5), 8u);
  EXPECT_EQ(VKRExif_ExifUtility::GetValueSizeByte(11), 4u);
  EXPECT_EQ(VKRExif_ExifUtility::GetValueSizeByte(13), 8u);
}

// An empty format means plain decimal for itoa and six decimals for dtoa. atox takes hexadecimal
// with or without 0x, and one bad digit makes the whole result 0: "0x1G" does not give 1.
TEST(ExifDataUtility, FormatsWithoutTheProcessLocale) {
  EXPECT_EQ(VKRExif_DataUtility::itoa(-42, ""), "-42");
  EXPECT_EQ(VKRExif_DataUtility::itoa(255, "0x%08x"), "0x000000ff");
  EXPECT_EQ(VKRExif_DataUtility::dtoa(0.004, ""), "0.004000");
  EXPECT_EQ(VKRExif_DataUtility::dtoa(102400.0, "%.0f"), "102400");
  EXPECT_EQ(VKRExif_DataUtility::dtoa(2.5, "F%.1f"), "F2.5");
  EXPECT_EQ(VKRExif_DataUtility::atoi("17"), 17);
  EXPECT_EQ(VKRExif_DataUtility::atox("0x1A"), 26u);
  EXPECT_EQ(VKRExif_DataUtility::atox("ff"), 255u);
  EXPECT_EQ(VKRExif_DataUtility::atox("0x1G"), 0u);
}
