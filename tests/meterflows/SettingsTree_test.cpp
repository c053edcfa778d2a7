// The settings trees without widgets: building from the tables, the linkages, visibility,
// the value checks and their normalisation, reset and the values a save writes; in the C
// locale and in a locale with a decimal comma.
#include "meterflows/SettingsNumberText.h"
#include "meterflows/SettingsTree.h"

#include "DecimalCommaLocale.h"
#include "mediaData.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

using app::MeterSettingsSnapshot;
using app::SettingsTree;
namespace numbers = app::settingsnumbers;

// Builds a snapshot as if the meter had answered for each row. The fields must be set before the
// loop, because customTable() and userTable() pick their tables from the snapshot itself. The
// default destination "0001" keeps the illuminance unit row visible.
MeterSettingsSnapshot meterOf(int meterID, const char* firmware = "17", int umu = 0, int type = 0,
                              const char* destination = "0001") {
  MeterSettingsSnapshot s;
  s.meterID = meterID;
  s.connectionModelType = mediaData::connectionModelTypeFor(meterID);
  s.rfModuleUmu = umu;
  s.rfModuleSyuBT = type;
  s.firmWareVersion = std::string(firmware);
  s.destinationCode = std::string(destination);
  // Every row read from the meter with its default.
  for (const auto* t : {s.customTable(), s.userTable()}) {
    customUserSettingData values;
    // A table ends with a row whose key is null. The test on row itself covers a meter that has no
    // such table, where t is null.
    for (const _VKRFLexListBuffer* row = t; row && row->key; ++row)
      values.setStringValue(std::string(row->defaultValue), row->key);
    // The values go to the half of the snapshot whose table was just walked. With a null user
    // table neither branch runs, so s.user is not assigned and tests can ask if (m.user).
    if (t == s.customTable())
      s.custom = values;
    else if (t)
      s.user = values;
  }
  return s;
}

// The kind and the table passed to build() have to match: a Custom tree numbers its top-level
// rows, a User tree does not.
SettingsTree customTree(const MeterSettingsSnapshot& m) {
  SettingsTree tree(SettingsTree::Kind::Custom);
  tree.build(m.customTable(), m);
  return tree;
}

// A meter whose userTable() is null gives an empty tree here, not a failure, so callers need no
// check of their own.
SettingsTree userTree(const MeterSettingsSnapshot& m) {
  SettingsTree tree(SettingsTree::Kind::User);
  tree.build(m.userTable(), m);
  return tree;
}

// Runs each test in the C locale and in one with a decimal comma (QLocale and the C library).
class SettingsTreeLocale : public ::testing::TestWithParam<bool> {
protected:
  // Sets only Qt's default locale. The C library's locale is already in place by now, because
  // cLocale is constructed with the fixture before SetUp() runs.
  void SetUp() override {
    QLocale::setDefault(GetParam() ? QLocale(QLocale::German, QLocale::Germany) : QLocale::c());
  }
  // The default QLocale is shared by the whole process, so leaving German set would change how
  // later tests read and show numbers.
  void TearDown() override { QLocale::setDefault(QLocale::c()); }
  bool comma() const { return GetParam(); }
  // A number as the user types it in this locale.
  QString typed(const char* plain) const {
    // In the comma run "29.97" becomes "29,97"; in the C run the text stays as it is. This lets
    // one case table serve both locales.
    QString t = QString::fromLatin1(plain);
    if (comma()) t.replace(u'.', u',');
    return t;
  }
  // GetParam() can already be used in a member initialiser, since the test framework sets the
  // parameter before it creates the fixture. The member lasts until after TearDown().
  metertest::DecimalCommaLocale cLocale{GetParam()};
};

// The lambda names the two runs. Such names may hold only letters, digits and underscores, hence
// "DecimalComma".
INSTANTIATE_TEST_SUITE_P(Locales, SettingsTreeLocale, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "DecimalComma" : "C"; });

}  // namespace

