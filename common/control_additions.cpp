/*
 * Reads typed text in two steps: the current locale first, and when it rejects the text, the
 * locale-free number at the start, so "12abc" still gives 12. The field overloads add a null check
 * and pass their text on.
 */
#include "control_additions.h"

#include "cppstring_additions.h"

#include <QLineEdit>
#include <QLocale>

namespace control_additions {

double localizedDoubleValue(const QString& text) {
  if (text.isEmpty()) return 0.0;
  bool ok = false;
  const double value = QLocale().toDouble(text, &ok);
  return ok ? value : cppstring_additions::plainDoubleValue(text);
}

float localizedFloatValue(const QString& text) {
  if (text.isEmpty()) return 0.0f;
  bool ok = false;
  const double value = QLocale().toDouble(text, &ok);
  return ok ? static_cast<float>(value) : cppstring_additions::plainFloatValue(text);
}

double localizedDoubleValue(const QLineEdit* control) {
  return control ? localizedDoubleValue(control->text()) : 0.0;
}

float localizedFloatValue(const QLineEdit* control) {
  return control ? localizedFloatValue(control->text()) : 0.0f;
}

}  // namespace control_additions
