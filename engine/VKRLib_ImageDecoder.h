// Decoding of photographs for the image reader: JPEG through libjpeg-turbo (with its DCT
// scaling for fitted reads), TIFF through libtiff. Neither library may print or end the
// process: their error handlers are replaced, and every failure is a null result. The
// decoders live in a module of their own, loaded with the first Open (VKRLib_DecodeModule.h).
#pragma once

#include "VKRLib_Image.h"

#include <cstdint>
#include <memory>
#include <string>

class VKRLib_ImageDecoder {
public:
  virtual ~VKRLib_ImageDecoder() = default;

  // The decoder for the file at the UTF-8 path, with its header read; null when the
  // file is no JPEG or TIFF, its header is damaged, or its size is 0 or beyond
  // kMaxImagePixels.
  static std::unique_ptr<VKRLib_ImageDecoder> Open(const std::string& utf8Path);

  // Pixel size as stored, before the orientation is applied.
  std::uint32_t StoredWidth() const { return m_width; }
  std::uint32_t StoredHeight() const { return m_height; }

  // Decodes the picture in display orientation (EXIF orientation 1 to 8; any other
  // value counts as 1) at width x height, which are the display size or a smaller
  // (or larger) fitted size; null on any failure. A fitted JPEG is decoded at the
  // smallest DCT scale that is not below the fitted size and never at full size.
  virtual std::unique_ptr<VKRLib_Bitmap> Decode(int orientation, std::uint32_t width,
                                                std::uint32_t height) = 0;

protected:
  std::uint32_t m_width = 0;
  std::uint32_t m_height = 0;
};

// Orientations 5 to 8 turn the picture by a quarter: display width is stored height.
inline bool VKRLib_IsQuarterTurn(int orientation) {
  return orientation >= 5 && orientation <= 8;
}
