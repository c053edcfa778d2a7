/*
 * Translates between camera exposure settings and step numbers, and gives the steps' values and
 * texts. Two hand-written tables, indexed by step number, supply the times, F-numbers and texts;
 * the range lists are built from them, or for APEX values from the step number, while compiling. A
 * measured value goes through a Cnv_ function, which scans such a list by way of
 * VKRLib_MatchStepRange and RoundNumber and gives -1 when nothing fits. The way back checks the
 * step against the enumeration's limits and then indexes the table. Cine frame rates and shutter
 * angles have no ranges and are looked up as whole numbers.
 */
#include "VKRLib_Brivant.h"
#include "VKRLib_ExposureSteps.h"

#include <array>
#include <charconv>
#include <cmath>

namespace {

// A row's index is its step number, so inserting or moving a row renumbers the steps and breaks
// the APEX formulas below. The range takes in lower but not upper, and neighbouring rows share a
// bound, which leaves no gap between them.
struct StepRow {
  const char* text;
  double value;  // exposure time in seconds, or F-number
  double lower;
  double upper;
  int decimals;
};

// A text without unit is the denominator of a fraction of a second.
constexpr StepRow kShutterRows[82] = {
    {"30m", 2048.0, 1650.0, 2050.0, 1},
    {"25m", 1625.5, 1350.0, 1650.0, 1},
    {"20m", 1290.2, 1050.0, 1350.0, 1},
    {"15m", 1024.0, 840.0, 1050.0, 1},
    {"13m", 812.75, 690.0, 840.0, 1},
    {"10m", 645.08, 540.0, 690.0, 1},
    {"8m", 512.0, 420.0, 540.0, 1},
    {"6m", 406.37, 330.0, 420.0, 1},
    {"5m", 322.54, 270.0, 330.0, 1},
    {"4m", 256.0, 216.0, 270.0, 1},
    {"3.2m", 203.19, 171.0, 216.0, 1},
    {"2.5m", 161.27, 135.0, 171.0, 1},
    {"2m", 128.0, 108.0, 135.0, 1},
    {"1.6m", 101.59, 87.0, 108.0, 1},
    {"1.3m", 80.635, 69.0, 87.0, 1},
    {"1m", 64.0, 55.0, 69.0, 1},
    {"50s", 50.797, 45.0, 55.0, 1},
    {"40s", 40.317, 35.0, 45.0, 1},
    {"30s", 32.0, 27.5, 35.0, 1},
    {"25s", 25.398, 22.5, 27.5, 2},
    {"20s", 20.159, 17.5, 22.5, 2},
    {"15s", 16.0, 14.0, 17.5, 2},
    {"13s", 12.699, 11.5, 14.0, 2},
    {"10s", 10.079, 9.0, 11.5, 2},
    {"8s", 8.0, 7.0, 9.0, 2},
    {"6s", 6.3496, 5.5, 7.0, 2},
    {"5s", 5.0397, 4.5, 5.5, 2},
    {"4s", 4.0, 3.6, 4.5, 2},
    {"3.2s", 3.1748, 2.85, 3.6, 3},
    {"2.5s", 2.5198, 2.25, 2.85, 3},
    {"2s", 2.0, 1.8, 2.25, 3},
    {"1.6s", 1.5874, 1.45, 1.8, 3},
    {"1.3s", 1.2599, 1.15, 1.45, 3},
    {"1s", 1.0, 0.9, 1.15, 3},
    {"0.8s", 0.7937, 0.7, 0.9, 3},
    {"0.6s", 0.62996, 0.55, 0.7, 3},
    {"2", 0.5, 0.45, 0.55, 4},
    {"0.4s", 0.39685, 0.35, 0.45, 4},
    {"0.3s", 0.31498, 0.275, 0.35, 4},
    {"4", 0.25, 0.225, 0.275, 4},
    {"5", 0.19843, 0.183333, 0.225, 5},
    {"6", 0.15749, 0.145833, 0.183333, 5},
    {"8", 0.125, 0.1125, 0.145833, 5},
    {"10", 0.099213, 0.0884615, 0.1125, 5},
    {"13", 0.078745, 0.0717949, 0.0884615, 6},
    {"15", 0.0625, 0.0583333, 0.0717949, 6},
    {"20", 0.049606, 0.045, 0.0583333, 6},
    {"25", 0.039373, 0.0366667, 0.045, 6},
    {"30", 0.03125, 0.0291667, 0.0366667, 6},
    {"40", 0.024803, 0.0225, 0.0291667, 6},
    {"50", 0.019686, 0.0183333, 0.0225, 6},
    {"60", 0.015625, 0.0145833, 0.0183333, 6},
    {"80", 0.012402, 0.01125, 0.0145833, 6},
    {"100", 0.0098431, 0.009, 0.01125, 7},
    {"125", 0.0078125, 0.007125, 0.009, 7},
    {"160", 0.0062008, 0.005625, 0.007125, 7},
    {"200", 0.0049216, 0.0045, 0.005625, 7},
    {"250", 0.0039063, 0.0035625, 0.0045, 7},
    {"320", 0.0031004, 0.0028125, 0.0035625, 7},
    {"400", 0.0024608, 0.00225, 0.0028125, 7},
    {"500", 0.0019531, 0.00178125, 0.00225, 8},
    {"640", 0.0015502, 0.00140625, 0.00178125, 8},
    {"800", 0.0012304, 0.001125, 0.00140625, 8},
    {"1000", 0.00097656, 0.0009, 0.001125, 8},
    {"1250", 0.0007751, 0.0007125, 0.0009, 8},
    {"1600", 0.0006152, 0.0005625, 0.0007125, 8},
    {"2000", 0.00048828, 0.00045, 0.0005625, 8},
    {"2500", 0.00038755, 0.00035625, 0.00045, 8},
    {"3200", 0.0003076, 0.00028125, 0.00035625, 8},
    {"4000", 0.00024414, 0.000225, 0.00028125, 9},
    {"5000", 0.00019377, 0.000178125, 0.000225, 9},
    {"6400", 0.0001538, 0.000140625, 0.000178125, 9},
    {"8000", 0.00012207, 0.0001125, 0.000140625, 9},
    {"10000", 9.6887e-05, 8.84615e-05, 0.0001125, 9},
    {"13000", 7.6899e-05, 6.97115e-05, 8.84615e-05, 9},
    {"16000", 6.1035e-05, 5.625e-05, 6.97115e-05, 9},
    {"20000", 4.8444e-05, 4.42308e-05, 5.625e-05, 9},
    {"26000", 3.845e-05, 3.48558e-05, 4.42308e-05, 9},
    {"32000", 3.0518e-05, 2.8125e-05, 3.48558e-05, 9},
    {"40000", 2.4222e-05, 2.21154e-05, 2.8125e-05, 9},
    {"52000", 1.9225e-05, 1.74279e-05, 2.21154e-05, 9},
    {"64000", 1.5259e-05, 1.40625e-05, 1.74279e-05, 9},
};

// Ordered by rising F-number, with "1.0" at index 6 and "1.3" at index 7; avThirds depends on
// these two places.
constexpr StepRow kApertureRows[50] = {
    {"0.5", 0.5, 0.47205, 0.52979, 6},    {"0.56", 0.5612, 0.52979, 0.5946, 6},
    {"0.63", 0.63, 0.5946, 0.66757, 6},   {"0.7", 0.7071, 0.66757, 0.74924, 6},
    {"0.8", 0.7937, 0.74924, 0.8409, 6},  {"0.9", 0.8909, 0.8409, 0.94409, 6},
    {"1.0", 1.0, 0.94409, 1.0592, 5},     {"1.3", 1.2599, 1.0592, 1.3347, 5},
    {"1.4", 1.4142, 1.3347, 1.498, 5},    {"1.6", 1.5874, 1.498, 1.6818, 5},
    {"1.8", 1.7817, 1.6818, 1.8875, 5},   {"2.0", 2.0, 1.8875, 2.1184, 5},
    {"2.2", 2.2449, 2.1184, 2.3784, 5},   {"2.5", 2.5198, 2.3784, 2.6694, 5},
    {"2.8", 2.8284, 2.6694, 2.9959, 5},   {"3.2", 3.1748, 2.9959, 3.3636, 5},
    {"3.6", 3.5635, 3.3636, 3.7751, 5},   {"4.0", 4.0, 3.7751, 4.2369, 5},
    {"4.5", 4.4898, 4.2369, 4.7568, 5},   {"5.0", 5.0396, 4.7568, 5.3387, 5},
    {"5.6", 5.6568, 5.3387, 5.9918, 5},   {"6.3", 6.3496, 5.9918, 6.7272, 5},
    {"7.1", 7.1271, 6.7272, 7.5501, 5},   {"8.0", 8.0, 7.5501, 8.4737, 5},
    {"9.0", 8.9796, 8.4737, 9.5137, 5},   {"10", 10.0793, 9.5137, 10.677, 4},
    {"11", 11.3137, 10.677, 11.984, 4},   {"13", 12.6992, 11.984, 13.454, 4},
    {"14", 14.2544, 13.454, 15.1, 4},     {"16", 16.0, 15.1, 16.947, 4},
    {"18", 17.9594, 16.947, 19.027, 4},   {"20", 20.1587, 19.027, 21.355, 4},
    {"22", 22.6274, 21.355, 23.967, 4},   {"25", 25.3984, 23.967, 26.909, 4},
    {"29", 28.5088, 26.909, 30.2, 4},     {"32", 32.0, 30.2, 33.895, 4},
    {"36", 35.9188, 33.895, 38.055, 4},   {"40", 40.3175, 38.055, 42.71, 4},
    {"45", 45.2548, 42.71, 47.935, 4},    {"51", 50.7968, 47.935, 53.817, 4},
    {"57", 57.0175, 53.817, 60.401, 4},   {"64", 64.0, 60.401, 67.79, 4},
    {"72", 71.8376, 67.79, 76.109, 4},    {"80", 80.6349, 76.109, 85.42, 4},
    {"90", 90.5097, 85.42, 95.869, 4},    {"102", 101.5937, 95.869, 107.63, 3},
    {"114", 114.035, 107.63, 120.8, 3},   {"128", 128.0, 120.8, 135.58, 3},
    {"144", 143.6751, 135.58, 152.22, 3}, {"161", 161.2698, 152.22, 170.84, 3},
};

// An ISO setting is identified by the speed itself, not by an index, and -1 must stay out of this
// list because it ends the range list built from it.
constexpr std::int32_t kIsoSpeeds[VKRLIB_ISO_SPEED_COUNT] = {
    3,       4,       5,       6,       8,       10,       12,      16,      20,      25,
    32,      40,      50,      64,      80,      100,      125,     160,     200,     250,
    320,     400,     500,     640,     800,     1000,     1250,    1600,    2000,    2500,
    3200,    4000,    5000,    6400,    8000,    10000,    12800,   16000,   20000,   25600,
    32000,   40000,   51200,   64000,   80000,   102400,   128000,  160000,  204800,  256000,
    320000,  409600,  512000,  640000,  819200,  1024000,  1280000, 1638400, 2048000, 2560000,
    3276800, 4096000, 5120000, 6553600, 8192000, 10240000, 13107200};

// The APEX range lists hold value -/+ 1/6 with three decimals, further digits dropped.
// Working in sixths of a stop keeps them exact: sixths * 1000 / 6 truncates toward zero
// as the lists do, and the division by 1000.0 yields the double nearest to the written
// three-decimal bound.
constexpr double threeDecimalsOfSixths(int sixths) {
  // Multiplying comes first because -67 / 6 would lose its fraction at once: -67000 / 6 gives
  // -11166, so the lower bound of shutter step 0 is -11.166.
  return static_cast<double>(sixths * 1000 / 6) / 1000.0;
}

// Shutter step s has TV = (s - 33) / 3, that is 2 * (s - 33) sixths.
constexpr int tvSixths(int step) {
  return 2 * (step - 33);
}
// Aperture steps 0 .. 6 have AV = (s - 6) / 3, steps 7 .. 49 AV = (s - 5) / 3: AV 1/3
// has no step of its own.
constexpr int avThirds(int step) {
  // Step 6 gives 0 and step 7 gives 2, the jump over AV 1/3; step 49 gives 44, that is AV 14.667.
  return step <= 6 ? step - 6 : step - 5;
}

// One decimal more than the bounds carry. TV 0.1658 is compared as 1658 against 1660 and stays in
// step 33; with three decimals it would round up to the bound 0.166 and move to step 34.
constexpr int kApexDecimals = 4;

// Takes over only the bounds and decimals; texts and nominal values stay in the rows, where the
// lookups by step number read them.
template <int N>
constexpr VKRLib_StepRangeList<N> fromRows(const StepRow (&rows)[N]) {
  VKRLib_StepRangeList<N> list{};
  for (int i = 0; i < N; ++i)
    list[i] = {static_cast<std::int32_t>(i), rows[i].lower, rows[i].upper, rows[i].decimals};
  // The scan is given no length and stops only at step -1, so a list without this last record
  // would be read past its end.
  list[N] = {-1, 0.0, 0.0, 0};
  return list;
}

// The upper bound of step s and the lower bound of s + 1 are the same number of sixths, hence the
// same double. Step 33 covers -0.166 to 0.166 and step 34 goes on from 0.166 to 0.5.
constexpr VKRLib_StepRangeList<VKRLIB_SHUTTER_STEP_COUNT> tvList() {
  VKRLib_StepRangeList<VKRLIB_SHUTTER_STEP_COUNT> list{};
  for (int s = 0; s < VKRLIB_SHUTTER_STEP_COUNT; ++s)
    list[s] = {s, threeDecimalsOfSixths(tvSixths(s) - 1), threeDecimalsOfSixths(tvSixths(s) + 1),
               kApexDecimals};
  list[VKRLIB_SHUTTER_STEP_COUNT] = {-1, 0.0, 0.0, 0};
  return list;
}

constexpr VKRLib_StepRangeList<VKRLIB_APERTURE_STEP_COUNT> avList() {
  VKRLib_StepRangeList<VKRLIB_APERTURE_STEP_COUNT> list{};
  for (int s = 0; s < VKRLIB_APERTURE_STEP_COUNT; ++s) {
    // Thirds are doubled so that the sixth on either side stays a whole number: step 8 has 3
    // thirds, 6 sixths, and so runs from 0.833 to 1.166.
    const int sixths = 2 * avThirds(s);
    list[s] = {s, threeDecimalsOfSixths(sixths - 1), threeDecimalsOfSixths(sixths + 1),
               kApexDecimals};
  }
  // The first step above AV 0 also takes AV 1/3, which has no step.
  list[7].lower = threeDecimalsOfSixths(1);
  list[VKRLIB_APERTURE_STEP_COUNT] = {-1, 0.0, 0.0, 0};
  return list;
}

// Folds two outcomes into -1: no row holds the value, or the value could not be rounded to an int.
int matchRange(const VKRLib_StepRangeRecord* list, double value) {
  int step = -1;
  return VKRLib_MatchStepRange(list, value, false, &step) ? step : -1;
}

// Guards the indexing of kShutterRows, so the enumeration's limits and the table's rows have to
// change together.
bool inShutterRange(int step) {
  return step >= VKRLib_BrivantTypeDefine::BRIVANT_SHUTTER_MIN &&
         step <= VKRLib_BrivantTypeDefine::BRIVANT_SHUTTER_MAX;
}

bool inApertureRange(int step) {
  return step >= VKRLib_BrivantTypeDefine::BRIVANT_APERTURE_MIN &&
         step <= VKRLib_BrivantTypeDefine::BRIVANT_APERTURE_MAX;
}

// Speeds have gaps between them, so a check against a lowest and highest value would let through
// numbers such as 110.
bool isIsoSpeed(int iso) {
  for (std::int32_t s : kIsoSpeeds)
    if (s == iso) return true;
  return false;
}

// A null text counts as failure and leaves the output string as it was. The step texts rely on
// this, since their lookup answers null for a step out of range.
int putText(VKRLib_String* out, const char* text) {
  if (!out || !text) return VKRLIB_FAILURE;
  *out = text;
  return VKRLIB_SUCCESS;
}

int putNumber(VKRLib_String* out, int value) {
  // The longest int, -2147483648, takes 11 characters, so to_chars cannot run out of room; it
  // writes no terminator, which is why one byte is held back.
  char text[16];
  const auto res = std::to_chars(text, text + sizeof text - 1, value);
  *res.ptr = '\0';
  return putText(out, text);
}

}  // namespace

