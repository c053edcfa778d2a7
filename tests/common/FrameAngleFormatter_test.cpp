/*
 * Checks a guard for unsigned numbers whose length limit and decimal point are set by the caller,
 * and a commit that returns the text as typed. Each setting carries its own rows, which run
 * unchanged in both locales, so the result must follow the configured point and not the locale.
 */
#include "FrameAngleFormatter.h"

#include "LocaleCases.h"

#include <gtest/gtest.h>

namespace {

struct PartialCase {
  const char* text;
  bool accepted;
};

struct Setting {
  const char* name;
  // Zero leaves setFormatLength uncalled; the last setting shows that such a formatter refuses
  // even a single digit.
  int formatLength;
  const char* decimalPoint;  // null: none set
  std::vector<PartialCase> cases;
};

TEST(FrameAngleFormatter, GuardsDigitsSeparatorsAndThreeFractionDigits) {
  // The fraction limit counts only behind the configured separator. "23.9761" has seven characters
  // and fits a length of 8, so with "." it fails for its fourth fraction digit; with "," or no
  // separator set it passes.
  const Setting settings[] = {
      {"length 8, point",
       8,
       ".",
       {{"", true},
        {"23.976", true},
        {"180", true},
        {"0.5", true},
        {"00", true},
        {"0,", true},
        {"0.", true},
        {"23.9761", false},
        {"01", false},
        {"09", false},
        {"1.2.3", false},
        {"12345678", true},
        {"123456789", false},
        {"1,2,3", true},
        {"-1", false},
        {"12a", false},
        {"\xEF\xBC\x91", false}}},
      {"length 9, comma",
       9,
       ",",
       {{"23,976", true},
        {"23,9761", false},
        {"23.9761", true},
        {"1,2,3", false},
        {"0,5", true},
        {"0.5", true},
        {"05", false},
        {"360", true}}},
      {"no decimal point",
       8,
       nullptr,
       {{"23.9761", true}, {"1.2.3", true}, {"0.5", true}, {"05", false}, {"00", true}}},
      {"default length", 0, ".", {{"", true}, {"1", false}}},
  };
  for (const QLocale& locale : common_test::pointAndCommaLocales()) {
    SCOPED_TRACE(locale.name().toStdString());
    for (const Setting& setting : settings) {
      SCOPED_TRACE(setting.name);
      FrameAngleFormatter formatter;
      formatter.setLocale(locale);
      if (setting.formatLength) formatter.setFormatLength(setting.formatLength);
      if (setting.decimalPoint)
        formatter.setDecimalPoint(QString::fromLatin1(setting.decimalPoint));
      for (const PartialCase& c : setting.cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(formatter.isPartialStringValid(QString::fromUtf8(c.text)), c.accepted);
      }
    }
  }
}

TEST(FrameAngleFormatter, CommitKeepsTheText) {
  FrameAngleFormatter formatter;
  QString value;
  EXPECT_TRUE(formatter.getObjectValue(&value, QStringLiteral("23.976")));
  EXPECT_EQ(value, QStringLiteral("23.976"));
}

}  // namespace
