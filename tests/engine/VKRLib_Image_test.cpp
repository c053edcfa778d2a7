/*
 * Tests the image reader against picture files made on the spot, whose size, pixels and Exif
 * entries are known beforehand. The usual path is to build a picture and a spec, write them into
 * the fixture's temporary directory, call Init and then Read with a set of flags, and compare what
 * the getters report. Init has to come before Read, and one image may be read again, the later
 * read replacing the earlier. Further tests cover the image manager, the APEX conversions and the
 * wide-string conversions, and the last one compares TIFF decoding with libtiff's own RGBA reader.
 */
#include "VKRLib_Image.h"

#include "VKRLib_Brivant.h"
#include "VKRLib_WideString.h"
#include "TempDir.h"
#include "PhotoTestFiles.h"
#include "TestPhotos.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using vkr_test::ByteOrder;
using vkr_test::ExifEntry;
using vkr_test::ExifSpec;

namespace {

using photo_test::Container;
using photo_test::name;

// Read takes a wide path while the helpers work with filesystem paths, so the tests convert at the
// call.
std::wstring wide(const std::filesystem::path& path) {
  return path.wstring();
}

// GoogleTest builds a new fixture object for each test, so files written by one test are not seen
// by another, and the fixed names used below cannot clash between tests.
class ImageTest : public ::testing::Test {
protected:
  // Fills in the path through the helper's out parameter, since the final name depends on the
  // container. EXPECT is used because ASSERT cannot appear in a function that returns a value;
  // after a failed write the test goes on and fails again at Read.
  std::filesystem::path write(const vkr_test::RgbImage& picture, const ExifSpec& spec,
                              Container container, const std::string& file = "photo") {
    std::filesystem::path path;
    EXPECT_TRUE(photo_test::write(dir.path(), file, picture, spec, container, &path));
    return path;
  }

  // Takes the bytes as they are, for files that the picture helpers would not produce, such as
  // damaged ones. The caller supplies the complete file name, ending included.
  std::filesystem::path writeBytes(const std::vector<std::uint8_t>& bytes,
                                   const std::string& file) {
    const auto path = dir / file;
    EXPECT_TRUE(vkr_test::writeFile(path, bytes));
    return path;
  }

  // The image must hold nothing after a failed read.
  static void expectDisposed(VKRLib_Image& image) {
    // Starting from 7 shows that the getters really write 0; a getter that left its argument alone
    // would fail here.
    std::uint32_t width = 7;
    std::uint32_t height = 7;
    image.GetWidth(&width);
    image.GetHeight(&height);
    EXPECT_EQ(width, 0u);
    EXPECT_EQ(height, 0u);
    void* bitmap = nullptr;
    EXPECT_EQ(image.GetNSImage(&bitmap), -1);
    // GetPixels takes this pointer by reference and sets it on success, which is why the tests
    // pass the variable itself and index it afterwards.
    unsigned char** planes = nullptr;
    EXPECT_EQ(image.GetPixels(planes), -1);
    int iso = 0;
    EXPECT_EQ(image.GetExifISOSpeed(&iso), -1);
  }

  vkr_test::TempDir dir{"image-reader"};
};

// GetPixel hands over a heap array of three bytes. Copying it into a std::array lets the buffer go
// at the return and gives a value that can be compared as a whole.
std::array<int, 3> pixel(const VKRLib_Image& image, int x, int y) {
  const std::unique_ptr<unsigned char[]> rgb = image.GetPixel({x, y});
  return {rgb[0], rgb[1], rgb[2]};
}

// Colours of the four quarters survive JPEG compression within this much.
constexpr int kJpegSlack = 40;

// A slack of 0 turns the comparison into exact equality, which the lossless TIFF tests use. The
// channel number in the message tells which component was off.
void expectColour(const std::array<int, 3>& got, const std::array<int, 3>& want, int slack) {
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], want[c], slack) << "channel " << c;
}

}  // namespace

// The scale is the smaller of the two side ratios, and the rectangle is the scaled picture centred
// in the box. For 6000x4000 into 500x300 the ratios are 0.0833 and 0.075, so 0.075 wins. The
// picture becomes 450x300, leaving 50 columns, 25 on either side: left 25, right 475.
TEST_F(ImageTest, FitsIntoTheBoxWithScaleAndRectangle) {
  struct Case {
    int width;
    int height;
    int boxWidth;
    int boxHeight;
    double scale;
    VKRLib_Rect rect;
  };
  // The cases cover bars at the sides, no bars, bars above and below, a portrait picture and an
  // enlargement. In the last one 100x50 grows by 5 to 500x250, which leaves 25 rows above and
  // below.
  const std::vector<Case> cases = {
      {6000, 4000, 500, 300, 0.075, {25, 0, 475, 300}},
      {1000, 600, 500, 300, 0.5, {0, 0, 500, 300}},
      {6000, 4000, 120, 100, 0.02, {0, 10, 120, 90}},
      {400, 800, 500, 300, 0.375, {175, 0, 325, 300}},
      {100, 50, 500, 300, 5.0, {0, 25, 500, 275}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " into " +
                 std::to_string(c.boxWidth) + "x" + std::to_string(c.boxHeight));
    const auto path =
        write(vkr_test::quarters(c.width, c.height), ExifSpec().iso(400), Container::Jpeg);
    VKRLib_Image image;
    ASSERT_EQ(image.Init(), 0);
    VKRLib_Rect rect;
    double scale = 0;
    ASSERT_EQ(image.Read(wide(path), VKRLIB_IMAGE_READ_FIT_PLANES | VKRLIB_IMAGE_READ_EXIF,
                         c.boxWidth, c.boxHeight, &rect, &scale),
              0);
    EXPECT_DOUBLE_EQ(scale, c.scale);
    EXPECT_EQ(rect.left, c.rect.left);
    EXPECT_EQ(rect.top, c.rect.top);
    EXPECT_EQ(rect.right, c.rect.right);
    EXPECT_EQ(rect.bottom, c.rect.bottom);
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    image.GetWidth(&width);
    image.GetHeight(&height);
    // Right and bottom are exclusive, so the plain difference is the size of the fitted picture:
    // 475 - 25 = 450.
    EXPECT_EQ(width, static_cast<std::uint32_t>(c.rect.right - c.rect.left));
    EXPECT_EQ(height, static_cast<std::uint32_t>(c.rect.bottom - c.rect.top));
    // Read reports the rectangle and scale through its arguments and the image keeps them too;
    // both routes must agree.
    VKRLib_Rect kept;
    double keptScale = 0;
    image.GetRect(&kept);
    image.GetGR(&keptScale);
    EXPECT_EQ(kept.right, c.rect.right);
    EXPECT_DOUBLE_EQ(keptScale, c.scale);
    int iso = 0;
    EXPECT_EQ(image.GetExifISOSpeed(&iso), 0);
    EXPECT_EQ(iso, 400);
    // The fitted picture still shows the four quarters where they belong.
    expectColour(pixel(image, width / 4, height / 4), {255, 0, 0}, kJpegSlack);
    // Points at one and three quarters of a side lie in the middle of a coloured quarter, far from
    // the borders where scaling and JPEG blend neighbouring colours.
    expectColour(pixel(image, width * 3 / 4, height / 4), {0, 255, 0}, kJpegSlack);
    expectColour(pixel(image, width * 3 / 4, height * 3 / 4), {0, 0, 255}, kJpegSlack);
    expectColour(pixel(image, width / 4, height * 3 / 4), {255, 255, 255}, kJpegSlack);

    // Without flags the full size stays.
    ASSERT_EQ(image.Read(wide(path), 0, 0, 0, nullptr, nullptr), 0);
    image.GetWidth(&width);
    image.GetHeight(&height);
    EXPECT_EQ(width, static_cast<std::uint32_t>(c.width));
    EXPECT_EQ(height, static_cast<std::uint32_t>(c.height));
  }
}

