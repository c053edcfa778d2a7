/*
 * Reads a picture file into a bitmap, turned upright and scaled to a box on request, and picks
 * ISO, exposure time and F-number out of its EXIF data. The reader does the work: one Read fills
 * the bitmap, the plane pointers, the fit data and the exposure values, and the getters then only
 * hand these out, with -1 for a value that is not there. The image handle forwards to a reader
 * that exists only after Init. The manager owns images and finds them by path, and the last
 * functions turn an image's exposure data into enumeration values and steps.
 */
#include "VKRLib_Image.h"

#include "VKRExif_ExifReader.h"
#include "VKRLib_Brivant.h"
#include "VKRLib_BrivantExifIdentifier.h"
#include "VKRLib_ExposureSteps.h"
#include "VKRLib_ImageDecoder.h"
#include "VKRLib_WideString.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <vector>

namespace {

constexpr int kFitFlags = VKRLIB_IMAGE_READ_FIT_PLANES | VKRLIB_IMAGE_READ_FIT;
// VKRLIB_IMAGE_READ_FIT_PLANES is in both masks, so that one flag asks for the scaling and for the
// plane pointers.
constexpr int kPlaneFlags = VKRLIB_IMAGE_READ_FIT_PLANES | VKRLIB_IMAGE_READ_PLANES;
constexpr double kIsoUnset = -1.0;

// Sensitivity types under which the ISO speed tag holds the ISO when the photographic
// sensitivity tag is saturated: 3 ISO speed, 5 SOS and ISO speed, 6 REI and ISO speed,
// 7 all three.
bool sensitivityTypeHasIsoSpeed(std::uint16_t type) {
  return type == 3 || type == 5 || type == 6 || type == 7;
}

// The tag is read as 16 bits, so a higher ISO such as 102400 cannot stand in it and has to come
// from the ISO speed tag.
constexpr std::uint16_t kSaturatedSensitivity = 0xFFFF;

// The number an entry holds; false when it holds none.
bool numberOf(const VKRExif_ExifValue* value, double* out) {
  if (!value) return false;
  // The rational getters report through ok whether the value can be used; *out counts only when it
  // is 1.
  std::uint8_t ok = 0;
  switch (static_cast<VKRExif::ValueType>(value->GetType())) {
    case VKRExif::ValueType::RATIONAL:
      *out = value->GetRationalValue(&ok);
      return ok == 1;
    case VKRExif::ValueType::SRATIONAL:
      *out = value->GetSRationalValue(&ok);
      return ok == 1;
    // Unsigned and signed integers go through different getters, so that a negative APEX value
    // keeps its sign.
    case VKRExif::ValueType::BYTE:
    case VKRExif::ValueType::SHORT:
    case VKRExif::ValueType::LONG:
      *out = static_cast<double>(value->GetInt32Value());
      return true;
    case VKRExif::ValueType::SBYTE:
    case VKRExif::ValueType::SSHORT:
    case VKRExif::ValueType::SLONG:
      *out = static_cast<double>(value->GetSInt32Value());
      return true;
    // An entry of another type counts as absent, so the callers go on to their second tag.
    default:
      return false;
  }
}

int orientationOf(const std::vector<VKRExif_ExifValue>& values) {
  const VKRExif_ExifValue* value =
      VKRExif_ExifAccessor::findExifValue(values, VKRExif::kTagOrientation);
  if (!value) return 1;
  const int orientation = value->GetInt16Value();
  // A missing tag and a number outside 1 to 8 both give 1, the upright orientation, so the result
  // can go to the decoder unchecked.
  return orientation >= 1 && orientation <= 8 ? orientation : 1;
}

// Shared by the shutter and aperture texts: a time is written as decimal seconds, not as a
// fraction such as 1/250.
std::string fixedText(double value) {
  return VKRExif_DataUtility::dtoa(value, "%f");
}

}  // namespace

// ---- bitmap ----

namespace {

}  // namespace

// ---- reader ----

VKRLib_ImageReader_Mac::~VKRLib_ImageReader_Mac() {
  Dispose();
}

// Drops the picture and its values, and clears the plane pointers with the bitmap because they
// point into it. m_path stays, so after a failed Read the image can still be found by its path.
void VKRLib_ImageReader_Mac::Dispose() {
  m_bitmap.reset();
  std::fill(std::begin(m_planes), std::end(m_planes), nullptr);
  m_hasPlanes = false;
  m_width = 0;
  m_height = 0;
  m_scale = 0.0;
  m_isoValid = 0;
  m_iso = kIsoUnset;
  m_exposureValid = 0;
  m_exposureTime = 0.0;
  m_apertureValid = 0;
  m_fNumber = 0.0;
}

