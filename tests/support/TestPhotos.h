// Writes test photographs: an RGB picture as a JPEG (libjpeg) or an uncompressed TIFF,
// with the EXIF entries, byte order and orientation a test chooses.
//
// Typical use:
//   vkr_test::ExifSpec exif;
//   exif.orientation(6).iso(400).exposureTime(1, 250).fNumber(28, 10);
//   vkr_test::writeJpeg(path, {width, height, rgb.data()}, exif);
// The picture is given as it is meant to be seen; the writers store it turned or
// mirrored so that a reader applying the orientation shows it as given.
//
// The EXIF block is a TIFF structure: an 8-byte header, IFD0 at offset 8, then IFD0's
// values, the Exif directory and its values, the GPS directory and its values (each
// directory only when it has entries), and for a TIFF file the pixel data. Entries are
// written in ascending tag order. A JPEG carries the block in an APP1 segment ("Exif",
// two zero bytes, the block) right after the start-of-image marker.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vkr_test {

// A picture of width x height pixels, rows top to bottom, three bytes R, G, B per pixel.
struct RgbView {
  int width = 0;
  int height = 0;
  const std::uint8_t* rgb = nullptr;
};

// An owned picture of the same layout.
struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;

  RgbImage() = default;
  RgbImage(int w, int h) : width(w), height(h), rgb(static_cast<std::size_t>(w) * h * 3) {}
  RgbView view() const { return {width, height, rgb.data()}; }
  std::uint8_t* at(int x, int y) {
    return rgb.data() + (static_cast<std::size_t>(y) * width + x) * 3;
  }
  const std::uint8_t* at(int x, int y) const {
    return rgb.data() + (static_cast<std::size_t>(y) * width + x) * 3;
  }
};

// Four flat quarters, clearly apart even after JPEG compression: upper-left red,
// upper-right green, lower-right blue, lower-left white.
RgbImage quarters(int width, int height);
// Red rising from left to right, green from top to bottom, blue constant 64.
RgbImage gradient(int width, int height);

enum class ByteOrder { LittleEndian, BigEndian };

// TIFF field types.
enum ExifType : std::uint16_t {
  kByte = 1,
  kAscii = 2,
  kShort = 3,
  kLong = 4,
  kRational = 5,
  kSByte = 6,
  kUndefined = 7,
  kSShort = 8,
  kSLong = 9,
  kSRational = 10,
  kFloat = 11,
  kDouble = 12,
};

// One directory entry.
struct ExifEntry {
  std::uint16_t tag = 0;
  std::uint16_t type = kUndefined;
  std::vector<std::int64_t> integers;  // BYTE, SHORT, LONG and the signed ones
  std::vector<std::pair<std::int64_t, std::int64_t>> rationals;  // RATIONAL, SRATIONAL
  std::vector<double> reals;                                     // FLOAT, DFLOAT
  std::vector<std::uint8_t> bytes;                               // ASCII, UNDEFINED
  // For damaged files: written instead of the count and the value-or-offset field that
  // the values give (the values are then not written at all).
  std::optional<std::uint32_t> rawCount;
  std::optional<std::uint32_t> rawValueOrOffset;

  static ExifEntry Byte(std::uint16_t tag, std::vector<std::int64_t> values);
  static ExifEntry Short(std::uint16_t tag, std::vector<std::int64_t> values);
  static ExifEntry Long(std::uint16_t tag, std::vector<std::int64_t> values);
  static ExifEntry SByte(std::uint16_t tag, std::vector<std::int64_t> values);
  static ExifEntry SShort(std::uint16_t tag, std::vector<std::int64_t> values);
  static ExifEntry SLong(std::uint16_t tag, std::vector<std::int64_t> values);
  static ExifEntry Rational(std::uint16_t tag,
                            std::vector<std::pair<std::int64_t, std::int64_t>> values);
  static ExifEntry SRational(std::uint16_t tag,
                             std::vector<std::pair<std::int64_t, std::int64_t>> values);
  static ExifEntry Float(std::uint16_t tag, std::vector<double> values);
  static ExifEntry Double(std::uint16_t tag, std::vector<double> values);
  // The text and its terminating zero byte.
  static ExifEntry Ascii(std::uint16_t tag, const std::string& text);
  static ExifEntry Undefined(std::uint16_t tag, std::vector<std::uint8_t> bytes);
  // An entry written exactly as given: tag, type, count and the 4-byte value-or-offset.
  static ExifEntry Raw(std::uint16_t tag, std::uint16_t type, std::uint32_t count,
                       std::uint32_t valueOrOffset);
};

