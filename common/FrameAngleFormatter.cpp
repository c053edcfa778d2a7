/*
 * Runs a text through a series of refusals and keeps it only if none applies. Both "." and ","
 * pass the character test, but the rules on count and fraction follow only the first character of
 * decimalPoint; when that is empty they are skipped.
 */
#include "FrameAngleFormatter.h"

#include "cppstring_additions.h"

#include <optional>

namespace {

// The separator the fraction rules are about: a fraction of "23.976" has three digits.
constexpr qsizetype kMaxSeparatorAndFraction = 4;

}  // namespace

bool FrameAngleFormatter::isPartialStringValid(const QString& partialString) const {
  const std::optional<QChar> point =
      decimalPoint.isEmpty() ? std::nullopt : std::optional<QChar>(decimalPoint.front());
  const qsizetype length = partialString.size();
  if (!cppstring_additions::isAsciiLossless(partialString)) return false;
  if (length > formatLength) return false;
  for (QChar c : partialString)
    if (!((c >= u'0' && c <= u'9') || c == u'.' || c == u',')) return false;
  if (point && partialString.count(*point) > 1) return false;
  // "0" may start "0.5" or "00", but not "05".
  if (length >= 2 && partialString[0] == u'0' && !(point && partialString[1] == *point) &&
      partialString[1] >= u'1' && partialString[1] <= u'9')
    return false;
  if (point) {
    const qsizetype at = partialString.indexOf(*point);
    // The subtraction counts the separator too: "23.976" gives 6 - 2 = 4 and passes, "23.9761"
    // gives 5 and is refused.
    if (at >= 0 && length - at > kMaxSeparatorAndFraction) return false;
  }
  return true;
}
