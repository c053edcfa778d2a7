// The engine's enumerations. All are 32-bit integers so that they travel unchanged
// through files, identifiers and the windows.
#pragma once

#include <cstdint>

namespace VKRLib_BrivantTypeDefine {

// The ISO number itself (3 .. 13107200); -1 unset.
using _BRIVANT_ISOSPEED = std::int32_t;
// Shutter step 0 .. 81 in third stops, TV = -11 + step/3; -1 unset.
using _BRIVANT_SHUTTERVALUE = std::int32_t;
// Aperture step 0 .. 49 in third stops, F0.5 .. F161; -1 unset.
using _BRIVANT_APERTUREVALUE = std::int32_t;
// Tenths of an EV added to the meter exposure, 0 .. 9.
using _BRIVANT_10VALUE = std::int32_t;
using _BRIVANT_PATCHTYPE = std::int32_t;
using _BRIVANT_PHOTOMODE = std::int32_t;
using _BRIVANT_SOURCELIGHT = std::int32_t;
using _BRIVANT_MEASUREMENT_METHOD = std::int32_t;
using _BRIVANT_PROFILEMODE = std::int32_t;
// Cine frame rate in whole frames per second (23, 29, 47, 59 stand for the NTSC rates).
using _BRIVANT_FRMRTVALUE = std::int32_t;
// Cine open angle in degrees (23, 432, 864, 1125, 1728 stand for 22.5, 43.2, 86.4,
// 11.25 and 172.8).
using _BRIVANT_OPNANGLVALUE = std::int32_t;

inline constexpr _BRIVANT_PATCHTYPE BRIVANT_PATCHTYPE_NONE = 0;
inline constexpr _BRIVANT_PATCHTYPE BRIVANT_PATCHTYPE_STEP7 = 1;
inline constexpr _BRIVANT_PATCHTYPE BRIVANT_PATCHTYPE_STEP25 = 2;
inline constexpr _BRIVANT_PATCHTYPE BRIVANT_PATCHTYPE_CHECKER_CLASSIC = 3;
inline constexpr _BRIVANT_PATCHTYPE BRIVANT_PATCHTYPE_CHECKER_PASSPORT = 4;
inline constexpr _BRIVANT_PATCHTYPE BRIVANT_PATCHTYPE_CHECKER_MINI = 5;
inline constexpr _BRIVANT_PATCHTYPE BRIVANT_PATCHTYPE_CHART7 = 6;

inline constexpr _BRIVANT_PHOTOMODE BRIVANT_PHOTOMODE_PHOTO = 0;
inline constexpr _BRIVANT_PHOTOMODE BRIVANT_PHOTOMODE_CINE = 1;

inline constexpr _BRIVANT_SOURCELIGHT BRIVANT_SOURCELIGHT_REGULAR = 0;
inline constexpr _BRIVANT_SOURCELIGHT BRIVANT_SOURCELIGHT_FLASH = 1;

inline constexpr _BRIVANT_MEASUREMENT_METHOD BRIVANT_MEASUREMENT_IL = 0;
inline constexpr _BRIVANT_MEASUREMENT_METHOD BRIVANT_MEASUREMENT_RL = 1;

inline constexpr std::int32_t BRIVANT_ISOSPEED_UNSET = -1;
inline constexpr std::int32_t BRIVANT_SHUTTER_MIN = 0;
inline constexpr std::int32_t BRIVANT_SHUTTER_MAX = 81;
inline constexpr std::int32_t BRIVANT_APERTURE_MIN = 0;
inline constexpr std::int32_t BRIVANT_APERTURE_MAX = 49;
inline constexpr std::int32_t BRIVANT_10VALUE_MIN = 0;
inline constexpr std::int32_t BRIVANT_10VALUE_MAX = 9;

}  // namespace VKRLib_BrivantTypeDefine
