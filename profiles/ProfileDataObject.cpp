/*
 * Rounds EV values to tenths and formats them; round1 and valueText both go through tenths, so a
 * rounded number and its text cannot disagree.
 */
#include "profiles/ProfileDataObject.h"

#include <QLocale>

#include <cmath>
#include <cstdio>

namespace manual_entry {

long tenths(double value) {
  // Rounds the magnitude and puts the sign back afterwards, so both signs round alike: -0.25 gives
  // 2.5 + 0.5 = 3, returned as -3.
  const long n = long(std::trunc(std::fabs(value) * 10.0 + 0.5));
  return value < 0 ? -n : n;
}

double round1(double value) {
  return double(tenths(value)) * 0.1;
}

QString valueText(double value) {
  const long n = tenths(value);
  char buffer[32];
  // The sign follows the rounded tenths, so -0.04 shows no minus.
  if (n != 0) {
    std::snprintf(buffer, sizeof buffer, "%+2.1f", double(n) * 0.1);
  } else {
    std::snprintf(buffer, sizeof buffer, "%1.1f", 0.0);
  }
  return QString::fromLatin1(buffer).replace(QLatin1Char('.'), QLocale().decimalPoint());
}

}  // namespace manual_entry

void ProfileDataObject::setDefaultValues() {
  _ev = manual_entry::kDefaultEv;
  _level = manual_entry::kDefaultLevel;
}

QString ProfileDataObject::getDataText(unsigned index) const {
  if (index >= manual_entry::kValueCount || !_dataValid) return {};
  return manual_entry::valueText(_ev[index]);
}
