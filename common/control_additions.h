// Reading the number a user typed into a field, in the current locale.
#pragma once

#include <QString>

class QLineEdit;

namespace control_additions {

// The text read as a decimal number in the current locale (QLocale()); 0.0 for a missing or
// empty text; a text the locale cannot read gives its plain numeric value (the number at its
// start, read without regard to the locale; 0 when there is none).
double localizedDoubleValue(const QString& text);
float localizedFloatValue(const QString& text);
// The same for a field's text; a null field reads as 0.0.
double localizedDoubleValue(const QLineEdit* control);
float localizedFloatValue(const QLineEdit* control);

}  // namespace control_additions