TEST(SettingsTree, Q612NumbersItsFourteenTopLevelRowsAndHasNoUserTree) {
  const auto m = meterOf(2);
  const auto tree = customTree(m);
  ASSERT_EQ(tree.items().size(), 14u);
  for (std::size_t i = 0; i < 14; ++i) {
    SCOPED_TRACE(i);
    const std::string& name = tree.items()[i]->name;
    // Row 0 must start with "1." and row 13 with "14.". A name without a dot makes find() return
    // npos, and npos + 1 wraps to 0, so the empty prefix fails the comparison.
    EXPECT_EQ(name.substr(0, name.find('.') + 1), std::to_string(i + 1) + ".");
    EXPECT_TRUE(tree.items()[i]->item.has_value());
  }
  EXPECT_EQ(m.userTable(), nullptr);
  // Building from a null table is allowed and leaves the tree without items.
  EXPECT_TRUE(userTree(m).empty());
  // The user tree does not number its rows.
  const auto user = userTree(meterOf(10));
  EXPECT_EQ(user.items().size(), 3u);
  EXPECT_EQ(user.items()[0]->name.find('.'), std::string::npos);
  EXPECT_EQ(user.items()[0]->children.size(), 20u);
  // Groups can nest: the first child of the third group is itself a group with two rows.
  EXPECT_EQ(user.items()[2]->children[0]->children.size(), 2u);
}

// Round trip: what collect() returns after a build must equal what the snapshot held, for meters,
// firmware versions and module settings that select different tables.
TEST(SettingsTree, EveryTableBuildsAndWritesBackWhatItRead) {
  struct Case {
    int id, umu, type;
    const char* fw;
  };
  for (const Case c :
       {Case{2, 0, 0, "10"}, Case{3, 0, 0, "10"}, Case{10, 0, 0, "19"}, Case{11, 0, 0, "20"},
        Case{12, 0, 0, "20"}, Case{13, 0, 0, "20"}, Case{20, 0, 0, "15"}, Case{20, 1, 3, "16"},
        Case{20, 1, 1, "16"}, Case{20, 1, 4, "15"}, Case{20, 1, 5, "16"}}) {
    SCOPED_TRACE(std::to_string(c.id) + "/" + c.fw);
    auto m = meterOf(c.id, c.fw, c.umu, c.type);
    // The last choice of every custom row, so nothing is a default.
    for (const _VKRFLexListBuffer* row = m.customTable(); row->key; ++row) {
      const char* last = "0";
      // The choice array has a fixed size and its unused entries have a null choiceNameID, so the
      // last named entry wins. A row with no choices at all gets "0".
      for (const auto& choice : row->selectList)
        if (choice.choiceNameID) last = choice.choiceValue;
      m.custom.setStringValue(std::string(last), row->key);
    }
    // Equality also catches rows that are missing or added. It relies on the destination "0001"
    // from meterOf(), since a hidden illuminance unit row would not be collected.
    EXPECT_EQ(customTree(m).collect(), m.custom);
    // A meter without a user table, such as 2, is finished here. The user values are still the
    // defaults from meterOf(), and the expectation is built without the group rows.
    if (m.user) {
      customUserSettingData expected;
      for (const _VKRFLexListBuffer* row = m.userTable(); row->key; ++row)
        if (row->directType.inputKind != kVKRFlexInputGroup)
          expected.setStringValue(m.user->getStringValue(row->key), row->key);
      // Group rows hold their children and write nothing.
      EXPECT_EQ(userTree(m).collect(), expected);
    }
  }
}

// build() already runs the linkages, so FLLM at "1" disables the three rows before anything is
// chosen. Choosing index 0 enables them again.
TEST(SettingsTree, FlashLinkageWithoutExposureTimeModeTogglesItsThreeRows) {
  auto m = meterOf(10);
  m.custom.setStringValue(std::string("1"), "FLLM");
  auto tree = customTree(m);
  for (const char* key : {"CLM", "CIM", "ADDM"}) EXPECT_FALSE(tree.getTargetEnable(key)) << key;
  // This meter's table has neither row, so the FLLM linkage must also work when some of the rows
  // it could switch do not exist.
  EXPECT_EQ(tree.getTargetItem("EWTM"), nullptr);
  EXPECT_EQ(tree.getTargetItem("RTS"), nullptr);
  ASSERT_TRUE(tree.choose(*tree.getTargetItem("FLLM"), 0));
  for (const char* key : {"CLM", "CIM", "ADDM"}) EXPECT_TRUE(tree.getTargetEnable(key)) << key;
  // A disabled row keeps its value and is still written.
  tree.setTargetValue("CLM", "1");
  // Disabling must not clear or skip the row. CLM was set to "1" while enabled, and collect()
  // still returns "1" after FLLM turns it off.
  tree.choose(*tree.getTargetItem("FLLM"), 1);
  EXPECT_EQ(tree.collect().getStringValue("CLM"), "1");
}

