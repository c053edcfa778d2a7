// Guards a field of whole numbers (levels, proxy port, exposure-range levels): unsigned
// digits only, optionally within a minimum, a maximum and a length.
#pragma once

#include "VKRFormatter.h"

#include <cstdint>
#include <limits>

class INTFormatter : public VKRFormatter {
public:
  explicit INTFormatter(QObject* parent = nullptr) : VKRFormatter(parent) {}

  void setMinValue(std::int32_t value) {
    minValue = value;
    validMinValue = true;
  }
  void setMaxValue(std::int32_t value) {
    maxValue = value;
    validMaxValue = true;
  }
  void setMaxLength(std::int32_t length) {
    maxLength = length;
    validMaxLength = true;
  }

  bool isPartialStringValid(const QString& partialString) const override;

  // Each limit applies only once its setter has been called.
  std::int32_t minValue = std::numeric_limits<std::int32_t>::min();
  std::int32_t maxValue = std::numeric_limits<std::int32_t>::max();
  std::int32_t maxLength = 0;
  bool validMinValue = false;
  bool validMaxValue = false;
  bool validMaxLength = false;
};
