// What the command layer needs of the live meter image: the firmware version, the radio
// module's presence and type and the connection model type decide which setting items and
// how many slot bytes travel, and the version read stores the radio state back. The meter
// image (mediaData) implements this, so the link does not depend on the meter data layer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

class deviceMeterImage {
public:
  virtual ~deviceMeterImage() = default;

  // Radio module fitted: 0 or 1.
  virtual std::int32_t getRfModuleUmu() const = 0;
  // Radio module type, a small integer.
  virtual std::int32_t getRfModuleSyuBT() const = 0;
  // Firmware version text (two characters), absent before a version read.
  virtual std::optional<std::string> getFirmWareVersion() const = 0;
  // 1 Q-612 family, 2 Q-314 family, 3 Q-905, 0 none.
  virtual std::int32_t getConnectionModelType() const = 0;

  virtual void setRfModuleUmu(std::int32_t value) = 0;
  virtual void setRfModuleSyuBT(std::int32_t value) = 0;
};
