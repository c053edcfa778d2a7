// The key (ISO speed, source light) and the meter settings of one profile element.
#pragma once

#include "VKRLib_BrivantTypeDefine.h"

class VKRLib_StorageFile;

class VKRLib_BrivantPatchIdentifier {
public:
  VKRLib_BrivantPatchIdentifier() = default;

  void SetPatchType(VKRLib_BrivantTypeDefine::_BRIVANT_PATCHTYPE type) { PatchType = type; }
  int SetPhotoMode(VKRLib_BrivantTypeDefine::_BRIVANT_PHOTOMODE mode) {
    PhotoMode = mode;
    return 0;
  }
  int SetISOSpeed(VKRLib_BrivantTypeDefine::_BRIVANT_ISOSPEED iso) {
    ISOSpeed = iso;
    return 0;
  }
  int SetSourceLight(VKRLib_BrivantTypeDefine::_BRIVANT_SOURCELIGHT light) {
    SourceLight = light;
    return 0;
  }
  // Steps outside their range answer -1 and keep the field.
  int SetILShutterSpeed(VKRLib_BrivantTypeDefine::_BRIVANT_SHUTTERVALUE step);
  int SetILApertureValue(VKRLib_BrivantTypeDefine::_BRIVANT_APERTUREVALUE step);
  int SetIL10Value(VKRLib_BrivantTypeDefine::_BRIVANT_10VALUE tenths);
  int SetRLShutterSpeed(VKRLib_BrivantTypeDefine::_BRIVANT_SHUTTERVALUE step);
  int SetRLApertureValue(VKRLib_BrivantTypeDefine::_BRIVANT_APERTUREVALUE step);
  int SetRL10Value(VKRLib_BrivantTypeDefine::_BRIVANT_10VALUE tenths);
  int SetILFrameRate(double fps) {
    ILFrameRate = fps;
    return 0;
  }
  int SetILOpenAngle(double degrees) {
    ILOpenAngle = degrees;
    return 0;
  }
  int SetRLFrameRate(double fps) {
    RLFrameRate = fps;
    return 0;
  }
  int SetRLOpenAngle(double degrees) {
    RLOpenAngle = degrees;
    return 0;
  }
  int SetQuantLight_CINE_I(double ev) {
    QuantLight_CINE_I = ev;
    return 0;
  }
  int SetQuantLight_CINE_R(double ev) {
    QuantLight_CINE_R = ev;
    return 0;
  }

  VKRLib_BrivantTypeDefine::_BRIVANT_PATCHTYPE GetPatchType() const { return PatchType; }
  VKRLib_BrivantTypeDefine::_BRIVANT_PHOTOMODE GetPhotoMode() const { return PhotoMode; }
  VKRLib_BrivantTypeDefine::_BRIVANT_ISOSPEED GetISOSpeed() const { return ISOSpeed; }
  VKRLib_BrivantTypeDefine::_BRIVANT_SOURCELIGHT GetSourceLight() const { return SourceLight; }
  VKRLib_BrivantTypeDefine::_BRIVANT_SHUTTERVALUE GetILShutterSpeed() const {
    return ILShutterSpeed;
  }
  VKRLib_BrivantTypeDefine::_BRIVANT_APERTUREVALUE GetILApertureValue() const {
    return ILApertureValue;
  }
  VKRLib_BrivantTypeDefine::_BRIVANT_10VALUE GetIL10Value() const { return IL10Value; }
  VKRLib_BrivantTypeDefine::_BRIVANT_SHUTTERVALUE GetRLShutterSpeed() const {
    return RLShutterSpeed;
  }
  VKRLib_BrivantTypeDefine::_BRIVANT_APERTUREVALUE GetRLApertureValue() const {
    return RLApertureValue;
  }
  VKRLib_BrivantTypeDefine::_BRIVANT_10VALUE GetRL10Value() const { return RL10Value; }
  double GetILFrameRate() const { return ILFrameRate; }
  double GetILOpenAngle() const { return ILOpenAngle; }
  double GetRLFrameRate() const { return RLFrameRate; }
  double GetRLOpenAngle() const { return RLOpenAngle; }
  double GetdTv1() const { return dTv1; }
  double GetQuantLight_CINE_I() const { return QuantLight_CINE_I; }
  double GetQuantLight_CINE_R() const { return QuantLight_CINE_R; }

  // 1 when the method's shutter step, aperture step and tenths lie in range; 0 also for
  // a method other than incident (0) and reflected (1).
  int IsValidPatchIdentifierValue(
      VKRLib_BrivantTypeDefine::_BRIVANT_MEASUREMENT_METHOD method) const;
  // 1 when ISO speed and source light are equal.
  int IsSameBaseElement(const VKRLib_BrivantPatchIdentifier& other) const;
  // The meter exposure TV + AV + tenths/10 of the method; 0.0 for another method.
  double GetPatchIdentifierValue(
      VKRLib_BrivantTypeDefine::_BRIVANT_MEASUREMENT_METHOD method) const;
  // The cine meter exposure of the method; stores the time-value difference in dTv1.
  // 0.0 (nothing stored) for another method or an unusable frame rate or open angle.
  double GetPatchIdentifierValue_CINE(VKRLib_BrivantTypeDefine::_BRIVANT_MEASUREMENT_METHOD method);
  // Stores the shutter step of the method's frame rate and open angle; -1 when there is
  // none or for another method.
  int CalcPatchIDShutterSpeed(VKRLib_BrivantTypeDefine::_BRIVANT_MEASUREMENT_METHOD method);

  // ISO, source light and the six meter settings are equal.
  int operator==(const VKRLib_BrivantPatchIdentifier& other) const;

  // One identifier chunk of a profile file at the stream position; 0 or -1.
  int Serialize(VKRLib_StorageFile* file) const;
  int Reconstruction(VKRLib_StorageFile* file);

private:
  VKRLib_BrivantTypeDefine::_BRIVANT_PATCHTYPE PatchType = 0;
  VKRLib_BrivantTypeDefine::_BRIVANT_PHOTOMODE PhotoMode = 0;
  VKRLib_BrivantTypeDefine::_BRIVANT_ISOSPEED ISOSpeed = -1;
  VKRLib_BrivantTypeDefine::_BRIVANT_SOURCELIGHT SourceLight = 0;
  VKRLib_BrivantTypeDefine::_BRIVANT_SHUTTERVALUE ILShutterSpeed = -1;
  VKRLib_BrivantTypeDefine::_BRIVANT_APERTUREVALUE ILApertureValue = -1;
  VKRLib_BrivantTypeDefine::_BRIVANT_10VALUE IL10Value = 0;
  VKRLib_BrivantTypeDefine::_BRIVANT_SHUTTERVALUE RLShutterSpeed = -1;
  VKRLib_BrivantTypeDefine::_BRIVANT_APERTUREVALUE RLApertureValue = -1;
  VKRLib_BrivantTypeDefine::_BRIVANT_10VALUE RL10Value = 0;
  double ILFrameRate = 0.0;
  double ILOpenAngle = 0.0;
  double RLFrameRate = 0.0;
  double RLOpenAngle = 0.0;
  double dTv1 = 0.0;
  double QuantLight_CINE_I = 0.0;
  double QuantLight_CINE_R = 0.0;
};
