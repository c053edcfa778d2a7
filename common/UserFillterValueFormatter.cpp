/*
 * Tests a text by successive refusals that let half-typed values such as "-" and "12." through, so
 * typing can go on.
 */
#include "UserFillterValueFormatter.h"

bool UserFillterValueFormatter::isPartialStringValid(const QString& partialString) const {
  const qsizetype length = partialString.size();
  if (length > kMaxLength) return false;
  for (QChar c : partialString)
    if (!((c >= u'0' && c <= u'9') || c == u'-' || c == u'.')) return false;
  const qsizetype point = partialString.indexOf(u'.');
  if (partialString.count(u'.') > 1 || point == 0) return false;
  if (partialString.count(u'-') > 1 || partialString.indexOf(u'-') > 0) return false;
  if (partialString.startsWith(u"-.")) return false;
  if (length >= 2 && partialString[0] == u'0' && !partialString.startsWith(u"0.")) return false;
  // "12.5" has 4 - 2 - 1 = 1 fraction digit and passes; "1.25" has 2.
  if (point > 0 && length - point - 1 > 1) return false;
  return true;
}