// RTS is enabled only while both EWTM and FLLM are at their first choice. FLLM also disables EWTM,
// while EWTM leaves itself enabled.
TEST(SettingsTree, RadioTriggerFollowsFlashAndExposureTimeModes) {
  auto m = meterOf(11);
  m.custom.setStringValue(std::string("1"), "EWTM");
  auto tree = customTree(m);
  EXPECT_TRUE(tree.getTargetEnable("EWTM"));
  EXPECT_FALSE(tree.getTargetEnable("RTS"));
  ASSERT_TRUE(tree.choose(*tree.getTargetItem("EWTM"), 0));
  EXPECT_TRUE(tree.getTargetEnable("RTS"));
  // EWTM is still at its first choice here, so it is FLLM alone that disables both rows.
  tree.choose(*tree.getTargetItem("FLLM"), 1);
  EXPECT_FALSE(tree.getTargetEnable("RTS"));
  EXPECT_FALSE(tree.getTargetEnable("EWTM"));

  // AMLM, HSSM and FLKM each switch their own rows.
  auto q905 = meterOf(20, "16", 1, 4);
  q905.custom.setStringValue(std::string("1"), "AMLM");
  q905.custom.setStringValue(std::string("1"), "HSSM");
  q905.custom.setStringValue(std::string("1"), "FLKM");
  auto gx = customTree(q905);
  for (const char* key :
       {"TPM", "FPM", "TFPM", "CICAM", "HDCCM", "ILLUIDM", "HSSS", "HSSD", "FLKC", "FLKS", "FLKD"})
    EXPECT_FALSE(gx.getTargetEnable(key)) << key;
  // Only the HSSM rows come back. FLKM is still "1", so FLKS stays disabled, which shows that one
  // linkage does not undo another.
  gx.choose(*gx.getTargetItem("HSSM"), 0);
  EXPECT_TRUE(gx.getTargetEnable("HSSD"));
  EXPECT_FALSE(gx.getTargetEnable("FLKS"));
}

// Of the five codes only "0001" shows the row. Another number, a text that is no number, an empty
// text and a missing code all hide it.
TEST(SettingsTree, IlluminanceUnitRowFollowsTheDestinationCode) {
  for (const auto& [code, shown] : std::vector<std::pair<std::optional<std::string>, bool>>{
           {"0001", true}, {"0002", false}, {"abc", false}, {"", false}, {std::nullopt, false}}) {
    SCOPED_TRACE(code.value_or("(none)"));
    auto m = meterOf(20, "15");
    m.destinationCode = code;
    m.custom.setStringValue(std::string("1"), "ILLUUS");
    const auto tree = customTree(m);
    EXPECT_EQ(tree.getTargetItem("ILLUUS") != nullptr, shown);
    // Hiding removes the row from the tree altogether, so the count drops from 16 to 15 instead of
    // leaving a disabled item.
    EXPECT_EQ(tree.items().size(), shown ? 16u : 15u);
    // A hidden row is written as nothing, which the meter image packs as 0.
    EXPECT_EQ(tree.collect().isValidIndex("ILLUUS"), shown);
    // The collected values pass through a meter image to see what a save would hold. The snapshot
    // had "1" in ILLUUS, yet with the row hidden the image reads back "0".
    mediaData image;
    image.setConnectionMeterID(20);
    image.setFirmWareVersion(std::string("15"));
    image.setCustomSettingData(tree.collect());
    EXPECT_EQ(image.getCustomSettingData().getStringValue("ILLUUS"), shown ? "1" : "0");
  }
}

