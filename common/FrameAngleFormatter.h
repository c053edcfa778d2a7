// Guards a field of unsigned decimal values such as cine frame rates and shutter angles:
// digits and separators, at most three fraction digits after the window's decimal point.
#pragma once

#include "VKRFormatter.h"

#include <cstdint>

class FrameAngleFormatter : public VKRFormatter {
public:
  explicit FrameAngleFormatter(QObject* parent = nullptr) : VKRFormatter(parent) {}

  // The most characters a text may have; with the default 0 every non-empty text is refused.
  void setFormatLength(std::int32_t length) { formatLength = length; }
  // The decimal point the window's locale uses ("," or "."); only its first character counts,
  // and a null or empty text means none.
  void setDecimalPoint(const QString& point) { decimalPoint = point; }

  bool isPartialStringValid(const QString& partialString) const override;

  std::int32_t formatLength = 0;
  QString decimalPoint;
};
