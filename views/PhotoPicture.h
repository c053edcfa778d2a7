// Photographs as Qt pictures, read through the engine's image reader (JPEG and TIFF, in
// display orientation, with its size limits). Safe on any thread: the wizard reads its
// thumbnails on workers and hands the pictures to the main thread.
#pragma once

#include <QImage>
#include <QString>

struct VKRLib_Bitmap;

namespace views {

// The box the wizard fits each thumbnail picture into, in pixels.
inline constexpr int kThumbnailPictureWidth = 120;
inline constexpr int kThumbnailPictureHeight = 100;

// The decoded planes as an opaque RGB picture of the same size; null for an empty bitmap.
QImage imageFromBitmap(const VKRLib_Bitmap& bitmap);

// The photograph at path, fitted into boxWidth x boxHeight (keeping its proportions, up or
// down) when both are above 0, else at full size; null when it cannot be read.
QImage readPhotoPicture(const QString& path, int boxWidth = 0, int boxHeight = 0);

// The photograph fitted into the thumbnail box.
QImage readThumbnailPicture(const QString& path);

}  // namespace views