// Compares value and bounds as integers, rounded to the decimals of each row. True means that the
// scan went through, even if *step is still -1; false means that a number did not fit an int.
// Neither list nor step may be null.
bool VKRLib_MatchStepRange(const VKRLib_StepRangeRecord* list, double value, bool lastWins,
                           int* step) {
  *step = -1;
  for (const VKRLib_StepRangeRecord* row = list; row->step != -1; ++row) {
    int v = 0;
    int lower = 0;
    int upper = 0;
    // Precision rises down the shutter list, so order matters: 30 s matches at one decimal, long
    // before the rows with eight, where 3000000000 would overflow. With lastWins the scan does get
    // there and returns false, with the earlier match left in *step.
    if (!RoundNumber(value, row->decimals, &v) || !RoundNumber(row->lower, row->decimals, &lower) ||
        !RoundNumber(row->upper, row->decimals, &upper))
      return false;
    // Rounding can carry a value over a bound: 27.46 s becomes 275 at one decimal and so reaches
    // "30s", whose lower bound is 275. The next row, "25s", would hold it too, as 2746 below 2750,
    // but the first match ends the scan unless lastWins is set.
    if (lower <= v && v < upper) {
      *step = row->step;
      if (!lastWins) return true;
    }
  }
  return true;
}

// Constant-initialised: the lists hold their values before any engine code runs.
constinit const VKRLib_StepRangeList<VKRLIB_SHUTTER_STEP_COUNT> G_tExporsureTimeRangeListBuffer =
    fromRows(kShutterRows);
