// What the wizard knows of one checked photograph of the test target: its file, the exposure
// it was taken with, the light-output correction typed for it, the four corner marks of the
// target and the scale at which they were found. One record per checked shot, kept in the
// window's _patchArray in the order the shots were checked.
//
// Corners are pixels of the shot as the wizard shows it (fitted into 500 x 300, origin at the
// top left, y downward). The scale (_expansionRate) is display pixels per full-size pixel;
// kNoExpansionRate means the automatic corner search has not run yet, and a record in that
// state has no full-size corners at all: the sentinel is never a divisor.
#pragma once

#include <QPointF>
#include <QString>

#include <cstdint>
#include <optional>

class PatchDataObject {
public:
  // The scale of a record whose corner search has not run.
  static constexpr double kNoExpansionRate = -1.0;
  // The exposure value of a record whose EXIF data lacked it.
  static constexpr std::int32_t kNoExifValue = -1;

  const QString& patchFileName() const { return _patchFileName; }
  void setPatchFileName(const QString& name) { _patchFileName = name; }
  const QString& patchFilePath() const { return _patchFilePath; }
  void setPatchFilePath(const QString& path) { _patchFilePath = path; }

  QPointF patchPoint1() const { return _patchPoint1; }
  QPointF patchPoint2() const { return _patchPoint2; }
  QPointF patchPoint3() const { return _patchPoint3; }
  QPointF patchPoint4() const { return _patchPoint4; }
  void setPatchPoint1(QPointF point) { _patchPoint1 = point; }
  void setPatchPoint2(QPointF point) { _patchPoint2 = point; }
  void setPatchPoint3(QPointF point) { _patchPoint3 = point; }
  void setPatchPoint4(QPointF point) { _patchPoint4 = point; }
  // No corner marks stored yet (the upper-left mark still has x below 0).
  bool hasPatchPoints() const { return _patchPoint1.x() >= 0; }

  std::int32_t exifISO() const { return _exifISO; }
  void setExifISO(std::int32_t iso) { _exifISO = iso; }
  std::int32_t exifShutter() const { return _exifShutter; }
  void setExifShutter(std::int32_t step) { _exifShutter = step; }
  std::int32_t exifAperture() const { return _exifAperture; }
  void setExifAperture(std::int32_t step) { _exifAperture = step; }
  float lightOutput() const { return _lightOutput; }
  void setLightOutput(float ev) { _lightOutput = ev; }
  double exifFrameRate() const { return _exifFrameRate; }
  void setExifFrameRate(double fps) { _exifFrameRate = fps; }
  double exifOpenAngle() const { return _exifOpenAngle; }
  void setExifOpenAngle(double degrees) { _exifOpenAngle = degrees; }

  double expansionRate() const { return _expansionRate; }
  void setExpansionRate(double rate) { _expansionRate = rate; }
  // A usable scale: set by a corner search and above 0.
  bool hasExpansionRate() const { return _expansionRate > 0.0; }

  // Corner 1 to 4 in full-size pixels: the shown corner divided by the scale, cut toward zero.
  // None without a usable scale or for another corner number.
  std::optional<QPoint> fullSizePoint(int corner) const;

private:
  QString _patchFileName;
  QString _patchFilePath;
  QPointF _patchPoint1{-1, 0};
  QPointF _patchPoint2{0, 0};
  QPointF _patchPoint3{0, 0};
  QPointF _patchPoint4{0, 0};
  std::int32_t _exifISO = 0;
  std::int32_t _exifShutter = 0;
  std::int32_t _exifAperture = 0;
  float _lightOutput = 0.0f;
  double _exifFrameRate = 0.0;
  double _exifOpenAngle = 0.0;
  double _expansionRate = kNoExpansionRate;
};
