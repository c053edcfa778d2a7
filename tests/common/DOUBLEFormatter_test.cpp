/*
 * Exercises a one-decimal number formatter as a guard on half-typed text, as the step that rounds
 * text on commit, and as the object behind a line edit and a table cell editor. The two
 * table-driven tests write their rows with a decimal point and pass them through inLocale, so the
 * same rows run in a point and a comma locale. The field and cell tests then follow a whole edit:
 * keys are inserted one by one, the guard drops some, and ending the edit replaces the typed text
 * with the formatted one.
 */
#include "DOUBLEFormatter.h"

#include "DecimalCommaLocale.h"
#include "LocaleCases.h"

#include <gtest/gtest.h>

#include <string>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>

#include <memory>

namespace {

using common_test::inLocale;

struct PartialCase {
  const char* text;  // written with the decimal point; swapped in a decimal-comma locale
  bool accepted;
};

// The guard must let unfinished text such as "-" or "1." through, because typing passes through it
// on the way to a number. With no length set, five characters still pass ("12345", "-12.5") and
// "123456" does not. A leading zero is refused in "05" and "00" but accepted after a sign, as in
// "-05" and "+00".
TEST(DOUBLEFormatter, DefaultsGuardOneFractionDigitInTheLocalesSeparator) {
  const PartialCase cases[] = {{"", true},
                               {"-1.5", true},
                               {"+1.5", true},
                               {"12.5", true},
                               {"-12.5", true},
                               {"12345", true},
                               {"-", true},
                               {"+", true},
                               {"0", true},
                               {"0.5", true},
                               {"1.", true},
                               {".5", true},
                               {"-05", true},
                               {"+00", true},
                               {"-1.55", false},
                               {"1.5.", false},
                               {"1..", false},
                               {"1-", false},
                               {"1+", false},
                               {"123456", false},
                               {"-12.50", false},
                               {"1,5", false},
                               {"00", false},
                               {"05", false},
                               {"0,5", false},
                               {"1e5", false},
                               {" 1", false},
                               {"\xC2\xB1"
                                "1",
                                false}};  // plus-minus sign
  for (const QLocale& locale : common_test::pointAndCommaLocales()) {
    SCOPED_TRACE(locale.name().toStdString());
    DOUBLEFormatter formatter;
    formatter.setLocale(locale);
    for (const PartialCase& c : cases) {
      const QString text = inLocale(c.text, locale);
      SCOPED_TRACE(text.toStdString());
      EXPECT_EQ(formatter.isPartialStringValid(text), c.accepted);
    }
  }
}

TEST(DOUBLEFormatter, FormatLengthLimitsTheText) {
  DOUBLEFormatter formatter;
  // The texts below use a point, so the locale is set here rather than taken from the default,
  // which may use a comma.
  formatter.setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
  // The sign counts towards the limit: "1.5" has three characters and fits, "-1.5" has four and
  // does not.
  formatter.setFormatLength(3);
  EXPECT_TRUE(formatter.isPartialStringValid(QStringLiteral("1.5")));
  EXPECT_FALSE(formatter.isPartialStringValid(QStringLiteral("-1.5")));
}

TEST(DOUBLEFormatter, FollowsTheDefaultLocaleItWasMadeIn) {
  // Must come before the formatter, which picks up the default locale when it is constructed; no
  // setLocale call follows.
  common_test::ScopedDefaultLocale german(QLocale(QLocale::German, QLocale::Germany));
  DOUBLEFormatter formatter;
  EXPECT_TRUE(formatter.isPartialStringValid(QStringLiteral("-1,5")));
  EXPECT_FALSE(formatter.isPartialStringValid(QStringLiteral("-1.5")));
}

struct CommitCase {
  const char* format;  // null: the default format
  // An empty text is a case of its own: it commits as empty, while a lone "-" commits as zero.
  const char* typed;   // written with the decimal point, as the expected text
  const char* committed;
};

// 1.25 is exact in binary, so it is a true tie: rounding half to even would give 1.2, and the
// expected text is 1.3. A value that rounds to zero loses both its minus and the plus that the
// format asks for, so "-0.04" becomes "0.0" under "%+2.1f".
TEST(DOUBLEFormatter, CommitRoundsHalvesAwayFromZeroAndDropsTheSignOfZero) {
  const CommitCase cases[] = {{"%+2.1f", "0", "0.0"},
                              {"%+2.1f", "-0.04", "0.0"},
                              {"%+2.1f", "0.05", "+0.1"},
                              {"%+2.1f", "-0.05", "-0.1"},
                              {"%+2.1f", "1.5", "+1.5"},
                              {"%+2.1f", "-", "0.0"},
                              {"%+2.1f", "-2.45", "-2.5"},
                              {nullptr, "1.25", "1.3"},
                              {nullptr, "-1.25", "-1.3"},
                              {nullptr, "2", "2.0"},
                              {nullptr, "-0.04", "0.0"},
                              {nullptr, "0.", "0.0"},
                              {nullptr, "", ""},
                              {"%+2.1f", "", ""},
                              {"%+2.1f EV", "0.05", "+0.1 EV"},
                              {"%+2.1f EV", "-0.04", "0.0 EV"},
                              // A format that does not take one floating value is not used.
                              {"%d", "1.25", "1.3"},
                              {"%s", "1.25", "1.3"},
                              {"%1.1f%f", "1.25", "1.3"}};
  // Qt takes the process's C locale from the environment; only the formatter's locale counts.
  for (bool commaProcess : {false, true}) {
    // Process locale and formatter locale are crossed, which gives four combinations. The mixed
    // ones matter most: in a comma process with the English formatter, a conversion that followed
    // the C locale would use the wrong separator.
    metertest::DecimalCommaLocale process(commaProcess);
    for (const QLocale& locale : common_test::pointAndCommaLocales()) {
      SCOPED_TRACE(locale.name().toStdString() +
                   (commaProcess ? " in a decimal-comma process" : ""));
      for (const CommitCase& c : cases) {
        SCOPED_TRACE(std::string(c.format ? c.format : "default") + " " + c.typed);
        // A new formatter for each row keeps the format of one row from reaching the next, which
        // matters for the rows that rely on the default.
        DOUBLEFormatter formatter;
        formatter.setLocale(locale);
        if (c.format) formatter.setFormatString(QString::fromLatin1(c.format));
        // The marker shows that the call wrote its result: for the empty rows, an untouched value
        // would still read "unset" and fail.
        QString value = QStringLiteral("unset");
        EXPECT_TRUE(formatter.getObjectValue(&value, inLocale(c.typed, locale)));
        EXPECT_EQ(value, inLocale(c.committed, locale));
      }
    }
  }
}

TEST(DOUBLEFormatter, AttachedFieldShowsTheCommittedTextWhenTheEditEnds) {
  DOUBLEFormatter formatter;
  formatter.setLocale(QLocale(QLocale::German, QLocale::Germany));
  formatter.setFormatString(QStringLiteral("%+2.1f"));
  QLineEdit field;
  formatter.attachTo(&field);
  // Each key is judged against the text so far. "1" and "," are kept, "." is refused as the wrong
  // separator in German, "2" gives "1,2", and "5" is refused as a second fraction digit.
  for (const char* key : {"1", ",", ".", "2", "5"}) field.insert(QString::fromLatin1(key));
  EXPECT_EQ(field.text(), QStringLiteral("1,2"));
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  // sendEvent delivers the key before it returns, so the field can be checked at once, with no
  // event loop, window or focus.
  QCoreApplication::sendEvent(&field, &enter);
  EXPECT_EQ(field.text(), QStringLiteral("+1,2"));
  // Text that is already committed must come back unchanged both for display and for editing, or
  // reopening a field would alter it.
  EXPECT_EQ(formatter.stringForObjectValue(field.text()), field.text());
  EXPECT_EQ(formatter.editingStringForObjectValue(field.text()), field.text());
}

}  // namespace

