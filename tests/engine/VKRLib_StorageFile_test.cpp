/*
 * Exercises VKRLib_StorageFile on real files and checks status codes, returned values and the
 * exact bytes on disk. Most tests prepare a file with WriteAll and read it through the typed
 * calls, or write through the typed calls, Close, and compare ReadAll with a byte list. Close
 * comes before ReadAll because written bytes can still sit in the stream's buffer. Output
 * variables start with a value the file can't yield, so a failed call that touches them shows up.
 * The open count is shared by all instances, so tests compare it with the count taken at their
 * start.
 */
#include "VKRLib_StorageFile.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "StorageTestFolder.h"

namespace {

using Bytes = std::vector<unsigned char>;

// The file object's constructor takes the address of this result, so the tests keep it in a local
// declared before the file, which therefore outlives it.
VKRLib_FileSpecify4html Location(const std::string& path) {
  return VKRLib_FileSpecify4html(path.c_str());
}

// A value and its eight stored bytes: a signed 16-bit power of two, low byte first, then 48 bits,
// also low byte first. The lower 47 of those hold the fraction times 1e14 and the top one the
// sign. For example -2.5 is -0.625 * 2^2, so the exponent bytes are 02 00, and 62500000000000 is
// 0x38D7EA4C6800, whose top byte 0x38 becomes 0xB8 with the sign.
struct Flt64Case {
  double value;
  Bytes bytes;
};

// Shared by the writing and the reading test, which compares with exact equality. A value added
// here must therefore survive fourteen decimal digits unchanged: 0.1 does, as 0.8 * 2^-3, while
// 1/3 does not.
const std::vector<Flt64Case>& Flt64Cases() {
  static const std::vector<Flt64Case> cases = {
      {1.0, {0x01, 0x00, 0x00, 0x20, 0x3D, 0x88, 0x79, 0x2D}},
      {-2.5, {0x02, 0x00, 0x00, 0x68, 0x4C, 0xEA, 0xD7, 0xB8}},
      {0.0, {0, 0, 0, 0, 0, 0, 0, 0}},
      {255.0, {0x08, 0x00, 0xC0, 0xC5, 0x69, 0x1D, 0x98, 0x5A}},
      {0.1, {0xFD, 0xFF, 0x00, 0x00, 0x95, 0x73, 0xC2, 0x48}},
  };
  return cases;
}

}  // namespace

TEST(StorageFile, Flt64MantissaBeyondFourteenDigitsIsNoValue) {
  // 99999999999999 is the largest mantissa; one more digit's worth is refused.
  struct Case {
    std::uint64_t mantissa;
    int status;
  };
  // The 47 bits can hold up to 140737488355327, more than the format allows, so the limit needs
  // its own check. The last case adds the sign bit to show that a negative mantissa is held to the
  // same limit.
  const std::vector<Case> cases = {{99999999999999ULL, 0},
                                   {100000000000000ULL, VKRLIB_SF_ERR_GENERAL},
                                   {(1ULL << 47) - 1, VKRLIB_SF_ERR_GENERAL},
                                   {(1ULL << 47) | 100000000000000ULL, VKRLIB_SF_ERR_GENERAL}};
  StorageTestFolder dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mantissa);
    Bytes bytes = {0x01, 0x00};
    for (int i = 0; i < 6; ++i) bytes.push_back(static_cast<unsigned char>(c.mantissa >> (8 * i)));
    const std::string path = dir.file("real.bin");
    StorageTestFolder::WriteAll(path, bytes);
    const auto location = Location(path);
    VKRLib_StorageFile file(&location);
    ASSERT_EQ(file.Open(VKRLIB_OPENPERM_READ), 0);
    // With exponent 1 the accepted mantissa reads as just under 2, so 7.0 can only mean that the
    // target was left alone.
    double value = 7.0;
    EXPECT_EQ(file.Read_FLT64(value), c.status);
    if (c.status != 0) EXPECT_EQ(value, 7.0);
  }
}

