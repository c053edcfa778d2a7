// The exposure of one photograph: ISO, shutter and aperture steps, the light quantity
// subtracted from its exposure, and the cine frame rate and open angle.
#pragma once

#include "VKRLib_BrivantTypeDefine.h"

class VKRLib_StorageFile;

// Value of a step that lies outside its table.
inline constexpr double VKRLIB_STEP_VALUE_NONE = -9999.9999;
inline constexpr double VKRLIB_STEP_TIME_NONE = -1.0;

// Exposure time below which a cine shutter counts one step further (0.9 of 1/64000 s).
inline constexpr double VKRLIB_CINE_SHORT_EXPOSURE = 1.40625e-5;

// Cine time value of a frame rate and an open angle (degrees):
// R(10 log2 f) / 10 + R(10 log2 (360 / a)) / 10, R rounding half away from zero.
// false when either is not a positive finite number.
bool VKRLib_CineTimeValue(double frameRate, double openAngle, double* ct);
// Exposure time of a cine frame, a / (f * 360); false as above.
bool VKRLib_CineExposureTime(double frameRate, double openAngle, double* seconds);

class VKRLib_BrivantExifIdentifier {
public:
  VKRLib_BrivantExifIdentifier() = default;

  // Table values of the steps.
  static double GetExifTV(VKRLib_BrivantTypeDefine::_BRIVANT_SHUTTERVALUE step);
  static double GetExifAV(VKRLib_BrivantTypeDefine::_BRIVANT_APERTUREVALUE step);
  static double GetExifShutterSpeed_f(VKRLib_BrivantTypeDefine::_BRIVANT_SHUTTERVALUE step);
  static double GetExifApertureValue_f(VKRLib_BrivantTypeDefine::_BRIVANT_APERTUREVALUE step);

  // The setters store without a check; users of the steps test them.
  int SetExifISOSpeed(VKRLib_BrivantTypeDefine::_BRIVANT_ISOSPEED iso) {
    ExifISOSpeed = iso;
    return 0;
  }
  int SetExifShutterSpeed(VKRLib_BrivantTypeDefine::_BRIVANT_SHUTTERVALUE step) {
    ExifShutterSpeed = step;
    return 0;
  }
  int SetExifApertureValue(VKRLib_BrivantTypeDefine::_BRIVANT_APERTUREVALUE step) {
    ExifApertureValue = step;
    return 0;
  }
  int SetQuantLight(double ev) {
    QuantLight = ev;
    return 0;
  }
  int SetExifFrameRate(double fps) {
    ExifFrameRate = fps;
    return 0;
  }
  int SetExifOpenAngle(double degrees) {
    ExifOpenAngle = degrees;
    return 0;
  }

  VKRLib_BrivantTypeDefine::_BRIVANT_ISOSPEED GetExifISOSpeed() const { return ExifISOSpeed; }
  VKRLib_BrivantTypeDefine::_BRIVANT_SHUTTERVALUE GetExifShutterSpeed() const {
    return ExifShutterSpeed;
  }
  VKRLib_BrivantTypeDefine::_BRIVANT_APERTUREVALUE GetExifApertureValue() const {
    return ExifApertureValue;
  }
  double GetQuantLight() const { return QuantLight; }
  double GetQuantLight_CINE() const { return QuantLight_CINE; }
  double GetExifFrameRate() const { return ExifFrameRate; }
  double GetExifOpenAngle() const { return ExifOpenAngle; }

  // 1 when the shutter step lies in 0 .. 81 and the aperture step in 0 .. 49, else 0.
  int IsValidExifIdentifierValue() const;
  // The shot value TV + AV - QuantLight.
  double GetExifIdentifierValue() const;
  // AV + cine time value - QuantLight; nothing stored. 0.0 when the frame rate or the
  // open angle is not usable.
  double GetExifIdentifierValue_CINE() const;
  // The cine shot value against a meter time-value difference dTv; stores the shot's
  // cine light quantity. 0.0 (nothing stored) when the frame rate or the open angle is
  // not usable.
  double GetExifIdentifierValue_CINE(double dTv);
  // Stores the shutter step of the cine frame rate and open angle; -1 when there is none.
  int CalcExifIDShutterSpeed();

  int operator==(const VKRLib_BrivantExifIdentifier& other) const;

  // One exposure chunk of a profile file at the stream position; 0 or -1.
  int Serialize(VKRLib_StorageFile* file) const;
  int Reconstruction(VKRLib_StorageFile* file);

private:
  VKRLib_BrivantTypeDefine::_BRIVANT_ISOSPEED ExifISOSpeed = -1;
  VKRLib_BrivantTypeDefine::_BRIVANT_SHUTTERVALUE ExifShutterSpeed = -1;
  VKRLib_BrivantTypeDefine::_BRIVANT_APERTUREVALUE ExifApertureValue = -1;
  double QuantLight = 0.0;
  double QuantLight_CINE = 0.0;
  double ExifFrameRate = 0.0;
  double ExifOpenAngle = 0.0;
};
