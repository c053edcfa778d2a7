// One photograph of the test target, fitted into the view and centred, with the target's
// four corner marks as handles to drag, and a brightness preview chosen on a slider.
//
// Corners are kept twice: in view coordinates (unflipped: origin at the view's bottom left,
// y upward) and in image pixels with the origin at the image's bottom left; the getters
// answer image pixels with a top-left origin. Every finished corner change is reported by
// cornersChanged(). Main thread only.
#pragma once

#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <array>
#include <optional>

class QSlider;

class VkrImageView : public QWidget {
  Q_OBJECT

public:
  // Values of pointed().
  enum Corner { kNone = 0, kTopLeft = 1, kTopRight = 2, kBottomRight = 3, kBottomLeft = 4 };

  // The slider value that leaves the picture unchanged (its range is 0 to 100).
  static constexpr float kNeutralBrightness = 50.0f;
  // The picture size the image rectangle is computed for while no photograph is shown.
  static constexpr qreal kNoImageWidth = 3000;
  static constexpr qreal kNoImageHeight = 2000;
  // Half the side of the square the default corners span around the view's centre.
  static constexpr qreal kDefaultCornerOffset = 50;
  // Longest side a photograph is decoded at for showing: enough for any screen, a fraction
  // of a camera's full size. Corners stay in full-size pixels whatever is decoded.
  static constexpr int kPreviewSide = 2400;

  explicit VkrImageView(QWidget* parent = nullptr);
  ~VkrImageView() override;

  // Shows the photograph at path, whose pixel size (in display orientation) is size. An
  // empty path, or a size of 0 or less on either side, shows none. Corners do not move.
  void setImageByFilePath(const QString& path, const QSizeF& size);
  void setPointMode(bool on);
  bool pointMode() const { return _pointMode; }
  void calcImageViewRect();
  // View corners from the image corners; with no photograph, the default corners.
  void reCalcPointsInImage();
  void initPoint();
  // Moves corners beyond the image back inside, takes the image corners from the view
  // corners, and reports the change.
  void setNowPoint();
  // Corners in image pixels with a top-left origin; reports the change.
  void setCornerPoints(const QPointF& topLeft, const QPointF& topRight, const QPointF& bottomRight,
                       const QPointF& bottomLeft);
  // Corners in image pixels with a top-left origin.
  QPointF topLeftPoint() const;
  QPointF topRightPoint() const;
  QPointF bottomRightPoint() const;
  QPointF bottomLeftPoint() const;
  int pointed() const { return _pointed; }

  // The slider whose value (0 to 100) sets the preview brightness; none previews unchanged.
  // The owner asks for a redraw when it moves.
  void setBrightSlider(QSlider* slider);

  // Where the photograph is drawn, in view coordinates, and view points per image pixel.
  QRectF imageViewRect() const { return _imageViewRect; }
  float viewImageRatio() const { return _viewImageRatio; }
  // A corner (kTopLeft .. kBottomLeft) in view coordinates, as last drawn or moved.
  QPointF viewCorner(int corner) const;
  // The size of the handle pictures, which is also each handle's hit box.
  QSizeF handleSize() const;
  const std::optional<QString>& imagePath() const { return _imagePath; }
  // The pixel size of the photograph shown; empty when none is.
  QSizeF imageSize() const { return _imageSize; }

Q_SIGNALS:
  void cornersChanged(VkrImageView* view);

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  // Corners in the order top-left, top-right, bottom-right, bottom-left: index corner - 1.
  using Corners = std::array<QPointF, 4>;

  bool hasImage() const { return !_imageSize.isEmpty(); }
  qreal imageHeight() const { return hasImage() ? _imageSize.height() : 0; }
  QPointF toImage(const QPointF& viewPoint) const;
  void clampInset(int corner);
  void sendAction();
  float brightness() const;
  const QImage& previewPicture();

  int _pointed = kNone;
  bool _pointMode = true;
  std::array<QImage, 4> _pointImages;
  Corners _view;
  Corners _inImage;
  QRectF _imageViewRect;
  float _viewImageRatio = 0.0f;
  QPointer<QSlider> _brightSlider;
  std::optional<QString> _imagePath;
  QSizeF _imageSize;
  // The photograph as decoded, then scaled to the image rectangle, then with the
  // brightness applied: each kept until what it is made from changes.
  QImage _picture;
  QImage _scaled;
  QImage _preview;
  float _previewBrightness = kNeutralBrightness;
};