TEST(StorageFile, WritesFlt64AsExponentAndDecimalMantissa) {
  StorageTestFolder dir;
  for (const auto& c : Flt64Cases()) {
    SCOPED_TRACE(c.value);
    const std::string path = dir.file("real.bin");
    // Each round uses the same path, and Create refuses a file that exists.
    std::filesystem::remove(path);
    const auto location = Location(path);
    VKRLib_StorageFile file(&location);
    ASSERT_EQ(file.Create(VKRLIB_OPENPERM_WRITE), 0);
    ASSERT_EQ(file.Write_FLT64(c.value), 0);
    ASSERT_EQ(file.Close(), 0);
    EXPECT_EQ(StorageTestFolder::ReadAll(path), c.bytes);
  }
}

TEST(StorageFile, ReadsFlt64BackToTheWrittenValue) {
  StorageTestFolder dir;
  const std::string path = dir.file("real.bin");
  Bytes all;
  // All cases go into one file, so each read must also advance by exactly eight bytes. After five
  // reads the 40 bytes are used up and a sixth must fail.
  for (const auto& c : Flt64Cases()) all.insert(all.end(), c.bytes.begin(), c.bytes.end());
  StorageTestFolder::WriteAll(path, all);
  const auto location = Location(path);
  VKRLib_StorageFile file(&location);
  ASSERT_EQ(file.Open(VKRLIB_OPENPERM_READ), 0);
  for (const auto& c : Flt64Cases()) {
    double value = 99.0;
    ASSERT_EQ(file.Read_FLT64(value), 0);
    EXPECT_EQ(value, c.value);
  }
  double untouched = 7.0;
  EXPECT_EQ(file.Read_FLT64(untouched), VKRLIB_SF_ERR_READ);
  EXPECT_EQ(untouched, 7.0);
}

TEST(StorageFile, Flt64KeepsFourteenDigits) {
  StorageTestFolder dir;
  const std::string path = dir.file("real.bin");
  const auto location = Location(path);
  // The checks below go by position: 0 to 4 are finite, 5 is the negative zero, 6 and 7 the
  // infinities, 8 the NaN. For 4.9e-324 the tolerance computed below underflows to zero, so that
  // value has to come back exactly.
  const std::vector<double> values = {1.0 / 3.0, -123456.789, 1e-300,    6.02e23,     4.9e-324,
                                      -0.0,      HUGE_VAL,    -HUGE_VAL, std::nan("")};
  {
    VKRLib_StorageFile file(&location);
    ASSERT_EQ(file.Create(VKRLIB_OPENPERM_WRITE), 0);
    for (double v : values) ASSERT_EQ(file.Write_FLT64(v), 0);
    ASSERT_EQ(file.Close(), 0);
  }
  VKRLib_StorageFile file(&location);
  ASSERT_EQ(file.Open(VKRLIB_OPENPERM_READ), 0);
  std::vector<double> back(values.size());
  for (double& v : back) ASSERT_EQ(file.Read_FLT64(v), 0);
  // 1/3 is 0.6666... * 2^-1. The mantissa rounds up to 66666666666667, and half of
  // 0.66666666666667 is the value expected here.
  EXPECT_EQ(back[0], 0.333333333333335);
  // Fourteen decimal digits of a mantissa between 0.5 and 1 keep a relative 1e-14.
  for (std::size_t i = 1; i < 5; ++i)
    EXPECT_NEAR(back[i], values[i], std::fabs(values[i]) * 1e-14) << i;
  // A negative zero is kept as zero; infinities come back as infinities; a NaN, which
  // has no value to keep, as zero.
  EXPECT_FALSE(std::signbit(back[5]));
  EXPECT_EQ(back[6], HUGE_VAL);
  EXPECT_EQ(back[7], -HUGE_VAL);
  EXPECT_EQ(back[8], 0.0);
}