int VKRLib_ImageReader_Mac::Read(const std::wstring& path, int flags, int boxWidth, int boxHeight,
                                 VKRLib_Rect* rect, double* scale) {
  // Starting from an empty reader keeps the picture and exposure data of an earlier Read from
  // showing through when this one fails or finds no EXIF.
  Dispose();
  m_path = path;
  std::string utf8;
  // A path that cannot be converted is opened as an empty one, not as whatever the conversion left
  // behind.
  if (!VKRLib_WideString::getstring(path, &utf8)) utf8.clear();

  std::unique_ptr<VKRLib_ImageDecoder> decoder = VKRLib_ImageDecoder::Open(utf8);
  if (!decoder) {
    Dispose();
    return VKRLIB_IMAGE_LOAD_ERROR;
  }

  // The orientation lives in IFD0 of the EXIF block (of the file itself for a TIFF);
  // without one the picture is shown as stored.
  std::vector<VKRExif_ExifValue> values;
  VKRExif_ExifReader exifReader;
  const VKRExif::Status exifStatus = exifReader.ReadExifValues(utf8, values);
  const int orientation = orientationOf(values);
  // A quarter turn swaps the sides: a picture stored as 6000 x 4000 is 4000 x 6000 as shown. The
  // fit below must work with the shown size, or the picture would be scaled to the wrong side of
  // the box.
  const bool turned = VKRLib_IsQuarterTurn(orientation);
  m_width = turned ? decoder->StoredHeight() : decoder->StoredWidth();
  m_height = turned ? decoder->StoredWidth() : decoder->StoredHeight();

  // Without this flag the valid marks stay 0 from Dispose, and the exposure getters return -1 even
  // when the file has the data.
  if (flags & VKRLIB_IMAGE_READ_EXIF) readExposureData(values, exifStatus);

  std::uint32_t width = m_width;
  std::uint32_t height = m_height;
  // Without a fit flag, or with a box side of 0 or less, the picture is decoded at its full shown
  // size and rect and scale are not written.
  if ((flags & kFitFlags) && boxWidth > 0 && boxHeight > 0) {
    if (!rect || !scale) return -1;
    const double bw = boxWidth;
    const double bh = boxHeight;
    const double iw = m_width;
    const double ih = m_height;
    // The smaller of the two side ratios, so the whole picture fits. With a 200 x 200 box and a
    // 400 x 300 picture, 1 is not above 1.33, so the width decides and s is 200 / 400 = 0.5.
    // Nothing caps s at 1: a small picture is enlarged.
    const double s = bw / bh > iw / ih ? bh / ih : bw / iw;
    VKRLib_Rect fitted;
    // Centres the picture in the box. In the same example left is 100 - 100 = 0 and top is 100 -
    // 75 = 25; right and bottom then follow as 200 and 175.
    fitted.left = static_cast<std::int32_t>(std::trunc(bw * 0.5 - iw * s * 0.5));
    fitted.top = static_cast<std::int32_t>(std::trunc(bh * 0.5 - ih * s * 0.5));
    fitted.right = static_cast<std::int32_t>(std::trunc(fitted.left + iw * s));
    fitted.bottom = static_cast<std::int32_t>(std::trunc(fitted.top + ih * s));
    *rect = fitted;
    *scale = s;
    m_rect = fitted;
    m_scale = s;
    // A picture far narrower than the box still keeps one pixel across.
    width = static_cast<std::uint32_t>(std::max(1, fitted.right - fitted.left));
    // The same lower limit for a very flat picture, whose height could be cut to 0 by the
    // truncation.
    height = static_cast<std::uint32_t>(std::max(1, fitted.bottom - fitted.top));
  }

  m_bitmap = decoder->Decode(orientation, width, height);
  if (!m_bitmap) {
    Dispose();
    return VKRLIB_IMAGE_LOAD_ERROR;
  }
  // From here on the size is that of the decoded bitmap, so after a fit GetWidth and GetHeight
  // give the scaled size, not the size in the file.
  m_width = m_bitmap->width;
  m_height = m_bitmap->height;
  if (flags & kPlaneFlags) {
    // These pointers are borrowed from m_bitmap and end with it at the next Read or Dispose.
    for (int c = 0; c < 3; ++c) m_planes[c] = m_bitmap->plane(c);
    m_hasPlanes = true;
  }
  return 0;
}

