#include "views/TargetThumbnailObject.h"

#include "views/PhotoPicture.h"

namespace {
// Offsets of the check box from the cell's right edge and top, its side, and the bottom of
// the picture box, above the name line.
constexpr qreal kCheckBoxInset = 17;
constexpr qreal kCheckBoxSide = 12;
constexpr qreal kPictureY = 18;
constexpr qreal kPictureWidth = views::kThumbnailPictureWidth;
constexpr qreal kPictureHeight = views::kThumbnailPictureHeight;
}  // namespace

void NSThumbDisps::setthumbRect(const QRectF& rect) {
  _thumbRect = rect;
  _checkBoxRect = QRectF(rect.x() + rect.width() - kCheckBoxInset, rect.height() - kCheckBoxInset,
                         kCheckBoxSide, kCheckBoxSide);
  _imageRect = QRectF(rect.x() + (rect.width() - kPictureWidth) / 2, kPictureY, kPictureWidth,
                      kPictureHeight);
}

void TargetThumbnailObject::setResizedThumbData(const QImage& picture) {
  _resizedThumbData = picture;
  Q_EMIT resizedThumbDataChanged(this);
}
