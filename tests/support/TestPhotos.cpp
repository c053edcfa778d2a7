/*
 * Builds test photo files from an RGB picture and a set of EXIF entries. buildStructure first
 * works out the size and place of each directory, fills in the pointers between them, and then
 * writes the entries through a Bytes sink in the chosen byte order. encodeJpeg wraps that block in
 * a segment of a libjpeg stream, while encodeTiff appends raw pixels to it. Both take pixels as
 * stored; writeJpeg and writeTiff turn the picture first and save through writeFile.
 * writeTiffLayout stands apart and leaves its whole file to libtiff.
 */
#include "TestPhotos.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

#include <jpeglib.h>
#include <tiffio.h>
#include <unistd.h>

namespace vkr_test {

namespace {

constexpr std::uint16_t kTagOrientation = 0x0112;
constexpr std::uint16_t kTagExifPointer = 0x8769;
constexpr std::uint16_t kTagGpsPointer = 0x8825;
// The header takes 2 bytes for the byte order mark, 2 for the number 42 and 4 for this offset, so
// IFD0 follows it directly.
constexpr std::uint32_t kIfd0Offset = 8;

// Bytes per element. The default covers the one-byte types and also any unknown type number that
// an entry carries.
std::uint32_t typeSize(std::uint16_t type) {
  switch (type) {
    case kShort:
    case kSShort:
      return 2;
    case kLong:
    case kSLong:
    case kFloat:
      return 4;
    case kRational:
    case kSRational:
    case kDouble:
      return 8;
    default:
      return 1;
  }
}

// The count field as the values give it: the type picks which vector is counted, so an entry must
// fill the vector that belongs to its type. A rational pair counts as one element.
std::uint32_t naturalCount(const ExifEntry& entry) {
  switch (entry.type) {
    case kRational:
    case kSRational:
      return static_cast<std::uint32_t>(entry.rationals.size());
    case kFloat:
    case kDouble:
      return static_cast<std::uint32_t>(entry.reals.size());
    case kAscii:
    case kUndefined:
      return static_cast<std::uint32_t>(entry.bytes.size());
    default:
      return static_cast<std::uint32_t>(entry.integers.size());
  }
}

// A growing byte buffer that writes multi-byte numbers in one fixed byte order. The wider writers
// are built on the narrower ones, so each level has to order its own halves as well.
class Bytes {
public:
  explicit Bytes(ByteOrder order) : m_order(order) {}