// Fills the exposure members from the EXIF entries; a value that is missing or matches no step
// leaves its valid mark at 0. The two APEX tags are treated differently: the shutter speed value
// goes before the exposure time, but the aperture value only stands in for a missing F-number.
void VKRLib_ImageReader_Mac::readExposureData(const std::vector<VKRExif_ExifValue>& values,
                                              VKRExif::Status status) {
  // Exposure data counts only when the file has an Exif directory.
  if (!VKRExif_ExifAccessor::findExifValue(values, VKRExif::kTagExifIFDPointer)) return;

  // Only the ISO depends on a clean status; time and aperture below are tried with whatever
  // entries were read.
  if (status == VKRExif::Status::Normal) {
    const VKRExif_ExifValue* sensitivity =
        VKRExif_ExifAccessor::findExifValue(values, VKRExif::kTagPhotographicSensitivity);
    const VKRExif_ExifValue* type =
        VKRExif_ExifAccessor::findExifValue(values, VKRExif::kTagSensitivityType);
    const VKRExif_ExifValue* isoSpeed =
        VKRExif_ExifAccessor::findExifValue(values, VKRExif::kTagISOSpeed);
    double iso = kIsoUnset;
    // A normal sensitivity is taken directly. With 65535 the ISO speed tag is used instead, but
    // only when the sensitivity type says that it holds the ISO; otherwise the ISO stays unset.
    if (sensitivity && sensitivity->GetInt16Value() != kSaturatedSensitivity)
      iso = sensitivity->GetInt16Value();
    else if (sensitivity && type && sensitivityTypeHasIsoSpeed(type->GetInt16Value()) && isoSpeed)
      iso = static_cast<double>(isoSpeed->GetInt32Value());
    // The limit is tested before the cast, since a double beyond the int range must not be
    // converted. A number that is not one of the listed speeds is dropped, not rounded to a
    // neighbour.
    if (iso != kIsoUnset && iso <= INT32_MAX && Cnv_I2E_ISOSpeed(static_cast<int>(iso)) != -1) {
      m_iso = iso;
      m_isoValid = 1;
    }
  }

  double tv = 0.0;
  double seconds = 0.0;
  const bool hasTv =
      numberOf(VKRExif_ExifAccessor::findExifValue(values, VKRExif::kTagShutterSpeedValue), &tv);
  const bool hasTime =
      numberOf(VKRExif_ExifAccessor::findExifValue(values, VKRExif::kTagExposureTime), &seconds);
  // Once a shutter speed value is there it decides alone: if it matches no step, the exposure time
  // is not tried. The result is the table time of the step, while a time from the second branch is
  // kept as measured.
  if (hasTv) {
    double time = 0.0;
    m_exposureValid = static_cast<std::uint8_t>(ConvTv2ExporsureTime(tv, &time));
    m_exposureTime = m_exposureValid ? time : 0.0;
  } else if (hasTime && Cnv_F2E_ShutterSpeed(seconds) != -1) {
    m_exposureTime = seconds;
    m_exposureValid = 1;
  }

  double fNumber = 0.0;
  double av = 0.0;
  const bool hasFNumber =
      numberOf(VKRExif_ExifAccessor::findExifValue(values, VKRExif::kTagFNumber), &fNumber);
  const bool hasAv =
      numberOf(VKRExif_ExifAccessor::findExifValue(values, VKRExif::kTagApertureValue), &av);
  // An F-number that matches no step leaves the aperture invalid, even if an aperture value is
  // also there.
  if (hasFNumber) {
    if (Cnv_F2E_ApertureValue(fNumber) != -1) {
      m_fNumber = fNumber;
      m_apertureValid = 1;
    }
  } else if (hasAv) {
    double number = 0.0;
    m_apertureValid = static_cast<std::uint8_t>(ConvAv2FNumber(av, &number));
    m_fNumber = m_apertureValid ? number : 0.0;
  }
}

// Returns 1 with the table time of the step, else 0. *seconds becomes 0.0 when no step matches,
// but is left alone when the matching itself fails, so callers should set it beforehand.
int VKRLib_ImageReader_Mac::ConvTv2ExporsureTime(double tv, double* seconds) {
  int step = -1;
  // The last matching record wins here, where the aperture search below takes the first; this
  // matters for a value that fits two neighbouring ranges after rounding.
  if (!seconds || !VKRLib_MatchStepRange(G_tShutterSpeedRangeListBuffer.data(), tv, true, &step))
    return 0;
  if (step < 0) {
    *seconds = 0.0;
    return 0;
  }
  *seconds = VKRLib_BrivantExifIdentifier::GetExifShutterSpeed_f(step);
  return 1;
}

