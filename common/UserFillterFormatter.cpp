/*
 * Keeps a name only while each of its characters is in a small ASCII set; one character outside it
 * refuses the whole text.
 */
#include "UserFillterFormatter.h"

#include "cppstring_additions.h"

bool UserFillterFormatter::isPartialStringValid(const QString& partialString) const {
  if (!cppstring_additions::isAsciiLossless(partialString)) return false;
  for (QChar c : partialString) {
    const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    const bool digit = c >= u'0' && c <= u'9';
    if (!(letter || digit || c == u'-' || c == u'.' || c == u' ')) return false;
  }
  return true;
}
