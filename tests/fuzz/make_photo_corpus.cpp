// Writes the seed corpora of the EXIF-reader and image-reader fuzz targets with the test
// photograph writer: make_photo_corpus <corpus folder> (the folder that holds
// exif_reader/ and image_read/). The seeds are small so that fuzzing runs fast.
#include "TestPhotos.h"

#include <cstdio>
#include <filesystem>
#include <vector>

using namespace vkr_test;

namespace {

// Set once by main from its argument before the first put(), which builds each output path on it.
std::filesystem::path g_root;
// Failures are only counted, so one run reports every seed that could not be written; any count
// above zero makes the exit status 1.
int g_failures = 0;

// Creates the folder on demand. Empty bytes count as a failure too, so an encoder that yields
// nothing fails the run instead of leaving an empty seed.
void put(const char* folder, const char* name, const std::vector<std::uint8_t>& bytes) {
  std::filesystem::create_directories(g_root / folder);
  if (bytes.empty() || !writeFile(g_root / folder / name, bytes)) {
    std::fprintf(stderr, "cannot write %s/%s\n", folder, name);
    ++g_failures;
  }
}

// The exposure values agree with each other: a shutter speed value of 8 means 1/256 s, close to
// 1/250, and an aperture value of 3 means f/2.83, close to 28/10. Returned by value, so callers
// can add entries to their own copy.
ExifSpec camera(ByteOrder order) {
  ExifSpec spec;
  spec.byteOrder = order;
  spec.ifd0 = {ExifEntry::Ascii(0x010F, "Maker"), ExifEntry::Ascii(0x0110, "Model 1")};
  spec.orientation(1)
      .iso(400)
      .exposureTime(1, 250)
      .shutterSpeedValue(8, 1)
      .fNumber(28, 10)
      .apertureValue(3, 1);
  spec.exif.push_back(ExifEntry::Undefined(0x9000, {'0', '2', '3', '2'}));
  // The negative numerator needs the signed rational type.
  spec.exif.push_back(ExifEntry::SRational(0x9204, {{-2, 3}}));
  spec.gps = {ExifEntry::Byte(0x0000, {2, 3, 0, 0}), ExifEntry::Ascii(0x0001, "N"),
              ExifEntry::Rational(0x0002, {{52, 1}, {30, 1}, {0, 1}})};
  return spec;
}

// Finds the first coded byte after the start-of-scan header. The big-endian length counts its own
// two bytes: a marker at 600 with length 12 gives 600 + 2 + 12 = 614.
std::size_t scanStart(const std::vector<std::uint8_t>& jpeg) {
  for (std::size_t i = 2; i + 3 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) return i + 2 + (jpeg[i + 2] << 8 | jpeg[i + 3]);
  // Without a scan the result is the file's end, so the callers' arithmetic keeps the whole file
  // and changes no byte.
  return jpeg.size();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_photo_corpus <corpus folder>\n");
    return 2;
  }
  g_root = argv[1];
  const RgbImage picture = quarters(48, 32);

  // EXIF reader seeds: both containers and byte orders, every value type, damage.
  for (ByteOrder order : {ByteOrder::BigEndian, ByteOrder::LittleEndian}) {
    const bool mm = order == ByteOrder::BigEndian;
    ExifSpec spec = camera(order);
    spec.exif.push_back(ExifEntry::Float(0xA500, {2.2}));
    spec.exif.push_back(ExifEntry::Double(0xC000, {1.5}));
    spec.exif.push_back(ExifEntry::SShort(0xC001, {-3, 4}));
    spec.exif.push_back(ExifEntry::SLong(0xC002, {-70000}));
    // Five one-byte values exceed the four bytes an entry holds inline, so they are stored through
    // an offset, unlike the two shorts above.
    spec.exif.push_back(ExifEntry::SByte(0xC003, {-1, 1, 2, 3, 4}));
    const std::vector<std::uint8_t> block = buildExifBlock(spec);
    put("exif_reader", mm ? "jpeg_mm.jpg" : "jpeg_ii.jpg", encodeJpeg(picture.view(), &block));
    put("exif_reader", mm ? "tiff_mm.tif" : "tiff_ii.tif", encodeTiff(picture.view(), spec));
  }
  {
    ExifSpec loop;
    // Offset 8 is the first directory itself, right after the TIFF header, so following this GPS
    // pointer leads back to where the reader came from. The Exif pointer below does the same from
    // one level deeper.
    loop.ifd0 = {ExifEntry::Raw(0x8825, kLong, 1, 8)};
    loop.exif = {ExifEntry::Short(0x8827, {800}), ExifEntry::Raw(0x8769, kLong, 1, 8)};
    const std::vector<std::uint8_t> block = buildExifBlock(loop);
    put("exif_reader", "ifd_loop.jpg", encodeJpeg(picture.view(), &block));

    ExifSpec past;
    // The first entry has a modest length but an offset near 2 GB. The second has a near offset,
    // but 0xFFFFFFFF doubles take 34359738360 bytes, which wraps to 0xFFFFFFF8 in 32 bits.
    past.exif = {ExifEntry::Raw(0x9003, kAscii, 20, 0x7FFFFFF0),
                 ExifEntry::Raw(0x9004, kDouble, 0xFFFFFFFF, 40)};
    put("exif_reader", "offset_past_end.tif", encodeTiff(picture.view(), past));

    std::vector<std::uint8_t> count = buildExifBlock(ExifSpec().orientation(6));
    // The directory now claims 65535 entries. Both bytes are equal, so the byte order does not
    // matter.
    count[8] = count[9] = 0xFF;
    put("exif_reader", "count_past_end.tif", count);

    JpegOptions foreign;
    // Exif also lives in an APP1 segment, so a reader must check the content and go on past this
    // one to find ISO 100.
    foreign.segmentsBefore = {{0xE1, {'h', 't', 't', 'p', 0}}};
    const std::vector<std::uint8_t> plain = buildExifBlock(ExifSpec().iso(100));
    put("exif_reader", "foreign_app1.jpg", encodeJpeg(picture.view(), &plain, foreign));
    JpegOptions none;
    none.withExif = false;
    put("exif_reader", "no_exif.jpg", encodeJpeg(picture.view(), nullptr, none));
    // 102400 does not fit the 16-bit ISO tag, which therefore holds its maximum, 65535, while the
    // separate speed tag carries the real value.
    const std::vector<std::uint8_t> isoSpeed =
        buildExifBlock(ExifSpec().iso(0xFFFF).sensitivityType(3).isoSpeed(102400));
    put("exif_reader", "iso_speed.jpg", encodeJpeg(picture.view(), &isoSpeed));
  }

