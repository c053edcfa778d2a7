// The engine's handle on one photograph (JPEG or TIFF).
//
// Pixel access, for every user of a read image:
//   - Everything is in display orientation: the file's EXIF orientation (1 to 8) has
//     been applied, so width, height, pixels and every coordinate are those of the
//     picture as it is meant to be seen. x runs to the right, y downwards, (0, 0) is the
//     upper-left pixel.
//   - After a read without a fitting box the bitmap is the full-size picture; after a
//     fitted read (flag 0x1 or 0x10 with a box) it is the fitted picture, and width,
//     height and all coordinates are those of the fitted picture.
//   - GetPixel and GetLine give R, G, B values 0 .. 255 of the bitmap; pixels outside the
//     bitmap read as 0.
//   - GetPixels gives the three planes R, G, B (only after a read with flag 0x1 or
//     0x1000): each holds width x height bytes, the value of pixel (x, y) at index
//     y * width + x. They belong to the image and live until its next read or Dispose.
//   - GetBitmap gives the same planes whatever the flags, for fast read-only access.
//
// Every operation runs on the caller's thread. A file that cannot be decoded, is
// damaged, or states a size beyond kMaxImagePixels gives -10004; the process never ends.
#pragma once

#include "VKRExif_ExifReader.h"
#include "VKRLib_Types.h"

#include <array>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

// Read flags.
inline constexpr int VKRLIB_IMAGE_READ_FIT_PLANES =
    0x1;                                              // fit into the box and build the RGB planes
inline constexpr int VKRLIB_IMAGE_READ_FIT = 0x10;    // fit into the box
inline constexpr int VKRLIB_IMAGE_READ_EXIF = 0x100;  // read the exposure data
inline constexpr int VKRLIB_IMAGE_READ_PLANES = 0x1000;  // build the RGB planes

// The file cannot be opened as an image, yields no bitmap, or has no bitmap of the
// expected pixel size.
inline constexpr int VKRLIB_IMAGE_LOAD_ERROR = -10004;

// Largest picture read, in pixels (width x height). Larger stated sizes are refused
// before anything is allocated; the decoded planes take three bytes per pixel.
inline constexpr std::uint64_t kMaxImagePixels = 160ull * 1000 * 1000;
// Most working memory the JPEG and TIFF decoders may take for one read besides the
// planes (a progressive JPEG keeps all its coefficients).
inline constexpr std::uint64_t kMaxDecoderMemoryBytes = 1024ull * 1024 * 1024;

// A decoded picture: three planes R, G, B of width x height bytes, row by row from the
// top, pixel (x, y) at index y * width + x.
class VKRLib_Bitmap {
public:
  VKRLib_Bitmap() = default;
  VKRLib_Bitmap(const VKRLib_Bitmap&) = delete;
  VKRLib_Bitmap& operator=(const VKRLib_Bitmap&) = delete;

  // Room for the three planes of a picture of that size (contents undefined); false
  // when the memory cannot be had.
  bool Allocate(std::uint32_t width, std::uint32_t height);

  std::uint8_t* plane(int channel) const { return m_planes[channel]; }

  std::uint32_t width = 0;
  std::uint32_t height = 0;

private:
  struct Release {
    void operator()(std::uint8_t* block) const;
  };
  std::unique_ptr<std::uint8_t, Release> m_block;
  std::uint8_t* m_planes[3] = {nullptr, nullptr, nullptr};
};

class VKRLib_ImageReader_Mac {
public:
  VKRLib_ImageReader_Mac() = default;
  virtual ~VKRLib_ImageReader_Mac();
  VKRLib_ImageReader_Mac(const VKRLib_ImageReader_Mac&) = delete;
  VKRLib_ImageReader_Mac& operator=(const VKRLib_ImageReader_Mac&) = delete;

  // Reads the photograph at path. 0; -10004 when it cannot be loaded (the reader is
  // then disposed); -1 when a fit is asked for with a box but rect or scale is null
  // (the pixel size and exposure data read so far stay, no pixels are decoded).
  // A box is used only when both its sides are above 0.
  int Read(const std::wstring& path, int flags, int boxWidth, int boxHeight, VKRLib_Rect* rect,
           double* scale);

  int GetWidth(std::uint32_t* width) const;
  int GetHeight(std::uint32_t* height) const;
  int GetFilePath(std::wstring* path) const;
  // The bitmap as an opaque pointer (a const VKRLib_Bitmap*); -1 when there is none.
  int GetNSImage(void** bitmap) const;
  const VKRLib_Bitmap* GetBitmap() const { return m_bitmap.get(); }
  // The three planes R, G, B; -1 when the read built none.
  int GetPixels(unsigned char**& planes);
  int GetRect(VKRLib_Rect* rect) const;
  int GetGR(double* scale) const;

