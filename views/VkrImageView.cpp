#include "views/VkrImageView.h"

#include "views/PhotoPicture.h"
#include "views/ViewSupport.h"

#include <QMouseEvent>
#include <QPainter>
#include <QSlider>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kCornerCount = 4;

float f32(qreal value) {
  return static_cast<float>(value);
}

// The brightness preview of a picture at slider value v, as the photograph composited onto
// a grey fill: above the neutral value the fill is d = |v - 50| / 100 and the picture is
// added three times (fractions 1, m, m with m = min(1, 3d)), each sum cut at white; below it
// the fill is 1 - d and the picture's distance from white is taken away three times, each
// result cut at black.
QImage brightnessPreview(const QImage& picture, float v) {
  const float d = std::abs(v - VkrImageView::kNeutralBrightness) / 100.0f;
  const bool lighter = v > VkrImageView::kNeutralBrightness;
  const float fill = lighter ? d : 1.0f - d;
  const float m = std::min(1.0f, 3.0f * d);
  const float fractions[] = {1.0f, m, m};
  QImage out(picture.size(), QImage::Format_RGB32);
  const auto compose = [&](int s8) {
    const float s = s8 / 255.0f;
    float r = fill;
    for (float f : fractions)
      r = lighter ? std::min(1.0f, r + f * s) : std::max(0.0f, r - f * (1.0f - s));
    return static_cast<int>(std::lround(r * 255.0f));
  };
  for (int y = 0; y < picture.height(); ++y) {
    const auto* in = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < picture.width(); ++x)
      line[x] = qRgb(compose(qRed(in[x])), compose(qGreen(in[x])), compose(qBlue(in[x])));
  }
  return out;
}

}  // namespace

VkrImageView::VkrImageView(QWidget* parent) : QWidget(parent) {
  for (int i = 0; i < kCornerCount; ++i)
    _pointImages[i] = QImage(QStringLiteral(":/views/point%1.png").arg(i + 1));
}

VkrImageView::~VkrImageView() = default;

void VkrImageView::setImageByFilePath(const QString& path, const QSizeF& size) {
  // A size that reads as zero (or less, or not a number) is no image: it would give an
  // infinite ratio and corners that are not numbers.
  const bool usable = !path.isEmpty() && size.width() > 0 && size.height() > 0;
  _picture = QImage();
  _scaled = QImage();
  _preview = QImage();
  if (usable) {
    _imagePath = path;
    _imageSize = size;
    const bool large = std::max(size.width(), size.height()) > kPreviewSide;
    _picture = large ? views::readPhotoPicture(path, kPreviewSide, kPreviewSide)
                     : views::readPhotoPicture(path);
  } else {
    _imagePath.reset();
    _imageSize = QSizeF();
  }
  calcImageViewRect();
  repaint();
  _pointed = kNone;
}

void VkrImageView::setPointMode(bool on) {
  _pointMode = on;
}

void VkrImageView::calcImageViewRect() {
  const qreal iw = hasImage() ? _imageSize.width() : kNoImageWidth;
  const qreal ih = hasImage() ? _imageSize.height() : kNoImageHeight;
  const qreal bw = width();
  const qreal bh = height();
  _viewImageRatio = std::min(f32(bw / iw), f32(bh / ih));
  const float w = f32(_viewImageRatio * iw);
  const float h = f32(_viewImageRatio * ih);
  _imageViewRect = QRectF(f32((bw - w) / 2), f32((bh - h) / 2), w, h);
}

void VkrImageView::initPoint() {
  const qreal cx = width() / 2.0;
  const qreal cy = height() / 2.0;
  const qreal o = kDefaultCornerOffset;
  _view = {QPointF(cx - o, cy + o), QPointF(cx + o, cy + o), QPointF(cx + o, cy - o),
           QPointF(cx - o, cy - o)};
}

void VkrImageView::reCalcPointsInImage() {
  if (!_imagePath) return initPoint();
  for (int i = 0; i < kCornerCount; ++i)
    _view[i] = QPointF(_inImage[i].x() * _viewImageRatio + _imageViewRect.x(),
                       _inImage[i].y() * _viewImageRatio + _imageViewRect.y());
}

QPointF VkrImageView::toImage(const QPointF& viewPoint) const {
  return QPointF((f32(viewPoint.x()) - f32(_imageViewRect.x())) / _viewImageRatio,
                 (f32(viewPoint.y()) - f32(_imageViewRect.y())) / _viewImageRatio);
}

void VkrImageView::clampInset(int corner) {
  // Each corner is held inside only its own two outer edges; one exactly on an edge stays.
  QPointF& c = _view[corner - 1];
  const QRectF& r = _imageViewRect;
  const qreal left = r.x();
  const qreal right = r.x() + r.width();
  const qreal bottom = r.y();
  const qreal top = r.y() + r.height();
  const bool leftSide = corner == kTopLeft || corner == kBottomLeft;
  const bool topSide = corner == kTopLeft || corner == kTopRight;
  if (leftSide && c.x() < left) c.setX(left + 1);
  if (!leftSide && c.x() > right) c.setX(right - 1);
  if (topSide && c.y() > top) c.setY(top - 1);
  if (!topSide && c.y() < bottom) c.setY(bottom + 1);
}

void VkrImageView::sendAction() {
  Q_EMIT cornersChanged(this);
}

void VkrImageView::setNowPoint() {
  if (!_pointMode) return;
  for (int corner = kTopLeft; corner <= kBottomLeft; ++corner) {
    clampInset(corner);
    _inImage[corner - 1] = toImage(_view[corner - 1]);
  }
  update();
  sendAction();
}

