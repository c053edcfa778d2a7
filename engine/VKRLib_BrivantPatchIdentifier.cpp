/*
 * Checks and stores the meter settings of an identifier and turns them into exposure values.
 * Incident and reflected light have their own shutter, aperture and tenths fields, and the method
 * argument picks between them. For cine, CalcPatchIDShutterSpeed derives the shutter step from
 * frame rate and open angle, and GetPatchIdentifierValue_CINE then makes up for what that step
 * misses of the true time value.
 */
#include "VKRLib_BrivantPatchIdentifier.h"
#include "VKRLib_BrivantExifIdentifier.h"
#include "VKRLib_ExposureSteps.h"

using namespace VKRLib_BrivantTypeDefine;

namespace {

bool setInRange(std::int32_t* field, std::int32_t value, std::int32_t lo, std::int32_t hi) {
  if (value < lo || value > hi) return false;
  *field = value;
  return true;
}

}  // namespace

int VKRLib_BrivantPatchIdentifier::SetILShutterSpeed(_BRIVANT_SHUTTERVALUE step) {
  return setInRange(&ILShutterSpeed, step, BRIVANT_SHUTTER_MIN, BRIVANT_SHUTTER_MAX) ? 0 : -1;
}

int VKRLib_BrivantPatchIdentifier::SetILApertureValue(_BRIVANT_APERTUREVALUE step) {
  return setInRange(&ILApertureValue, step, BRIVANT_APERTURE_MIN, BRIVANT_APERTURE_MAX) ? 0 : -1;
}

int VKRLib_BrivantPatchIdentifier::SetIL10Value(_BRIVANT_10VALUE tenths) {
  return setInRange(&IL10Value, tenths, BRIVANT_10VALUE_MIN, BRIVANT_10VALUE_MAX) ? 0 : -1;
}

int VKRLib_BrivantPatchIdentifier::SetRLShutterSpeed(_BRIVANT_SHUTTERVALUE step) {
  return setInRange(&RLShutterSpeed, step, BRIVANT_SHUTTER_MIN, BRIVANT_SHUTTER_MAX) ? 0 : -1;
}

int VKRLib_BrivantPatchIdentifier::SetRLApertureValue(_BRIVANT_APERTUREVALUE step) {
  return setInRange(&RLApertureValue, step, BRIVANT_APERTURE_MIN, BRIVANT_APERTURE_MAX) ? 0 : -1;
}

int VKRLib_BrivantPatchIdentifier::SetRL10Value(_BRIVANT_10VALUE tenths) {
  return setInRange(&RL10Value, tenths, BRIVANT_10VALUE_MIN, BRIVANT_10VALUE_MAX) ? 0 : -1;
}

int VKRLib_BrivantPatchIdentifier::IsValidPatchIdentifierValue(
    _BRIVANT_MEASUREMENT_METHOD method) const {
  std::int32_t shutter = 0;
  std::int32_t aperture = 0;
  std::int32_t tenths = 0;
  if (method == BRIVANT_MEASUREMENT_IL) {
    shutter = ILShutterSpeed;
    aperture = ILApertureValue;
    tenths = IL10Value;
  } else if (method == BRIVANT_MEASUREMENT_RL) {
    shutter = RLShutterSpeed;
    aperture = RLApertureValue;
    tenths = RL10Value;
  } else {
    return 0;
  }
  // The range is tested again although the setters enforce it, because the fields start out
  // without passing through them and CalcPatchIDShutterSpeed writes its step directly.
  return shutter >= BRIVANT_SHUTTER_MIN && shutter <= BRIVANT_SHUTTER_MAX &&
         aperture >= BRIVANT_APERTURE_MIN && aperture <= BRIVANT_APERTURE_MAX &&
         tenths >= BRIVANT_10VALUE_MIN && tenths <= BRIVANT_10VALUE_MAX;
}

// This pair is the key by which a profile finds its elements; the meter settings play no part in
// it.
int VKRLib_BrivantPatchIdentifier::IsSameBaseElement(const VKRLib_BrivantPatchIdentifier& o) const {
  return ISOSpeed == o.ISOSpeed && SourceLight == o.SourceLight;
}

