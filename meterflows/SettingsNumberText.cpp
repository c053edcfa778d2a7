/*
 * Converts setting numbers between typed text, doubles and stored text. Reading reduces the input
 * to ASCII digits with at most one "." before parsing, so the locale matters only while the sign
 * and the separator are recognised. Writing rounds to a fixed number of digits, and display swaps
 * characters in the stored text without parsing it again.
 */
#include "meterflows/SettingsNumberText.h"

#include <array>
#include <charconv>
#include <cmath>

namespace app::settingsnumbers {

namespace {

// Digits beyond these add nothing a double can hold; they are read and dropped.
constexpr std::size_t kMaxSignificantChars = 64;

// Sets negative only for a minus, so the caller must start it at false. A locale sign longer than
// one character cannot match here.
bool isSign(QChar c, const QLocale& locale, bool& negative) {
  if (c == u'+' || locale.positiveSign() == QString(c)) return true;
  if (c == u'-' || locale.negativeSign() == QString(c)) {
    negative = true;
    return true;
  }
  return false;
}

}  // namespace

std::optional<double> readLocalNumber(const QString& typed, const QLocale& locale) {
  const QString point = locale.decimalPoint();
  qsizetype i = 0;
  const qsizetype n = typed.size();
  while (i < n && typed[i].isSpace()) ++i;
  bool negative = false;
  if (i < n && isSign(typed[i], locale, negative)) ++i;

  std::string plain;
  bool digits = false;
  auto takeDigits = [&] {
    while (i < n && typed[i] >= u'0' && typed[i] <= u'9') {
      if (plain.size() < kMaxSignificantChars) plain += static_cast<char>(typed[i].unicode());
      digits = true;
      ++i;
    }
  };
  takeDigits();
  std::size_t integerChars = plain.size();
  if (i < n && (typed[i] == u'.' || (!point.isEmpty() && typed[i] == point[0]))) {
    ++i;
    plain += '.';
    takeDigits();
  }
  // A sign or separator alone ends here: "-" and "." hold no digit. With a decimal comma, ",5"
  // goes on as "0.5", and "5," reads as 5.
  if (!digits) return std::nullopt;
  // An integer part longer than the cut above would lose its magnitude; such a text is far
  // outside every range the checks accept, so it reads as the largest finite value.
  if (integerChars >= kMaxSignificantChars) return negative ? -HUGE_VAL : HUGE_VAL;
  if (plain.front() == '.') plain.insert(plain.begin(), '0');
  double value = 0;
  std::from_chars(plain.data(), plain.data() + plain.size(), value);
  return negative ? -value : value;
}

std::string storedNumber(double value, int fractionDigits) {
  if (!std::isfinite(value)) value = 0;
  // The largest double has 309 integer digits, which leaves room for the sign, the point and the
  // few fraction digits used here.
  std::array<char, 400> buffer;
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                    std::chars_format::fixed, fractionDigits);
  if (result.ec != std::errc()) return storedNumber(0, fractionDigits);
  std::string text(buffer.data(), result.ptr);
  // The sign goes only when nothing but zeros and the point follow it: "-0.0" becomes "0.0",
  // "-0.1" stays.
  if (!text.empty() && text.front() == '-' && text.find_first_not_of("0.", 1) == std::string::npos)
    text.erase(text.begin());
  return text;
}

QString displayNumber(const std::string& stored, const QLocale& locale) {
  QString text;
  text.reserve(static_cast<qsizetype>(stored.size()));
  for (char c : stored) {
    if (c == '.')
      text += locale.decimalPoint();
    else if (c == '-')
      text += locale.negativeSign();
    else
      text += QChar::fromLatin1(c);
  }
  return text;
}

}  // namespace app::settingsnumbers
