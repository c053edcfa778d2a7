// One shot of the thumbnail strip, and the rectangles it is laid out in.
//
// Rectangles are in the strip's unflipped coordinates (origin at the bottom left, y upward),
// given as (x, y, width, height) with (x, y) the bottom-left corner.
#pragma once

#include <QImage>
#include <QObject>
#include <QRectF>
#include <QString>

#include <memory>
#include <vector>

// The layout of one strip cell: everything follows from the cell's rectangle.
class NSThumbDisps {
public:
  QRectF thumbRect() const { return _thumbRect; }
  QRectF checkBoxRect() const { return _checkBoxRect; }
  QRectF backRect() const { return _backRect; }
  QRectF imageRect() const { return _imageRect; }

  // The cell's rectangle; the check box and picture rectangles are derived from it. The
  // check box sits at the cell's height, not above its origin: the strip lays every cell
  // out at y = 0.
  void setthumbRect(const QRectF& rect);

private:
  QRectF _thumbRect;
  QRectF _checkBoxRect;
  QRectF _backRect;
  QRectF _imageRect;
};

// A shot: its photograph's path, its marks in the strip and its picture. Main thread only;
// the wizard reads pictures elsewhere and sets them here on the main thread.
class TargetThumbnailObject : public QObject {
  Q_OBJECT

public:
  // Preview brightness that leaves the picture unchanged.
  static constexpr float kNeutralImageBrightness = 50.0f;

  TargetThumbnailObject() = default;

  QString targetFilePath() const { return _targetFilePath; }
  void setTargetFilePath(const QString& path) { _targetFilePath = path; }
  bool selected() const { return _isSelected; }
  void setSelect(bool selected) { _isSelected = selected; }
  bool checked() const { return _isChecked; }
  void setCheck(bool checked) { _isChecked = checked; }
  bool Completed() const { return _isCompleted; }
  void setCompleted(bool completed) { _isCompleted = completed; }
  const NSThumbDisps& thumbnailDisps() const { return _thumbnailDisps; }
  void setThumbDisps(const NSThumbDisps& disps) { _thumbnailDisps = disps; }
  // The picture, already fitted into 120 x 100; null until it has been read.
  const QImage& resizedThumbData() const { return _resizedThumbData; }
  // Sets the picture and tells the strip showing the item, which redraws its cell.
  void setResizedThumbData(const QImage& picture);
  float lightOutput() const { return _lightOutput; }
  void setLightOutput(float ev) { _lightOutput = ev; }
  float imageBrightness() const { return _imageBrightness; }
  void setImageBrightness(float brightness) { _imageBrightness = brightness; }

Q_SIGNALS:
  void resizedThumbDataChanged(TargetThumbnailObject* item);

private:
  QString _targetFilePath;
  bool _isSelected = false;
  bool _isChecked = false;
  bool _isCompleted = false;
  NSThumbDisps _thumbnailDisps;
  QImage _resizedThumbData;
  float _lightOutput = 0.0f;
  float _imageBrightness = kNeutralImageBrightness;
};

// The strip's items in strip order, shared between the wizard and the strip.
using TargetThumbnailArray = std::vector<std::shared_ptr<TargetThumbnailObject>>;
