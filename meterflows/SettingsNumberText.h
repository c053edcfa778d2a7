// The number texts of the settings editor: frame rates, shutter angles and filter
// corrections. The user types and reads them in the user's locale ("23,976" where the decimal
// separator is a comma); the tree, the setting values and the meter image keep them
// locale-free, with "." and a fixed number of fraction digits ("23.976"), because the meter
// image reads them with "." whatever the locale.
#pragma once

#include <QLocale>
#include <QString>

#include <optional>
#include <string>

namespace app::settingsnumbers {

// Frame rates and shutter angles keep three fraction digits, filter corrections one.
inline constexpr int kFrameRateFractionDigits = 3;
inline constexpr int kShutterAngleFractionDigits = 3;
inline constexpr int kFilterCorrectionFractionDigits = 1;

// The leading decimal number of a typed text in the locale: leading blanks, an optional sign,
// digits, and a fraction after the locale's decimal separator. A "." is taken as the
// separator too: the fields never show digit grouping, and their formatter admits both
// characters while typing. None when the text does not start with a number.
std::optional<double> readLocalNumber(const QString& typed, const QLocale& locale = QLocale());

// The value as stored: "." separator, exactly fractionDigits fraction digits, halves to even,
// no sign on a zero ("-0.04" with one digit is "0.0").
std::string storedNumber(double value, int fractionDigits);

// A stored number text as the user reads it: the locale's decimal separator and minus sign.
// Texts from the meter keep their own digits ("29.97" reads "29,97" with a decimal comma).
QString displayNumber(const std::string& stored, const QLocale& locale = QLocale());

}  // namespace app::settingsnumbers