// The limits depend on meter and firmware as well as on the key. A rate of 99999 is accepted on
// meter 20 but not on 10, and a filter value of -5.5 is refused on 10 with firmware 19 but
// accepted with 20.
TEST_P(SettingsTreeLocale, ValueChecksOnTypedNumbers) {
  struct Case {
    int meterID;
    const char* firmware;
    const char* key;
    const char* typed;
    bool accepted;
  };
  const Case cases[] = {
      {10, "17", "USFRUS01FR", "0.0005", false}, {20, "17", "USFRUS01FR", "99999", true},
      {10, "17", "USFRUS01FR", "99999", false},  {10, "17", "USFRUS01FR", "9999.999", true},
      {20, "17", "USFRUS01FR", "0.001", true},   {10, "17", "USFRUS01FR", "", false},
      {10, "17", "USSAUS01AS", "360", true},     {10, "17", "USSAUS01AS", "360.5", false},
      {10, "19", "USFIUS01FC", "-5.5", false},   {10, "20", "USFIUS01FC", "-5.5", true},
      {10, "19", "USFIUS01FC", "-5", true},      {20, "16", "USFIUS01FC", "20", true},
      {20, "15", "USFIUS01FC", "20", false},     {20, "15", "USFIUS01FC", "-12", true},
      {10, "20", "USFIUS01FC", "12.1", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + c.typed + " on " + std::to_string(c.meterID) + "/" +
                 c.firmware);
    // A fresh tree for each case keeps an accepted value from becoming the starting value of the
    // next one.
    auto tree = userTree(meterOf(c.meterID, c.firmware));
    const auto before = tree.getTargetValue(c.key);
    EXPECT_EQ(tree.type(*tree.getTargetItem(c.key), typed(c.typed)), c.accepted);
    if (!c.accepted) {
      // A refused text must leave the old value in place, so a save after a typing error writes
      // the last good value.
      EXPECT_EQ(tree.getTargetValue(c.key), before);
    }
  }
}