// One file is read with different flag sets to show that fitting, plane building and Exif reading
// can be chosen separately. The box of 100x80 gives ratios 0.5 and 0.8, so a fitted picture is
// 100x50 and an unfitted one stays 200x100.
TEST_F(ImageTest, ReadFlagsChooseFittingPlanesAndExposureData) {
  const auto path =
      write(vkr_test::quarters(200, 100), ExifSpec().iso(800).exposureTime(1, 60), Container::Jpeg);
  struct Case {
    int flags;
    std::uint32_t width;
    bool planes;
    bool exif;
  };
  const std::vector<Case> cases = {
      {0, 200, false, false},
      {VKRLIB_IMAGE_READ_FIT_PLANES, 100, true, false},
      {VKRLIB_IMAGE_READ_FIT, 100, false, false},
      {VKRLIB_IMAGE_READ_EXIF, 200, false, true},
      {VKRLIB_IMAGE_READ_PLANES, 200, true, false},
      {VKRLIB_IMAGE_READ_FIT_PLANES | VKRLIB_IMAGE_READ_EXIF, 100, true, true},
      {VKRLIB_IMAGE_READ_FIT | VKRLIB_IMAGE_READ_PLANES, 100, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("flags " + std::to_string(c.flags));
    VKRLib_Image image;
    image.Init();
    VKRLib_Rect rect;
    double scale = 0;
    ASSERT_EQ(image.Read(wide(path), c.flags, 100, 80, &rect, &scale), 0);
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    image.GetWidth(&width);
    image.GetHeight(&height);
    EXPECT_EQ(width, c.width);
    // Both possible results, 200x100 and 100x50, are twice as wide as high, so the height needs no
    // column in the table.
    EXPECT_EQ(height, c.width / 2);
    // Without a fit GetGR gives 0, not 1, so 0 means that no scale was applied. The start value of
    // -1 shows that the getter wrote it.
    double gr = -1;
    image.GetGR(&gr);
    EXPECT_EQ(gr, c.width == 100 ? 0.5 : 0.0);

    unsigned char** planes = nullptr;
    EXPECT_EQ(image.GetPixels(planes), c.planes ? 0 : -1);
    if (c.planes) {
      // Planes and single pixels agree: pixel (x, y) at y * width + x.
      const int x = width * 3 / 4;
      const int y = height / 4;
      const auto rgb = pixel(image, x, y);
      // The single-pixel getter and the planes must give the same bytes, hence exact equality
      // here; the slack is needed only against the colour that was drawn before compression.
      for (int ch = 0; ch < 3; ++ch) EXPECT_EQ(planes[ch][y * width + x], rgb[ch]);
      expectColour(rgb, {0, 255, 0}, kJpegSlack);
    }
    int iso = 0;
    double seconds = 0;
    EXPECT_EQ(image.GetExifISOSpeed(&iso), c.exif ? 0 : -1);
    EXPECT_EQ(image.GetExifShutterSpeedValue(&seconds), c.exif ? 0 : -1);
    if (c.exif) {
      EXPECT_EQ(iso, 800);
      EXPECT_DOUBLE_EQ(seconds, 1.0 / 60);
    }
  }
}

// The ISO is taken from tag 0x8827 unless that holds 0xFFFF, the largest value a 16-bit entry can
// carry. Then 0x8833 supplies it, provided the sensitivity type is 3, 5, 6 or 7. Either way the
// number has to be one of the known speeds, or no ISO is reported.
TEST_F(ImageTest, TakesIsoFromSensitivityOrIsoSpeedTag) {
  struct Case {
    const char* what;
    ExifSpec spec;
    int iso;  // -1: none
  };
  // Take 0x8827 = 0xFFFF, type 3 and 0x8833 = 102400: the answer is 102400. Changing the type to 2
  // gives -1, and so does changing 0x8833 to 100000, because that is not a known speed. With
  // 0x8827 missing, 0x8833 is not consulted at all.
  const std::vector<Case> cases = {
      {"0x8827 = 400", ExifSpec().iso(400), 400},
      {"0x8827 saturated, type 3, 0x8833 = 102400",
       ExifSpec().iso(0xFFFF).sensitivityType(3).isoSpeed(102400), 102400},
      {"0x8827 saturated, type 5", ExifSpec().iso(0xFFFF).sensitivityType(5).isoSpeed(204800),
       204800},
      {"0x8827 saturated, type 6", ExifSpec().iso(0xFFFF).sensitivityType(6).isoSpeed(128000),
       128000},
      {"0x8827 saturated, type 7", ExifSpec().iso(0xFFFF).sensitivityType(7).isoSpeed(409600),
       409600},
      {"0x8827 saturated, type 2", ExifSpec().iso(0xFFFF).sensitivityType(2).isoSpeed(102400), -1},
      {"0x8827 saturated, no type", ExifSpec().iso(0xFFFF).isoSpeed(102400), -1},
      {"0x8827 saturated, type 3, no 0x8833", ExifSpec().iso(0xFFFF).sensitivityType(3), -1},
      {"0x8833 alone", ExifSpec().sensitivityType(3).isoSpeed(102400), -1},
      {"0x8827 = 300, not one of the speeds", ExifSpec().iso(300), -1},
      {"0x8827 saturated, 0x8833 not one of the speeds",
       ExifSpec().iso(0xFFFF).sensitivityType(3).isoSpeed(100000), -1},
      {"no ISO at all", ExifSpec().exposureTime(1, 100), -1},
  };
  // Both containers and both byte orders run through the same table, 12 cases four times over,
  // because a tag's value must not depend on how the block is stored.
  for (Container container : {Container::Jpeg, Container::Tiff})
    for (ByteOrder order : {ByteOrder::BigEndian, ByteOrder::LittleEndian})
      for (const Case& c : cases) {
        SCOPED_TRACE(std::string(name(container)) +
                     (order == ByteOrder::BigEndian ? " MM " : " II ") + c.what);
        // The table entry is const and shared by the four passes, so the byte order is set on a
        // copy.
        ExifSpec spec = c.spec;
        spec.byteOrder = order;
        const auto path = write(vkr_test::quarters(16, 16), spec, container);
        VKRLib_Image image;
        image.Init();
        ASSERT_EQ(image.Read(wide(path), VKRLIB_IMAGE_READ_EXIF, 0, 0, nullptr, nullptr), 0);
        int iso = 0;
        std::string text;
        VKRLib_BrivantTypeDefine::_BRIVANT_ISOSPEED step = 0;
        // With no ISO the three ways of asking must agree on -1; the comparisons further down
        // would have nothing to compare.
        if (c.iso < 0) {
          EXPECT_EQ(image.GetExifISOSpeed(&iso), -1);
          EXPECT_EQ(image.GetStringExifISOSpeed(&text), -1);
          EXPECT_EQ(VKRLib_Brivant::GetBrivantExifISO(&image, &step), -1);
          continue;
        }
        EXPECT_EQ(image.GetExifISOSpeed(&iso), 0);
        EXPECT_EQ(iso, c.iso);
        EXPECT_EQ(image.GetStringExifISOSpeed(&text), 0);
        EXPECT_EQ(text, std::to_string(c.iso));
        EXPECT_EQ(VKRLib_Brivant::GetBrivantExifISO(&image, &step), 0);
        // The ISO step is the speed number itself, unlike the shutter and aperture steps, which
        // are positions on a scale.
        EXPECT_EQ(step, c.iso);
      }
}

// Exposure values pass through two stages: the image turns Exif entries into seconds and an
// F-number, and VKRLib_Brivant turns those into steps. Steps run three to the stop. From 2 s (step
// 30) to 1/256 s is nine stops, so 30 + 27 = 57, and F2.8 (14) to F5.6 (20) is two stops.
TEST_F(ImageTest, TurnsExposureTimeAndFNumberIntoSteps) {
  struct Case {
    const char* what;
    ExifSpec spec;
    double seconds;  // 0: none
    int shutterStep;
    double fNumber;  // 0: none
    int apertureStep;
  };
  // A shutter-speed value Tv stands for 2 to the power -Tv seconds: 8 gives 1/256, expected as
  // 0.0039063, and -5 gives 32 s. Both 0.004 and 0.0039063 land on step 57, as steps take in
  // nearby times. Precedence differs by quantity: the APEX value wins for the shutter, the plain
  // F-number wins for the aperture. Values outside the steps count as absent.
  const std::vector<Case> cases = {
      {"1/250 s at F2.8", ExifSpec().exposureTime(1, 250).fNumber(28, 10), 0.004, 57, 2.8, 14},
      {"1/60 s at F1.2", ExifSpec().exposureTime(1, 60).fNumber(12, 10), 1.0 / 60, 51, 1.2, 7},
      {"the shutter-speed value wins over the exposure time",
       ExifSpec().exposureTime(1, 100).shutterSpeedValue(8, 1), 0.0039063, 57, 0, -1},
      {"a long exposure's negative shutter-speed value, 32 s", ExifSpec().shutterSpeedValue(-5, 1),
       32.0, 18, 0, -1},
      {"2 s as shutter-speed value -1", ExifSpec().shutterSpeedValue(-1, 1), 2.0, 30, 0, -1},
      {"a shutter-speed value beyond the steps", ExifSpec().shutterSpeedValue(-12, 1), 0, -1, 0,
       -1},
      {"exposure time of 3000 s has no step", ExifSpec().exposureTime(3000, 1), 0, -1, 0, -1},
      {"the F-number wins over the aperture value", ExifSpec().fNumber(56, 10).apertureValue(3, 1),
       0, -1, 5.6, 20},
      {"aperture value alone, AV 5 is F5.6", ExifSpec().apertureValue(5, 1), 0, -1, 5.6568, 20},
      {"aperture value 1/3 falls into step 7", ExifSpec().apertureValue(1, 3), 0, -1, 1.2599, 7},
      {"an F-number beyond the steps", ExifSpec().fNumber(180, 1), 0, -1, 0, -1},
      {"a zero denominator is no value", ExifSpec().exposureTime(1, 0).fNumber(4, 0), 0, -1, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto path = write(vkr_test::quarters(16, 16), c.spec, Container::Jpeg);
    VKRLib_Image image;
    image.Init();
    ASSERT_EQ(image.Read(wide(path), VKRLIB_IMAGE_READ_EXIF, 0, 0, nullptr, nullptr), 0);
    double seconds = 0;
    double fNumber = 0;
    // No row of the table expects step 99, so finding it afterwards proves that a failed call
    // wrote nothing.
    VKRLib_BrivantTypeDefine::_BRIVANT_SHUTTERVALUE shutter = 99;
    VKRLib_BrivantTypeDefine::_BRIVANT_APERTUREVALUE aperture = 99;
    std::string text;
    if (c.seconds > 0) {
      ASSERT_EQ(image.GetExifShutterSpeedValue(&seconds), 0);
      EXPECT_DOUBLE_EQ(seconds, c.seconds);
      EXPECT_EQ(VKRLib_Brivant::GetBrivantExifShutterSpeedValue(&image, &shutter), 0);
      EXPECT_EQ(shutter, c.shutterStep);
      EXPECT_EQ(VKRLib_Brivant::GetStringExifShutterSpeedValue(&image, &text), 0);
      // Both texts are parsed before comparing, so the check is on the number, at the six decimals
      // std::to_string gives, and not on its spelling. For 1/60 s that is 0.016667.
      EXPECT_EQ(std::strtod(text.c_str(), nullptr),
                std::strtod(std::to_string(c.seconds).c_str(), nullptr));
    } else {
      EXPECT_EQ(image.GetExifShutterSpeedValue(&seconds), -1);
      // No exposure time: the image's code, nothing written.
      EXPECT_EQ(VKRLib_Brivant::GetBrivantExifShutterSpeedValue(&image, &shutter), -1);
      EXPECT_EQ(shutter, 99);
      EXPECT_EQ(VKRLib_Brivant::GetStringExifShutterSpeedValue(&image, &text), -1);
    }
    if (c.fNumber > 0) {
      ASSERT_EQ(image.GetExifApertureValue(&fNumber), 0);
      EXPECT_DOUBLE_EQ(fNumber, c.fNumber);
      EXPECT_EQ(VKRLib_Brivant::GetBrivantExifApertureValue(&image, &aperture), 0);
      EXPECT_EQ(aperture, c.apertureStep);
    } else {
      EXPECT_EQ(image.GetExifApertureValue(&fNumber), -1);
      EXPECT_EQ(VKRLib_Brivant::GetBrivantExifApertureValue(&image, &aperture), -1);
      EXPECT_EQ(aperture, 99);
    }
  }
}

// Texts carry six decimals whatever the value, so 1/250 s reads "0.004000" and F2.8 reads
// "2.800000". The ISO of 102 is deliberately not a known speed, which makes its text call fail
// while the other two succeed on the same file.
TEST_F(ImageTest, ExposureTextsAreFixedPointNumbers) {
  const auto path =
      write(vkr_test::quarters(16, 16), ExifSpec().iso(102).exposureTime(1, 250).fNumber(28, 10),
            Container::Tiff);
  VKRLib_Image image;
  image.Init();
  ASSERT_EQ(image.Read(wide(path), VKRLIB_IMAGE_READ_EXIF, 0, 0, nullptr, nullptr), 0);
  std::string text;
  EXPECT_EQ(image.GetStringExifShutterSpeed(&text), 0);
  EXPECT_EQ(text, "0.004000");
  EXPECT_EQ(image.GetStringExifApertureValue(&text), 0);
  EXPECT_EQ(text, "2.800000");
  EXPECT_EQ(image.GetStringExifISOSpeed(&text), -1);
  // The file does hold an exposure time and an F-number, so for these two calls the -1 comes from
  // the null pointer and not from a missing value.
  EXPECT_EQ(image.GetExifShutterSpeedValue(nullptr), -1);
  EXPECT_EQ(image.GetExifApertureValue(nullptr), -1);
  EXPECT_EQ(image.GetExifISOSpeed(nullptr), -1);
  EXPECT_EQ(VKRLib_Brivant::GetBrivantExifISO(nullptr, nullptr), -1);
  EXPECT_EQ(VKRLib_Brivant::GetBrivantExifShutterSpeedValue(&image, nullptr), -1);
}

// The helper is given the picture as it should be seen and stores it to suit the orientation, so
// the result must be the same upright 64x48 picture for the eight values. Orientations 5 to 8
// exchange the stored sides.
TEST_F(ImageTest, AppliesTheOrientationToSizeAndPixels) {
  const vkr_test::RgbImage display = vkr_test::quarters(64, 48);
  for (Container container : {Container::Jpeg, Container::Tiff})
    for (int orientation = 1; orientation <= 8; ++orientation) {
      SCOPED_TRACE(std::string(name(container)) + " orientation " + std::to_string(orientation));
      const auto path = write(display, ExifSpec().orientation(orientation), container);
      // TIFF is stored without loss, and turning only moves pixels, so its colours have to match
      // exactly.
      const int slack = container == Container::Jpeg ? kJpegSlack : 0;
      VKRLib_Image image;
      image.Init();
      ASSERT_EQ(image.Read(wide(path), VKRLIB_IMAGE_READ_PLANES, 0, 0, nullptr, nullptr), 0);
      std::uint32_t width = 0;
      std::uint32_t height = 0;
      image.GetWidth(&width);
      image.GetHeight(&height);
      EXPECT_EQ(width, 64u);
      EXPECT_EQ(height, 48u);
      // The four points are mirror images of each other: 63 - 10 = 53 and 47 - 10 = 37. A wrong
      // turn or flip would therefore bring another quarter's colour to at least one of them.
      expectColour(pixel(image, 10, 10), {255, 0, 0}, slack);
      expectColour(pixel(image, 53, 10), {0, 255, 0}, slack);
      expectColour(pixel(image, 53, 37), {0, 0, 255}, slack);
      expectColour(pixel(image, 10, 37), {255, 255, 255}, slack);

      // Fitted, the turned picture is fitted by its display size.
      VKRLib_Rect rect;
      double scale = 0;
      // 64x48 into 32x32 gives the smaller ratio 0.5, a picture of 32x24 and 4 free rows above and
      // below. Fitting by the stored size of a turned file, 48x64, would also give 0.5 but a 24x32
      // picture, so the size checks below matter as much as the scale.
      ASSERT_EQ(image.Read(wide(path), VKRLIB_IMAGE_READ_FIT, 32, 32, &rect, &scale), 0);
      EXPECT_DOUBLE_EQ(scale, 0.5);
      EXPECT_EQ(rect.top, 4);
      EXPECT_EQ(rect.bottom, 28);
      image.GetWidth(&width);
      image.GetHeight(&height);
      EXPECT_EQ(width, 32u);
      EXPECT_EQ(height, 24u);
      // Away from the quarters' edges the resampled TIFF keeps their colours exactly.
      expectColour(pixel(image, 5, 5), {255, 0, 0}, slack);
      expectColour(pixel(image, 26, 18), {0, 0, 255}, slack);
    }
}

// Progressive files arrive in several passes and greyscale files have one component instead of
// three, so both are tried with and without fitting. The caller still gets three channels from a
// greyscale file, with equal values.
TEST_F(ImageTest, ReadsProgressiveAndGrayscaleJpegs) {
  const vkr_test::RgbImage picture = vkr_test::quarters(64, 48);
  const std::vector<std::uint8_t> block = vkr_test::buildExifBlock(ExifSpec().iso(320));
  vkr_test::JpegOptions progressive;
  progressive.progressive = true;
  vkr_test::JpegOptions gray;
  gray.grayscale = true;
  struct Case {
    const char* what;
    vkr_test::JpegOptions options;
    std::array<int, 3> upperRight;
  };
  // Grey is the mean of the three components: green gives 85.
  const std::vector<Case> cases = {{"progressive", progressive, {0, 255, 0}},
                                   {"grayscale", gray, {85, 85, 85}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto path = writeBytes(vkr_test::encodeJpeg(picture.view(), &block, c.options),
                                 std::string(c.what) + ".jpg");
    for (int flags :
         {VKRLIB_IMAGE_READ_PLANES | VKRLIB_IMAGE_READ_EXIF, VKRLIB_IMAGE_READ_FIT_PLANES}) {
      VKRLib_Image image;
      image.Init();
      VKRLib_Rect rect;
      double scale = 0;
      // The box is half the picture, so the fitted read gives 32x24. The first flag set does not
      // ask for a fit and ignores the box.
      ASSERT_EQ(image.Read(wide(path), flags, 32, 24, &rect, &scale), 0);
      std::uint32_t width = 0;
      image.GetWidth(&width);
      // This point lies in the upper right quarter at both sizes: (48, 8) in 64x48 and (24, 4) in
      // 32x24.
      expectColour(pixel(image, width * 3 / 4, width / 8), c.upperRight, kJpegSlack);
    }
  }
}

// Here the stored pixels are given directly and the tag is only attached, so the expected turn is
// worked out by hand instead of relying on the helper that stores pictures to suit an orientation.
TEST_F(ImageTest, PortraitStoredWithOrientationSixExchangesWidthAndHeight) {
  const vkr_test::RgbImage stored = vkr_test::quarters(60, 40);
  const std::vector<std::uint8_t> block = vkr_test::buildExifBlock(ExifSpec().orientation(6));
  const auto path = writeBytes(vkr_test::encodeJpeg(stored.view(), &block), "portrait.jpg");
  VKRLib_Image image;
  image.Init();
  ASSERT_EQ(image.Read(wide(path), 0, 0, 0, nullptr, nullptr), 0);
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  image.GetWidth(&width);
  image.GetHeight(&height);
  EXPECT_EQ(width, 40u);
  EXPECT_EQ(height, 60u);
  // Turned a quarter clockwise: the stored lower-left (white) quarter is now upper-left.
  expectColour(pixel(image, 10, 15), {255, 255, 255}, kJpegSlack);
  // With a stored height of 40, stored (x, y) is displayed at (39 - y, x). The displayed point
  // (30, 15) thus comes from stored (15, 9), in the red upper left quarter, and (10, 45) comes
  // from (45, 29), in the blue lower right one.
  expectColour(pixel(image, 30, 15), {255, 0, 0}, kJpegSlack);
  expectColour(pixel(image, 30, 45), {0, 255, 0}, kJpegSlack);
  expectColour(pixel(image, 10, 45), {0, 0, 255}, kJpegSlack);
}

// A gradient makes neighbouring pixels differ, so a shifted row or column shows up, which four
// flat quarters would hide.
TEST_F(ImageTest, TiffPixelsAreExactAndOutsidePixelsReadZero) {
  const vkr_test::RgbImage picture = vkr_test::gradient(64, 32);
  const auto path = write(picture, ExifSpec(), Container::Tiff);
  VKRLib_Image image;
  image.Init();
  ASSERT_EQ(image.Read(wide(path), VKRLIB_IMAGE_READ_PLANES, 0, 0, nullptr, nullptr), 0);
  unsigned char** planes = nullptr;
  ASSERT_EQ(image.GetPixels(planes), 0);
  for (int y = 0; y < 32; y += 7)
    for (int x = 0; x < 64; x += 5)
      for (int c = 0; c < 3; ++c)
        ASSERT_EQ(planes[c][y * 64 + x], picture.at(x, y)[c]) << x << "," << y;

  // GetLine takes the length first and then the starting point, and returns one run of bytes per
  // channel. Entry i belongs to column 10 + i of row 20.
  const auto line = image.GetLine(40, {10, 20});
  for (int i = 0; i < 40; ++i)
    for (int c = 0; c < 3; ++c) ASSERT_EQ(line[c][i], picture.at(10 + i, 20)[c]);
  // A line running off the right edge reads 0 beyond it.
  const auto edge = image.GetLine(10, {60, 3});
  // The line starts at column 60 of a picture 64 wide, so entry 3 is the last real column, 63, and
  // entry 4 is the first one outside.
  EXPECT_EQ(edge[0][3], picture.at(63, 3)[0]);
  EXPECT_EQ(edge[0][4], 0);
  EXPECT_EQ(edge[1][9], 0);
  // A length of 0 still gives a usable pointer, so callers need no separate null check for empty
  // lines.
  const auto empty = image.GetLine(0, {0, 0});
  EXPECT_NE(empty[0], nullptr);
  EXPECT_EQ(pixel(image, -1, 0), (std::array<int, 3>{0, 0, 0}));
  EXPECT_EQ(pixel(image, 64, 5), (std::array<int, 3>{0, 0, 0}));

  void* bitmap = nullptr;
  ASSERT_EQ(image.GetNSImage(&bitmap), 0);
  EXPECT_EQ(static_cast<const VKRLib_Bitmap*>(bitmap)->width, 64u);
  // The image hands out the same bitmap object its reader holds, not a copy, and this test does
  // not free it.
  EXPECT_EQ(image.GetImageReader()->GetBitmap(), bitmap);
}

// Strips and tiles reach the pixels by different routes, and the last strip or tile is usually
// only partly filled. 150 rows leave 3 over in strips of 7 and 50 in strips of 100; tiles of 32
// leave 22 rows, and 26 of the 90 columns.
TEST_F(ImageTest, TiffStripsAndTilesOfEveryLayoutReadExactly) {
  // Heights that end neither on a band nor on a strip or tile; every pixel is compared.
  const vkr_test::RgbImage picture = vkr_test::gradient(90, 150);
  struct Case {
    const char* what;
    vkr_test::TiffLayout layout;
  };
  // The layout numbers are the TIFF compression code (1 none, 5 LZW, 8 deflate), the rows per
  // strip and the tile side. A 0 for the rows means a single strip, a 0 for the side means no
  // tiles.
  const std::vector<Case> cases = {
      {"one deflate strip", {8, 0, 0}},    {"one uncompressed strip", {1, 0, 0}},
      {"LZW strips of 7 rows", {5, 7, 0}}, {"deflate strips of 100 rows", {8, 100, 0}},
      {"deflate tiles of 32", {8, 0, 32}}, {"uncompressed tiles of 80", {1, 0, 80}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto path = dir / "layout.tif";
    ASSERT_TRUE(vkr_test::writeTiffLayout(path, picture.view(), c.layout));
    VKRLib_Image image;
    image.Init();
    ASSERT_EQ(image.Read(wide(path), VKRLIB_IMAGE_READ_PLANES, 0, 0, nullptr, nullptr), 0);
    unsigned char** planes = nullptr;
    ASSERT_EQ(image.GetPixels(planes), 0);
    for (int y = 0; y < picture.height; ++y)
      for (int x = 0; x < picture.width; ++x)
        for (int ch = 0; ch < 3; ++ch)
          ASSERT_EQ(planes[ch][y * picture.width + x], picture.at(x, y)[ch]) << x << "," << y;
  }
}

// Damage must end in the load error and an empty image, not in a half-filled picture. The cases
// spoil a file in different places: the scan data, the headers that state the size, and the length
// of the file itself.
TEST_F(ImageTest, BadFilesGiveTheLoadErrorAndLeaveNothing) {
  const vkr_test::RgbImage picture = vkr_test::gradient(256, 128);
  const std::vector<std::uint8_t> block = vkr_test::buildExifBlock(ExifSpec().iso(400));
  const std::vector<std::uint8_t> jpeg = vkr_test::encodeJpeg(picture.view(), &block);
  // A very small file would leave too little scan data for the cuts and overwrites below.
  ASSERT_GT(jpeg.size(), 1000u);

  // Start of the scan data: after the start-of-scan segment.
  std::size_t scan = 0;
  for (std::size_t i = 2; i + 3 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) {
      // The two bytes after the marker are the segment's big-endian length, which counts itself
      // but not the marker. A length of 12 therefore puts the first scan byte at i + 2 + 12. The
      // search starts at 2 to step over the start-of-image marker.
      scan = i + 2 + (jpeg[i + 2] << 8 | jpeg[i + 3]);
      break;
    }
  ASSERT_GT(scan, 0u);

  // Cutting halfway between scan start and file end leaves the headers whole, so the size is read
  // correctly and the failure comes from the pixel data.
  std::vector<std::uint8_t> truncated(jpeg.begin(), jpeg.begin() + (scan + jpeg.size()) / 2);
  // All-ones bits are no Huffman code: stuffed 0xFF bytes in the middle of the scan.
  std::vector<std::uint8_t> corrupt = jpeg;
  for (std::size_t i = (scan + jpeg.size()) / 2; i < (scan + jpeg.size()) / 2 + 64; i += 2) {
    // Inside scan data 0xFF followed by 0x00 stands for a literal 0xFF. Without the zero the
    // decoder would take the pair for a marker and fail for a different reason.
    corrupt[i] = 0xFF;
    corrupt[i + 1] = 0x00;
  }
  // The scan cut off by the end-of-image marker.
  std::vector<std::uint8_t> cutScan(jpeg.begin(), jpeg.begin() + scan + 100);
  cutScan.push_back(0xFF);
  cutScan.push_back(0xD9);
  // A frame header stating 60000 x 60000 pixels.
  std::vector<std::uint8_t> huge = jpeg;
  for (std::size_t i = 2; i + 8 < huge.size(); ++i)
    if (huge[i] == 0xFF && huge[i + 1] == 0xC0) {
      // After the marker come two length bytes and one precision byte, so the height is at i + 5
      // and the width at i + 7, both big-endian. 0xEA60 is 60000. At three bytes a pixel that
      // would need over 10 GB, so the size must be refused rather than believed.
      huge[i + 5] = 0xEA, huge[i + 6] = 0x60, huge[i + 7] = 0xEA, huge[i + 8] = 0x60;
      break;
    }
  ExifSpec hugeTiff;
  // Tags 0x0100 and 0x0101 are the TIFF width and height. The product, 10,000,000,000 pixels, does
  // not fit in 32 bits, so a size check done in 32-bit arithmetic could be fooled by the wrapped
  // value.
  hugeTiff.ifd0 = {ExifEntry::Long(0x0100, {100000}), ExifEntry::Long(0x0101, {100000})};
  std::vector<std::uint8_t> tiff = vkr_test::encodeTiff(picture.view(), ExifSpec());
  std::vector<std::uint8_t> shortTiff(tiff.begin(), tiff.begin() + tiff.size() / 2);

  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
  };
  const std::vector<Case> cases = {
      {"truncated JPEG", truncated},
      {"corrupt scan", corrupt},
      {"scan cut by the end marker", cutScan},
      {"JPEG of 60000 x 60000 pixels", huge},
      {"TIFF of 100000 x 100000 pixels", vkr_test::encodeTiff(picture.view(), hugeTiff)},
      {"TIFF cut short", shortTiff},
      {"JPEG start only", {0xFF, 0xD8, 0xFF, 0xE0, 0x00}},
      {"text", {'n', 'o', ' ', 'i', 'm', 'a', 'g', 'e'}},
      {"empty", {}},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].what);
    const auto path = writeBytes(cases[i].bytes, "bad" + std::to_string(i));
    VKRLib_Image image;
    image.Init();
    VKRLib_Rect rect;
    double scale = 0;
    // One image goes through the three flag sets in turn, so it must also stay usable after a
    // failed read.
    for (int flags :
         {0, VKRLIB_IMAGE_READ_FIT_PLANES | VKRLIB_IMAGE_READ_EXIF, VKRLIB_IMAGE_READ_FIT}) {
      EXPECT_EQ(image.Read(wide(path), flags, 120, 100, &rect, &scale), VKRLIB_IMAGE_LOAD_ERROR);
      expectDisposed(image);
    }
  }
  // This image collects several failures and then reads the good file at the end, which shows that
  // no error state sticks to it.
  VKRLib_Image image;
  image.Init();
  EXPECT_EQ(image.Read(wide(dir / "missing.jpg"), 0, 0, 0, nullptr, nullptr),
            VKRLIB_IMAGE_LOAD_ERROR);
  // A pipe named like a photograph gives the load error at once instead of waiting for
  // a writer.
  const auto pipe = dir / "pipe.tif";
  // The read is passed as a function so that the helper can run it against the pipe and return its
  // result.
  EXPECT_EQ(
      photo_test::readFromFifo(
          pipe,
          [&] { return image.Read(wide(pipe), VKRLIB_IMAGE_READ_EXIF, 0, 0, nullptr, nullptr); }),
      VKRLIB_IMAGE_LOAD_ERROR);
  // A wide path holding no Unicode character cannot be opened.
  EXPECT_EQ(
      image.Read(std::wstring(L"/tmp/") + static_cast<wchar_t>(0xD800), 0, 0, 0, nullptr, nullptr),
      VKRLIB_IMAGE_LOAD_ERROR);

  // The undamaged file reads.
  EXPECT_EQ(image.Read(wide(writeBytes(jpeg, "good.jpg")), 0, 0, 0, nullptr, nullptr), 0);
}

// Exif is an extra to the picture: broken entries cost the values they hold but must not make Read
// fail.
TEST_F(ImageTest, DamagedExifLeavesThePictureReadable) {
  ExifSpec loop;
  // Offset 8 is where the first directory begins, right after the 8-byte TIFF header. Both pointer
  // entries lead back there, so a reader that followed them without a stop would go round for
  // ever. The ISO of 800 must still be found.
  loop.ifd0 = {ExifEntry::Raw(0x8825, vkr_test::kLong, 1, 8)};
  loop.exif = {ExifEntry::Short(0x8827, {800}), ExifEntry::Raw(0x8769, vkr_test::kLong, 1, 8)};
  ExifSpec pastEnd;
  // The entry claims 1000 values at an offset of about two billion, far outside the block. It has
  // to be dropped by checking offset and size against the block's length before a byte is fetched.
  pastEnd.exif = {ExifEntry::Raw(0x8827, vkr_test::kShort, 1000, 0x7FFFFFF0),
                  ExifEntry::Rational(0x829A, {{1, 250}})};
  std::vector<std::uint8_t> countPastEnd =
      vkr_test::buildExifBlock(ExifSpec().orientation(6).iso(400));
  // Byte 8 is the high byte of the big-endian entry count, so 2 becomes 65282. The entries that
  // really exist are still in place at the front.
  countPastEnd[8] = 0xFF;  // IFD0 states 0xFF02 entries
  const vkr_test::RgbImage picture = vkr_test::quarters(40, 20);
  struct Case {
    const char* what;
    std::vector<std::uint8_t> block;
    int iso;
    std::uint32_t width;
  };
  const std::vector<Case> cases = {
      {"IFD loop", vkr_test::buildExifBlock(loop), 800, 40},
      {"ISO value past the end", vkr_test::buildExifBlock(pastEnd), -1, 40},
      // The orientation read before the damage still turns the picture.
      {"IFD0 count past the end", countPastEnd, -1, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto path = writeBytes(vkr_test::encodeJpeg(picture.view(), &c.block), "damaged.jpg");
    VKRLib_Image image;
    image.Init();
    ASSERT_EQ(image.Read(wide(path), VKRLIB_IMAGE_READ_EXIF | VKRLIB_IMAGE_READ_PLANES, 0, 0,
                         nullptr, nullptr),
              0);
    std::uint32_t width = 0;
    image.GetWidth(&width);
    // Orientation 6 turns the 40x20 picture into 20x40, so a width of 20 proves that the
    // orientation was applied although the ISO was lost.
    EXPECT_EQ(width, c.width);
    int iso = 0;
    EXPECT_EQ(image.GetExifISOSpeed(&iso), c.iso < 0 ? -1 : 0);
    if (c.iso > 0) {
      EXPECT_EQ(iso, c.iso);
    }
  }
  // A box far beyond the largest picture is refused, not allocated.
  const auto path = writeBytes(vkr_test::encodeJpeg(picture.view(), nullptr), "small.jpg");
  VKRLib_Image image;
  image.Init();
  VKRLib_Rect rect;
  double scale = 0;
  // 40x20 would be enlarged 50,000,000 times to fill the whole box, 2 x 10^18 pixels. The refusal
  // uses the same load error as a bad file.
  EXPECT_EQ(image.Read(wide(path), VKRLIB_IMAGE_READ_FIT, 2000000000, 1000000000, &rect, &scale),
            VKRLIB_IMAGE_LOAD_ERROR);
}

// A fit needs both places to report to. A missing one is the caller's mistake and gives -1, which
// sets it apart from the load error of a bad file.
TEST_F(ImageTest, AFitWithoutRectOrScaleAnswersMinusOne) {
  const auto path = write(vkr_test::quarters(100, 50), ExifSpec().iso(200), Container::Jpeg);
  VKRLib_Image image;
  image.Init();
  VKRLib_Rect rect;
  EXPECT_EQ(image.Read(wide(path), VKRLIB_IMAGE_READ_FIT | VKRLIB_IMAGE_READ_EXIF, 50, 50, &rect,
                       nullptr),
            -1);
  // What was read before the fit stays.
  std::uint32_t width = 0;
  // The width is the full 100, not the fitted 50: the picture was loaded and the call gave up
  // before scaling. A caller who sees -1 here must not assume an empty image, as it may after a
  // load error.
  image.GetWidth(&width);
  EXPECT_EQ(width, 100u);
  int iso = 0;
  EXPECT_EQ(image.GetExifISOSpeed(&iso), 0);
  EXPECT_EQ(iso, 200);
  double scale = 0;
  EXPECT_EQ(image.Read(wide(path), VKRLIB_IMAGE_READ_FIT_PLANES, 50, 50, nullptr, &scale), -1);
  // A box with a side of 0 asks for no fit.
  EXPECT_EQ(image.Read(wide(path), VKRLIB_IMAGE_READ_FIT, 0, 50, nullptr, nullptr), 0);

  // The manager's read passes no scale, so it serves reads without fitting only.
  VKRLib_Image managed;
  EXPECT_EQ(VKRLib_ImageManager::Read(&managed, wide(path), VKRLIB_IMAGE_READ_EXIF, 0, 0, nullptr),
            0);
  EXPECT_EQ(VKRLib_ImageManager::Read(&managed, wide(path), VKRLIB_IMAGE_READ_FIT, 50, 50, &rect),
            -1);
  EXPECT_EQ(VKRLib_ImageManager::Read(nullptr, wide(path), 0, 0, 0, nullptr), -1);
}

// Dispose drops the picture, the planes, the exposure data and the scale, but keeps what says
// which file was shown and where.
TEST_F(ImageTest, DisposeKeepsPathAndRect) {
  const auto path = write(vkr_test::quarters(100, 50), ExifSpec().iso(200), Container::Jpeg);
  VKRLib_Image image;
  EXPECT_EQ(image.Read(wide(path), 0, 0, 0, nullptr, nullptr), -1);  // no reader before Init
  image.Init();
  VKRLib_Rect rect;
  double scale = 0;
  ASSERT_EQ(image.Read(wide(path), VKRLIB_IMAGE_READ_FIT_PLANES | VKRLIB_IMAGE_READ_EXIF, 50, 50,
                       &rect, &scale),
            0);
  image.Dispose();
  expectDisposed(image);
  std::wstring kept;
  image.GetFilePath(&kept);
  EXPECT_EQ(kept, wide(path));
  VKRLib_Rect keptRect;
  image.GetRect(&keptRect);
  // 100x50 into 50x50 gives 25 rows and a margin of 12.5, so the kept rectangle is compared with
  // what Read reported and not with fixed numbers.
  EXPECT_EQ(keptRect.top, rect.top);
  EXPECT_EQ(keptRect.bottom, rect.bottom);
  double gr = -1;
  image.GetGR(&gr);
  EXPECT_EQ(gr, 0.0);
}

TEST_F(ImageTest, ReadsPathsWithCharactersBeyondAscii) {
  // The literal is broken after \xBC because a hex escape takes in as many hex digits as follow,
  // and the "fb" of the next word would be read as part of it. The name mixes characters of two,
  // three and four UTF-8 bytes.
  const std::string utf8 = dir.path().string() +
                           "/Pr\xC3\xBC"
                           "fbild \xE6\x97\xA5 \xF0\x9F\x93\xB7.jpg";
  ASSERT_TRUE(vkr_test::writeJpeg(utf8, vkr_test::quarters(20, 10).view(), ExifSpec().iso(100)));
  std::wstring path;
  ASSERT_TRUE(VKRLib_WideString::stringWithstring(utf8, &path));
  const std::wstring name =
      L"Pr\u00FC"
      L"fbild \u65E5 \U0001F4F7.jpg";
  // The directory in front differs from run to run, so only the end of the path is compared.
  EXPECT_EQ(path.substr(path.size() - name.size()), name);
  VKRLib_Image image;
  image.Init();
  // The file was created under its UTF-8 name and is opened by its wide one; success shows that
  // both lead to the same file.
  ASSERT_EQ(image.Read(path, VKRLIB_IMAGE_READ_EXIF, 0, 0, nullptr, nullptr), 0);
  int iso = 0;
  EXPECT_EQ(image.GetExifISOSpeed(&iso), 0);
  EXPECT_EQ(iso, 100);
}

// The manager looks images up by the path they were read from, so an image is read before it is
// added. Unknown paths give -1 from Erase and null from Get.
TEST_F(ImageTest, ManagerKeepsFindsAndErasesImagesByPath) {
  const auto a = write(vkr_test::quarters(10, 10), ExifSpec(), Container::Jpeg, "a");
  const auto b = write(vkr_test::quarters(10, 10), ExifSpec(), Container::Tiff, "b");
  VKRLib_ImageManager manager;
  EXPECT_EQ(manager.Erase(wide(a)), -1);
  EXPECT_EQ(manager.Add(nullptr), -1);
  for (const auto& path : {a, b}) {
    auto image = std::make_unique<VKRLib_Image>();
    ASSERT_EQ(VKRLib_ImageManager::Read(image.get(), wide(path), 0, 0, 0, nullptr), 0);
    // Add takes over ownership, and afterwards the image is reached through Get. The pointer from
    // Get should not be used once its image is erased or the manager cleared.
    EXPECT_EQ(manager.Add(std::move(image)), 0);
  }
  ASSERT_NE(manager.Get(wide(b)), nullptr);
  std::wstring found;
  manager.Get(wide(b))->GetFilePath(&found);
  EXPECT_EQ(found, wide(b));
  EXPECT_EQ(manager.Get(wide(dir / "c.jpg")), nullptr);
  EXPECT_EQ(manager.Erase(wide(dir / "c.jpg")), -1);
  EXPECT_EQ(manager.Erase(wide(a)), 0);
  EXPECT_EQ(manager.Get(wide(a)), nullptr);
  EXPECT_EQ(manager.Clear(), 0);
  EXPECT_EQ(manager.Get(wide(b)), nullptr);
}

// These converters answer 1 for a match and 0 for none, unlike the 0 and -1 of the image methods.
// A value outside the range gives 0 and writes 0.0.
TEST(ImageReaderConversions, TurnApexValuesIntoStepTimesAndFNumbers) {
  struct Case {
    double apex;
    int matched;
    double value;
  };
  // The ends of the range are tested from both sides: -11 gives 2048 s and 16 gives 1/65536 s,
  // while -11.2 and 16.2 are refused.
  const std::vector<Case> tv = {
      {8.0, 1, 0.0039063}, {-11.0, 1, 2048.0}, {16.0, 1, 1.5259e-05},
      {0.0, 1, 1.0},       {-11.2, 0, 0.0},    {16.2, 0, 0.0},
  };
  for (const Case& c : tv) {
    SCOPED_TRACE("tv " + std::to_string(c.apex));
    double seconds = -5;
    EXPECT_EQ(VKRLib_ImageReader_Mac::ConvTv2ExporsureTime(c.apex, &seconds), c.matched);
    EXPECT_DOUBLE_EQ(seconds, c.value);
  }
  // The F-number is 2 to the power Av / 2, so 3 gives about 2.8284. The value 1/3 is an exception:
  // it shares 1.2599 with 2/3, where the formula would give about 1.1225.
  const std::vector<Case> av = {
      {3.0, 1, 2.8284},     {-2.0, 1, 0.5},          {1.0 / 3, 1, 1.2599},
      {2.0 / 3, 1, 1.2599}, {44.0 / 3, 1, 161.2698}, {-2.2, 0, 0.0},
  };
  for (const Case& c : av) {
    SCOPED_TRACE("av " + std::to_string(c.apex));
    double fNumber = -5;
    EXPECT_EQ(VKRLib_ImageReader_Mac::ConvAv2FNumber(c.apex, &fNumber), c.matched);
    EXPECT_DOUBLE_EQ(fNumber, c.value);
  }
  // A rounding that fails leaves the result unchanged.
  double seconds = -5;
  // 1e300 is far too large to be rounded to an integer. This failure differs from an ordinary
  // miss: -5 survives, where a miss would have stored 0.
  EXPECT_EQ(VKRLib_ImageReader_Mac::ConvTv2ExporsureTime(1e300, &seconds), 0);
  EXPECT_EQ(seconds, -5);
}

TEST(WideString, ConvertsBetweenWideAndUtf8AndRefusesInvalidText) {
  // The four characters take one, two, three and four bytes in UTF-8, so each sequence length is
  // converted in both directions.
  const std::wstring text = L"a\u00E9\u65E5\U0001F4F7";
  std::string utf8;
  ASSERT_TRUE(VKRLib_WideString::getstring(text, &utf8));
  EXPECT_EQ(utf8, "a\xC3\xA9\xE6\x97\xA5\xF0\x9F\x93\xB7");
  std::wstring back;
  ASSERT_TRUE(VKRLib_WideString::stringWithstring(utf8, &back));
  EXPECT_EQ(back, text);

  // One value is a surrogate and the other lies just past the last code point, 0x10FFFF. The valid
  // "x" in front shows that a failure clears the output and does not leave the part converted so
  // far.
  for (wchar_t bad : {static_cast<wchar_t>(0xD800), static_cast<wchar_t>(0x110000)}) {
    utf8 = "kept";
    EXPECT_FALSE(VKRLib_WideString::getstring(std::wstring(L"x") + bad, &utf8));
    EXPECT_EQ(utf8, "");
  }
  // In order: an overlong form of zero, an encoded surrogate, a code point past 0x10FFFF, a
  // sequence that lacks its last byte, and a continuation byte with nothing before it.
  for (const char* bad : {"\xC0\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE6\x97", "\x80"}) {
    SCOPED_TRACE(bad);
    back = L"kept";
    EXPECT_FALSE(VKRLib_WideString::stringWithstring(bad, &back));
    EXPECT_EQ(back, L"");
  }
  EXPECT_FALSE(VKRLib_WideString::getstring(text, nullptr));
}

namespace {

// Describes one TIFF for writeSamples. The rows differ in the things a strip decoder has to
// handle: sample width, channel count, grey direction, compression, differencing, strip height and
// byte order.
struct SampleLayout {
  const char* what;
  int bits;               // 8 or 16
  int samples;            // 3: RGB, 1: grey
  int photometric;        // PHOTOMETRIC_RGB, _MINISBLACK or _MINISWHITE
  int compression;        // COMPRESSION_NONE or _LZW
  int predictor;          // 1 none, 2 horizontal differencing
  std::uint32_t strip;    // rows per strip; 0: the whole picture in one strip
  bool motorola = false;  // big-endian samples, swapped on reading
};

// Samples that run through both bytes of a 16-bit value and every 8-bit value.
std::uint16_t sampleAt(int x, int y, int c, int bits) {
  // The large odd factors make neighbours in x, y and channel differ strongly, so swapped bytes or
  // shifted samples cannot pass unnoticed. At x = 1, y = 0, c = 0 the value is 7919, which is
  // 0x1EEF in 16 bits and 0xEF in 8.
  const std::uint32_t v = static_cast<std::uint32_t>(x) * 7919u + y * 104729u + c * 31337u;
  return static_cast<std::uint16_t>(bits == 16 ? v & 0xFFFF : v & 0xFF);
}

bool writeSamples(const std::filesystem::path& path, int width, int height,
                  const SampleLayout& layout) {
  // The letter after "w" sets the file's byte order, big- or little-endian. libtiff swaps the
  // samples while writing if needed, so the code below fills its rows in the machine's own order.
  TIFF* tiff = TIFFOpen(path.c_str(), layout.motorola ? "wb" : "wl");
  if (!tiff) return false;
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, layout.bits);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, layout.samples);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, layout.photometric);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, layout.compression);
  // The predictor tag belongs to the compression codec, so it can be set only after the
  // compression and is left out for uncompressed files.
  if (layout.compression == COMPRESSION_LZW)
    TIFFSetField(tiff, TIFFTAG_PREDICTOR, layout.predictor);
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, layout.strip ? layout.strip : height);
  // One row in bytes: 37 pixels of three 16-bit samples take 37 * 3 * 16 / 8 = 222.
  std::vector<std::uint8_t> line(static_cast<std::size_t>(width) * layout.samples * layout.bits /
                                 8);
  bool ok = true;
  for (int y = 0; y < height && ok; ++y) {
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < layout.samples; ++c) {
        const std::uint16_t v = sampleAt(x, y, c, layout.bits);
        const std::size_t i = static_cast<std::size_t>(x) * layout.samples + c;
        // The row is a byte buffer, so a 16-bit sample is copied in as two bytes at 2 * i, where i
        // counts samples and not bytes.
        if (layout.bits == 16)
          std::memcpy(line.data() + 2 * i, &v, 2);
        else
          line[i] = static_cast<std::uint8_t>(v);
      }
    // TIFFWriteScanline gives -1 on failure, which also ends the loop. The file is closed below in
    // either case, since that releases the handle.
    ok = TIFFWriteScanline(tiff, line.data(), y, 0) >= 0;
  }
  TIFFClose(tiff);
  return ok;
}