TEST(StorageFile, Flt64OfEveryExponentReadsAsItsMantissaTimesThePowerOfTwo) {
  // Exponents on both sides of the range where the power of two is multiplied in directly,
  // down to results below the normal doubles and up to infinities; each real both served from
  // memory (read-only) and read as a stream (read-write).
  const std::vector<int> exponents = {-32768, -1100, -1075, -1022, -961, -960, -1, 0,
                                      1,      960,   961,   1023,  1024, 32767};
  // Some of these fractions lie below 0.5, which frexp would not produce, so the reader can't
  // count on a normalised mantissa. The last one carries the sign bit.
  const std::vector<std::uint64_t> mantissas = {0, 1, 50000000000000ULL, 99999999999999ULL,
                                                (1ULL << 47) | 12345678901234ULL};
  Bytes bytes;
  std::vector<double> expected;
  for (int exponent : exponents) {
    for (std::uint64_t mantissa : mantissas) {
      for (int i = 0; i < 2; ++i) bytes.push_back(static_cast<unsigned char>(exponent >> (8 * i)));
      for (int i = 0; i < 6; ++i) bytes.push_back(static_cast<unsigned char>(mantissa >> (8 * i)));
      const double magnitude = static_cast<double>(mantissa & ((1ULL << 47) - 1)) / 1e14;
      // ldexp serves as the reference. Exponent 1 with mantissa 50000000000000 gives 0.5 * 2 =
      // 1.0; a nonzero mantissa overflows to infinity at 32767 and shrinks to a zero of its own
      // sign at -32768.
      expected.push_back(std::ldexp((mantissa >> 47) ? -magnitude : magnitude, exponent));
    }
  }
  StorageTestFolder dir;
  const std::string path = dir.file("reals.bin");
  StorageTestFolder::WriteAll(path, bytes);
  const auto location = Location(path);
  for (int mode : {VKRLIB_OPENPERM_READ, VKRLIB_OPENPERM_READWRITE}) {
    SCOPED_TRACE(mode);
    VKRLib_StorageFile file(&location);
    ASSERT_EQ(file.Open(mode), 0);
    for (std::size_t i = 0; i < expected.size(); ++i) {
      double value = 7.0;
      ASSERT_EQ(file.Read_FLT64(value), 0) << i;
      // Bits are compared because == takes -0.0 and 0.0 as equal, and the negative mantissa does
      // produce -0.0 at the lowest exponents. Reals were appended five mantissas per exponent,
      // hence the division and remainder in the message.
      EXPECT_EQ(std::bit_cast<std::uint64_t>(value), std::bit_cast<std::uint64_t>(expected[i]))
          << "exponent " << exponents[i / mantissas.size()] << " mantissa "
          << mantissas[i % mantissas.size()];
    }
  }
}

TEST(StorageFile, OpenRegularFileOpensOnlyRegularFilesAndNeverWaits) {
  StorageTestFolder dir;
  StorageTestFolder::WriteAll(dir.file("two.bin"), {0x34, 0x12});
  StorageTestFolder::WriteAll(dir.file("empty.bin"), {});
  std::filesystem::create_directory(dir.path() / "folder.bin");
  // Opening a pipe without a writer for reading would wait for one.
  ASSERT_EQ(mkfifo(dir.file("pipe.bin").c_str(), 0600), 0);
  struct Case {
    const char* name;
    int status;
  };
  const std::vector<Case> cases = {{"two.bin", 0},
                                   {"empty.bin", 0},
                                   {"missing.bin", VKRLIB_SF_ERR_MISSING},
                                   {"folder.bin", VKRLIB_SF_ERR_OPEN},
                                   {"pipe.bin", VKRLIB_SF_ERR_OPEN}};
  const std::int32_t openBefore = VKRLib_StorageFile::m_sFileOpenCount;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto location = Location(dir.file(c.name));
    VKRLib_StorageFile file(&location);
    ASSERT_EQ(file.OpenRegularFile(), c.status);
    // A refused path must not leave a descriptor counted as open, even where the system itself
    // would open it, as it does a folder for reading.
    EXPECT_EQ(VKRLib_StorageFile::m_sFileOpenCount, openBefore + (c.status == 0 ? 1 : 0));
    if (c.status != 0) continue;
    EXPECT_EQ(file.OpenRegularFile(), VKRLIB_SF_ERR_ALREADY_OPEN);
    // The 9 fits neither file, so GetBytesLeft has to store 2 or 0. That count then decides
    // whether the two-byte read succeeds (34 12 gives 0x1234) or fails and leaves the value at 0.
    std::uint64_t left = 9;
    ASSERT_EQ(file.GetBytesLeft(&left), 0);
    unsigned short value = 0;
    EXPECT_EQ(file.Read_INT16U(value), left == 2 ? 0 : VKRLIB_SF_ERR_READ);
    EXPECT_EQ(value, left == 2 ? 0x1234 : 0);
    EXPECT_EQ(file.Close(), 0);
  }
  EXPECT_EQ(VKRLib_StorageFile::m_sFileOpenCount, openBefore);
}