// The tree keeps numbers with a point and fixed decimals whatever the locale: three for rates and
// angles, one for filter values. So "24" is stored as "24.000", and "-0.04" rounds to "0.0"
// without a minus sign.
TEST_P(SettingsTreeLocale, TypedNumbersAreStoredLocaleFreeAndShownInTheLocale) {
  auto tree = userTree(meterOf(20));
  const struct {
    const char* key;
    const char* typed;
    const char* stored;
  } cases[] = {{"USFRUS01FR", "24", "24.000"},    {"USFRUS02FR", "23.976", "23.976"},
               {"USFRUS03FR", "29.97", "29.970"}, {"USSAUS01AS", "172.8", "172.800"},
               {"USFIUS01FC", "-2.1", "-2.1"},    {"USFIUS02FC", "-0.04", "0.0"},
               {"USFIUS03FC", "1", "1.0"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    ASSERT_TRUE(tree.type(*tree.getTargetItem(c.key), typed(c.typed)));
    EXPECT_EQ(tree.getTargetValue(c.key), c.stored);
    // Only the display follows the locale: the stored "24.000" is shown as "24,000" in the comma
    // run.
    EXPECT_EQ(numbers::displayNumber(c.stored), typed(c.stored));
  }
  // The meter image encodes the stored texts to the right numbers.
  mediaData image;
  // Encoding and decoding must not depend on the C library's decimal separator. If "23.976" were
  // parsed with a comma locale, reading would stop at the point and the fraction would be lost.
  image.setConnectionMeterID(20);
  image.setUserSettingData(tree.collect());
  const auto back = *image.getUserSettingData();
  EXPECT_EQ(back.getStringValue("USFRUS02FR"), "23.976");
  EXPECT_EQ(back.getStringValue("USSAUS01AS"), "172.800");
  EXPECT_EQ(back.getStringValue("USFIUS01FC"), "-2.1");
}

// The reader takes the longest number at the start of the text. German accepts comma and point
// alike, while the C locale stops at the comma, so "23,976" gives 23 there.
TEST(SettingsNumbers, ReadsTheLeadingNumberInTheLocale) {
  const QLocale german(QLocale::German, QLocale::Germany);
  const QLocale c = QLocale::c();
  EXPECT_EQ(numbers::readLocalNumber("23,976", german), 23.976);
  EXPECT_EQ(numbers::readLocalNumber("23.976", german), 23.976);
  EXPECT_EQ(numbers::readLocalNumber("23,976", c), 23.0);
  // Leading blanks are skipped and text after the number is ignored. A text with no digits, such
  // as "-", gives no value instead of 0.
  EXPECT_EQ(numbers::readLocalNumber(" -1,5x", german), -1.5);
  EXPECT_EQ(numbers::readLocalNumber("+,5", german), 0.5);
  EXPECT_EQ(numbers::readLocalNumber("abc", c), std::nullopt);
  EXPECT_EQ(numbers::readLocalNumber("-", c), std::nullopt);
  EXPECT_EQ(numbers::readLocalNumber("", c), std::nullopt);
  // 300 nines still fit in a double, at about 1e300. An overlong entry therefore comes back as a
  // huge number that a range check can refuse, not as unreadable.
  EXPECT_GT(*numbers::readLocalNumber(QString(300, u'9'), c), 1e60);
  // 2.25 is exact in binary and lies halfway between 2.2 and 2.3, so the tie goes to the even
  // digit. The next line shows that a negative zero loses its sign.
  EXPECT_EQ(numbers::storedNumber(2.25, 1), "2.2");
  EXPECT_EQ(numbers::storedNumber(-0.0, 3), "0.000");
  EXPECT_EQ(numbers::storedNumber(99999.999, 3), "99999.999");
  EXPECT_EQ(numbers::displayNumber("-2.1", german), "-2,1");
  EXPECT_EQ(numbers::displayNumber("-2.1", c), "-2.1");
}

// A name may have up to 31 characters and may be empty. One character outside the permitted set
// refuses the whole name, even after valid text.
TEST(SettingsTree, FilterNameCheck) {
  EXPECT_TRUE(SettingsTree::valueCheckFillName(QString(31, u'A')));
  EXPECT_FALSE(SettingsTree::valueCheckFillName(QString(32, u'A')));
  EXPECT_TRUE(SettingsTree::valueCheckFillName(""));
  EXPECT_TRUE(SettingsTree::valueCheckFillName("ND0.3 soft/x"));
  EXPECT_FALSE(SettingsTree::valueCheckFillName(QString::fromUtf8("CTO \u3042")));  // hiragana
  EXPECT_FALSE(SettingsTree::valueCheckFillName(QString::fromUtf8("\u6f22")));      // ideograph
  EXPECT_FALSE(SettingsTree::valueCheckFillName(QString::fromUtf8("a/\u3002")));
  // Names are stored as typed.
  auto tree = userTree(meterOf(10));
  ASSERT_TRUE(tree.type(*tree.getTargetItem("USFIUS05FN"), "My Filter"));
  EXPECT_EQ(tree.getTargetValue("USFIUS05FN"), "My Filter");
  // The 32 characters are one too many, so type() refuses them and the earlier name stays.
  EXPECT_FALSE(tree.type(*tree.getTargetItem("USFIUS05FN"), QString(32, u'x')));
  EXPECT_EQ(tree.getTargetValue("USFIUS05FN"), "My Filter");
}

// A row missing from the data read still gets a usable value, its table default, and
// notReadFromMeter tells it apart from a value the meter really reported.
TEST(SettingsTree, RowTheMeterDidNotReportShowsItsDefaultMarked) {
  auto m = meterOf(11);
  customUserSettingData partial;
  partial.setStringValue(std::string("1"), "DIST");
  m.custom = partial;
  // This takes away all user data, whereas the custom data above lacks all rows but DIST.
  m.user.reset();
  const auto custom = customTree(m);
  EXPECT_FALSE(custom.getTargetItem("DIST")->notReadFromMeter);
  EXPECT_EQ(custom.getTargetValue("DIST"), "1");
  const auto* rts = custom.getTargetItem("RTS");
  ASSERT_NE(rts, nullptr);
  EXPECT_TRUE(rts->notReadFromMeter);
  EXPECT_EQ(custom.getTargetValue("RTS"), "2");
  EXPECT_EQ(custom.getTargetValue("LCBR"), "1");
  // A meter whose user data is missing shows every default, marked.
  const auto user = userTree(m);
  EXPECT_EQ(user.getTargetValue("USFIUS01FN"), "CTO Double");
  EXPECT_TRUE(user.getTargetItem("USFIUS01FN")->notReadFromMeter);
  // Without a meter nothing is marked.
  const auto none = customTree(MeterSettingsSnapshot{});
  EXPECT_TRUE(none.empty());
  SettingsTree noMeter(SettingsTree::Kind::Custom);
  // An empty snapshot selects no table, so one is passed in directly to get rows that can be
  // checked for the mark.
  noMeter.build(G_tFlexListBuffer_Custom_Q314DR, MeterSettingsSnapshot{});
  EXPECT_FALSE(noMeter.getTargetItem("RTS")->notReadFromMeter);
}

// Resetting values alone is not enough: FLLM goes from "1" back to "0", and CLM is enabled again
// only because the linkages run afterwards.
TEST(SettingsTree, ResetPutsTheDefaultsBackAndRunsTheLinkages) {
  auto m = meterOf(11);
  m.custom.setStringValue(std::string("1"), "FLLM");
  m.custom.setStringValue(std::string("0"), "LCBR");
  auto tree = customTree(m);
  EXPECT_FALSE(tree.getTargetEnable("CLM"));
  tree.reset();
  EXPECT_EQ(tree.getTargetValue("FLLM"), "0");
  EXPECT_EQ(tree.getTargetValue("LCBR"), "1");
  EXPECT_EQ(tree.getTargetValue("RTS"), "2");
  EXPECT_TRUE(tree.getTargetEnable("CLM"));

  auto user = userTree(meterOf(20));
  // "50" and the second choice move the rows off their defaults first, so the checks after reset()
  // prove that it changed something.
  user.type(*user.getTargetItem("USFRUS01FR"), "50");
  user.choose(*user.getTargetItem("USFIUS01"), 1);
  user.reset();
  EXPECT_EQ(user.getTargetValue("USFRUS01FR"), "24.000");
  EXPECT_EQ(user.getTargetValue("USFIUS01"), "0");
  EXPECT_EQ(user.getTargetValue("USFIUS01FN"), "ND0.3");
  // Group rows hold lists, so they have no value and reset leaves them alone.
  EXPECT_EQ(user.getTargetValue("USFR"), std::nullopt);
}

// Unknown keys and rule names are harmless: reads give nothing or false, and writes are ignored.
// isInvalidItem() answers true for RTS, which the tree has, and false for a key it lacks, so do
// not go by its name.
TEST(SettingsTree, KeyAccessAndRuleDispatch) {
  auto tree = customTree(meterOf(11));
  EXPECT_EQ(tree.getTargetValue("NOPE"), std::nullopt);
  tree.setTargetValue("NOPE", "1");
  tree.setTargetEnable("NOPE", false);
  EXPECT_FALSE(tree.getTargetEnable("NOPE"));
  EXPECT_FALSE(tree.isInvalidItem("NOPE"));
  EXPECT_TRUE(tree.isInvalidItem("RTS"));
  // An unknown visibility rule counts as hidden and an unknown check as refused, while an unknown
  // value change returns the text untouched, here with its comma.
  EXPECT_FALSE(tree.callColumnVisibleMethod("columnVisibleOther"));
  EXPECT_FALSE(tree.callValueCheckMethod("valueCheckOther", "1"));
  EXPECT_EQ(tree.ValueChangeMethod("valueCheckOther", "1,5"), "1,5");
  tree.callColumnLinkageMethod("columnLinkageOther");
  // choose() takes a position in the choice list, not a value. RTS refuses position 3 and accepts
  // position 2.
  EXPECT_FALSE(tree.choose(*tree.getTargetItem("RTS"), 3));
  EXPECT_TRUE(tree.choose(*tree.getTargetItem("RTS"), 2));
  EXPECT_EQ(tree.getTargetValue("RTS"), "2");
  // The LCBR row's choices carry "1", "0", "2".
  tree.choose(*tree.getTargetItem("LCBR"), 1);
  EXPECT_EQ(tree.getTargetValue("LCBR"), "0");
}

namespace {

// A table of our own with an editable choice row, which none of the meters' tables has.
const _VKRFLexListBuffer kComboTable[] = {
    {"RATE",
     "27202",
     0,
     "20000",
     "24.000",
     {1, 1, 1, 0},
     kVKRFlexRowTypeCombo,
     {{"27200", "24.000"}, {"27201", "25.000"}, {}, {}, {}, {}},
     {kVKRFlexInputFrameRate, "valueCheckFrameRate", "%7.3f"},
     "",
     ""},
    {nullptr,
     nullptr,
     0,
     nullptr,
     nullptr,
     {0, 0, 0, 0},
     0,
     {},
     {0, nullptr, nullptr},
     nullptr,
     nullptr},
};

}  // namespace

// The row offers both ways of entry: type() runs the check and the format, and choose() takes the
// value from the table.
TEST_P(SettingsTreeLocale, AnEditableChoiceRowTakesTypedValuesThroughItsCheck) {
  SettingsTree tree(SettingsTree::Kind::User);
  tree.build(kComboTable, meterOf(10));
  app::SettingsItem* item = tree.getTargetItem("RATE");
  ASSERT_NE(item, nullptr);
  ASSERT_TRUE(item->item && item->item->combo);
  EXPECT_TRUE(item->valueFormatString);
  // RATE is not among the meter's own rows, so the snapshot has no value for it and the default is
  // marked.
  EXPECT_TRUE(item->notReadFromMeter);
  EXPECT_TRUE(tree.type(*item, typed("29.97")));
  // The format "%7.3f" would pad 29.97 to seven characters with a leading blank; the stored text
  // has none.
  EXPECT_EQ(tree.getTargetValue("RATE"), "29.970");
  EXPECT_FALSE(tree.type(*item, typed("0.0001")));
  EXPECT_EQ(tree.getTargetValue("RATE"), "29.970");
  EXPECT_TRUE(tree.choose(*item, 1));
  EXPECT_EQ(tree.collect().getStringValue("RATE"), "25.000");
}

namespace {

// A hidden row with a child of its own, then a shown row: the child goes with its row.
const _VKRFLexListBuffer kHiddenParentTable[] = {
    {"DIST",
     "26010",
     0,
     "20000",
     "0",
     {1, 1, 1, 0},
     kVKRFlexRowTypePopup,
     {{"26011", "0"}, {"26012", "1"}, {}, {}, {}, {}},
     {0, "", ""},
     "",
     ""},
    {"ILLUUS",
     "26040",
     0,
     "20000",
     "0",
     {1, 1, 1, 0},
     kVKRFlexRowTypePopup,
     {{"26041", "0"}, {"26042", "1"}, {}, {}, {}, {}},
     {0, "", ""},
     "",
     "columnVisibleILLUUS"},
    {"FCF",
     "26070",
     1,
     "20000",
     "0",
     {1, 1, 1, 0},
     kVKRFlexRowTypePopup,
     {{"26071", "0"}, {"26072", "1"}, {}, {}, {}, {}},
     {0, "", ""},
     "",
     ""},
    {"APOT",
     "26210",
     0,
     "20000",
     "0",
     {1, 1, 1, 0},
     kVKRFlexRowTypePopup,
     {{"26211", "0"}, {"26212", "1"}, {}, {}, {}, {}},
     {0, "", ""},
     "",
     ""},
    {nullptr,
     nullptr,
     0,
     nullptr,
     nullptr,
     {0, 0, 0, 0},
     0,
     {},
     {0, nullptr, nullptr},
     nullptr,
     nullptr},
};

}  // namespace

// The third column of the table is the row's level, so FCF at level 1 belongs to ILLUUS just
// before it. With ILLUUS hidden, FCF must vanish too and not attach itself to DIST.
TEST(SettingsTree, ChildrenOfAHiddenRowAreHiddenWithIt) {
  auto m = meterOf(20, "15");
  m.destinationCode = std::string("0002");
  SettingsTree tree(SettingsTree::Kind::Custom);
  tree.build(kHiddenParentTable, m);
  ASSERT_EQ(tree.items().size(), 2u);
  EXPECT_TRUE(tree.items()[0]->children.empty());
  EXPECT_FALSE(tree.items()[0]->valueIsList);
  EXPECT_EQ(tree.getTargetItem("FCF"), nullptr);
  // Numbers count the shown rows only, so APOT moves up from third to second place.
  EXPECT_EQ(tree.items()[1]->name.substr(0, 2), "2.");
  m.destinationCode = std::string("0001");
  // A second build on the same tree replaces the earlier items. With "0001" the hidden row returns
  // together with its child.
  tree.build(kHiddenParentTable, m);
  ASSERT_EQ(tree.items().size(), 3u);
  EXPECT_EQ(tree.items()[1]->children.size(), 1u);
}
