/*
 * Checks the conversions between QString and standard strings, the formatting of doubles in the
 * default locale, and the locale-free reading of numbers from text. The string tests convert in
 * both directions and compare with the start, so a loss on either side shows. Input that cannot be
 * converted or formatted is expected as an empty optional, while the plain number readers give 0
 * or a limit value instead.
 */
#include "cppstring_additions.h"

#include "LocaleCases.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace cppstring_additions;

TEST(cppstring_additions, WideStringsRoundTripOneElementPerCharacter) {
  struct Case {
    const char* name;
    QString text;
    std::size_t wideLength;
  };
  const Case cases[] = {
      {"empty", QString(), 0},
      {"ascii", QStringLiteral("/tmp/Shots/IMG_0001.JPG"), 23},
      {"accents", QString::fromUtf8("Caf\xC3\xA9 \xC3\x9C"), 6},
      // Outside the 16-bit range: one wide character for each surrogate pair.
      {"beyond 16 bits", QString::fromUtf8("\xF0\x9F\x93\xB7 \xF4\x8F\xBF\xBF"), 3},
      {"leading byte-order mark kept", QString(QChar(0xFEFF)) + u'x', 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::wstring wide = getwstring(c.text);
    EXPECT_EQ(wide.size(), c.wideLength);
    EXPECT_EQ(stringWithwstring(wide), c.text);
  }
  // One element equal to the full code point holds only where wchar_t is wider than 16 bits; the
  // size alone would not show a wrong value.
  EXPECT_EQ(getwstring(QString::fromUtf8("\xF0\x9F\x93\xB7")), std::wstring(1, wchar_t(0x1F4F7)));
  EXPECT_EQ(stringWithwstring(L"ISO \x00e9"), QString::fromUtf8("ISO \xC3\xA9"));
}

TEST(cppstring_additions, NarrowStringsAreUtf8) {
  const QString text = QString::fromUtf8("Caf\xC3\xA9 M\xC3\xBCnchen");
  const std::string bytes = getstring(text);
  EXPECT_EQ(bytes, std::string("Caf\xC3\xA9 M\xC3\xBCnchen"));
  EXPECT_EQ(stringWithstring(bytes), text);
  EXPECT_EQ(stringWithstring(std::string()), QString());
  EXPECT_EQ(stringWithstring("\xEF\xBB\xBFx"), QString(QChar(0xFEFF)) + u'x');
  // Only the bytes before the first NUL count.
  EXPECT_EQ(stringWithstring(std::string("ab\0cd", 5)), QStringLiteral("ab"));
  // In order: a lead byte without its continuation, a byte UTF-8 never uses, a sequence cut short
  // after valid text, and an encoded surrogate. One bad sequence refuses the whole string, so "ab"
  // is not returned as a partial result.
  for (const char* invalid : {"\xC3\x28", "\xFF", "ab\xE2\x82", "\xED\xA0\x80"}) {
    SCOPED_TRACE(invalid);
    EXPECT_EQ(stringWithstring(invalid), std::nullopt);
  }
}

TEST(cppstring_additions, LocalDoubleHasExactFractionDigitsAndRoundsHalvesToEven) {
  struct Case {
    double value;
    unsigned digits;
    const char* text;  // with the decimal point; a comma in the decimal-comma locale
  };
  // Ties that binary holds exactly go to the even digit: 2.25 gives 2.2 but 2.75 gives 2.8.
  // Rounding may carry into a new integer digit, as 9.96 does to 10.0, and large values get
  // neither group separators nor an exponent.
  const Case cases[] = {
      {0.5, 1, "0.5"},    {2.25, 1, "2.2"},
      {2.75, 1, "2.8"},   {2.35, 1, "2.4"},  // just above the half in binary
      {0.125, 2, "0.12"}, {0.375, 2, "0.38"},
      {-2.5, 0, "-2"},    {3.5, 0, "4"},
      {9.96, 1, "10.0"},  {1234567.5, 1, "1234567.5"},
      {0.0, 0, "0"},      {0.04, 3, "0.040"},
      {-0.25, 1, "-0.2"}, {1e21, 0, "1000000000000000000000"},
  };
  for (const QLocale& locale : common_test::pointAndCommaLocales()) {
    SCOPED_TRACE(locale.name().toStdString());
    common_test::ScopedDefaultLocale scoped(locale);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.text);
      EXPECT_EQ(stringWithLocalDouble(c.value, c.digits), common_test::inLocale(c.text, locale));
    }
  }
}

TEST(cppstring_additions, LocalDoubleRefusesWhatCannotBeANumberText) {
  EXPECT_EQ(stringWithLocalDouble(std::nan(""), 1), std::nullopt);
  EXPECT_EQ(stringWithLocalDouble(std::numeric_limits<double>::infinity(), 1), std::nullopt);
  EXPECT_EQ(stringWithLocalDouble(1.0, kMaxLocalFractionDigits + 1), std::nullopt);
  // The limit itself is still accepted. The largest double, about 1.8e308, has 309 integer digits,
  // then comes one decimal separator and the fraction digits.
  EXPECT_EQ(
      stringWithLocalDouble(std::numeric_limits<double>::max(), kMaxLocalFractionDigits)->size(),
      309 + 1 + kMaxLocalFractionDigits);
}

TEST(cppstring_additions, PlainValuesReadTheNumberAtTheStartWithoutLocale) {
  struct Case {
    const char* text;
    double value;
  };
  // Reading stops at the first character that cannot continue a decimal number: "1e" keeps the 1
  // because no exponent digits follow, and "0x10" ends after its zero. Values too small for a
  // double become zero; the comparison does not tell -0.0 from 0.0.
  const Case cases[] = {{"", 0.0},
                        {"abc", 0.0},
                        {"12abc", 12.0},
                        {"  -3.5e1x", -35.0},
                        {"+.5", 0.5},
                        {"1,5", 1.0},
                        {"1e", 1.0},
                        {"inf", 0.0},
                        {"0x10", 0.0},
                        {"1e-999", 0.0},
                        {"-0.000000000000000000000000000000000000000001e-400", 0.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(plainDoubleValue(QString::fromLatin1(c.text)), c.value);
  }
  EXPECT_EQ(plainDoubleValue(u"1e999"), std::numeric_limits<double>::infinity());
  EXPECT_EQ(plainDoubleValue(u"-1e999"), -std::numeric_limits<double>::infinity());
  // 1e39 fits a double but exceeds the largest float, about 3.4e38, so the float reader has its
  // own overflow bound.
  EXPECT_EQ(plainFloatValue(u"1e39"), std::numeric_limits<float>::infinity());
  EXPECT_EQ(plainFloatValue(u"0.1"), 0.1f);

  EXPECT_EQ(plainIntValue(u" 42x"), 42);
  EXPECT_EQ(plainIntValue(u"-42"), -42);
  // Integers out of range are clamped to the nearest limit rather than wrapped or zeroed.
  EXPECT_EQ(plainIntValue(u"99999999999"), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(plainIntValue(u"-99999999999"), std::numeric_limits<std::int32_t>::min());
  // The exact minimum is in range, although its magnitude is one more than the largest positive
  // value.
  EXPECT_EQ(plainIntValue(u"-2147483648"), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(plainIntValue(u"x1"), 0);
}

}  // namespace