int VKRLib_ImageReader_Mac::ConvAv2FNumber(double av, double* fNumber) {
  int step = -1;
  if (!fNumber || !VKRLib_MatchStepRange(G_tApertureValueRangeListBuffer.data(), av, false, &step))
    return 0;
  if (step < 0) {
    *fNumber = 0.0;
    return 0;
  }
  *fNumber = VKRLib_BrivantExifIdentifier::GetExifApertureValue_f(step);
  return 1;
}

int VKRLib_ImageReader_Mac::GetWidth(std::uint32_t* width) const {
  if (!width) return -1;
  *width = m_width;
  return 0;
}

int VKRLib_ImageReader_Mac::GetHeight(std::uint32_t* height) const {
  if (!height) return -1;
  *height = m_height;
  return 0;
}

int VKRLib_ImageReader_Mac::GetFilePath(std::wstring* path) const {
  if (!path) return -1;
  *path = m_path;
  return 0;
}

// Lends out the reader's own bitmap. The caller must not free it, nor use it after the next Read
// or Dispose.
int VKRLib_ImageReader_Mac::GetNSImage(void** bitmap) const {
  if (!bitmap || !m_bitmap) return -1;
  *bitmap = const_cast<VKRLib_Bitmap*>(m_bitmap.get());
  return 0;
}

// Gives the reader's own array of three channel pointers, and only after a Read with one of the
// plane flags; the bitmap alone is not enough.
int VKRLib_ImageReader_Mac::GetPixels(unsigned char**& planes) {
  if (!m_hasPlanes || !m_planes[0] || !m_planes[1] || !m_planes[2]) return -1;
  planes = m_planes;
  return 0;
}

int VKRLib_ImageReader_Mac::GetRect(VKRLib_Rect* rect) const {
  if (!rect) return -1;
  *rect = m_rect;
  return 0;
}

int VKRLib_ImageReader_Mac::GetGR(double* scale) const {
  if (!scale) return -1;
  *scale = m_scale;
  return 0;
}

// The three bytes start as zero, so a point outside the bitmap, or a reader without one, gives 0,
// 0, 0 and no error.
std::unique_ptr<unsigned char[]> VKRLib_ImageReader_Mac::GetPixel(VKRLib_Point p) const {
  auto rgb = std::make_unique<unsigned char[]>(3);
  if (m_bitmap && p.x >= 0 && p.y >= 0 && static_cast<std::uint32_t>(p.x) < m_bitmap->width &&
      static_cast<std::uint32_t>(p.y) < m_bitmap->height) {
    // Rows follow each other without padding: in a bitmap 100 wide, the point (5, 2) is at 2 * 100
    // + 5 = 205. The cast comes before the product so that it is not computed in 32 bits.
    const std::size_t index =
        static_cast<std::size_t>(p.y) * m_bitmap->width + static_cast<std::size_t>(p.x);
    for (int c = 0; c < 3; ++c) rgb[c] = m_bitmap->plane(c)[index];
  }
  return rgb;
}

std::array<std::unique_ptr<unsigned char[]>, 3> VKRLib_ImageReader_Mac::GetLine(
    int n, VKRLib_Point start) const {
  const std::size_t count = n > 0 ? static_cast<std::size_t>(n) : 0;
  std::array<std::unique_ptr<unsigned char[]>, 3> line;
  for (auto& channel : line)
    channel = std::make_unique<unsigned char[]>(count);  // zero: pixels outside read as 0
  if (!m_bitmap || count == 0 || start.y < 0 ||
      static_cast<std::uint32_t>(start.y) >= m_bitmap->height)
    return line;
  // The part of the line inside the bitmap is copied in one piece per channel.
  const std::int64_t width = m_bitmap->width;
  // Cuts the line to the bitmap. For n = 5 and start.x = -2 in a wide bitmap, from is 0 and to is
  // 3: pixels 0 to 2 land in entries 2 to 4, and entries 0 and 1 stay 0. The 64-bit sum cannot
  // overflow for a start.x near the int limit.
  const std::int64_t from = std::max<std::int64_t>(start.x, 0);
  const std::int64_t to = std::min<std::int64_t>(
      static_cast<std::int64_t>(start.x) + static_cast<std::int64_t>(count), width);
  if (from >= to) return line;
  const std::size_t row = static_cast<std::size_t>(start.y) * m_bitmap->width;
  for (int c = 0; c < 3; ++c)
    std::memcpy(line[c].get() + (from - start.x), m_bitmap->plane(c) + row + from,
                static_cast<std::size_t>(to - from));
  return line;
}

