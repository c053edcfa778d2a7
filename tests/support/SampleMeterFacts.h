// The meter facts of a Q-314 radio model as the update copy of the meter image holds them:
// main firmware 13, radio application 12.0102 (shown 12.258), radio loader 13.0009, made on
// 2023-12-01. The meter ID picks the model: 11 Q-314DR, 12 Q-314DR-EL, 13 Q-314DR-PX.
#pragma once

#include "suite/VersionList.h"

namespace vkr_test {

inline suite::MeterFacts sampleRadioMeter(int meterID) {
  suite::MeterFacts meter;
  meter.meterID = meterID;
  meter.modelType = 2;
  meter.rfModuleUmu = 1;
  meter.firmwareVersion = "13";
  meter.romMakeYmd = "20231201";
  meter.rfFirmClass = "0102";
  meter.rfFirmRelease = "0102";
  meter.rfLoaderClass = "0103";
  meter.rfLoaderRelease = "0009";
  return meter;
}

}  // namespace vkr_test