// The pixels as libtiff's RGBA reader gives them, top row first.
bool rgbaReference(const std::filesystem::path& path, vkr_test::RgbImage& picture) {
  // The caller must have given the picture its width and height already; they set the raster's
  // size and are not compared with the file. The contents count only if the function returns true.
  TIFF* tiff = TIFFOpen(path.c_str(), "r");
  if (!tiff) return false;
  std::vector<std::uint32_t> raster(static_cast<std::size_t>(picture.width) * picture.height);
  // By default libtiff puts the bottom row first, so the top-left orientation is requested to
  // match RgbImage. The final 1 makes it stop at the first decoding error.
  const int ok = TIFFReadRGBAImageOriented(tiff, picture.width, picture.height, raster.data(),
                                           ORIENTATION_TOPLEFT, 1);
  TIFFClose(tiff);
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) {
      // One 32-bit value holds the four channels; the TIFFGet macros pick them out, and alpha is
      // dropped.
      const std::uint32_t p = raster[static_cast<std::size_t>(y) * picture.width + x];
      std::uint8_t* out = picture.at(x, y);
      out[0] = static_cast<std::uint8_t>(TIFFGetR(p));
      out[1] = static_cast<std::uint8_t>(TIFFGetG(p));
      out[2] = static_cast<std::uint8_t>(TIFFGetB(p));
    }
  return ok == 1;
}