  // Image reader seeds: orientations, JPEG kinds, TIFF, damage.
  for (int orientation : {1, 3, 6, 8}) {
    const ExifSpec spec = camera(orientation == 6 ? ByteOrder::LittleEndian : ByteOrder::BigEndian)
                              .orientation(orientation);
    // The pixels are stored turned so that applying the orientation gives the same upright
    // picture; for 6 and 8 the stored sides are swapped, 32 by 48.
    const RgbImage stored = storedFromDisplay(picture.view(), orientation);
    const std::vector<std::uint8_t> block = buildExifBlock(spec);
    const std::string name = "jpeg_orientation" + std::to_string(orientation) + ".jpg";
    put("image_read", name.c_str(), encodeJpeg(stored.view(), &block));
  }
  {
    const std::vector<std::uint8_t> block = buildExifBlock(camera(ByteOrder::BigEndian));
    JpegOptions progressive;
    progressive.progressive = true;
    put("image_read", "progressive.jpg", encodeJpeg(picture.view(), &block, progressive));
    JpegOptions gray;
    gray.grayscale = true;
    put("image_read", "grayscale.jpg", encodeJpeg(picture.view(), &block, gray));
    put("image_read", "tiff_orientation5.tif",
        encodeTiff(storedFromDisplay(picture.view(), 5).view(),
                   camera(ByteOrder::LittleEndian).orientation(5)));

    const std::vector<std::uint8_t> jpeg = encodeJpeg(picture.view(), &block);
    const std::size_t scan = scanStart(jpeg);
    // Cuts midway between the scan's start and the file's end, so the headers stay whole: with a
    // scan at 614 in 1000 bytes, 807 are kept.
    put("image_read", "truncated.jpg",
        std::vector<std::uint8_t>(jpeg.begin(), jpeg.begin() + (scan + jpeg.size()) / 2));
    std::vector<std::uint8_t> corrupt = jpeg;
    // Overwrites up to 16 byte pairs. FF 00 is an escaped data byte, not a marker, so the decoder
    // stays inside the scan and meets wrong data there.
    for (std::size_t i = scan + 8; i < scan + 40 && i + 1 < corrupt.size(); i += 2)
      corrupt[i] = 0xFF, corrupt[i + 1] = 0x00;
    put("image_read", "corrupt_scan.jpg", corrupt);
    std::vector<std::uint8_t> huge = jpeg;
    for (std::size_t i = 2; i + 8 < huge.size(); ++i)
      if (huge[i] == 0xFF && huge[i + 1] == 0xC0) {
        // In the baseline frame header the height and then the width follow the length and
        // precision bytes. Both become 60000, so a tiny file claims 3.6 billion pixels.
        huge[i + 5] = 0xEA, huge[i + 6] = 0x60, huge[i + 7] = 0xEA, huge[i + 8] = 0x60;
        break;
      }
    put("image_read", "huge_size.jpg", huge);
    ExifSpec hugeTiff;
    // 100000 by 100000 is ten billion pixels, more than a 32-bit count can hold.
    hugeTiff.ifd0 = {ExifEntry::Long(0x0100, {100000}), ExifEntry::Long(0x0101, {100000})};
    put("image_read", "huge_size.tif", encodeTiff(picture.view(), hugeTiff));
    const std::vector<std::uint8_t> tiff = encodeTiff(picture.view(), ExifSpec());
    put("image_read", "cut_short.tif",
        std::vector<std::uint8_t>(tiff.begin(), tiff.begin() + tiff.size() / 2));
    // Compressed strips and tiles, written through libtiff.
    for (const auto& [name, layout] : {std::pair{"one_strip_deflate.tif", TiffLayout{8, 0, 0}},
                                       std::pair{"tiles_lzw.tif", TiffLayout{5, 0, 16}}})
      if (!writeTiffLayout(g_root / "image_read" / name, picture.view(), layout)) {
        // These files bypass put(), so their failures are counted here, and they rely on the
        // earlier put() calls having created image_read.
        std::fprintf(stderr, "cannot write image_read/%s\n", name);
        ++g_failures;
      }
  }
  return g_failures == 0 ? 0 : 1;
}
