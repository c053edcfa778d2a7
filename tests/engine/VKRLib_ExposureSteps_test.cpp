/*
 * Checks the conversions between exposure values and numbered camera steps, together with the
 * tables behind them. Times, f-numbers and ISO speeds are turned into steps through range lists
 * whose neighbours must share their bounds, and step values and texts are looked up the other way.
 * The conversions answer -1 for input without a step. The last test joins the parts, deriving a
 * shutter step from frame rate and opening angle.
 */
#include "VKRLib_Brivant.h"
#include "VKRLib_ExposureSteps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Calls one of the text functions on a prefilled string, so that a failing call can be seen to
// leave its output alone. The text is returned as a copy because out ends with this function.
std::string textOf(int (*fn)(int, VKRLib_String*), int value, int* result) {
  VKRLib_String out("unchanged");
  *result = fn(value, &out);
  return out.m_buff;
}

}  // namespace

TEST(ExposureSteps, RoundsForRangeLists) {
  // The value is scaled by 10 to the power of decimals and rounded half away from zero: 0.15 with
  // 1 decimal becomes 1.5 and then 2. Negative decimals cut off the fraction instead. Results that
  // do not fit fail, as 5.0 with 10 decimals does, and so does INT_MAX itself.
  const struct {
    double value;
    int decimals;
    bool ok;
    int out;
  } cases[] = {
      {2.5, 0, true, 3},
      {-2.5, 0, true, -3},
      {0.14, 1, true, 1},
      {0.15, 1, true, 2},
      {5.0, 10, false, 0},
      {3e9, 0, false, 0},
      {-3e9, 0, false, 0},
      {2.9, -1, true, 2},
      {-2.9, -1, true, -2},
      {0.0039063, 7, true, 39063},
      {kNaN, 0, false, 0},
      {kInf, 3, false, 0},
      {2147483646.4, 0, true, 2147483646},
      {2147483647.0, 0, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.value) + " @" + std::to_string(c.decimals));
    // A failed call must not write the output, so it starts with a value that no case produces.
    int out = -12345;
    EXPECT_EQ(RoundNumber(c.value, c.decimals, &out), c.ok);
    if (c.ok)
      EXPECT_EQ(out, c.out);
    else
      EXPECT_EQ(out, -12345);
  }
  EXPECT_FALSE(RoundNumber(1.0, 0, nullptr));
}

