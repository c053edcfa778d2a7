/*
 * Reads a line edit's text as a double and as a float under each row's default locale, including
 * the plain reading that takes over when the locale rejects the text.
 */
#include "control_additions.h"

#include "LocaleCases.h"

#include <gtest/gtest.h>

#include <QLineEdit>

namespace {

using namespace control_additions;

TEST(control_additions, ReadsTheFieldInTheCurrentLocale) {
  struct Case {
    const char* locale;
    const char* text;
    double value;
  };
  // In the last row the trailing letters make de_DE reject the text, and the plain reading stops
  // at the comma, so "3,5 EV" gives 3.0.
  const Case cases[] = {
      {"en_US", "", 0.0},
      {"de_DE", "", 0.0},
      {"en_US", "1.5", 1.5},
      {"de_DE", "1,5", 1.5},
      {"en_US", "-2.25", -2.25},
      {"de_DE", "-2,25", -2.25},
      {"en_US", "1,234.5", 1234.5},
      {"de_DE", "1.234,5", 1234.5},
      // A text the locale cannot read gives the field's own plain value.
      {"en_US", "abc", 0.0},
      {"de_DE", "12abc", 12.0},
      {"en_US", "3.5 EV", 3.5},
      {"de_DE", "3,5 EV", 3.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + " " + c.text);
    // Set before the reads below, which are passed only the field and no locale.
    common_test::ScopedDefaultLocale scoped{QLocale(QString::fromLatin1(c.locale))};
    QLineEdit field(QString::fromUtf8(c.text));
    EXPECT_EQ(localizedDoubleValue(&field), c.value);
    EXPECT_EQ(localizedFloatValue(&field), static_cast<float>(c.value));
  }
  EXPECT_EQ(localizedDoubleValue(static_cast<const QLineEdit*>(nullptr)), 0.0);
}

}  // namespace