namespace {

TEST(DOUBLEFormatter, TableCellEditorIsGuardedAndCommitsTheRoundedText) {
  DOUBLEFormatter formatter;
  formatter.setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
  formatter.setFormatString(QStringLiteral("%+2.1f"));
  VKRFormatterDelegate delegate(&formatter);
  QStandardItemModel model(1, 1);
  model.setData(model.index(0, 0), QStringLiteral("-2.5"));
  QWidget parent;
  // The editor is declared after its parent and so is destroyed first. It then leaves the parent's
  // list of children, and the parent does not delete it a second time.
  std::unique_ptr<QWidget> editor(
      delegate.createEditor(&parent, QStyleOptionViewItem(), model.index(0, 0)));
  auto* field = qobject_cast<QLineEdit*>(editor.get());
  ASSERT_NE(field, nullptr);
  delegate.setEditorData(field, model.index(0, 0));
  EXPECT_EQ(field->text(), QStringLiteral("-2.5"));
  // Without this the keys would be added to the "-2.5" loaded from the model.
  field->clear();
  // The first four keys build "-0.0"; the "4" would be a second fraction digit and is dropped.
  for (const char* key : {"-", "0", ".", "0", "4"}) field->insert(QString::fromLatin1(key));
  EXPECT_EQ(field->text(), QStringLiteral("-0.0"));
  // Formatting happens on the way into the model: the editor still holds "-0.0", and the cell
  // receives "0.0" without a sign.
  delegate.setModelData(field, &model, model.index(0, 0));
  EXPECT_EQ(model.data(model.index(0, 0)).toString(), QStringLiteral("0.0"));
}

}  // namespace