  void u8(std::uint8_t v) { m_out.push_back(v); }
  void u16(std::uint32_t v) {
    if (m_order == ByteOrder::BigEndian) {
      u8(static_cast<std::uint8_t>(v >> 8));
      u8(static_cast<std::uint8_t>(v));
    } else {
      u8(static_cast<std::uint8_t>(v));
      u8(static_cast<std::uint8_t>(v >> 8));
    }
  }
  // The 16-bit halves are ordered here and the bytes within them by u16. The value 8 becomes 00 00
  // 00 08 in big-endian order and 08 00 00 00 in little-endian order.
  void u32(std::uint32_t v) {
    if (m_order == ByteOrder::BigEndian) {
      u16(v >> 16);
      u16(v & 0xFFFF);
    } else {
      u16(v & 0xFFFF);
      u16(v >> 16);
    }
  }
  void u64(std::uint64_t v) {
    if (m_order == ByteOrder::BigEndian) {
      u32(static_cast<std::uint32_t>(v >> 32));
      u32(static_cast<std::uint32_t>(v));
    } else {
      u32(static_cast<std::uint32_t>(v));
      u32(static_cast<std::uint32_t>(v >> 32));
    }
  }
  // Writes the bare values without padding; writeDirectory pads, because the padding differs
  // between inline and separate values.
  void values(const ExifEntry& entry) {
    switch (entry.type) {
      case kRational:
      case kSRational:
        for (const auto& [n, d] : entry.rationals) {
          // Conversion to unsigned keeps the two's complement bits, so signed and unsigned
          // rationals share this path. Only the low 32 bits of each part are kept.
          u32(static_cast<std::uint32_t>(n));
          u32(static_cast<std::uint32_t>(d));
        }
        break;
      case kFloat:
        for (double r : entry.reals) {
          // The reals are held as double, so a FLOAT is narrowed first; its bit pattern is then
          // copied into an integer so that u32 can put the bytes in order.
          const float f = static_cast<float>(r);
          std::uint32_t bits;
          std::memcpy(&bits, &f, sizeof bits);
          u32(bits);
        }
        break;
      case kDouble:
        for (double r : entry.reals) {
          std::uint64_t bits;
          std::memcpy(&bits, &r, sizeof bits);
          u64(bits);
        }
        break;
      case kAscii:
      case kUndefined:
        for (std::uint8_t b : entry.bytes) u8(b);
        break;
      default:
        for (std::int64_t v : entry.integers) {
          // Values are cut to the width of the type: -1 as SSHORT becomes 0xFFFF, and 65536 as
          // SHORT becomes 0.
          const std::uint32_t size = typeSize(entry.type);
          if (size == 1)
            u8(static_cast<std::uint8_t>(v));
          else if (size == 2)
            u16(static_cast<std::uint32_t>(v) & 0xFFFF);
          else
            u32(static_cast<std::uint32_t>(v));
        }
        break;
    }
  }
  std::size_t size() const { return m_out.size(); }
  ByteOrder order() const { return m_order; }
  // Only ever lengthens the buffer; when it already holds n bytes or more, nothing changes.
  void padTo(std::size_t n) {
    while (m_out.size() < n) u8(0);
  }
  std::vector<std::uint8_t>& data() { return m_out; }

private:
  ByteOrder m_order;
  std::vector<std::uint8_t> m_out;
};

bool hasTag(const std::vector<ExifEntry>& entries, std::uint16_t tag) {
  return std::any_of(entries.begin(), entries.end(),
                     [tag](const ExifEntry& e) { return e.tag == tag; });
}

// The sort is stable, so entries that share a tag stay in the order they were added.
std::vector<ExifEntry> sorted(std::vector<ExifEntry> entries) {
  std::stable_sort(entries.begin(), entries.end(),
                   [](const ExifEntry& a, const ExifEntry& b) { return a.tag < b.tag; });
  return entries;
}

// Bytes the entry needs outside its 12-byte record, or 0 when the value fits the 4-byte field or
// that field is given raw. Sizes are rounded up to even so that the next value starts on an even
// offset: 5 bytes of text take 6, three SHORTs take 6, two SHORTs take 0.
std::uint32_t valueBytes(const ExifEntry& entry) {
  if (entry.rawValueOrOffset) return 0;
  const std::uint32_t size = typeSize(entry.type) * naturalCount(entry);
  return size > 4 ? (size + 1) & ~1u : 0;
}

// A 2-byte entry count, 12 bytes per entry, a 4-byte link to the next directory, then the separate
// values. An orientation and one RATIONAL give 2 + 24 + 4 + 8 = 38. This must match what
// writeDirectory writes, since the offsets are computed from it.
std::uint32_t directoryBytes(const std::vector<ExifEntry>& entries) {
  std::uint32_t total = 2 + 12 * static_cast<std::uint32_t>(entries.size()) + 4;
  for (const ExifEntry& entry : entries) total += valueBytes(entry);
  return total;
}

// Writes the records first and the separate values after them. Both passes walk the entries in the
// same order and measure them with valueBytes, which is what makes each offset in a record point
// at its own values.
void writeDirectory(Bytes& out, const std::vector<ExifEntry>& entries, std::uint32_t at) {
  out.padTo(at);
  std::uint32_t valuesAt = at + 2 + 12 * static_cast<std::uint32_t>(entries.size()) + 4;
  out.u16(static_cast<std::uint32_t>(entries.size()));
  for (const ExifEntry& entry : entries) {
    out.u16(entry.tag);
    out.u16(entry.type);
    // A rawCount on its own changes only this field; the values are still laid out and written by
    // their natural count.
    out.u32(entry.rawCount.value_or(naturalCount(entry)));
    if (entry.rawValueOrOffset) {
      out.u32(*entry.rawValueOrOffset);
      continue;
    }
    if (valueBytes(entry) > 0) {
      out.u32(valuesAt);
      valuesAt += valueBytes(entry);
      continue;
    }
    // Inline: the value bytes, left-justified in the 4-byte field.
    Bytes ordered(out.order());
    // A separate buffer lets the value be padded on its own, in the same byte order. A SHORT of 6
    // gives 00 06 00 00 in big-endian and 06 00 00 00 in little-endian order; an entry without
    // values gives four zeros.
    ordered.values(entry);
    ordered.padTo(4);
    for (int i = 0; i < 4; ++i) out.u8(ordered.data()[i]);
  }
  out.u32(0);  // no next directory
  for (const ExifEntry& entry : entries)
    if (valueBytes(entry) > 0) {
      // Padding is measured from the start of this value, so an odd-sized one gets its extra zero
      // byte before the next begins.
      const std::size_t start = out.size();
      out.values(entry);
      out.padTo(start + valueBytes(entry));
    }
}

// The TIFF structure: header, IFD0 (the ExifSpec's entries and extra ones, with the
// pointers), Exif and GPS directories; dataOffset receives where data appended after
// the structure starts.
std::vector<std::uint8_t> buildStructure(const ExifSpec& spec, std::vector<ExifEntry> ifd0,
                                         std::uint32_t* dataOffset, std::uint16_t dataOffsetTag) {
  // A pointer entry that the caller put into IFD0 takes over: the matching directory is then
  // neither laid out nor written, and the pointer stays as given.
  const bool withExif = !spec.exif.empty() && !hasTag(ifd0, kTagExifPointer);
  const bool withGps = !spec.gps.empty() && !hasTag(ifd0, kTagGpsPointer);
  // The pointers must be in place before the sizes are taken, because each adds 12 bytes to IFD0.
  // Zero is a placeholder that is replaced below.
  if (withExif) ifd0.push_back(ExifEntry::Long(kTagExifPointer, {0}));
  if (withGps) ifd0.push_back(ExifEntry::Long(kTagGpsPointer, {0}));
  ifd0 = sorted(std::move(ifd0));
  const std::vector<ExifEntry> exif = sorted(spec.exif);
  const std::vector<ExifEntry> gps = sorted(spec.gps);

  // Sizes do not depend on the pointer values, so the layout is known before writing.
  const std::uint32_t exifAt = kIfd0Offset + directoryBytes(ifd0);
  // A directory that is left out takes no room, so the next offset falls on the same place. With
  // an orientation and the Exif pointer in IFD0, exifAt is 8 + 30 = 38; one RATIONAL in the Exif
  // directory then puts gpsAt at 38 + 26 = 64.
  const std::uint32_t gpsAt = exifAt + (withExif ? directoryBytes(exif) : 0);
  const std::uint32_t end = gpsAt + (withGps ? directoryBytes(gps) : 0);
  for (ExifEntry& entry : ifd0) {
    if (withExif && entry.tag == kTagExifPointer && !entry.rawValueOrOffset)
      entry.integers = {exifAt};
    if (withGps && entry.tag == kTagGpsPointer && !entry.rawValueOrOffset) entry.integers = {gpsAt};
    // A single value under this tag is replaced even when the caller supplied it; a raw entry or a
    // list of several values stays as given.
    if (dataOffset && entry.tag == dataOffsetTag && !entry.rawValueOrOffset &&
        entry.integers.size() == 1)
      entry.integers = {end};
  }
  if (dataOffset) *dataOffset = end;

  Bytes out(spec.byteOrder);
  if (spec.byteOrder == ByteOrder::BigEndian) {
    out.u8('M');
    out.u8('M');
  } else {
    out.u8('I');
    out.u8('I');
  }
  out.u16(42);
  out.u32(kIfd0Offset);
  writeDirectory(out, ifd0, kIfd0Offset);
  if (withExif) writeDirectory(out, exif, exifAt);
  if (withGps) writeDirectory(out, gps, gpsAt);
  out.padTo(end);
  // data() returns a reference, so without the move the whole buffer would be copied.
  return std::move(out.data());
}

// pub has to stay the first member: libjpeg knows only its address, and onJpegError casts that
// address back to the whole structure.
struct JpegErrors {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

// libjpeg does not expect error_exit to return, and its default handler ends the process. Jumping
// back to the setjmp in compress turns the error into a false result.
void onJpegError(j_common_ptr info) {
  std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1);
}

// Keeps libjpeg's messages out of the test output.
void noOutput(j_common_ptr) {}

// The writing itself, with no C++ objects of its own, so a libjpeg failure can jump out.
bool compress(jpeg_compress_struct* info, JpegErrors* errors, const std::uint8_t* pixels, int width,
              int height, int components, const JpegOptions& options,
              const std::vector<std::uint8_t>* app1, unsigned char** buffer, unsigned long* size) {
  // Set before the first libjpeg call, since creating the compressor can already fail. A jump
  // lands here with a non-zero value, and the caller does the cleaning up.
  if (setjmp(errors->jump)) return false;
  jpeg_create_compress(info);
  jpeg_mem_dest(info, buffer, size);
  info->image_width = static_cast<JDIMENSION>(width);
  info->image_height = static_cast<JDIMENSION>(height);
  info->input_components = components;
  info->in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(info);
  jpeg_set_quality(info, options.quality, TRUE);
  // Otherwise jpeg_start_compress would write a JFIF segment straight after the start-of-image
  // marker, ahead of the segments written below.
  info->write_JFIF_header = FALSE;
  // Must come after jpeg_set_defaults, which resets the scan script, and before
  // jpeg_start_compress, which reads it.
  if (options.progressive) jpeg_simple_progression(info);
  jpeg_start_compress(info, TRUE);
  // libjpeg accepts extra markers only between jpeg_start_compress and the first scanline. A
  // payload above 65533 bytes does not fit the segment's length field and ends in the error jump.
  for (const JpegSegment& segment : options.segmentsBefore)
    jpeg_write_marker(info, segment.marker, segment.payload.data(),
                      static_cast<unsigned>(segment.payload.size()));
  if (app1)
    jpeg_write_marker(info, JPEG_APP0 + 1, app1->data(), static_cast<unsigned>(app1->size()));
  // jpeg_write_scanlines advances next_scanline itself. The cast is there because JSAMPROW is not
  // const.
  while (info->next_scanline < info->image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(pixels + static_cast<std::size_t>(info->next_scanline) *
                                                     width * components);
    jpeg_write_scanlines(info, &row, 1);
  }
  // Writes out the remaining data and sets the caller's buffer and size, which are not final
  // before this.
  jpeg_finish_compress(info);
  return true;
}

}  // namespace

RgbImage quarters(int width, int height) {
  RgbImage image(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Integer halves give the extra column or row of an odd size to the right or lower side: of
      // 5 columns, 0 and 1 are left and 2 to 4 are right.
      const bool right = x >= width / 2;
      const bool lower = y >= height / 2;
      std::uint8_t* p = image.at(x, y);
      if (!right && !lower) {
        p[0] = 255, p[1] = 0, p[2] = 0;
      } else if (right && !lower) {
        p[0] = 0, p[1] = 255, p[2] = 0;
      } else if (right && lower) {
        p[0] = 0, p[1] = 0, p[2] = 255;
      } else {
        p[0] = 255, p[1] = 255, p[2] = 255;
      }
    }
  return image;
}

RgbImage gradient(int width, int height) {
  RgbImage image(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = image.at(x, y);
      // Dividing by width - 1 makes the last column exactly 255; at width 5 the columns are 0, 63,
      // 127, 191 and 255. A single column or row would divide by zero, so it gets 0.
      p[0] = static_cast<std::uint8_t>(width > 1 ? x * 255 / (width - 1) : 0);
      p[1] = static_cast<std::uint8_t>(height > 1 ? y * 255 / (height - 1) : 0);
      p[2] = 64;
    }
  return image;
}

// ---- entries ----

namespace {

// This helper and the two after it each fill the one vector that naturalCount and Bytes::values
// read for the types passed to them.
ExifEntry integerEntry(std::uint16_t tag, std::uint16_t type, std::vector<std::int64_t> values) {
  ExifEntry entry;
  entry.tag = tag;
  entry.type = type;
  entry.integers = std::move(values);
  return entry;
}

ExifEntry rationalEntry(std::uint16_t tag, std::uint16_t type,
                        std::vector<std::pair<std::int64_t, std::int64_t>> values) {
  ExifEntry entry;
  entry.tag = tag;
  entry.type = type;
  entry.rationals = std::move(values);
  return entry;
}

ExifEntry realEntry(std::uint16_t tag, std::uint16_t type, std::vector<double> values) {
  ExifEntry entry;
  entry.tag = tag;
  entry.type = type;
  entry.reals = std::move(values);
  return entry;
}

}  // namespace

ExifEntry ExifEntry::Byte(std::uint16_t tag, std::vector<std::int64_t> values) {
  return integerEntry(tag, kByte, std::move(values));
}
ExifEntry ExifEntry::Short(std::uint16_t tag, std::vector<std::int64_t> values) {
  return integerEntry(tag, kShort, std::move(values));
}
ExifEntry ExifEntry::Long(std::uint16_t tag, std::vector<std::int64_t> values) {
  return integerEntry(tag, kLong, std::move(values));
}
ExifEntry ExifEntry::SByte(std::uint16_t tag, std::vector<std::int64_t> values) {
  return integerEntry(tag, kSByte, std::move(values));
}
ExifEntry ExifEntry::SShort(std::uint16_t tag, std::vector<std::int64_t> values) {
  return integerEntry(tag, kSShort, std::move(values));
}
ExifEntry ExifEntry::SLong(std::uint16_t tag, std::vector<std::int64_t> values) {
  return integerEntry(tag, kSLong, std::move(values));
}

ExifEntry ExifEntry::Rational(std::uint16_t tag,
                              std::vector<std::pair<std::int64_t, std::int64_t>> values) {
  return rationalEntry(tag, kRational, std::move(values));
}

ExifEntry ExifEntry::SRational(std::uint16_t tag,
                               std::vector<std::pair<std::int64_t, std::int64_t>> values) {
  return rationalEntry(tag, kSRational, std::move(values));
}

ExifEntry ExifEntry::Float(std::uint16_t tag, std::vector<double> values) {
  return realEntry(tag, kFloat, std::move(values));
}
ExifEntry ExifEntry::Double(std::uint16_t tag, std::vector<double> values) {
  return realEntry(tag, kDouble, std::move(values));
}

ExifEntry ExifEntry::Ascii(std::uint16_t tag, const std::string& text) {
  ExifEntry entry;
  entry.tag = tag;
  entry.type = kAscii;
  entry.bytes.assign(text.begin(), text.end());
  // The zero byte is part of the count, so three characters still fit inline while four make 5
  // bytes and are stored separately.
  entry.bytes.push_back(0);
  return entry;
}

ExifEntry ExifEntry::Undefined(std::uint16_t tag, std::vector<std::uint8_t> bytes) {
  ExifEntry entry;
  entry.tag = tag;
  entry.type = kUndefined;
  entry.bytes = std::move(bytes);
  return entry;
}

// The value vectors stay empty; the two raw fields alone decide what is written, and no room is
// reserved for values.
ExifEntry ExifEntry::Raw(std::uint16_t tag, std::uint16_t type, std::uint32_t count,
                         std::uint32_t valueOrOffset) {
  ExifEntry entry;
  entry.tag = tag;
  entry.type = type;
  entry.rawCount = count;
  entry.rawValueOrOffset = valueOrOffset;
  return entry;
}

// Removes all entries with the tag, not just the first, and appends the new one. The entry is
// taken by value, so it stays valid even if it was copied from the directory being changed.
ExifSpec& ExifSpec::set(std::vector<ExifEntry>& directory, ExifEntry entry) {
  std::erase_if(directory, [&](const ExifEntry& e) { return e.tag == entry.tag; });
  directory.push_back(std::move(entry));
  return *this;
}

ExifSpec& ExifSpec::orientation(int value) {
  return set(ifd0, ExifEntry::Short(kTagOrientation, {value}));
}
ExifSpec& ExifSpec::iso(std::int64_t value) {
  return set(exif, ExifEntry::Short(0x8827, {value}));
}
ExifSpec& ExifSpec::sensitivityType(std::int64_t value) {
  return set(exif, ExifEntry::Short(0x8830, {value}));
}
ExifSpec& ExifSpec::isoSpeed(std::int64_t value) {
  return set(exif, ExifEntry::Long(0x8833, {value}));
}

// The fraction is stored as given, without reducing it; a zero denominator is passed on too.
ExifSpec& ExifSpec::exposureTime(std::int64_t numerator, std::int64_t denominator) {
  return set(exif, ExifEntry::Rational(0x829A, {{numerator, denominator}}));
}

ExifSpec& ExifSpec::shutterSpeedValue(std::int64_t numerator, std::int64_t denominator) {
  return set(exif, ExifEntry::SRational(0x9201, {{numerator, denominator}}));
}

ExifSpec& ExifSpec::fNumber(std::int64_t numerator, std::int64_t denominator) {
  return set(exif, ExifEntry::Rational(0x829D, {{numerator, denominator}}));
}

ExifSpec& ExifSpec::apertureValue(std::int64_t numerator, std::int64_t denominator) {
  return set(exif, ExifEntry::Rational(0x9202, {{numerator, denominator}}));
}

// Takes the first orientation entry that has integer values. One made by ExifEntry::Raw has none,
// so it is skipped and the picture is stored unturned while the raw tag is still written.
int ExifSpec::orientationValue() const {
  for (const ExifEntry& entry : ifd0)
    if (entry.tag == kTagOrientation && !entry.integers.empty())
      return static_cast<int>(entry.integers.front());
  return 1;
}

// ---- files ----

std::vector<std::uint8_t> buildExifBlock(const ExifSpec& spec) {
  return buildStructure(spec, spec.ifd0, nullptr, 0);
}

std::vector<std::uint8_t> encodeJpeg(RgbView stored, const std::vector<std::uint8_t>* exifBlock,
                                     const JpegOptions& options) {
  std::vector<std::uint8_t> app1;
  // Without a block, or with withExif off, app1 stays empty and is passed on as null, so no
  // segment is written. Offsets inside the block count from its TIFF header, not from this
  // identifier.
  if (exifBlock && options.withExif) {
    const char identifier[6] = {'E', 'x', 'i', 'f', 0, 0};
    app1.assign(identifier, identifier + 6);
    app1.insert(app1.end(), exifBlock->begin(), exifBlock->end());
  }
  std::vector<std::uint8_t> gray;
  const std::uint8_t* pixels = stored.rgb;
  int components = 3;
  if (options.grayscale) {
    gray.resize(static_cast<std::size_t>(stored.width) * stored.height);
    // A plain average of the three channels, not weighted by brightness: pure red, green and blue
    // all become 85.
    for (std::size_t i = 0; i < gray.size(); ++i)
      gray[i] = static_cast<std::uint8_t>(
          (stored.rgb[i * 3] + stored.rgb[i * 3 + 1] + stored.rgb[i * 3 + 2]) / 3);
    pixels = gray.data();
    components = 1;
  }
  jpeg_compress_struct info{};
  JpegErrors errors{};
  // The error manager must be in place before compress creates the compressor, because creation
  // reports its failures through it.
  info.err = jpeg_std_error(&errors.pub);
  errors.pub.error_exit = onJpegError;
  errors.pub.output_message = noOutput;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // The vectors live in this function, outside the reach of the jump, so their destructors still
  // run after a libjpeg error.
  const bool ok = compress(&info, &errors, pixels, stored.width, stored.height, components, options,
                           app1.empty() ? nullptr : &app1, &buffer, &size);
  jpeg_destroy_compress(&info);
  std::vector<std::uint8_t> result;
  // An empty result is how a failed compression is reported; writeJpeg checks for it.
  if (ok && buffer) result.assign(buffer, buffer + size);
  std::free(buffer);
  return result;
}

std::vector<std::uint8_t> encodeTiff(RgbView stored, const ExifSpec& spec) {
  const auto width = static_cast<std::int64_t>(stored.width);
  const auto height = static_cast<std::int64_t>(stored.height);
  std::vector<ExifEntry> ifd0;
  // The tags a reader needs to find and interpret the pixels. RowsPerStrip equals the height,
  // which makes a single strip, and the zero under 0x0111 is its offset, filled in by
  // buildStructure once the layout is known.
  const std::vector<ExifEntry> image = {
      ExifEntry::Long(0x0100, {width}),
      ExifEntry::Long(0x0101, {height}),
      ExifEntry::Short(0x0102, {8, 8, 8}),
      ExifEntry::Short(0x0103, {1}),
      ExifEntry::Short(0x0106, {2}),
      ExifEntry::Long(0x0111, {0}),
      ExifEntry::Short(0x0115, {3}),
      ExifEntry::Long(0x0116, {height}),
      ExifEntry::Long(0x0117, {width * height * 3}),
      ExifEntry::Short(0x011C, {1}),
  };
  // The ExifSpec's entries win over the image's own (a test may state another size).
  for (const ExifEntry& entry : image)
    if (!hasTag(spec.ifd0, entry.tag)) ifd0.push_back(entry);
  ifd0.insert(ifd0.end(), spec.ifd0.begin(), spec.ifd0.end());
  std::uint32_t dataOffset = 0;
  std::vector<std::uint8_t> file = buildStructure(spec, std::move(ifd0), &dataOffset, 0x0111);
  // The structure already ends at dataOffset, so the pixels appended next start exactly where the
  // strip offset points.
  file.resize(dataOffset);
  // The length follows the real picture, even when the ExifSpec's entries state another size.
  file.insert(file.end(), stored.rgb, stored.rgb + static_cast<std::size_t>(width * height * 3));
  return file;
}

// Walks the stored pixels and fetches for each the display pixel it must hold, so every stored
// position is filled exactly once.
RgbImage storedFromDisplay(RgbView display, int orientation) {
  // Orientations 5 to 8 swap the axes, so a display of 3 x 2 is stored as 2 x 3.
  const bool turned = orientation >= 5 && orientation <= 8;
  const int w = turned ? display.height : display.width;  // stored size
  const int h = turned ? display.width : display.height;
  RgbImage stored(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int dx = x;
      int dy = y;
      switch (orientation) {
        case 2:
          dx = w - 1 - x;
          break;
        case 3:
          dx = w - 1 - x;
          dy = h - 1 - y;
          break;
        case 4:
          dy = h - 1 - y;
          break;
        case 5:
          dx = y;
          dy = x;
          break;
        // For a 3 x 2 display, w is 2 and h is 3: stored (0, 0) comes from display (2, 0), the
        // upper-right corner, and stored (1, 2) from (0, 1), the lower-left. Turning the stored
        // picture clockwise by 90 degrees restores the display.
        case 6:
          dx = h - 1 - y;
          dy = x;
          break;
        case 7:
          dx = h - 1 - y;
          dy = w - 1 - x;
          break;
        // The opposite turn to case 6: stored (0, 0) comes from the lower-left corner of the
        // display.
        case 8:
          dx = y;
          dy = w - 1 - x;
          break;
        // Orientation 1 and values outside 1 to 8 copy the picture straight.
        default:
          break;
      }
      std::memcpy(stored.at(x, y),
                  display.rgb + (static_cast<std::size_t>(dy) * display.width + dx) * 3, 3);
    }
  return stored;
}

bool writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::filesystem::path temporary = path;
  temporary += ".part";
  {
    // The inner scope closes the stream before the rename.
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Flushing here brings out a write error, such as a full disk, while it can still be returned;
    // the destructor would swallow it.
    if (!out.flush()) return false;
  }
  std::error_code error;
  std::filesystem::rename(temporary, path, error);
  if (error) {
    // The result of the removal is ignored; the failed rename already decides the return value.
    std::filesystem::remove(temporary, error);
    return false;
  }
  return true;
}