int VKRLib_ImageReader_Mac::GetExifISOSpeed(int* iso) const {
  if (!iso || !m_isoValid || !(m_iso > 0.0)) return -1;
  *iso = static_cast<int>(m_iso);
  return 0;
}

int VKRLib_ImageReader_Mac::GetStringExifISOSpeed(std::string* text) const {
  if (!text || !m_isoValid || !(m_iso > 0.0)) return -1;
  *text = VKRExif_DataUtility::dtoa(m_iso, "%.0f");
  return 0;
}

int VKRLib_ImageReader_Mac::GetExifShutterSpeedValue(double* seconds) const {
  if (!seconds || !m_exposureValid) return -1;
  *seconds = m_exposureTime;
  return 0;
}

int VKRLib_ImageReader_Mac::GetStringExifShutterSpeed(std::string* text) const {
  if (!text || !m_exposureValid || !(m_exposureTime > 0.0)) return -1;
  *text = fixedText(m_exposureTime);
  return 0;
}

int VKRLib_ImageReader_Mac::GetExifApertureValue(double* fNumber) const {
  if (!fNumber || !m_apertureValid) return -1;
  *fNumber = m_fNumber;
  return 0;
}

int VKRLib_ImageReader_Mac::GetStringExifApertureValue(std::string* text) const {
  if (!text || !m_apertureValid) return -1;
  *text = fixedText(m_fNumber);
  return 0;
}

// ---- handle ----

VKRLib_Image::~VKRLib_Image() = default;

// Must come before Read. A second call replaces the reader, and with it the picture and its path.
int VKRLib_Image::Init() {
  m_reader = std::make_unique<VKRLib_ImageReader_Mac>();
  return 0;
}

int VKRLib_Image::Read(const std::wstring& path, int flags, int boxWidth, int boxHeight,
                       VKRLib_Rect* rect, double* scale) {
  return m_reader ? m_reader->Read(path, flags, boxWidth, boxHeight, rect, scale) : -1;
}

int VKRLib_Image::GetWidth(std::uint32_t* width) const {
  return m_reader ? m_reader->GetWidth(width) : -1;
}
int VKRLib_Image::GetHeight(std::uint32_t* height) const {
  return m_reader ? m_reader->GetHeight(height) : -1;
}
int VKRLib_Image::GetFilePath(std::wstring* path) const {
  return m_reader ? m_reader->GetFilePath(path) : -1;
}
int VKRLib_Image::GetNSImage(void** bitmap) const {
  return m_reader ? m_reader->GetNSImage(bitmap) : -1;
}
int VKRLib_Image::GetPixels(unsigned char**& planes) {
  return m_reader ? m_reader->GetPixels(planes) : -1;
}
int VKRLib_Image::GetRect(VKRLib_Rect* rect) const {
  return m_reader ? m_reader->GetRect(rect) : -1;
}
int VKRLib_Image::GetGR(double* scale) const {
  return m_reader ? m_reader->GetGR(scale) : -1;
}

std::unique_ptr<unsigned char[]> VKRLib_Image::GetPixel(VKRLib_Point p) const {
  return m_reader ? m_reader->GetPixel(p) : std::make_unique<unsigned char[]>(3);
}

std::array<std::unique_ptr<unsigned char[]>, 3> VKRLib_Image::GetLine(int n,
                                                                      VKRLib_Point start) const {
  if (m_reader) return m_reader->GetLine(n, start);
  // An empty reader has no bitmap, so this gives three channels of n zeros, the same shape as a
  // real line.
  return VKRLib_ImageReader_Mac().GetLine(n, start);
}

