#include "DOUBLEFormatter.h"

#include "cppstring_additions.h"

#include <QLocale>

#include <optional>

namespace {

// Width and precision beyond this make no sense for a field and are not taken.
constexpr int kMaxFormatNumber = 64;

// A format split around its one floating conversion; literal "%%" already turned into "%".
struct SplitFormat {
  QString prefix;
  QByteArray conversion;  // e.g. "%+2.1f", handed to the formatter with one double
  QString suffix;
};

// Takes literal text, exactly one conversion of a floating value and literal text; anything
// else (no conversion, two, another type, a length other than "l") is refused, so that the
// value is never formatted by a conversion that expects another argument.
std::optional<SplitFormat> splitFormat(const QString& format) {
  SplitFormat split;
  bool seen = false;
  for (qsizetype i = 0; i < format.size(); ++i) {
    const QChar c = format[i];
    if (c != u'%') {
      (seen ? split.suffix : split.prefix) += c;
      continue;
    }
    if (i + 1 < format.size() && format[i + 1] == u'%') {
      (seen ? split.suffix : split.prefix) += u'%';
      ++i;
      continue;
    }
    if (seen) return std::nullopt;
    seen = true;
    QByteArray conversion("%");
    qsizetype j = i + 1;
    while (j < format.size() && QStringView(u"-+ #0").contains(format[j]))
      conversion += static_cast<char>(format[j++].unicode());
    auto number = [&]() -> bool {
      int value = 0;
      while (j < format.size() && format[j] >= u'0' && format[j] <= u'9') {
        value = value * 10 + (format[j].unicode() - u'0');
        if (value > kMaxFormatNumber) return false;
        conversion += static_cast<char>(format[j++].unicode());
      }
      return true;
    };
    if (!number()) return std::nullopt;
    if (j < format.size() && format[j] == u'.') {
      conversion += '.';
      ++j;
      if (!number()) return std::nullopt;
    }
    if (j < format.size() && format[j] == u'l') ++j;  // "%lf" is the same conversion
    if (j >= format.size() || !QStringView(u"fFeEgG").contains(format[j])) return std::nullopt;
    conversion += static_cast<char>(format[j].unicode());
    split.conversion = conversion;
    i = j;
  }
  if (!seen) return std::nullopt;
  return split;
}

}  // namespace

QChar DOUBLEFormatter::decimalSeparator() const {
  const QString point = locale().decimalPoint();
  return point.isEmpty() ? QChar(u'.') : point.front();
}

bool DOUBLEFormatter::isPartialStringValid(const QString& partialString) const {
  const QChar separator = decimalSeparator();
  const qsizetype length = partialString.size();
  if (!cppstring_additions::isAsciiLossless(partialString)) return false;
  for (QChar c : partialString)
    if (!((c >= u'0' && c <= u'9') || c == separator || c == u'-' || c == u'+')) return false;
  if (length > (formatLength == 0 ? kDefaultFormatLength : formatLength)) return false;
  for (qsizetype i = 1; i < length; ++i)
    if (partialString[i] == u'-' || partialString[i] == u'+') return false;
  if (partialString.count(separator) > 1) return false;
  // A leading zero may only start a fraction: "00" and "05" are refused, "-05" is not.
  if (length >= 2 && partialString[0] == u'0' &&
      !(partialString.startsWith(u"0.") || partialString.startsWith(u"0,")))
    return false;
  const qsizetype at = partialString.indexOf(separator);
  if (at >= 0 && length - at - 1 > 1) return false;
  return true;
}

bool DOUBLEFormatter::getObjectValue(QString* objectValue, const QString& string) const {
  if (string.isEmpty()) {
    if (objectValue) *objectValue = string;
    return true;
  }
  const QString separator = locale().decimalPoint();
  QString plain = string;
  plain.replace(separator, QStringLiteral("."));
  float value = cppstring_additions::plainFloatValue(plain);
  // Nudged away from zero so that a half of the last shown digit, which single precision
  // holds just below the half, rounds away from zero.
  value = value >= 0.0f ? static_cast<float>(value + 0.0001) : static_cast<float>(value - 0.0001);

  std::optional<SplitFormat> split = splitFormat(formatString);
  if (!split) split = splitFormat(QString::fromLatin1(kDefaultFormatString));
  // The number is formatted without regard to the process locale and then given the
  // locale's decimal separator.
  QString number = QString::asprintf(split->conversion.constData(), static_cast<double>(value));
  number.replace(u'.', separator);
  // A value that rounds to zero shows no sign.
  const QString zero = QStringLiteral("0") + separator + QStringLiteral("0");
  if (number.endsWith(QStringLiteral("+") + zero) || number.endsWith(QStringLiteral("-") + zero))
    number = number.left(number.size() - zero.size() - 1) + zero;
  const QString text = split->prefix + number + split->suffix;
  if (objectValue) *objectValue = text;
  return true;
}
