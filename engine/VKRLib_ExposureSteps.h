// Third-stop exposure steps: the value tables of shutter and aperture steps, the 67 ISO
// speeds, and the range lists that turn a measured exposure time, TV, F-number or AV
// into a step.
#pragma once

#include "VKRLib_BrivantTypeDefine.h"

#include <array>
#include <cstdint>

// One record of a range list: a value v belongs to `step` when lower <= v < upper,
// all three rounded with RoundNumber to `decimals`. A list ends with step -1.
struct VKRLib_StepRangeRecord {
  std::int32_t step;
  double lower;
  double upper;
  std::int32_t decimals;
};

// One ISO speed: its enumeration value and its ISO number (equal numbers). The list
// ends with {-1, -1}.
struct VKRLib_IsoSpeedRecord {
  std::int32_t value;
  std::int32_t iso;
};

inline constexpr int VKRLIB_ISO_SPEED_COUNT = 67;
inline constexpr int VKRLIB_SHUTTER_STEP_COUNT = 82;
inline constexpr int VKRLIB_APERTURE_STEP_COUNT = 50;

// A range list of `Steps` records and its terminating record.
template <int Steps>
using VKRLib_StepRangeList = std::array<VKRLib_StepRangeRecord, Steps + 1>;

// Exposure time in seconds to shutter step.
extern const VKRLib_StepRangeList<VKRLIB_SHUTTER_STEP_COUNT> G_tExporsureTimeRangeListBuffer;
// APEX time value to shutter step.
extern const VKRLib_StepRangeList<VKRLIB_SHUTTER_STEP_COUNT> G_tShutterSpeedRangeListBuffer;
// F-number to aperture step.
extern const VKRLib_StepRangeList<VKRLIB_APERTURE_STEP_COUNT> G_tFNumberRangeListBuffer;
// APEX aperture value to aperture step.
extern const VKRLib_StepRangeList<VKRLIB_APERTURE_STEP_COUNT> G_tApertureValueRangeListBuffer;
extern const std::array<VKRLib_IsoSpeedRecord, VKRLIB_ISO_SPEED_COUNT + 1>
    G_tIsoSpeedRangeListBuffer;

// Walks a range list for the step whose rounded bounds hold the rounded value: the first
// that does, or with lastWins the last. false when a rounding fails; *step is -1 without
// a match.
bool VKRLib_MatchStepRange(const VKRLib_StepRangeRecord* list, double value, bool lastWins,
                           int* step);

// Times shorter than 0.9 of the shortest step (1/64000 s) still count as that step.
inline constexpr double VKRLIB_SHORTEST_EXPOSURE_TIME = 1.40625e-5;

// value scaled by 10^decimals and rounded half away from zero, fraction dropped;
// decimals < 0 takes the value as it is. false for decimals above 9, a result outside
// the 32-bit range or a value that is not a number.
bool RoundNumber(double value, int decimals, int* out);

// The shutter step of an exposure time in seconds, or -1 (also for a time that is not
// above 0).
int Cnv_F2E_ShutterSpeed(double seconds);
// The aperture step of an F-number, or -1.
int Cnv_F2E_ApertureValue(double fNumber);
// The enumeration value of an ISO number that is one of the 67 speeds, or -1.
int Cnv_I2E_ISOSpeed(int iso);
// The shutter step of a cine frame rate and open angle (degrees), or -1.
int CalcShutterSpeed(double frameRate, double openAngle);

// Step tables, for the exposure classes and the text functions.
namespace VKRLib_ExposureTable {
// TV and AV of a step; false outside the step range.
bool TimeValue(int shutterStep, double* tv);
bool ApertureValue(int apertureStep, double* av);
// Table exposure time and F-number of a step; false outside the step range.
bool ExposureTime(int shutterStep, double* seconds);
bool FNumber(int apertureStep, double* fNumber);
// Display texts of a step; null outside the step range.
const char* ShutterText(int shutterStep);
const char* ApertureText(int apertureStep);
}  // namespace VKRLib_ExposureTable