int VKRLib_Image::GetExifISOSpeed(int* iso) const {
  return m_reader ? m_reader->GetExifISOSpeed(iso) : -1;
}
int VKRLib_Image::GetStringExifISOSpeed(std::string* text) const {
  return m_reader ? m_reader->GetStringExifISOSpeed(text) : -1;
}
int VKRLib_Image::GetExifShutterSpeedValue(double* seconds) const {
  return m_reader ? m_reader->GetExifShutterSpeedValue(seconds) : -1;
}
int VKRLib_Image::GetStringExifShutterSpeed(std::string* text) const {
  return m_reader ? m_reader->GetStringExifShutterSpeed(text) : -1;
}
int VKRLib_Image::GetExifApertureValue(double* fNumber) const {
  return m_reader ? m_reader->GetExifApertureValue(fNumber) : -1;
}
int VKRLib_Image::GetStringExifApertureValue(std::string* text) const {
  return m_reader ? m_reader->GetStringExifApertureValue(text) : -1;
}

// The reader itself stays, so Read can be called again without Init.
void VKRLib_Image::Dispose() {
  if (m_reader) m_reader->Dispose();
}

// ---- manager ----

VKRLib_ImageManager::~VKRLib_ImageManager() {
  Clear();
}

// Loads into the caller's image with a fresh reader. The image does not join the list; that takes
// a separate Add.
int VKRLib_ImageManager::Read(VKRLib_Image* image, const std::wstring& path, int flags,
                              int boxWidth, int boxHeight, VKRLib_Rect* rect) {
  if (!image || image->Init() != 0) return -1;
  return image->Read(path, flags, boxWidth, boxHeight, rect, nullptr);
}

// Takes ownership without looking for an equal path; among duplicates, Get and Erase reach the one
// added first.
int VKRLib_ImageManager::Add(std::unique_ptr<VKRLib_Image> image) {
  if (!image) return -1;
  m_images.push_back(std::move(image));
  return 0;
}

// The path must be equal character for character. The manager keeps ownership, so the pointer is
// good only until that image is erased or the list cleared.
VKRLib_Image* VKRLib_ImageManager::Get(const std::wstring& path) const {
  for (const auto& image : m_images) {
    std::wstring own;
    if (image->GetFilePath(&own) == 0 && own == path) return image.get();
  }
  return nullptr;
}

int VKRLib_ImageManager::Erase(const std::wstring& path) {
  for (auto it = m_images.begin(); it != m_images.end(); ++it) {
    std::wstring own;
    if ((*it)->GetFilePath(&own) == 0 && own == path) {
      // Erasing makes the iterator invalid, so the loop has to end here.
      m_images.erase(it);
      return 0;
    }
  }
  return -1;
}

int VKRLib_ImageManager::Clear() {
  m_images.clear();
  return 0;
}

// ---- EXIF exposure data as steps ----

int VKRLib_Brivant::GetBrivantExifISO(VKRLib_Image* image,
                                      VKRLib_BrivantTypeDefine::_BRIVANT_ISOSPEED* out) {
  if (!image || !out) return -1;
  int iso = 0;
  const int result = image->GetExifISOSpeed(&iso);
  if (result != 0) return result;
  // An enumeration value equals its ISO number, so the check is all that is needed and iso itself
  // can be stored.
  if (Cnv_I2E_ISOSpeed(iso) == -1) return -1;
  *out = iso;
  return 0;
}

int VKRLib_Brivant::GetBrivantExifShutterSpeedValue(
    VKRLib_Image* image, VKRLib_BrivantTypeDefine::_BRIVANT_SHUTTERVALUE* out) {
  if (!image || !out) return -1;
  double seconds = 0.0;
  const int result = image->GetExifShutterSpeedValue(&seconds);
  // A failure of the image is passed on as it is, and *out keeps its old value.
  if (result != 0) return result;
  *out = Cnv_F2E_ShutterSpeed(seconds);
  return 0;
}

int VKRLib_Brivant::GetBrivantExifApertureValue(
    VKRLib_Image* image, VKRLib_BrivantTypeDefine::_BRIVANT_APERTUREVALUE* out) {
  if (!image || !out) return -1;
  double fNumber = 0.0;
  const int result = image->GetExifApertureValue(&fNumber);
  if (result != 0) return result;
  *out = Cnv_F2E_ApertureValue(fNumber);
  return 0;
}

// The text comes from the stored seconds and not from the step, so it need not equal the display
// text of the step table.
int VKRLib_Brivant::GetStringExifShutterSpeedValue(VKRLib_Image* image, std::string* out) {
  if (!image || !out) return -1;
  return image->GetStringExifShutterSpeed(out);
}

int VKRLib_Brivant::GetStringExifApertureValue(VKRLib_Image* image, std::string* out) {
  if (!image || !out) return -1;
  return image->GetStringExifApertureValue(out);
}