bool writeJpeg(const std::filesystem::path& path, RgbView display, const ExifSpec& spec,
               const JpegOptions& options) {
  // The same ExifSpec supplies both the turn and the written tag, which keeps the two in step.
  const RgbImage stored = storedFromDisplay(display, spec.orientationValue());
  const std::vector<std::uint8_t> block = buildExifBlock(spec);
  const std::vector<std::uint8_t> jpeg = encodeJpeg(stored.view(), &block, options);
  // A failed compression stops before writeFile, so an existing file at the path is left alone.
  return !jpeg.empty() && writeFile(path, jpeg);
}

bool writeTiff(const std::filesystem::path& path, RgbView display, const ExifSpec& spec) {
  const RgbImage stored = storedFromDisplay(display, spec.orientationValue());
  return writeFile(path, encodeTiff(stored.view(), spec));
}

// Stores the picture as given, without turning it, and writes straight to the path rather than
// through a temporary file.
bool writeTiffLayout(const std::filesystem::path& path, RgbView picture, const TiffLayout& layout) {
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  if (!tiff) return false;
  const std::uint32_t w = picture.width;
  const std::uint32_t h = picture.height;
  // The size, sample layout and compression have to be set before any pixels are written, since
  // libtiff derives tile and strip sizes from them.
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, w);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, h);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, layout.compression);
  bool ok = true;
  const std::size_t rowBytes = static_cast<std::size_t>(w) * 3;
  if (layout.tileSide > 0) {
    const std::uint32_t side = layout.tileSide;
    TIFFSetField(tiff, TIFFTAG_TILEWIDTH, side);
    TIFFSetField(tiff, TIFFTAG_TILELENGTH, side);
    std::vector<std::uint8_t> tile(static_cast<std::size_t>(side) * side * 3);
    for (std::uint32_t ty = 0; ok && ty < h; ty += side)
      for (std::uint32_t tx = 0; ok && tx < w; tx += side) {
        // Tiles at the right and lower edges are written at full size too, so the buffer is
        // cleared to keep pixels of the previous tile out of the unused part. At width 40 and side
        // 16 the last tile starts at 32 and takes min(16, 8) = 8 columns.
        std::fill(tile.begin(), tile.end(), 0);
        for (std::uint32_t y = ty; y < std::min(h, ty + side); ++y)
          std::memcpy(tile.data() + (y - ty) * side * 3, picture.rgb + y * rowBytes + tx * 3,
                      std::min(side, w - tx) * 3);
        ok = TIFFWriteTile(tiff, tile.data(), tx, ty, 0, 0) >= 0;
      }
  } else {
    // The last strip holds only the rows that remain: 10 rows at 4 per strip give 4, 4 and 2.
    const std::uint32_t rows = layout.rowsPerStrip > 0 ? layout.rowsPerStrip : h;
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, rows);
    for (std::uint32_t first = 0, strip = 0; ok && first < h; first += rows, ++strip) {
      const std::uint32_t n = std::min(rows, h - first);
      ok = TIFFWriteEncodedStrip(tiff, strip,
                                 const_cast<std::uint8_t*>(picture.rgb + first * rowBytes),
                                 static_cast<tmsize_t>(n * rowBytes)) >= 0;
    }
  }
  // Writes the directory and releases the handle, so it is also reached after a failed tile or
  // strip.
  TIFFClose(tiff);
  return ok;
}

// A file that cannot be opened gives an empty vector, the same as an empty file. The stream buffer
// iterators read unformatted, so whitespace bytes are kept.
std::vector<std::uint8_t> readBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
}

}  // namespace vkr_test