struct ExifSpec {
  ByteOrder byteOrder = ByteOrder::BigEndian;
  std::vector<ExifEntry> ifd0;  // the Exif and GPS pointers are added by the writer
  std::vector<ExifEntry> exif;
  std::vector<ExifEntry> gps;

  // Shortcuts for the entries the image reader uses; each replaces an entry of the
  // same tag.
  ExifSpec& orientation(int value);                                          // IFD0 0x0112, SHORT
  ExifSpec& iso(std::int64_t value);                                         // 0x8827, SHORT
  ExifSpec& sensitivityType(std::int64_t value);                             // 0x8830, SHORT
  ExifSpec& isoSpeed(std::int64_t value);                                    // 0x8833, LONG
  ExifSpec& exposureTime(std::int64_t numerator, std::int64_t denominator);  // 0x829A, RATIONAL
  ExifSpec& shutterSpeedValue(std::int64_t numerator,
                              std::int64_t denominator);                      // 0x9201, SRATIONAL
  ExifSpec& fNumber(std::int64_t numerator, std::int64_t denominator);        // 0x829D, RATIONAL
  ExifSpec& apertureValue(std::int64_t numerator, std::int64_t denominator);  // 0x9202, RATIONAL
  ExifSpec& set(std::vector<ExifEntry>& directory, ExifEntry entry);

  // The orientation entry of IFD0, 1 when there is none.
  int orientationValue() const;
};

// The EXIF block (a TIFF structure without pixels).
std::vector<std::uint8_t> buildExifBlock(const ExifSpec& spec);

struct JpegSegment {
  int marker = 0xE0;  // 0xE0 .. 0xEF for APP0 .. APP15, 0xFE for a comment
  std::vector<std::uint8_t> payload;
};

struct JpegOptions {
  int quality = 90;
  bool progressive = false;
  bool grayscale = false;
  // Segments written after the start-of-image marker and before the EXIF segment.
  std::vector<JpegSegment> segmentsBefore;
  // false: no EXIF segment at all.
  bool withExif = true;
};

// A JPEG of the picture as stored (no turning); exifBlock goes into the APP1 segment.
std::vector<std::uint8_t> encodeJpeg(RgbView stored, const std::vector<std::uint8_t>* exifBlock,
                                     const JpegOptions& options = {});
// An uncompressed 8-bit RGB TIFF of the picture as stored, one strip, with the ExifSpec's
// entries in its IFD0 beside the image's own tags.
std::vector<std::uint8_t> encodeTiff(RgbView stored, const ExifSpec& spec);

// The stored form of a picture meant to be seen as display under an EXIF orientation.
RgbImage storedFromDisplay(RgbView display, int orientation);

// Write the file beside its target and rename it over it; false on any failure.
bool writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);
// The picture, given as it is meant to be seen, stored under the ExifSpec's orientation.
bool writeJpeg(const std::filesystem::path& path, RgbView display, const ExifSpec& spec,
               const JpegOptions& options = {});
bool writeTiff(const std::filesystem::path& path, RgbView display, const ExifSpec& spec);

// How a TIFF written through libtiff stores its pixels.
struct TiffLayout {
  int compression = 1;   // 1 none, 5 LZW, 8 deflate
  int rowsPerStrip = 0;  // 0: the whole picture in one strip
  int tileSide = 0;      // above 0: square tiles of this side (a multiple of 16), not strips
};
// The picture as RGB in the given layout, without EXIF.
bool writeTiffLayout(const std::filesystem::path& path, RgbView picture, const TiffLayout& layout);

// The file's bytes; named apart from FolderFiles.h's readFile, its text twin, so that a test may use both.
std::vector<std::uint8_t> readBytes(const std::filesystem::path& path);

}  // namespace vkr_test