// Uses the same step numbers as the exposure time list but is matched on TV, which rises as the
// time gets shorter.
constinit const VKRLib_StepRangeList<VKRLIB_SHUTTER_STEP_COUNT> G_tShutterSpeedRangeListBuffer =
    tvList();
constinit const VKRLib_StepRangeList<VKRLIB_APERTURE_STEP_COUNT> G_tFNumberRangeListBuffer =
    fromRows(kApertureRows);
constinit const VKRLib_StepRangeList<VKRLIB_APERTURE_STEP_COUNT> G_tApertureValueRangeListBuffer =
    avList();
constinit const std::array<VKRLib_IsoSpeedRecord, VKRLIB_ISO_SPEED_COUNT + 1>
    G_tIsoSpeedRangeListBuffer = [] {
      // Both fields of a record get the same number, so a lookup returns the speed it was given,
      // or -1 for an unlisted one.
      std::array<VKRLib_IsoSpeedRecord, VKRLIB_ISO_SPEED_COUNT + 1> list{};
      for (int i = 0; i < VKRLIB_ISO_SPEED_COUNT; ++i) list[i] = {kIsoSpeeds[i], kIsoSpeeds[i]};
      list[VKRLIB_ISO_SPEED_COUNT] = {-1, -1};
      return list;
    }();

