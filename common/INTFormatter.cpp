#include "INTFormatter.h"

#include "cppstring_additions.h"

bool INTFormatter::isPartialStringValid(const QString& partialString) const {
  const qsizetype length = partialString.size();
  if (length > 0) {
    // The value typed so far is checked on every keystroke, so with a minimum a first digit
    // below it is refused even though further digits would bring the value into range.
    const std::int32_t value = cppstring_additions::plainIntValue(partialString);
    if (validMinValue && value < minValue) return false;
    if (validMaxValue && value > maxValue) return false;
  }
  if (validMaxLength && length > maxLength) return false;
  if (!cppstring_additions::isAsciiLossless(partialString)) return false;
  for (QChar c : partialString)
    if (c < u'0' || c > u'9') return false;
  return true;
}