TEST(ExposureSteps, ConvertsExposureTimeToShutterStep) {
  // Step 33 is one second and three steps halve the time, so 1/250 lands on 33 + 8 * 3 = 57, whose
  // exact time is 1/256. The upper bound of 2050 is excluded, but positive times below the
  // shortest range still count as step 81.
  const struct {
    double seconds;
    int step;
  } cases[] = {
      {1.0 / 250, 57},
      {0.5, 36},
      {2048, 0},
      {2050, -1},
      {2049.9, 0},
      {1.0e-6, 81},
      {1.0 / 60, 51},
      {0.016, 51},
      {1.40625e-5, 81},
      {1.0, 33},
      {1.0 / 48, 50},
      // A closed shutter, a negative time or no number at all is no step.
      {0.0, -1},
      {-0.001, -1},
      {kNaN, -1},
      {kInf, -1},
      {1e12, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(Cnv_F2E_ShutterSpeed(c.seconds), c.step);
  }
}

TEST(ExposureSteps, ConvertsFNumberToApertureStep) {
  // The lower bound 0.47205 belongs to step 0 and the upper bound 170.84 to no step. Unlike very
  // short times, f-numbers below the list are not pulled up to the nearest step.
  const struct {
    double f;
    int step;
  } cases[] = {{2.8, 14},    {1.2, 7}, {0.47, -1}, {180, -1},  {0.47205, 0}, {170.84, -1},
               {170.83, 49}, {16, 29}, {kNaN, -1}, {-2.8, -1}, {0.0, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.f);
    EXPECT_EQ(Cnv_F2E_ApertureValue(c.f), c.step);
  }
}

TEST(ExposureSteps, TableValuesConvertBackToTheirSteps) {
  // Every table value has to fall inside its own range; a bound edited past it would shift the
  // step by one.
  for (int step = 0; step <= 81; ++step) {
    SCOPED_TRACE(step);
    EXPECT_EQ(Cnv_F2E_ShutterSpeed(VKRLib_BrivantExifIdentifier::GetExifShutterSpeed_f(step)),
              step);
  }
  for (int step = 0; step <= 49; ++step) {
    SCOPED_TRACE(step);
    EXPECT_EQ(Cnv_F2E_ApertureValue(VKRLib_BrivantExifIdentifier::GetExifApertureValue_f(step)),
              step);
  }
}

TEST(ExposureSteps, RangesCoverEveryTimeAndFNumberWithoutGaps) {
  // Neighbouring records share their bound.
  for (int i = 0; i + 1 < VKRLIB_SHUTTER_STEP_COUNT; ++i) {
    SCOPED_TRACE(i);
    // Exposure times shrink as steps rise, so here a record's lower bound meets the next one's
    // upper bound; the other three lists rise with the step.
    EXPECT_EQ(G_tExporsureTimeRangeListBuffer[i].lower,
              G_tExporsureTimeRangeListBuffer[i + 1].upper);
    EXPECT_EQ(G_tShutterSpeedRangeListBuffer[i].upper, G_tShutterSpeedRangeListBuffer[i + 1].lower);
  }
  for (int i = 0; i + 1 < VKRLIB_APERTURE_STEP_COUNT; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(G_tFNumberRangeListBuffer[i].upper, G_tFNumberRangeListBuffer[i + 1].lower);
    EXPECT_EQ(G_tApertureValueRangeListBuffer[i].upper,
              G_tApertureValueRangeListBuffer[i + 1].lower);
  }
  // Multiplying samples short and long times equally densely. A step spans a factor of about 1.26,
  // so growth by 1.01 hits each range many times.
  for (double t = 1.40625e-5; t < 2050; t *= 1.01) {
    SCOPED_TRACE(t);
    const int step = Cnv_F2E_ShutterSpeed(t);
    ASSERT_GE(step, 0);
    ASSERT_LE(step, 81);
  }
  for (double f = 0.47205; f < 170.84; f *= 1.003) {
    SCOPED_TRACE(f);
    ASSERT_GE(Cnv_F2E_ApertureValue(f), 0);
  }
  // One record beyond the last step carries step -1 and marks the end of the list.
  EXPECT_EQ(G_tExporsureTimeRangeListBuffer[VKRLIB_SHUTTER_STEP_COUNT].step, -1);
  EXPECT_EQ(G_tShutterSpeedRangeListBuffer[VKRLIB_SHUTTER_STEP_COUNT].step, -1);
  EXPECT_EQ(G_tFNumberRangeListBuffer[VKRLIB_APERTURE_STEP_COUNT].step, -1);
  EXPECT_EQ(G_tApertureValueRangeListBuffer[VKRLIB_APERTURE_STEP_COUNT].step, -1);
}

TEST(ExposureSteps, ApexBoundsHaveThreeTruncatedDecimals) {
  // Bounds lie a sixth on either side of the step's value, cut after three decimals towards zero:
  // step 0 at -11 starts at -11.1666, stored as -11.166 and not -11.167. Aperture step 7 at 2/3
  // reaches down to 0.166 because no step exists at 1/3.
  const struct {
    const VKRLib_StepRangeRecord* list;
    int step;
    double lower;
    double upper;
  } cases[] = {
      {G_tShutterSpeedRangeListBuffer.data(), 0, -11.166, -10.833},
      {G_tShutterSpeedRangeListBuffer.data(), 1, -10.833, -10.5},
      {G_tShutterSpeedRangeListBuffer.data(), 2, -10.5, -10.166},
      {G_tShutterSpeedRangeListBuffer.data(), 33, -0.166, 0.166},
      {G_tShutterSpeedRangeListBuffer.data(), 34, 0.166, 0.5},
      {G_tShutterSpeedRangeListBuffer.data(), 81, 15.833, 16.166},
      {G_tApertureValueRangeListBuffer.data(), 0, -2.166, -1.833},
      {G_tApertureValueRangeListBuffer.data(), 6, -0.166, 0.166},
      {G_tApertureValueRangeListBuffer.data(), 7, 0.166, 0.833},
      {G_tApertureValueRangeListBuffer.data(), 8, 0.833, 1.166},
      {G_tApertureValueRangeListBuffer.data(), 49, 14.5, 14.833},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    const VKRLib_StepRangeRecord& r = c.list[c.step];
    EXPECT_EQ(r.step, c.step);
    EXPECT_EQ(r.lower, c.lower);
    EXPECT_EQ(r.upper, c.upper);
    EXPECT_EQ(r.decimals, 4);
  }
}

TEST(ExposureSteps, TableRowsAsWritten) {
  const VKRLib_StepRangeRecord& s40 = G_tExporsureTimeRangeListBuffer[40];
  EXPECT_EQ(s40.lower, 0.183333);
  EXPECT_EQ(s40.upper, 0.225);
  EXPECT_EQ(s40.decimals, 5);
  // This lower bound is also where the sweep for gaps starts, so both places have to change
  // together.
  const VKRLib_StepRangeRecord& s81 = G_tExporsureTimeRangeListBuffer[81];
  EXPECT_EQ(s81.lower, 1.40625e-05);
  EXPECT_EQ(s81.decimals, 9);
  const VKRLib_StepRangeRecord& a45 = G_tFNumberRangeListBuffer[45];
  EXPECT_EQ(a45.lower, 95.869);
  EXPECT_EQ(a45.upper, 107.63);
  EXPECT_EQ(a45.decimals, 3);
}

TEST(ExposureSteps, StepValues) {
  using E = VKRLib_BrivantExifIdentifier;
  EXPECT_EQ(E::GetExifTV(0), -11.0);
  EXPECT_EQ(E::GetExifTV(33), 0.0);
  EXPECT_EQ(E::GetExifTV(81), 16.0);
  // Shutter values follow -11 + step / 3, which gives 0 at step 33 and 16 at step 81.
  EXPECT_DOUBLE_EQ(E::GetExifTV(1), -11.0 + 1.0 / 3);
  EXPECT_EQ(E::GetExifTV(82), -9999.9999);
  EXPECT_EQ(E::GetExifTV(-1), -9999.9999);
  EXPECT_EQ(E::GetExifAV(0), -2.0);
  EXPECT_EQ(E::GetExifAV(6), 0.0);
  // Aperture values rise by thirds from -2 to 0 at step 6, then skip 1/3; from step 7 on they are
  // (step - 5) / 3, so step 11 gives 2.
  EXPECT_DOUBLE_EQ(E::GetExifAV(7), 2.0 / 3);
  EXPECT_EQ(E::GetExifAV(11), 2.0);
  EXPECT_DOUBLE_EQ(E::GetExifAV(49), 44.0 / 3);
  EXPECT_EQ(E::GetExifAV(50), -9999.9999);
  EXPECT_EQ(E::GetExifShutterSpeed_f(0), 2048.0);
  // Times are 2 to the power of minus the step value, rounded as stored: step 57 has value 8 and
  // 1/256 = 0.00390625. The f-number is the root of 2 to that power, so aperture step 14 with
  // value 3 gives 2.8284.
  EXPECT_EQ(E::GetExifShutterSpeed_f(57), 0.0039063);
  EXPECT_EQ(E::GetExifShutterSpeed_f(81), 1.5259e-05);
  EXPECT_EQ(E::GetExifShutterSpeed_f(82), -1.0);
  EXPECT_EQ(E::GetExifApertureValue_f(14), 2.8284);
  EXPECT_EQ(E::GetExifApertureValue_f(-1), -1.0);
}

TEST(ExposureSteps, Texts) {
  // Shutter texts use three forms: a bare number is the denominator of a fraction, so step 36 at
  // half a second reads "2", while "s" marks seconds and "m" minutes. The frame rate and angle
  // functions take codes, such as 23 for 23.976 and 1125 for 11.25, and refuse values not in their
  // lists.
  const struct {
    int (*fn)(int, VKRLib_String*);
    int value;
    int result;
    const char* text;
  } cases[] = {
      {VKRLib_Brivant::GetStringBrivantShutterSpeed, 36, 0, "2"},
      {VKRLib_Brivant::GetStringBrivantShutterSpeed, 37, 0, "0.4s"},
      {VKRLib_Brivant::GetStringBrivantShutterSpeed, 81, 0, "64000"},
      {VKRLib_Brivant::GetStringBrivantShutterSpeed, 0, 0, "30m"},
      {VKRLib_Brivant::GetStringBrivantShutterSpeed, 10, 0, "3.2m"},
      {VKRLib_Brivant::GetStringBrivantShutterSpeed, 82, -1, "unchanged"},
      {VKRLib_Brivant::GetStringBrivantShutterSpeed, -1, -1, "unchanged"},
      {VKRLib_Brivant::GetStringBrivantAperture, 46, 0, "114"},
      {VKRLib_Brivant::GetStringBrivantAperture, 6, 0, "1.0"},
      {VKRLib_Brivant::GetStringBrivantAperture, 1, 0, "0.56"},
      {VKRLib_Brivant::GetStringBrivantAperture, 50, -1, "unchanged"},
      {VKRLib_Brivant::GetStringBrivantISO, 12, 0, "12"},
      {VKRLib_Brivant::GetStringBrivantISO, 13107200, 0, "13107200"},
      {VKRLib_Brivant::GetStringBrivantISO, 13, -1, "unchanged"},
      {VKRLib_Brivant::GetStringBrivantISO, -1, -1, "unchanged"},
      {VKRLib_Brivant::GetStringBrivantFrameRate, 23, 0, "23.976"},
      {VKRLib_Brivant::GetStringBrivantFrameRate, 59, 0, "59.94"},
      {VKRLib_Brivant::GetStringBrivantFrameRate, 24, 0, "24"},
      {VKRLib_Brivant::GetStringBrivantFrameRate, 5, -1, "unchanged"},
      {VKRLib_Brivant::GetStringBrivantOpenAngle, 1125, 0, "11.25"},
      {VKRLib_Brivant::GetStringBrivantOpenAngle, 1728, 0, "172.8"},
      {VKRLib_Brivant::GetStringBrivantOpenAngle, 180, 0, "180"},
      {VKRLib_Brivant::GetStringBrivantOpenAngle, 13, -1, "unchanged"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    int result = 99;
    EXPECT_EQ(textOf(c.fn, c.value, &result), c.text);
    EXPECT_EQ(result, c.result);
  }
  EXPECT_EQ(VKRLib_Brivant::GetStringBrivantISO(100, nullptr), -1);
  EXPECT_EQ(VKRLib_Brivant::GetStringBrivantShutterSpeed(3, nullptr), -1);
  EXPECT_EQ(VKRLib_Brivant::GetStringBrivantAperture(3, nullptr), -1);
}

TEST(ExposureSteps, IsoSpeeds) {
  EXPECT_EQ(Cnv_I2E_ISOSpeed(409600), 409600);
  EXPECT_EQ(Cnv_I2E_ISOSpeed(3), 3);
  EXPECT_EQ(Cnv_I2E_ISOSpeed(7), -1);
  EXPECT_EQ(Cnv_I2E_ISOSpeed(-1), -1);
  int count = 0;
  // The list ends at the record with value -1, so the walk needs no count and can check the
  // constant afterwards. Each listed speed must also have a text that reads back as the same
  // number.
  for (const VKRLib_IsoSpeedRecord* r = G_tIsoSpeedRangeListBuffer.data(); r->value != -1; ++r) {
    EXPECT_EQ(r->value, r->iso);
    VKRLib_String text;
    EXPECT_EQ(VKRLib_Brivant::GetStringBrivantISO(r->iso, &text), 0);
    EXPECT_EQ(std::stoi(text.m_buff), r->iso);
    ++count;
  }
  EXPECT_EQ(count, VKRLIB_ISO_SPEED_COUNT);
}

TEST(ExposureSteps, CineShutterStep) {
  // The exposure time is angle / 360 / fps: 24 frames at 180 degrees give 1/48 s, which is step
  // 50. A rate or angle of zero, a negative rate or NaN gives no step.
  const struct {
    double fps;
    double angle;
    int step;
  } cases[] = {{24, 180, 50}, {25, 360, 47},  {0, 180, -1},
               {24, 0, -1},   {-24, 180, -1}, {kNaN, 180, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.fps) + "/" + std::to_string(c.angle));
    EXPECT_EQ(CalcShutterSpeed(c.fps, c.angle), c.step);
    VKRLib_BrivantExifIdentifier exif;
    // An earlier step is set so that a failed calculation can be seen to keep it; on success
    // CalcExifIDShutterSpeed returns 0 and stores the step.
    exif.SetExifShutterSpeed(12);
    exif.SetExifFrameRate(c.fps);
    exif.SetExifOpenAngle(c.angle);
    EXPECT_EQ(exif.CalcExifIDShutterSpeed(), c.step == -1 ? -1 : 0);
    EXPECT_EQ(exif.GetExifShutterSpeed(), c.step == -1 ? 12 : c.step);
  }
}