  // R, G, B of pixel p, a new array of three bytes.
  std::unique_ptr<unsigned char[]> GetPixel(VKRLib_Point p) const;
  // R, G and B of the n pixels (start.x + i, start.y), i = 0 .. n - 1, each a new array
  // of n bytes (empty arrays for n below 1).
  std::array<std::unique_ptr<unsigned char[]>, 3> GetLine(int n, VKRLib_Point start) const;

  // ISO as an integer; -1 for a null pointer, an unset ISO or one not above 0.
  int GetExifISOSpeed(int* iso) const;
  int GetStringExifISOSpeed(std::string* text) const;
  // Exposure time in seconds; -1 for a null pointer or an unset time.
  int GetExifShutterSpeedValue(double* seconds) const;
  // "%f" of the exposure time; -1 also when it is not above 0.
  int GetStringExifShutterSpeed(std::string* text) const;
  int GetExifApertureValue(double* fNumber) const;
  int GetStringExifApertureValue(std::string* text) const;

  // Releases bitmap and planes; sizes and scale 0, ISO -1.0, exposure time and
  // F-number 0, all unset. Path and rect stay.
  void Dispose();

  void SetFilePath(const std::wstring& path) { m_path = path; }
  void SetWidth(std::uint32_t width) { m_width = width; }
  void SetHeight(std::uint32_t height) { m_height = height; }

  // APEX time value to the exposure time of its shutter step: 1 and the time, or 0 and 0
  // without a matching step (0 and seconds unchanged when a rounding fails).
  static int ConvTv2ExporsureTime(double tv, double* seconds);
  // APEX aperture value to the F-number of its aperture step, the same way.
  static int ConvAv2FNumber(double av, double* fNumber);

private:
  void readExposureData(const std::vector<VKRExif_ExifValue>& values, VKRExif::Status status);

  std::unique_ptr<VKRLib_Bitmap> m_bitmap;
  std::wstring m_path;
  std::uint32_t m_width = 0;
  std::uint32_t m_height = 0;
  unsigned char* m_planes[3] = {nullptr, nullptr, nullptr};
  bool m_hasPlanes = false;
  VKRLib_Rect m_rect;
  double m_scale = 0.0;
  std::uint8_t m_isoValid = 0;
  double m_iso = -1.0;
  std::uint8_t m_exposureValid = 0;
  double m_exposureTime = 0.0;
  std::uint8_t m_apertureValid = 0;
  double m_fNumber = 0.0;
};

class VKRLib_Image {
public:
  VKRLib_Image() = default;
  virtual ~VKRLib_Image();
  VKRLib_Image(const VKRLib_Image&) = delete;
  VKRLib_Image& operator=(const VKRLib_Image&) = delete;

  // Replaces any reader by a new, empty one; 0. Every other operation answers -1 (or
  // nothing) until then.
  int Init();

  int Read(const std::wstring& path, int flags, int boxWidth, int boxHeight, VKRLib_Rect* rect,
           double* scale);
  int GetWidth(std::uint32_t* width) const;
  int GetHeight(std::uint32_t* height) const;
  int GetFilePath(std::wstring* path) const;
  int GetNSImage(void** bitmap) const;
  int GetPixels(unsigned char**& planes);
  int GetRect(VKRLib_Rect* rect) const;
  int GetGR(double* scale) const;
  std::unique_ptr<unsigned char[]> GetPixel(VKRLib_Point p) const;
  std::array<std::unique_ptr<unsigned char[]>, 3> GetLine(int n, VKRLib_Point start) const;
  int GetExifISOSpeed(int* iso) const;
  int GetStringExifISOSpeed(std::string* text) const;
  int GetExifShutterSpeedValue(double* seconds) const;
  int GetStringExifShutterSpeed(std::string* text) const;
  int GetExifApertureValue(double* fNumber) const;
  int GetStringExifApertureValue(std::string* text) const;
  void Dispose();

  VKRLib_ImageReader_Mac* GetImageReader() const { return m_reader.get(); }

private:
  std::unique_ptr<VKRLib_ImageReader_Mac> m_reader;
};

// A list of images it owns.
class VKRLib_ImageManager {
public:
  VKRLib_ImageManager() = default;
  virtual ~VKRLib_ImageManager();
  VKRLib_ImageManager(const VKRLib_ImageManager&) = delete;
  VKRLib_ImageManager& operator=(const VKRLib_ImageManager&) = delete;

  // Init on the image, then its Read without a scale pointer (so no fitting).
  static int Read(VKRLib_Image* image, const std::wstring& path, int flags, int boxWidth,
                  int boxHeight, VKRLib_Rect* rect);

  // -1 for null; else the list takes the image over; 0.
  int Add(std::unique_ptr<VKRLib_Image> image);
  // The first image whose file path equals path, or null.
  VKRLib_Image* Get(const std::wstring& path) const;
  // Deletes the first such image; -1 when the list is empty or none matches.
  int Erase(const std::wstring& path);
  int Clear();

private:
  std::list<std::unique_ptr<VKRLib_Image>> m_images;
};
