/*
 * Derives the medium date by editing the locale's long format string.
 */
#include "platform/qt/QtDates.h"

namespace platform {

QString mediumDate(const QDate& day, const QLocale& locale) {
  QString format = locale.dateFormat(QLocale::LongFormat);
  // The patterns with a comma go first, as removing "dddd" alone would leave the comma behind:
  // "dddd, MMMM d, yyyy" ends as "MMM d, yyyy".
  for (const QString& weekday : {QStringLiteral("dddd, "), QStringLiteral("dddd "),
                                 QStringLiteral(", dddd"), QStringLiteral("dddd")})
    format.remove(weekday);
  format.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
  return locale.toString(day, format.trimmed());
}

}  // namespace platform
