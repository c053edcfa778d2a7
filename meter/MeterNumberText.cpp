/*
 * Reads and writes decimal numbers digit by digit, without floating point for the scaled values.
 * splitDecimal cuts a text into sign, whole and fraction, magnitude turns these into a saturating
 * integer, and scaled puts the sign back; the two decimalTextScaled readers differ only in whether
 * they round. The integer writers work on unsigned magnitudes and set the sign separately.
 */
#include "MeterNumberText.h"

#include <charconv>
#include <limits>

namespace meter {
namespace {

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

struct DecimalParts {
  bool number = false;
  bool negative = false;
  std::string_view whole;
  std::string_view fraction;
};

DecimalParts splitDecimal(std::string_view text) {
  DecimalParts parts;
  std::size_t i = 0;
  while (i < text.size() && isBlank(text[i])) ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    parts.negative = text[i] == '-';
    ++i;
  }
  std::size_t start = i;
  while (i < text.size() && isDigit(text[i])) ++i;
  parts.whole = text.substr(start, i - start);
  if (i < text.size() && text[i] == '.') {
    std::size_t fracStart = ++i;
    while (i < text.size() && isDigit(text[i])) ++i;
    parts.fraction = text.substr(fracStart, i - fracStart);
  }
  // Digits on either side are enough: "5." and ".5" are numbers, "." or "-" alone is not.
  parts.number = !parts.whole.empty() || !parts.fraction.empty();
  return parts;
}

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// Magnitude of whole.fraction times 10^decimals, truncated; saturates at kMax.
std::int64_t magnitude(const DecimalParts& parts, int decimals, bool roundHalfUp) {
  std::int64_t value = 0;
  bool saturated = false;
  auto push = [&](int digit) {
    if (saturated) return;
    // Tested before multiplying, as signed overflow is undefined: value * 10 + digit fits exactly
    // when value is at most (kMax - digit) / 10.
    if (value > (kMax - digit) / 10) {
      saturated = true;
      value = kMax;
      return;
    }
    value = value * 10 + digit;
  };
  for (char c : parts.whole) push(c - '0');
  // Missing fraction digits count as zeros, so "2.5" with three decimals pushes 2, 5, 0, 0 and
  // gives 2500.
  for (int d = 0; d < decimals; ++d)
    push(d < static_cast<int>(parts.fraction.size()) ? parts.fraction[d] - '0' : 0);
  // The first dropped digit alone decides: "0.25" with one decimal gives 2, then 3. The sign is
  // added later, so "-0.25" becomes -3.
  if (roundHalfUp && !saturated && decimals >= 0 &&
      static_cast<int>(parts.fraction.size()) > decimals && parts.fraction[decimals] >= '5')
    value = value == kMax ? kMax : value + 1;
  return value;
}

std::int64_t scaled(std::string_view text, int decimals, bool round) {
  DecimalParts parts = splitDecimal(text);
  if (!parts.number) return 0;
  std::int64_t m = magnitude(parts, decimals < 0 ? 0 : decimals, round);
  // m is at most kMax, so the negation can't overflow.
  return parts.negative ? -m : m;
}

std::string unsignedText(std::uint64_t v) {
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, res.ptr);
}

}  // namespace

std::int64_t decimalTextScaled(std::string_view text, int decimals) {
  return scaled(text, decimals, false);
}

std::int64_t decimalTextScaledRounded(std::string_view text, int decimals) {
  return scaled(text, decimals, true);
}

bool decimalTextIsNumber(std::string_view text) {
  return splitDecimal(text).number;
}

std::string tenthsText(std::int64_t tenths) {
  const bool negative = tenths < 0;
  // Negating as unsigned also works for the smallest 64-bit value, whose magnitude doesn't fit the
  // signed type.
  const std::uint64_t m =
      negative ? 0 - static_cast<std::uint64_t>(tenths) : static_cast<std::uint64_t>(tenths);
  std::string out = negative ? "-" : "";
  out += unsignedText(m / 10);
  if (m % 10 != 0) {
    out += '.';
    out += static_cast<char>('0' + m % 10);
  }
  return out;
}

std::string thousandthsFixedText(std::int64_t thousandths) {
  const bool negative = thousandths < 0;
  const std::uint64_t m = negative ? 0 - static_cast<std::uint64_t>(thousandths)
                                   : static_cast<std::uint64_t>(thousandths);
  // 24005 leaves a remainder of 5, which has to become "005" to read 24.005.
  std::string frac = unsignedText(m % 1000);
  while (frac.size() < 3) frac.insert(frac.begin(), '0');
  return (negative ? "-" : "") + unsignedText(m / 1000) + "." + frac;
}

std::string floatText(float value) {
  char buf[48];
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 7);
  return std::string(buf, res.ptr);
}

std::uint16_t leadingUShort(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && isBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  std::uint32_t low = 0;  // arithmetic modulo 2^16 keeps exactly the low 16 bits
  for (; i < text.size() && isDigit(text[i]); ++i) low = (low * 10 + (text[i] - '0')) & 0xFFFFu;
  // A negative text wraps modulo 2^16: "-1" gives 65535, and the mask keeps "-0" at 0.
  if (negative) low = (0x10000u - low) & 0xFFFFu;
  return static_cast<std::uint16_t>(low);
}

}  // namespace meter