TEST(StorageFile, TypedValuesAreLittleEndian) {
  StorageTestFolder dir;
  const std::string path = dir.file("ints.bin");
  const auto location = Location(path);
  {
    VKRLib_StorageFile file(&location);
    ASSERT_EQ(file.Create(VKRLIB_OPENPERM_WRITE), 0);
    EXPECT_EQ(file.Write_INT32S(-2), 0);
    EXPECT_EQ(file.Write_INT32U(0x01020304u), 0);
    EXPECT_EQ(file.Write_INT16S(-3), 0);
    EXPECT_EQ(file.Write_INT16U(0xA1B2), 0);
    EXPECT_EQ(file.Write_INT8S(-1), 0);
    EXPECT_EQ(file.Write_INT8U(0x7F), 0);
    // A Boolean is kept as its raw byte: 2 is stored and read back as 2, not reduced to 1.
    EXPECT_EQ(file.Write_Boolean(2), 0);
    EXPECT_EQ(file.Write_Point(VKRLib_Point{1, -1}), 0);
    ASSERT_EQ(file.Close(), 0);
  }
  // 23 bytes without padding: 4 + 4 + 2 + 2 + 1 + 1 + 1, then 8 for the point, x before y.
  const Bytes expected = {0xFE, 0xFF, 0xFF, 0xFF, 0x04, 0x03, 0x02, 0x01, 0xFD, 0xFF, 0xB2, 0xA1,
                          0xFF, 0x7F, 0x02, 0x01, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(StorageTestFolder::ReadAll(path), expected);

  VKRLib_StorageFile file(&location);
  ASSERT_EQ(file.Open(VKRLIB_OPENPERM_READ), 0);
  int i32 = 0;
  unsigned int u32 = 0;
  short i16 = 0;
  unsigned short u16 = 0;
  signed char i8 = 0;
  unsigned char u8 = 0;
  unsigned char flag = 0;
  VKRLib_Point point;
  EXPECT_EQ(file.Read_INT32S(i32), 0);
  EXPECT_EQ(file.Read_INT32U(u32), 0);
  EXPECT_EQ(file.Read_INT16S(i16), 0);
  EXPECT_EQ(file.Read_INT16U(u16), 0);
  EXPECT_EQ(file.Read_INT8S(i8), 0);
  EXPECT_EQ(file.Read_INT8U(u8), 0);
  EXPECT_EQ(file.Read_Boolean(flag), 0);
  EXPECT_EQ(file.Read_Point(point), 0);
  EXPECT_EQ(i32, -2);
  EXPECT_EQ(u32, 0x01020304u);
  EXPECT_EQ(i16, -3);
  EXPECT_EQ(u16, 0xA1B2);
  EXPECT_EQ(i8, -1);
  EXPECT_EQ(u8, 0x7F);
  EXPECT_EQ(flag, 2);
  EXPECT_EQ(point.x, 1);
  EXPECT_EQ(point.y, -1);
}

TEST(StorageFile, ShortReadLeavesTheTargetAndAnswersReadCode) {
  StorageTestFolder dir;
  const std::string path = dir.file("three.bin");
  StorageTestFolder::WriteAll(path, {1, 2, 3});
  const auto location = Location(path);
  VKRLib_StorageFile file(&location);
  ASSERT_EQ(file.Open(VKRLIB_OPENPERM_READ), 0);
  int value = 42;
  EXPECT_EQ(file.Read_INT32S(value), VKRLIB_SF_ERR_READ);
  EXPECT_EQ(value, 42);

  // Reopening returns to the first byte, so the next read doesn't depend on where the failed one
  // stopped.
  ASSERT_EQ(file.Close(), 0);
  ASSERT_EQ(file.Open(VKRLIB_OPENPERM_READ), 0);
  unsigned char buffer[8];
  int read = 0;
  EXPECT_EQ(file.DoRead(buffer, 8, &read), VKRLIB_SF_ERR_DOREAD_SHORT);
  EXPECT_EQ(read, 3);
  int size = 8;
  // The size is both request and result: 8 are asked for at the end of the file, and it comes back
  // as 0.
  EXPECT_EQ(file.Read(buffer, size), VKRLIB_SF_ERR_READ);
  EXPECT_EQ(size, 0);
}

TEST(StorageFile, OpenCreateAndCloseAnswerTheirCodes) {
  StorageTestFolder dir;
  const std::string path = dir.file("codes.bin");
  const auto location = Location(path);
  VKRLib_StorageFile file(&location);
  const std::int32_t openBefore = VKRLib_StorageFile::m_sFileOpenCount;

  EXPECT_EQ(file.IsExist(), 0);
  EXPECT_EQ(file.Open(VKRLIB_OPENPERM_READ), VKRLIB_SF_ERR_MISSING);
  EXPECT_EQ(file.GetLength(nullptr), VKRLIB_SF_ERR_PATH_LENGTH);
  EXPECT_EQ(file.Close(), VKRLIB_SF_ERR_NOT_OPEN);
  EXPECT_EQ(file.Create(4), VKRLIB_SF_ERR_BADMODE);
  EXPECT_EQ(file.Open(0), VKRLIB_SF_ERR_BADMODE);
  int size = 1;
  unsigned char byte = 0;
  // On a file that isn't open, Read and Write answer the general code, while DoRead, DoWrite and
  // GetPosition name the cause.
  EXPECT_EQ(file.Write(&byte, size), VKRLIB_SF_ERR_GENERAL);
  EXPECT_EQ(file.Read(&byte, size), VKRLIB_SF_ERR_GENERAL);
  EXPECT_EQ(file.DoWrite(&byte, 1, nullptr), VKRLIB_SF_ERR_NOT_OPEN);
  EXPECT_EQ(file.DoRead(&byte, 1, nullptr), VKRLIB_SF_ERR_NOT_OPEN);
  unsigned int position = 0;
  EXPECT_EQ(file.GetPosition(&position), VKRLIB_SF_ERR_NOT_OPEN);
  // Creating for reading only can make no file.
  EXPECT_EQ(file.Create(VKRLIB_OPENPERM_READ), VKRLIB_SF_ERR_CREATE);

  // This succeeds only if none of the refused calls above left a file behind or the object half
  // open, since Create rejects both states.
  ASSERT_EQ(file.Create(VKRLIB_OPENPERM_WRITE), 0);
  EXPECT_EQ(VKRLib_StorageFile::m_sFileOpenCount, openBefore + 1);
  EXPECT_EQ(file.Open(VKRLIB_OPENPERM_READ), VKRLIB_SF_ERR_ALREADY_OPEN);
  EXPECT_EQ(file.Create(VKRLIB_OPENPERM_WRITE), VKRLIB_SF_ERR_ALREADY_OPEN);
  EXPECT_EQ(file.Close(), 0);
  EXPECT_EQ(file.Close(), VKRLIB_SF_ERR_NOT_OPEN);
  EXPECT_EQ(VKRLib_StorageFile::m_sFileOpenCount, openBefore);

  EXPECT_EQ(file.IsExist(), 1);
  EXPECT_EQ(file.Create(VKRLIB_OPENPERM_WRITE), VKRLIB_SF_ERR_EXISTS);
  EXPECT_EQ(file.Delete(), 0);
  EXPECT_EQ(file.Delete(), VKRLIB_SF_ERR_DELETE);
  {
    // Not closed by hand: the count after the block shows that the destructor does it. The Delete
    // above is needed first, or Create would find the old file.
    VKRLib_StorageFile scoped(&location);
    ASSERT_EQ(scoped.Create(VKRLIB_OPENPERM_READWRITE), 0);
    EXPECT_EQ(VKRLib_StorageFile::m_sFileOpenCount, openBefore + 1);
  }
  EXPECT_EQ(VKRLib_StorageFile::m_sFileOpenCount, openBefore);

  VKRLib_FileSpecify4html copied;
  EXPECT_EQ(file.GetItsFileLocation(&copied), 0);
  EXPECT_STREQ(copied.GetFullPathName().m_buff, path.c_str());
}

TEST(StorageFile, CreateOpenOfAnExistingFileTruncatesItInWriteMode) {
  StorageTestFolder dir;
  const std::string path = dir.file("old.bin");
  StorageTestFolder::WriteAll(path, {9, 9, 9, 9, 9});
  const auto location = Location(path);
  VKRLib_StorageFile file(&location);
  ASSERT_EQ(file.CreateOpen(VKRLIB_OPENPERM_WRITE), 0);
  ASSERT_EQ(file.Write_INT8U(1), 0);
  ASSERT_EQ(file.Close(), 0);
  // Without truncation the four later nines would still follow the 1.
  EXPECT_EQ(StorageTestFolder::ReadAll(path), Bytes{1});
}

TEST(StorageFile, LengthOfAnOpenWriteFileCountsBufferedBytesAndStaysAtTheEnd) {
  StorageTestFolder dir;
  const std::string path = dir.file("length.bin");
  const auto location = Location(path);
  VKRLib_StorageFile file(&location);
  ASSERT_EQ(file.Create(VKRLIB_OPENPERM_WRITE), 0);
  ASSERT_EQ(file.Write_INT32S(5), 0);
  ASSERT_EQ(file.Write_INT16S(5), 0);
  unsigned int length = 0;
  // Four and two bytes were written and may not have reached the disk yet, so the size on disk
  // alone could be too small. Measuring must also leave the position at 6, or the next write would
  // land elsewhere. After Close the same question is answered from the path.
  EXPECT_EQ(file.GetLength(&length), 0);
  EXPECT_EQ(length, 6u);
  EXPECT_EQ(file.GetLength(), 6u);
  unsigned int position = 0;
  EXPECT_EQ(file.GetPosition(&position), 0);
  EXPECT_EQ(position, 6u);
  ASSERT_EQ(file.Close(), 0);
  EXPECT_EQ(file.GetLength(), 6u);
}

TEST(StorageFile, ReadWriteModeMixesReadsAndWrites) {
  StorageTestFolder dir;
  const std::string path = dir.file("mixed.bin");
  StorageTestFolder::WriteAll(path, {1, 0, 0, 0, 0, 0, 0, 0});
  const auto location = Location(path);
  VKRLib_StorageFile file(&location);
  ASSERT_EQ(file.Open(VKRLIB_OPENPERM_READWRITE), 0);
  int first = 0;
  ASSERT_EQ(file.Read_INT32S(first), 0);
  EXPECT_EQ(first, 1);
  // The write has to start at byte 4, where the read ended, although a buffered stream may already
  // have fetched all eight bytes and stand further on in the file.
  ASSERT_EQ(file.Write_INT32S(7), 0);
  ASSERT_EQ(file.Close(), 0);
  EXPECT_EQ(StorageTestFolder::ReadAll(path), (Bytes{1, 0, 0, 0, 7, 0, 0, 0}));
}

TEST(StorageFile, BytesLeftCountFromThePosition) {
  StorageTestFolder dir;
  const std::string path = dir.file("left.bin");
  StorageTestFolder::WriteAll(path, Bytes(10, 0));
  const auto location = Location(path);
  VKRLib_StorageFile file(&location);
  std::uint64_t left = 0;
  EXPECT_EQ(file.GetBytesLeft(&left), VKRLIB_SF_ERR_NOT_OPEN);
  ASSERT_EQ(file.Open(VKRLIB_OPENPERM_READ), 0);
  int skipped = 0;
  ASSERT_EQ(file.Read_INT32S(skipped), 0);
  EXPECT_EQ(file.GetBytesLeft(&left), 0);
  EXPECT_EQ(left, 6u);
}

// /dev/full accepts the opening and refuses every byte, as a full disk does; the tests
// may run as root, so a write-protected file would not fail.
TEST(StorageFile, WriteToAFullDeviceFails) {
  const auto location = Location("/dev/full");
  {
    // Bytes the stream still buffers fail when the file is closed.
    VKRLib_StorageFile file(&location);
    ASSERT_EQ(file.Open(VKRLIB_OPENPERM_WRITE), 0);
    // Success here means only that the bytes were accepted into the buffer; the loss is reported
    // by Close. That Close still ends the session, so a second one finds nothing open.
    EXPECT_EQ(file.Write_INT32S(1), 0);
    EXPECT_EQ(file.Close(), VKRLIB_SF_ERR_WRITE);
    EXPECT_EQ(file.Close(), VKRLIB_SF_ERR_NOT_OPEN);
  }
  {
    VKRLib_StorageFile file(&location);
    ASSERT_EQ(file.Open(VKRLIB_OPENPERM_WRITE), 0);
    EXPECT_EQ(file.Write_INT8U(1), 0);
    EXPECT_EQ(file.Sync(), VKRLIB_SF_ERR_WRITE);
  }
  {
    // More than the stream buffers fails at once, with the count actually written.
    VKRLib_StorageFile file(&location);
    ASSERT_EQ(file.Open(VKRLIB_OPENPERM_WRITE), 0);
    // One MiB. Write reports the count through the size it was given, DoWrite through a separate
    // pointer, which is why the size is rebuilt from the block for the second call.
    std::vector<unsigned char> block(1 << 20, 0xAB);
    int size = static_cast<int>(block.size());
    EXPECT_EQ(file.Write(block.data(), size), VKRLIB_SF_ERR_WRITE);
    EXPECT_LT(size, static_cast<int>(block.size()));
    int written = -1;
    EXPECT_EQ(file.DoWrite(block.data(), static_cast<int>(block.size()), &written),
              VKRLIB_SF_ERR_DOWRITE_SHORT);
    EXPECT_LT(written, static_cast<int>(block.size()));
    EXPECT_EQ(file.Close(), VKRLIB_SF_ERR_WRITE);
  }
}

TEST(StorageFile, ConvertErrorNumberMapsTheListedCodes) {
  // Five codes have a counterpart of their own and 0 stays 0. The rest, including a positive
  // number and one outside the run, fall back to -10001.
  const std::vector<std::pair<int, int>> cases = {
      {-10521, -10603}, {-10518, -10604}, {-10516, -10602}, {-10515, -10601}, {-10510, -10605},
      {-10520, -10001}, {-10519, -10001}, {-10517, -10001}, {-10514, -10001}, {-10513, -10001},
      {-10512, -10001}, {-10511, -10001}, {0, 0},           {-10504, -10001}, {5, -10001},
  };
  for (const auto& [code, mapped] : cases) {
    SCOPED_TRACE(code);
    EXPECT_EQ(VKRLib_StorageFile::ConvertErrorNumber(code), mapped);
  }
}

TEST(StorageFile, OpensFilesWithNonAsciiNames) {
  StorageTestFolder dir;
  std::filesystem::create_directory(dir.path() / "Prófílés ü");
  // The path mixes UTF-8 sequences of two, three and four bytes with spaces, in the folder as well
  // as in the file name.
  const std::string path = dir.file("Prófílés ü/カメラ 📷.PPF");
  const auto location = Location(path);
  VKRLib_StorageFile file(&location);
  ASSERT_EQ(file.Create(VKRLIB_OPENPERM_WRITE), 0);
  ASSERT_EQ(file.Write_INT16U(0x1234), 0);
  ASSERT_EQ(file.Close(), 0);
  EXPECT_EQ(StorageTestFolder::ReadAll(path), (Bytes{0x34, 0x12}));
  EXPECT_EQ(file.IsExist(), 1);
}
