// Number texts of meter values and setting values. They travel in files, on the wire
// and between windows, so they are read and written without the process locale: the
// decimal point is always ".", and decimal texts are read exactly (no binary rounding
// before a truncation).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace meter {

// The text read as a decimal number (leading blanks skipped, an optional sign, digits
// with an optional decimal point, reading stops at the first other character; 0 when
// the text does not begin with a number), multiplied by 10^decimals and truncated toward
// zero. Saturates at the limits of 64 bits.
std::int64_t decimalTextScaled(std::string_view text, int decimals);

// As decimalTextScaled, but rounded half away from zero instead of truncated.
std::int64_t decimalTextScaledRounded(std::string_view text, int decimals);

// True when the text begins with a number in the sense of decimalTextScaled.
bool decimalTextIsNumber(std::string_view text);

// Tenths as the shortest decimal text: "-2.5", "1", "0", "0.3".
std::string tenthsText(std::int64_t tenths);

// Thousandths with exactly three decimals: "24.000", "-0.500".
std::string thousandthsFixedText(std::int64_t thousandths);

// A single-precision value as its shortest text of at most seven significant digits.
std::string floatText(float value);

// The text's leading decimal integer reduced to its low 16 bits; 0 without one.
std::uint16_t leadingUShort(std::string_view text);

}  // namespace meter
