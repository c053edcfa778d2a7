// Guards a field of signed decimal values (delta EV, ISO-table values) with one fraction
// digit, in the current locale's decimal separator; committing an edit rounds the value to
// the field's format, halves away from zero.
#pragma once

#include "VKRFormatter.h"

#include <cstdint>

class DOUBLEFormatter : public VKRFormatter {
public:
  explicit DOUBLEFormatter(QObject* parent = nullptr) : VKRFormatter(parent) {}

  // A printf conversion of one floating value, such as "%+2.1f"; a null or unusable format
  // means kDefaultFormatString.
  void setFormatString(const QString& format) { formatString = format; }
  // The most characters a typed text may have; 0 means kDefaultFormatLength.
  void setFormatLength(std::int32_t length) { formatLength = length; }

  bool getObjectValue(QString* objectValue, const QString& string) const override;
  bool isPartialStringValid(const QString& partialString) const override;

  static constexpr const char* kDefaultFormatString = "%1.1f";
  static constexpr std::int32_t kDefaultFormatLength = 5;

  QString formatString;
  std::int32_t formatLength = 0;

private:
  // The first character of the decimal separator of the formatter's locale.
  QChar decimalSeparator() const;
};
