// Conversions between QString and the engine's strings: narrow strings hold UTF-8, wide
// strings hold one 32-bit character per element, little-endian, without byte-order mark.
// Also the number text the user sees, in the current locale, and the plain (locale-free)
// reading of a number at the start of a text.
#pragma once

#include <QString>
#include <QStringConverter>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <string>

// The encoding of the engine's wide strings.
inline constexpr QStringConverter::Encoding kEncoding_wchar_t = QStringConverter::Utf32LE;

namespace cppstring_additions {

// A QString decoded from the wide string's characters.
QString stringWithwstring(const std::wstring& wide);
// A QString decoded from the bytes as UTF-8, up to the first NUL; none when the bytes are
// not valid UTF-8.
std::optional<QString> stringWithstring(const std::string& narrow);
// The value in the current locale (QLocale()): at least one integer digit, exactly
// fractionDigits fraction digits, no grouping, halves rounded to even. None for a value that
// is not finite or more fraction digits than kMaxLocalFractionDigits.
std::optional<QString> stringWithLocalDouble(double value, unsigned fractionDigits);
inline constexpr unsigned kMaxLocalFractionDigits = 100;

// The text as UTF-32, one character per element.
std::wstring getwstring(const QString& text);
// The text's UTF-8 bytes.
std::string getstring(const QString& text);

// True when every character of the text is ASCII (it converts to ASCII without loss).
bool isAsciiLossless(QStringView text);

// The number at the start of the text, read without regard to any locale: leading blanks,
// an optional sign, digits with an optional "." fraction and exponent. A text without such a
// number reads as 0.
double plainDoubleValue(QStringView text);
float plainFloatValue(QStringView text);
// The whole number at the start of the text (leading blanks, optional sign, digits); beyond
// the int32 range it reads as the nearest int32 limit; without digits it reads as 0.
std::int32_t plainIntValue(QStringView text);

}  // namespace cppstring_additions
