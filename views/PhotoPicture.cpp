/*
 * Reads a photograph through the engine's reader and copies its three separate colour planes into
 * one interleaved Qt picture. Every failure, from reading to allocation, comes back as a null
 * QImage, so callers have a single test to make.
 */
#include "views/PhotoPicture.h"

#include "VKRLib_Image.h"

namespace views {

QImage imageFromBitmap(const VKRLib_Bitmap& bitmap) {
  if (bitmap.width == 0 || bitmap.height == 0) return {};
  const int width = static_cast<int>(bitmap.width);
  const int height = static_cast<int>(bitmap.height);
  QImage picture(width, height, QImage::Format_RGB32);
  if (picture.isNull()) return {};
  const std::uint8_t* r = bitmap.plane(0);
  const std::uint8_t* g = bitmap.plane(1);
  const std::uint8_t* b = bitmap.plane(2);
  for (int y = 0; y < height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
    // The planes hold rows of exactly width bytes without padding, and the index is widened before
    // multiplying so that large pictures do not overflow int.
    const std::size_t row = static_cast<std::size_t>(y) * bitmap.width;
    for (int x = 0; x < width; ++x) line[x] = qRgb(r[row + x], g[row + x], b[row + x]);
  }
  return picture;
}

QImage readPhotoPicture(const QString& path, int boxWidth, int boxHeight) {
  VKRLib_ImageReader_Mac reader;
  VKRLib_Rect rect;
  double scale = 0.0;
  const bool fit = boxWidth > 0 && boxHeight > 0;
  // Read answers 0 on success. The returned picture has its own pixels and does not depend on the
  // local reader.
  if (reader.Read(path.toStdWString(), fit ? VKRLIB_IMAGE_READ_FIT : 0, boxWidth, boxHeight, &rect,
                  &scale) != 0)
    return {};
  const VKRLib_Bitmap* bitmap = reader.GetBitmap();
  return bitmap ? imageFromBitmap(*bitmap) : QImage();
}

QImage readThumbnailPicture(const QString& path) {
  return readPhotoPicture(path, kThumbnailPictureWidth, kThumbnailPictureHeight);
}

}  // namespace views