// The planes of one read, as (width, height, RGB rows).
struct ReadPlanes {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgb;
};

// A failed read returns the empty result, so a width of 0 tells the caller that nothing was read.
// The flags must ask for planes, or GetPixels fails and the result is empty as well. The box
// counts only when a fit is requested.
ReadPlanes readPlanes(const std::filesystem::path& path, int flags, int box) {
  ReadPlanes result;
  VKRLib_Image image;
  image.Init();
  VKRLib_Rect rect;
  double scale = 0;
  if (image.Read(wide(path), flags, box, box, &rect, &scale) != 0) return result;
  unsigned char** planes = nullptr;
  if (image.GetPixels(planes) != 0) return result;
  image.GetWidth(&result.width);
  image.GetHeight(&result.height);
  const std::size_t count = static_cast<std::size_t>(result.width) * result.height;
  // The three separate planes are woven into RGB triples and copied, so the result outlives the
  // local image and two reads can be compared with a single ==.
  for (std::size_t i = 0; i < count; ++i)
    for (int c = 0; c < 3; ++c) result.rgb.push_back(planes[c][i]);
  return result;
}

}  // namespace

// libtiff's RGBA reader serves as the yardstick for turning 16-bit, grey and white-is-zero samples
// into 8-bit RGB, so the expected bytes need not be worked out here. 29 is a prime number, so none
// of the strip heights divides it and the last strip is a short one.
TEST_F(ImageTest, TiffStripSamplesReadAsTheRgbaReaderGivesThem) {
  constexpr int kWidth = 37;
  constexpr int kHeight = 29;
  const std::vector<SampleLayout> cases = {
      {"8-bit RGB, one uncompressed strip", 8, 3, PHOTOMETRIC_RGB, COMPRESSION_NONE, 1, 0},
      {"8-bit RGB, one LZW strip", 8, 3, PHOTOMETRIC_RGB, COMPRESSION_LZW, 1, 0},
      {"8-bit RGB, LZW strips of 4 rows", 8, 3, PHOTOMETRIC_RGB, COMPRESSION_LZW, 1, 4},
      {"8-bit RGB, LZW with differencing", 8, 3, PHOTOMETRIC_RGB, COMPRESSION_LZW, 2, 0},
      {"16-bit RGB, one uncompressed strip", 16, 3, PHOTOMETRIC_RGB, COMPRESSION_NONE, 1, 0},
      {"16-bit RGB, LZW strips of 5 rows", 16, 3, PHOTOMETRIC_RGB, COMPRESSION_LZW, 2, 5},
      {"16-bit big-endian RGB, one strip", 16, 3, PHOTOMETRIC_RGB, COMPRESSION_NONE, 1, 0, true},
      {"16-bit big-endian grey, LZW strips", 16, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_LZW, 2, 6,
       true},
      {"8-bit grey, one LZW strip", 8, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_LZW, 1, 0},
      {"8-bit grey, uncompressed strips of 3", 8, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE, 1,
       3},
      {"8-bit white-is-zero grey", 8, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_NONE, 1, 0},
      {"16-bit grey, one uncompressed strip", 16, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE, 1,
       0},
      {"16-bit grey, LZW strips of 7 rows", 16, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_LZW, 1, 7},
  };
  for (const SampleLayout& c : cases) {
    SCOPED_TRACE(c.what);
    const auto path = dir / "samples.tif";
    ASSERT_TRUE(writeSamples(path, kWidth, kHeight, c));
    vkr_test::RgbImage want(kWidth, kHeight);
    ASSERT_TRUE(rgbaReference(path, want));

    const ReadPlanes full = readPlanes(path, VKRLIB_IMAGE_READ_PLANES, 0);
    ASSERT_EQ(full.width, static_cast<std::uint32_t>(kWidth));
    ASSERT_EQ(full.height, static_cast<std::uint32_t>(kHeight));
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        for (int ch = 0; ch < 3; ++ch)
          ASSERT_EQ(full.rgb[(static_cast<std::size_t>(y) * kWidth + x) * 3 + ch],
                    want.at(x, y)[ch])
              << x << "," << y;

    // A fitted read gives what the same pixels give through the RGBA reader (tiles).
    const auto tiled = dir / "tiled.tif";
    // The reference pixels are stored again as plain 8-bit RGB tiles. If fitting a strip file
    // works on the right pixels, both files must give identical fitted results.
    ASSERT_TRUE(vkr_test::writeTiffLayout(tiled, want.view(), {1, 0, 16}));
    // Boxes of 10 and 23 shrink the 37x29 picture and 80 enlarges it, so scaling is checked in
    // both directions.
    for (int box : {10, 23, 80}) {
      const ReadPlanes fitted = readPlanes(path, VKRLIB_IMAGE_READ_FIT_PLANES, box);
      const ReadPlanes reference = readPlanes(tiled, VKRLIB_IMAGE_READ_FIT_PLANES, box);
      // Two failed reads would both be empty and compare equal; this stops the test before that
      // could pass for success.
      ASSERT_GT(reference.width, 0u) << box;
      EXPECT_EQ(fitted.width, reference.width) << box;
      EXPECT_EQ(fitted.height, reference.height) << box;
      EXPECT_EQ(fitted.rgb, reference.rgb) << box;
    }

    // Compressed data that does not decode (the directory follows the data, untouched)
    // gives the load error, fitted or not.
    if (c.compression != COMPRESSION_LZW) continue;
    std::vector<std::uint8_t> bytes = vkr_test::readBytes(path);
    // The second quarter of the file is overwritten, which leaves the header at the front as it
    // was, so the file still opens and the error comes from decoding.
    std::fill(bytes.begin() + bytes.size() / 4, bytes.begin() + bytes.size() / 2, 0xFF);
    const auto damaged = writeBytes(bytes, "damaged.tif");
    for (int flags : {VKRLIB_IMAGE_READ_PLANES, VKRLIB_IMAGE_READ_FIT_PLANES}) {
      VKRLib_Image image;
      image.Init();
      VKRLib_Rect rect;
      double scale = 0;
      EXPECT_EQ(image.Read(wide(damaged), flags, 10, 10, &rect, &scale), VKRLIB_IMAGE_LOAD_ERROR)
          << flags;
      expectDisposed(image);
    }
  }
}