void VkrImageView::setCornerPoints(const QPointF& topLeft, const QPointF& topRight,
                                   const QPointF& bottomRight, const QPointF& bottomLeft) {
  if (!_pointMode) return;
  const qreal h = imageHeight();
  const QPointF given[] = {topLeft, topRight, bottomRight, bottomLeft};
  for (int i = 0; i < kCornerCount; ++i) {
    _inImage[i] = QPointF(given[i].x(), h - given[i].y());
    _view[i] = QPointF(f32(_inImage[i].x() * _viewImageRatio) + _imageViewRect.x(),
                       f32(_inImage[i].y() * _viewImageRatio) + _imageViewRect.y());
  }
  // Only the handles are held inside; the corners keep the values given.
  for (int corner = kTopLeft; corner <= kBottomLeft; ++corner) clampInset(corner);
  update();
  sendAction();
}

QPointF VkrImageView::topLeftPoint() const {
  return QPointF(_inImage[0].x(), imageHeight() - _inImage[0].y());
}

QPointF VkrImageView::topRightPoint() const {
  return QPointF(_inImage[1].x(), imageHeight() - _inImage[1].y());
}

QPointF VkrImageView::bottomRightPoint() const {
  return QPointF(_inImage[2].x(), imageHeight() - _inImage[2].y());
}

QPointF VkrImageView::bottomLeftPoint() const {
  return QPointF(_inImage[3].x(), imageHeight() - _inImage[3].y());
}

QPointF VkrImageView::viewCorner(int corner) const {
  return corner >= kTopLeft && corner <= kBottomLeft ? _view[corner - 1] : QPointF();
}

QSizeF VkrImageView::handleSize() const {
  return _pointImages[0].size();
}

void VkrImageView::setBrightSlider(QSlider* slider) {
  _brightSlider = slider;
}

float VkrImageView::brightness() const {
  return _brightSlider ? static_cast<float>(_brightSlider->value()) : kNeutralBrightness;
}

// ---- mouse ----

void VkrImageView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  if (!_pointMode) return;
  const QPointF p = views::toUnflipped(event->position(), height());
  _pointed = kNone;
  const QRectF& r = _imageViewRect;
  if (p.x() < r.x() || p.x() > r.x() + r.width() || p.y() < r.y() || p.y() > r.y() + r.height())
    return;
  const qreal hw = handleSize().width() / 2;
  const qreal hh = handleSize().height() / 2;
  // Each corner is tested where it stood before this click; every hit corner jumps to the
  // click, and the last one hit is the one the drag moves.
  const Corners before = _view;
  for (int corner = kTopLeft; corner <= kBottomLeft; ++corner) {
    const QPointF& c = before[corner - 1];
    if (c.x() - hw <= p.x() && p.x() <= c.x() + hw && c.y() - hh <= p.y() && p.y() <= c.y() + hh) {
      _view[corner - 1] = p;
      _inImage[corner - 1] = toImage(p);
      _pointed = corner;
    }
  }
  update();
}

void VkrImageView::mouseMoveEvent(QMouseEvent* event) {
  if (!_pointMode || _pointed == kNone || !(event->buttons() & Qt::LeftButton)) return;
  const QPointF p = views::toUnflipped(event->position(), height());
  const QRectF& r = _imageViewRect;
  // The dragged corner stays on the closed image rectangle, edges included.
  const QPointF c(std::min(r.x() + r.width(), std::max(r.x(), p.x())),
                  std::max(r.y(), std::min(r.y() + r.height(), p.y())));
  _view[_pointed - 1] = c;
  _inImage[_pointed - 1] = toImage(c);
  update();
}

void VkrImageView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  if (!_pointMode || _pointed == kNone) return;
  sendAction();
  _pointed = kNone;
  update();
}

// ---- drawing ----

const QImage& VkrImageView::previewPicture() {
  const QSize size = _imageViewRect.size().toSize();
  if (_scaled.size() != size) {
    _scaled = size.isEmpty()
                  ? QImage()
                  : _picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                        .convertToFormat(QImage::Format_RGB32);
    _preview = QImage();
  }
  const float v = brightness();
  if (v == kNeutralBrightness) return _scaled;
  if (_preview.isNull() || _previewBrightness != v) {
    _preview = brightnessPreview(_scaled, v);
    _previewBrightness = v;
  }
  return _preview;
}

void VkrImageView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const qreal viewHeight = height();
  // No picture, no brightness fill: nothing stale is drawn where a former photograph was.
  if (!_picture.isNull()) {
    const QImage& picture = previewPicture();
    if (!picture.isNull()) {
      painter.setCompositionMode(QPainter::CompositionMode_Source);
      painter.drawImage(views::fromUnflipped(_imageViewRect, viewHeight), picture);
      painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
  }

  if (!_imagePath || !_pointMode) return;
  const QSizeF handle = handleSize();
  for (int corner = kTopLeft; corner <= kBottomLeft; ++corner) clampInset(corner);
  for (int corner = kTopLeft; corner <= kBottomLeft; ++corner) {
    if (_pointed != kNone && corner != _pointed) continue;
    const QPointF& c = _view[corner - 1];
    const QRectF box(std::trunc(c.x() - handle.width() / 2),
                     std::trunc(c.y() - handle.height() / 2), handle.width(), handle.height());
    painter.drawImage(views::fromUnflipped(box, viewHeight), _pointImages[corner - 1]);
  }
}