// Rounds halves away from zero, by adding or subtracting 0.5 before the cast cuts off the
// fraction: 2.25 at one decimal gives 23, and -2.25 gives -23. The range is tested before the
// cast, which is undefined for a double that an int cannot hold. On failure *out is unchanged.
bool RoundNumber(double value, int decimals, int* out) {
  static constexpr double kScale[10] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
  if (!out || decimals > 9) return false;
  double r = value;
  // A negative number of decimals skips both scaling and rounding, so 2.7 gives 2.
  if (decimals >= 0) {
    const double scaled = decimals == 0 ? value : value * kScale[decimals];
    r = value >= 0.0 ? scaled + 0.5 : scaled - 0.5;
  }
  // Written so that a value that is not a number fails too.
  if (!(r <= 2147483647.0 && r >= -2147483648.0)) return false;
  *out = static_cast<int>(r);
  return true;
}

int Cnv_F2E_ShutterSpeed(double seconds) {
  // A time of zero (a closed cine shutter) or below, or one that is not a number, has
  // no step; it must not pass for the shortest one.
  if (!(seconds > 0.0)) return -1;
  const int step = matchRange(G_tExporsureTimeRangeListBuffer.data(), seconds);
  if (step != -1) return step;
  // A time too short for the rows still gets the fastest step, whereas one too long, such as 3000
  // s, falls through to -1.
  if (seconds < VKRLIB_SHORTEST_EXPOSURE_TIME) return VKRLib_BrivantTypeDefine::BRIVANT_SHUTTER_MAX;
  return -1;
}