double VKRLib_BrivantPatchIdentifier::GetPatchIdentifierValue(
    _BRIVANT_MEASUREMENT_METHOD method) const {
  // The tenths are divided as a double, so 5 tenths add 0.5 where an integer division would add 0.
  // TV 7, AV 4 and 5 tenths give 11.5.
  if (method == BRIVANT_MEASUREMENT_IL)
    return VKRLib_BrivantExifIdentifier::GetExifTV(ILShutterSpeed) +
           VKRLib_BrivantExifIdentifier::GetExifAV(ILApertureValue) + IL10Value / 10.0;
  if (method == BRIVANT_MEASUREMENT_RL)
    return VKRLib_BrivantExifIdentifier::GetExifTV(RLShutterSpeed) +
           VKRLib_BrivantExifIdentifier::GetExifAV(RLApertureValue) + RL10Value / 10.0;
  return 0.0;
}

double VKRLib_BrivantPatchIdentifier::GetPatchIdentifierValue_CINE(
    _BRIVANT_MEASUREMENT_METHOD method) {
  if (method != BRIVANT_MEASUREMENT_IL && method != BRIVANT_MEASUREMENT_RL) return 0.0;
  const bool il = method == BRIVANT_MEASUREMENT_IL;
  const double f = il ? ILFrameRate : RLFrameRate;
  const double a = il ? ILOpenAngle : RLOpenAngle;
  double ct = 0.0;
  double t = 0.0;
  if (!VKRLib_CineTimeValue(f, a, &ct) || !VKRLib_CineExposureTime(f, a, &t)) return 0.0;
  const double tv = VKRLib_BrivantExifIdentifier::GetExifTV(il ? ILShutterSpeed : RLShutterSpeed);
  const double av = VKRLib_BrivantExifIdentifier::GetExifAV(il ? ILApertureValue : RLApertureValue);
  const double tenths = (il ? IL10Value : RL10Value) / 10.0;
  // With ct 6.2, tv 6, av 4 and 3 tenths, d is 0.2 and the result 10.5; a short exposure counts d
  // twice and gives 10.7.
  const double d = ct - tv;
  // One field serves both methods, so it holds the difference of the latest successful call.
  dTv1 = d;
  // Frames shorter than the shortest shutter step take the difference once more.
  if (t < VKRLIB_CINE_SHORT_EXPOSURE) return av + tv + 2 * d + tenths;
  return av + tv + d + tenths;
}

int VKRLib_BrivantPatchIdentifier::CalcPatchIDShutterSpeed(_BRIVANT_MEASUREMENT_METHOD method) {
  if (method != BRIVANT_MEASUREMENT_IL && method != BRIVANT_MEASUREMENT_RL) return -1;
  const bool il = method == BRIVANT_MEASUREMENT_IL;
  const double f = il ? ILFrameRate : RLFrameRate;
  if (f == 0.0) return -1;
  // The frame rate and open angle setters leave the shutter step alone, so this must run again
  // after either changes. Without a step for them, the old one stays.
  const int step = CalcShutterSpeed(f, il ? ILOpenAngle : RLOpenAngle);
  if (step == -1) return -1;
  (il ? ILShutterSpeed : RLShutterSpeed) = step;
  return 0;
}

int VKRLib_BrivantPatchIdentifier::operator==(const VKRLib_BrivantPatchIdentifier& o) const {
  // Stricter than IsSameBaseElement, but frame rates, open angles, light quantities and the patch
  // type are still left out: identifiers that differ only there are equal.
  return ISOSpeed == o.ISOSpeed && SourceLight == o.SourceLight &&
         ILShutterSpeed == o.ILShutterSpeed && ILApertureValue == o.ILApertureValue &&
         IL10Value == o.IL10Value && RLShutterSpeed == o.RLShutterSpeed &&
         RLApertureValue == o.RLApertureValue && RL10Value == o.RL10Value;
}
