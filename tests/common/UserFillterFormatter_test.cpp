/*
 * Checks two guards used for user-entered text, one for names and one for signed values with a
 * single fraction digit. Both must give the same answers in a point and a comma locale.
 */
#include "UserFillterFormatter.h"
#include "UserFillterValueFormatter.h"

#include "LocaleCases.h"

#include <gtest/gtest.h>

namespace {

struct PartialCase {
  const char* text;
  bool accepted;
};

// One formatter object is switched between the locales, and the texts are not swapped, so a
// decimal comma stays refused under the German locale too.
void expectInBothLocales(VKRFormatter& formatter, std::initializer_list<PartialCase> cases) {
  for (const QLocale& locale : common_test::pointAndCommaLocales()) {
    SCOPED_TRACE(locale.name().toStdString());
    formatter.setLocale(locale);
    for (const PartialCase& c : cases) {
      SCOPED_TRACE(c.text);
      EXPECT_EQ(formatter.isPartialStringValid(QString::fromUtf8(c.text)), c.accepted);
    }
  }
}

TEST(UserFillterFormatter, AcceptsAsciiLettersDigitsDashPointAndBlank) {
  UserFillterFormatter formatter;
  expectInBothLocales(formatter, {{"", true},
                                  {"ND 0.9", true},
                                  {"Lee-209 Neutral Density 3 stop", true},
                                  {"a_b", false},
                                  {"caf\xC3\xA9", false},
                                  {"\xC3\x84", false},
                                  {"a\tb", false},
                                  {"a,b", false},
                                  {"a/b", false}});
}

// A digit is needed before the point, so ".5" and "-.5" fail while "5." passes as unfinished
// input. "-12.5" fills the five characters allowed. A leading zero passes only after the minus:
// "-05" but not "05".
TEST(UserFillterValueFormatter, AcceptsSignedValuesWithOneFractionDigit) {
  UserFillterValueFormatter formatter;
  expectInBothLocales(
      formatter,
      {{"", true},        {"-1.5", true},   {"12.5", true}, {"0.5", true},   {"-05", true},
       {"-", true},       {"0", true},      {"5.", true},   {"-12.5", true}, {"1.25", false},
       {"--1", false},    {".5", false},    {"-.5", false}, {"05", false},   {"00", false},
       {"-123.5", false},  // six characters
       {"1-", false},     {"1.2.3", false}, {"1,5", false}, {"+1", false},   {"a", false}});
}

}  // namespace