// Needs no test for zero or NaN in advance: zero lies below the first range, NaN fails to round,
// and both end as -1.
int Cnv_F2E_ApertureValue(double fNumber) {
  return matchRange(G_tFNumberRangeListBuffer.data(), fNumber);
}

int Cnv_I2E_ISOSpeed(int iso) {
  for (const VKRLib_IsoSpeedRecord* r = G_tIsoSpeedRangeListBuffer.data(); r->value != -1; ++r)
    if (r->iso == iso) return r->value;
  return -1;
}

// The shutter is open for openAngle / 360 of each frame. At 24 frames per second and 180 degrees
// that is 180 / 8640 = 0.020833 s, which falls into 0.0183333 to 0.0225 and gives step 50, "50".
int CalcShutterSpeed(double frameRate, double openAngle) {
  if (frameRate == 0.0) return -1;
  return Cnv_F2E_ShutterSpeed(openAngle / (frameRate * 360.0));
}

namespace VKRLib_ExposureTable {

// Like the three lookups after it, returns false for a null pointer or a step out of range and
// then writes nothing.
bool TimeValue(int shutterStep, double* tv) {
  if (!tv || !inShutterRange(shutterStep)) return false;
  *tv = static_cast<double>(shutterStep - 33) / 3.0;
  return true;
}

bool ApertureValue(int apertureStep, double* av) {
  if (!av || !inApertureRange(apertureStep)) return false;
  *av = static_cast<double>(avThirds(apertureStep)) / 3.0;
  return true;
}

// Gives the exact power of two behind the step, not the rounded time in its text: step 50 reads
// "50" but yields 0.019686 s, not 0.02.
bool ExposureTime(int shutterStep, double* seconds) {
  if (!seconds || !inShutterRange(shutterStep)) return false;
  *seconds = kShutterRows[shutterStep].value;
  return true;
}

bool FNumber(int apertureStep, double* fNumber) {
  if (!fNumber || !inApertureRange(apertureStep)) return false;
  *fNumber = kApertureRows[apertureStep].value;
  return true;
}

// The text has no "1/" in front, so a caller has to tell "4", a quarter of a second, from "4s".
// Null stands for a step out of range.
const char* ShutterText(int shutterStep) {
  return inShutterRange(shutterStep) ? kShutterRows[shutterStep].text : nullptr;
}

const char* ApertureText(int apertureStep) {
  return inApertureRange(apertureStep) ? kApertureRows[apertureStep].text : nullptr;
}

}  // namespace VKRLib_ExposureTable

