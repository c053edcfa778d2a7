/*
 * Turns a shot's stored exposure into EV numbers, in two ways: from shutter and aperture steps
 * looked up in the exposure table, or for cine from frame rate and open angle in place of the
 * shutter step. The value getters return a number even when the exposure is unusable, so callers
 * check the steps or the cine time value first.
 */
#include "VKRLib_BrivantExifIdentifier.h"
#include "VKRLib_ExposureSteps.h"

#include <cmath>

namespace {

// Keeps NaN, infinity, zero and negatives out of the logarithms and divisions below.
bool usableCine(double frameRate, double openAngle) {
  return std::isfinite(frameRate) && std::isfinite(openAngle) && frameRate > 0.0 && openAngle > 0.0;
}

}  // namespace

// Leaves ct untouched on failure, so it also serves as a validity check. At 24 frames and 180
// degrees the terms round to 46 and 10 tenths, giving 5.6.
bool VKRLib_CineTimeValue(double frameRate, double openAngle, double* ct) {
  int rate = 0;
  int angle = 0;
  // Both terms are whole tenths of a stop, rounded half away from zero.
  if (!ct || !usableCine(frameRate, openAngle) ||
      !RoundNumber(10.0 * std::log2(frameRate), 0, &rate) ||
      !RoundNumber(10.0 * std::log2(360.0 / openAngle), 0, &angle))
    return false;
  *ct = rate * 0.1 + angle * 0.1;
  return true;
}

// Unrounded, unlike the time value: 24 frames at 180 degrees give 180 / 8640, or 1/48 s.
bool VKRLib_CineExposureTime(double frameRate, double openAngle, double* seconds) {
  if (!seconds || !usableCine(frameRate, openAngle)) return false;
  *seconds = openAngle / (frameRate * 360.0);
  return true;
}

double VKRLib_BrivantExifIdentifier::GetExifTV(
    VKRLib_BrivantTypeDefine::_BRIVANT_SHUTTERVALUE step) {
  double tv = 0.0;
  return VKRLib_ExposureTable::TimeValue(step, &tv) ? tv : VKRLIB_STEP_VALUE_NONE;
}

double VKRLib_BrivantExifIdentifier::GetExifAV(
    VKRLib_BrivantTypeDefine::_BRIVANT_APERTUREVALUE step) {
  double av = 0.0;
  return VKRLib_ExposureTable::ApertureValue(step, &av) ? av : VKRLIB_STEP_VALUE_NONE;
}

double VKRLib_BrivantExifIdentifier::GetExifShutterSpeed_f(
    VKRLib_BrivantTypeDefine::_BRIVANT_SHUTTERVALUE step) {
  double t = 0.0;
  return VKRLib_ExposureTable::ExposureTime(step, &t) ? t : VKRLIB_STEP_TIME_NONE;
}

double VKRLib_BrivantExifIdentifier::GetExifApertureValue_f(
    VKRLib_BrivantTypeDefine::_BRIVANT_APERTUREVALUE step) {
  double f = 0.0;
  return VKRLib_ExposureTable::FNumber(step, &f) ? f : VKRLIB_STEP_TIME_NONE;
}

int VKRLib_BrivantExifIdentifier::IsValidExifIdentifierValue() const {
  using namespace VKRLib_BrivantTypeDefine;
  return ExifShutterSpeed >= BRIVANT_SHUTTER_MIN && ExifShutterSpeed <= BRIVANT_SHUTTER_MAX &&
         ExifApertureValue >= BRIVANT_APERTURE_MIN && ExifApertureValue <= BRIVANT_APERTURE_MAX;
}

double VKRLib_BrivantExifIdentifier::GetExifIdentifierValue() const {
  return GetExifTV(ExifShutterSpeed) + GetExifAV(ExifApertureValue) - QuantLight;
}

double VKRLib_BrivantExifIdentifier::GetExifIdentifierValue_CINE() const {
  double ct = 0.0;
  // 0.0 can also be a real result, so it does not by itself signal failure.
  if (!VKRLib_CineTimeValue(ExifFrameRate, ExifOpenAngle, &ct)) return 0.0;
  return GetExifAV(ExifApertureValue) + ct - QuantLight;
}

// Also stores QuantLight_CINE, which the caller reads afterwards; a failed call leaves the old one
// in place.
double VKRLib_BrivantExifIdentifier::GetExifIdentifierValue_CINE(double dTv) {
  double ct = 0.0;
  double t = 0.0;
  if (!VKRLib_CineTimeValue(ExifFrameRate, ExifOpenAngle, &ct) ||
      !VKRLib_CineExposureTime(ExifFrameRate, ExifOpenAngle, &t))
    return 0.0;
  const double tv = GetExifTV(ExifShutterSpeed);
  const double d = ct - tv;
  QuantLight_CINE = d - dTv;
  // Starts from the shutter step's tv; adding d below swaps it for ct, since tv + (ct - tv) = ct.
  double v = GetExifAV(ExifApertureValue) + tv - QuantLight + dTv;
  // Frames shorter than the shortest step take the time-value difference once more.
  if (t < VKRLIB_CINE_SHORT_EXPOSURE) v += d;
  return v;
}

// On -1 the shutter step keeps its previous value.
int VKRLib_BrivantExifIdentifier::CalcExifIDShutterSpeed() {
  if (ExifFrameRate == 0.0) return -1;
  const int step = CalcShutterSpeed(ExifFrameRate, ExifOpenAngle);
  if (step == -1) return -1;
  ExifShutterSpeed = step;
  return 0;
}

// Frame rate, open angle and QuantLight_CINE play no part in equality.
int VKRLib_BrivantExifIdentifier::operator==(const VKRLib_BrivantExifIdentifier& o) const {
  return ExifISOSpeed == o.ExifISOSpeed && ExifShutterSpeed == o.ExifShutterSpeed &&
         ExifApertureValue == o.ExifApertureValue && QuantLight == o.QuantLight;
}
