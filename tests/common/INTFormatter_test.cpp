/*
 * Checks a digits-only guard with optional minimum, maximum and length limits, first through
 * direct calls and then through an attached line edit. The limits are judged on the text as it
 * stands after a keystroke, not on a finished number.
 */
#include "INTFormatter.h"

#include "LocaleCases.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLineEdit>

namespace {

struct PartialCase {
  const char* text;
  bool accepted;
};

// Takes the base class, so the check goes through the common formatter interface; the trace names
// the text that failed.
void expectPartial(const VKRFormatter& formatter, std::initializer_list<PartialCase> cases) {
  for (const PartialCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(formatter.isPartialStringValid(QString::fromUtf8(c.text)), c.accepted);
  }
}

TEST(INTFormatter, WithoutSettingsAcceptsAnyRunOfDigitsOnly) {
  for (const QLocale& locale : common_test::pointAndCommaLocales()) {
    SCOPED_TRACE(locale.name().toStdString());
    INTFormatter formatter;
    formatter.setLocale(locale);
    // No limit is in force until its setter is called, which is why the twenty-digit row below can
    // pass.
    EXPECT_FALSE(formatter.validMinValue || formatter.validMaxValue || formatter.validMaxLength);
    expectPartial(formatter, {{"", true},
                              {"0", true},
                              {"0123456789", true},
                              {"99999999999999999999", true},  // beyond int32: no limit set
                              {"-1", false},
                              {"+1", false},
                              {"1 2", false},
                              {" 1", false},
                              {"1.5", false},
                              {"1,5", false},
                              {"\xEF\xBC\x91", false}});  // a full-width digit one
  }
}

TEST(INTFormatter, MinimumMaximumAndLengthApplyOnEveryKeystroke) {
  for (const QLocale& locale : common_test::pointAndCommaLocales()) {
    SCOPED_TRACE(locale.name().toStdString());
    INTFormatter formatter;
    formatter.setLocale(locale);
    formatter.setMinValue(0);
    formatter.setMaxValue(99999);
    formatter.setMaxLength(5);
    // Length and value are separate checks. "00000" has the value 0 and five characters, so it
    // passes; "000000" has the same value and fails on length alone.
    expectPartial(formatter, {{"", true},
                              {"9", true},
                              {"99999", true},
                              {"999999", false},  // sixth digit
                              {"00000", true},
                              {"000000", false},
                              {"100000", false},
                              {"-1", false},
                              {"99999999999", false}});  // reads as the int32 maximum
  }
}

TEST(INTFormatter, FirstDigitBelowTheMinimumIsRefused) {
  INTFormatter formatter;
  // The text so far is compared with the minimum: "1" reads as 1, below 10, and is refused
  // although "10" is accepted.
  formatter.setMinValue(10);
  expectPartial(formatter, {{"", true}, {"1", false}, {"10", true}, {"99", true}, {"5", false}});
  // A second formatter keeps the minimum of 10 out of these rows. Leading zeros do not change the
  // value, so "0255" reads as 255 and passes.
  INTFormatter withMaximum;
  withMaximum.setMaxValue(255);
  expectPartial(withMaximum, {{"255", true}, {"256", false}, {"0255", true}, {"2550", false}});
}

TEST(INTFormatter, AttachedFieldKeepsOnlyAcceptedKeystrokes) {
  INTFormatter formatter;
  formatter.setMaxLength(3);
  QLineEdit field;
  formatter.attachTo(&field);
  // "a" and "-" are dropped as non-digits, and "4" because "1234" would exceed the length of 3.
  for (const char* key : {"1", "a", "2", "-", "3", "4"}) field.insert(QString::fromLatin1(key));
  EXPECT_EQ(field.text(), QStringLiteral("123"));
}

}  // namespace