int VKRLib_Brivant::GetStringBrivantISO(VKRLib_BrivantTypeDefine::_BRIVANT_ISOSPEED iso,
                                        VKRLib_String* out) {
  // Tests for a listed speed first, because putNumber would print any integer.
  if (!out || !isIsoSpeed(iso)) return VKRLIB_FAILURE;
  return putNumber(out, iso);
}

int VKRLib_Brivant::GetStringBrivantShutterSpeed(
    VKRLib_BrivantTypeDefine::_BRIVANT_SHUTTERVALUE step, VKRLib_String* out) {
  return putText(out, VKRLib_ExposureTable::ShutterText(step));
}

int VKRLib_Brivant::GetStringBrivantAperture(VKRLib_BrivantTypeDefine::_BRIVANT_APERTUREVALUE step,
                                             VKRLib_String* out) {
  return putText(out, VKRLib_ExposureTable::ApertureText(step));
}

namespace {

// Pairs a setting's whole-number value with the text to show where the two differ.
struct CineText {
  int value;
  const char* text;
};

constexpr int kFrameRates[] = {1,   2,   3,   4,   6,   8,   10,  12,  14,  15,  16,  18,
                               20,  23,  24,  25,  29,  30,  32,  36,  40,  47,  48,  50,
                               59,  60,  64,  72,  75,  90,  96,  100, 120, 125, 128, 150,
                               180, 200, 240, 250, 256, 300, 360, 375, 500, 625, 750, 1000};
constexpr CineText kFrameRateTexts[] = {
    {23, "23.976"}, {29, "29.97"}, {47, "47.952"}, {59, "59.94"}};

// The values have no common scale: 432 is in tenths of a degree, 1125 in hundredths and 180 in
// whole degrees. Values that do not read as their own text therefore need an entry in
// kOpenAngleTexts.
constexpr int kOpenAngles[] = {
    1,   2,   3,   4,   5,   6,   7,   8,   9,   10,  11,  12,  15,  17,   20,  22,
    23,  25,  30,  35,  40,  45,  50,  55,  60,  65,  70,  72,  75,  80,   85,  90,
    95,  100, 105, 110, 115, 120, 125, 130, 135, 140, 144, 145, 150, 155,  160, 165,
    170, 172, 175, 180, 185, 190, 195, 200, 205, 210, 215, 216, 220, 225,  230, 235,
    240, 245, 250, 255, 260, 262, 265, 270, 288, 316, 358, 432, 864, 1125, 1728};
constexpr CineText kOpenAngleTexts[] = {
    {23, "22.5"}, {432, "43.2"}, {864, "86.4"}, {1125, "11.25"}, {1728, "172.8"}};

// A value must be in set even if it has a special text, so a new special value belongs in both
// tables. Frame rate 24 gives "24", 23 gives "23.976", and 26 fails with the output untouched.
template <std::size_t N, std::size_t M>
int cineText(int value, const int (&set)[N], const CineText (&special)[M], VKRLib_String* out) {
  if (!out) return VKRLIB_FAILURE;
  bool known = false;
  for (int v : set) known = known || v == value;
  if (!known) return VKRLIB_FAILURE;
  // Special texts go before the plain number; otherwise angle 432 would come out as "432" instead
  // of "43.2".
  for (const CineText& s : special)
    if (s.value == value) return putText(out, s.text);
  return putNumber(out, value);
}

}  // namespace

int VKRLib_Brivant::GetStringBrivantFrameRate(VKRLib_BrivantTypeDefine::_BRIVANT_FRMRTVALUE value,
                                              VKRLib_String* out) {
  return cineText(value, kFrameRates, kFrameRateTexts, out);
}

int VKRLib_Brivant::GetStringBrivantOpenAngle(VKRLib_BrivantTypeDefine::_BRIVANT_OPNANGLVALUE value,
                                              VKRLib_String* out) {
  return cineText(value, kOpenAngles, kOpenAngleTexts, out);
}
