/*
 * Compares the setting tables listed by meter::allFlexListTables() with expected contents spelled
 * out here, then checks which of them is picked for a meter. A table is an array of rows ended by
 * a row with a null key, and its tests find it by name, then reach rows by key or by index.
 * Expected keys and choices are written as blank-separated words, and a row's choices are turned
 * into the same "id=value" form, so one vector comparison covers content, count and order. The
 * table choice is checked by pointer, against the table found by name.
 */
#include "VKRFlexListBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Splits at runs of white space. The long key lists below are adjacent literals that the compiler
// joins, so a literal that is continued must end in a blank: without it the last key and the next
// one merge into one word and the key count no longer fits.
std::vector<std::string> words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// Null when no listed table has this name. The name is compared as text, so it has to match the
// listed spelling exactly, including case.
const _VKRFLexListBuffer* tableNamed(const std::string& name) {
  for (const auto& e : meter::allFlexListTables())
    if (name == e.name) return e.table;
  return nullptr;
}

// The table must not be null, as the first row is read at once. The search ends at the row with
// the null key and gives the first match, or null when the key is absent.
const _VKRFLexListBuffer* rowOf(const _VKRFLexListBuffer* table, const std::string& key) {
  for (const _VKRFLexListBuffer* r = table; r->key; ++r)
    if (key == r->key) return r;
  return nullptr;
}

// Gives the choices in list order as words such as "26221=1", up to the first entry without an ID.
// Order is kept because a list need not be sorted by value: LCBR starts with value 1, then 0, then
// 2.
std::vector<std::string> choiceIDs(const _VKRFLexListBuffer* row) {
  std::vector<std::string> out;
  for (const auto& c : row->selectList) {
    if (!c.choiceNameID) break;
    out.push_back(std::string(c.choiceNameID) + "=" + c.choiceValue);
  }
  return out;
}

// Pads to the two digits used in the user table keys: 7 gives "07" and 12 gives "12". Meant for 0
// to 99; a larger number keeps all its digits.
std::string two(int n) {
  return (n < 10 ? "0" : "") + std::to_string(n);
}

// Keys in table order, each with its default when that is not "0".
struct ExpectedCustom {
  const char* name;
  // Stated apart from the keys so that both the table and the word list are held to it; a key
  // dropped from both by mistake still shows up as a wrong count.
  std::size_t rows;
  const char* keys;
};

// Sixteen tables. Those with FWv16Later in the name have the rows of their namesake plus MEMORY,
// placed after LCBLBT and so before RTSPW or RTSEL where there is one. The GX table also gains
// HSSD after HSSS, which is why it grows from 30 rows to 32 while BR goes from 30 to 31.
const ExpectedCustom kCustom[] = {
    {"G_tFlexListBuffer_Custom_Q612D", 14,
     "ISO2 ASSV MSS PMS EVMS FAMS CPD MMUSS AVCM VKRV APOFF DRSD CVDEF LMMCS"},
    {"G_tFlexListBuffer_Custom_Q612CINE", 17,
     "ISO2 ASSV MSS PMS EVMS FAMS CPD MMUSS AVCM VKRV APOFF DRSD CVDEF ILLUD ILMMS LUMMS LMMCS"},
    {"G_tFlexListBuffer_Custom_Q314D", 21,
     "DIST FRDI DCVRM LMMC AMLM TPM FPM TFPM HDCCM CICAM FLLM CLM CIM ADDM AMDD ILLUUS ILLUIDM "
     "FCF APOT LCBR=1 LCBLBT"},
    {"G_tFlexListBuffer_Custom_Q314DR", 23,
     "DIST FRDI DCVRM LMMC AMLM TPM FPM TFPM HDCCM CICAM FLLM CLM CIM EWTM RTS=2 ADDM AMDD "
     "ILLUUS ILLUIDM FCF APOT LCBR=1 LCBLBT"},
    {"G_tFlexListBuffer_Custom_Q314DR_EL", 23,
     "DIST FRDI DCVRM LMMC AMLM TPM FPM TFPM HDCCM CICAM FLLM CLM CIM EWTM RTS ADDM AMDD "
     "ILLUUS ILLUIDM FCF APOT LCBR=1 LCBLBT"},
    {"G_tFlexListBuffer_Custom_Q314DR_PX", 22,
     "DIST FRDI DCVRM LMMC AMLM TPM FPM TFPM HDCCM CICAM FLLM CLM CIM EWTM ADDM AMDD "
     "ILLUUS ILLUIDM FCF APOT LCBR=1 LCBLBT"},
    {"G_tFlexListBuffer_Custom_Q905D", 28,
     "FNK1 FNK2=1 DIST FRDI DCVRM LMMC AMLM TPM FPM TFPM HDCCM CICAM ILLUIDM FLLM CLM CIM ADDM "
     "HSSM HSSS FLKM FLKC FLKS AMDD ILLUUS FCF APOT LCBR=1 LCBLBT"},
    {"G_tFlexListBuffer_Custom_Q905D_FWv16Later", 29,
     "FNK1 FNK2=1 DIST FRDI DCVRM LMMC AMLM TPM FPM TFPM HDCCM CICAM ILLUIDM FLLM CLM CIM ADDM "
     "HSSM HSSS FLKM FLKC FLKS AMDD ILLUUS FCF APOT LCBR=1 LCBLBT MEMORY"},
    {"G_tFlexListBuffer_Custom_Q905D_PW", 31,
     "FNK1 FNK2=1 DIST FRDI DCVRM LMMC AMLM TPM FPM TFPM HDCCM CICAM ILLUIDM FLLM CLM CIM EWTM "
     "ADDM HSSM HSSS FLKM FLKC FLKS FLKD AMDD ILLUUS FCF APOT LCBR=1 LCBLBT RTSPW=2"},
    {"G_tFlexListBuffer_Custom_Q905D_PW_FWv16Later", 32,
     "FNK1 FNK2=1 DIST FRDI DCVRM LMMC AMLM TPM FPM TFPM HDCCM CICAM ILLUIDM FLLM CLM CIM EWTM "
     "ADDM HSSM HSSS FLKM FLKC FLKS FLKD AMDD ILLUUS FCF APOT LCBR=1 LCBLBT MEMORY RTSPW=2"},
    {"G_tFlexListBuffer_Custom_Q905D_ELPX", 31,
     "FNK1 FNK2=1 DIST FRDI DCVRM LMMC AMLM TPM FPM TFPM HDCCM CICAM ILLUIDM FLLM CLM CIM EWTM "
     "ADDM HSSM HSSS FLKM FLKC FLKS FLKD AMDD ILLUUS FCF APOT LCBR=1 LCBLBT RTSEL"},
    {"G_tFlexListBuffer_Custom_Q905D_ELPX_FWv16Later", 32,
     "FNK1 FNK2=1 DIST FRDI DCVRM LMMC AMLM TPM FPM TFPM HDCCM CICAM ILLUIDM FLLM CLM CIM EWTM "
     "ADDM HSSM HSSS FLKM FLKC FLKS FLKD AMDD ILLUUS FCF APOT LCBR=1 LCBLBT MEMORY RTSEL"},
    {"G_tFlexListBuffer_Custom_Q905D_GX", 30,
     "FNK1 FNK2=1 DIST FRDI DCVRM LMMC AMLM TPM FPM TFPM HDCCM CICAM ILLUIDM FLLM CLM CIM EWTM "
     "ADDM HSSM HSSS FLKM FLKC FLKS FLKD AMDD ILLUUS FCF APOT LCBR=1 LCBLBT"},
    {"G_tFlexListBuffer_Custom_Q905D_GX_FWv16Later", 32,
     "FNK1 FNK2=1 DIST FRDI DCVRM LMMC AMLM TPM FPM TFPM HDCCM CICAM ILLUIDM FLLM CLM CIM EWTM "
     "ADDM HSSM HSSS HSSD FLKM FLKC FLKS FLKD AMDD ILLUUS FCF APOT LCBR=1 LCBLBT MEMORY"},
    {"G_tFlexListBuffer_Custom_Q905D_BR", 30,
     "FNK1 FNK2=1 DIST FRDI DCVRM LMMC AMLM TPM FPM TFPM HDCCM CICAM ILLUIDM FLLM CLM CIM EWTM "
     "ADDM HSSM HSSS FLKM FLKC FLKS FLKD AMDD ILLUUS FCF APOT LCBR=1 LCBLBT"},
    {"G_tFlexListBuffer_Custom_Q905D_BR_FWv16Later", 31,
     "FNK1 FNK2=1 DIST FRDI DCVRM LMMC AMLM TPM FPM TFPM HDCCM CICAM ILLUIDM FLLM CLM CIM EWTM "
     "ADDM HSSM HSSS FLKM FLKC FLKS FLKD AMDD ILLUUS FCF APOT LCBR=1 LCBLBT MEMORY"},
};

}  // namespace

TEST(FlexListTables, EighteenTablesAreListed) {
  // The sixteen custom tables of kCustom and the two user tables. A table added to the list needs
  // this number raised and its own expectations added.
  EXPECT_EQ(meter::allFlexListTables().size(), 18u);
}

TEST(FlexListTables, CustomTablesCarryEveryRowInOrderWithDefaults) {
  for (const auto& expected : kCustom) {
    SCOPED_TRACE(expected.name);
    const _VKRFLexListBuffer* table = tableNamed(expected.name);
    ASSERT_NE(table, nullptr);
    // This has to be an assertion, not an expectation: the loop below indexes the table by
    // position, and a shorter table would be read past its end.
    ASSERT_EQ(meter::flexListRowCount(table), expected.rows);
    const auto keys = words(expected.keys);
    ASSERT_EQ(keys.size(), expected.rows);
    for (std::size_t i = 0; i < keys.size(); ++i) {
      // "FNK2=1" is cut at position 4 into the key "FNK2" and the default "1". For "DIST" find
      // gives npos, so substr takes the whole word and the default is "0".
      const auto eq = keys[i].find('=');
      const std::string key = keys[i].substr(0, eq);
      const std::string def = eq == std::string::npos ? "0" : keys[i].substr(eq + 1);
      SCOPED_TRACE(key);
      const _VKRFLexListBuffer& row = table[i];
      EXPECT_STREQ(row.key, key.c_str());
      EXPECT_STREQ(row.defaultValue, def.c_str());
      // Every custom row is a choice row.
      EXPECT_EQ(row.rowType, kVKRFlexRowTypePopup);
      EXPECT_EQ(row.directType.inputKind, kVKRFlexInputNone);
      EXPECT_STREQ(row.directType.checkMethod, "");
      EXPECT_STREQ(row.directType.formatString, "");
      EXPECT_STREQ(row.groupID, "20000");
      // The first three flags are 1 in all the custom rows. The fourth differs from row to row and
      // is checked for chosen rows in LevelsFlagsAndRulesDifferByFamily.
      EXPECT_EQ(row.flags[0], 1);
      EXPECT_EQ(row.flags[1], 1);
      EXPECT_EQ(row.flags[2], 1);
      // The default is one of the row's choices.
      bool found = false;
      // Unlike choiceIDs, this loop runs over the whole list, so the ID is tested first to keep
      // unused entries from being turned into a string.
      for (const auto& c : row.selectList)
        if (c.choiceNameID && std::string(c.choiceValue) == def) found = true;
      EXPECT_TRUE(found);
    }
    // The end row must follow the last real row directly, since rowOf has no other way to know
    // where to stop.
    EXPECT_EQ(table[expected.rows].key, nullptr);
  }
}

// By the rule a choice's ID is the row's label number plus its place in the list, and its value
// counts up from 0: label 25070 has 25071=0 to 25074=3. The cases pick rows that follow it and
// rows that depart from it.
TEST(FlexListTables, ChoicesFollowTheLabelRuleWithItsExceptions) {
  struct Case {
    const char* table;
    const char* key;
    const char* label;
    const char* choices;
  };
  // Departures: LCBR keeps its IDs in sequence but swaps the first two values (26221=1, 26222=0).
  // In the GX and BR tables for later firmware the sixth choice of FNK1 is 26316, the ID that FNK2
  // has by the rule, where the plain and PW tables have 26306. RTS has label 26190 in the Q314DR
  // table but 26260 in the EL one, with one choice fewer.
  const Case cases[] = {
      {"G_tFlexListBuffer_Custom_Q612D", "ISO2", "25010", "25011=0 25012=1"},
      {"G_tFlexListBuffer_Custom_Q612CINE", "ISO2", "25010", "25011=0 25012=1 25013=2"},
      {"G_tFlexListBuffer_Custom_Q612D", "CPD", "25070", "25071=0 25072=1 25073=2 25074=3"},
      {"G_tFlexListBuffer_Custom_Q314D", "LCBR", "26220", "26221=1 26222=0 26223=2"},
      {"G_tFlexListBuffer_Custom_Q314DR", "RTS", "26190", "26191=0 26192=1 26193=2"},
      {"G_tFlexListBuffer_Custom_Q314DR_EL", "RTS", "26260", "26261=0 26262=1"},
      {"G_tFlexListBuffer_Custom_Q905D_PW", "RTSPW", "26190", "26191=0 26192=1 26193=2"},
      {"G_tFlexListBuffer_Custom_Q905D_ELPX", "RTSEL", "26380", "26381=0 26382=1 26383=2"},
      {"G_tFlexListBuffer_Custom_Q905D", "FNK1", "26300",
       "26301=0 26302=1 26303=2 26304=3 26305=4"},
      {"G_tFlexListBuffer_Custom_Q905D_FWv16Later", "FNK1", "26300",
       "26301=0 26302=1 26303=2 26304=3 26305=4 26306=5"},
      {"G_tFlexListBuffer_Custom_Q905D_PW_FWv16Later", "FNK1", "26300",
       "26301=0 26302=1 26303=2 26304=3 26305=4 26306=5"},
      {"G_tFlexListBuffer_Custom_Q905D_GX_FWv16Later", "FNK1", "26300",
       "26301=0 26302=1 26303=2 26304=3 26305=4 26316=5"},
      {"G_tFlexListBuffer_Custom_Q905D_BR_FWv16Later", "FNK1", "26300",
       "26301=0 26302=1 26303=2 26304=3 26305=4 26316=5"},
      {"G_tFlexListBuffer_Custom_Q905D_BR_FWv16Later", "FNK2", "26310",
       "26311=0 26312=1 26313=2 26314=3 26315=4 26316=5"},
      {"G_tFlexListBuffer_Custom_Q905D_BR", "FNK2", "26310",
       "26311=0 26312=1 26313=2 26314=3 26315=4"},
      {"G_tFlexListBuffer_Custom_Q905D_FWv16Later", "MEMORY", "26400", "26401=0 26402=1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.table) + " " + c.key);
    // A wrong table name would give rowOf a null table, which it cannot take, so the names in the
    // cases must be listed ones.
    const _VKRFLexListBuffer* row = rowOf(tableNamed(c.table), c.key);
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row->nameID, c.label);
    // The vectors are equal only with the same choices in the same order and number, so an extra
    // choice at the end of a row fails too.
    EXPECT_EQ(choiceIDs(row), words(c.choices));
  }
}

TEST(FlexListTables, LevelsFlagsAndRulesDifferByFamily) {
  struct Case {
    const char* table;
    const char* key;
    int level;
    // Compared with flags[3], the fourth flag counted from one.
    int flag4;
    // An empty text means no method. EXPECT_STREQ tells an empty string from a null pointer, so a
    // row without a method must hold "" and not null; the same goes for the visible method.
    const char* linkage;
    const char* visible;
  };
  // The same key can differ between tables. EWTM has the fourth flag and a linkage in the Q314DR
  // and EL tables, the flag alone in the PX one, and neither in Q905D_PW, so the flag does not
  // imply a linkage. ILLUIDM is at level 0 in Q314D but at level 1 in Q905D.
  const Case cases[] = {
      {"G_tFlexListBuffer_Custom_Q314DR", "AMLM", 0, 1, "columnLinkageAMLM", ""},
      {"G_tFlexListBuffer_Custom_Q314DR", "TPM", 1, 0, "columnLinkageSubAMLM", ""},
      {"G_tFlexListBuffer_Custom_Q905D", "TPM", 1, 0, "", ""},
      {"G_tFlexListBuffer_Custom_Q905D_GX", "CICAM", 1, 0, "", ""},
      {"G_tFlexListBuffer_Custom_Q314D", "HDCCM", 1, 0, "columnLinkageSubAMLM", ""},
      {"G_tFlexListBuffer_Custom_Q314D", "ILLUIDM", 0, 0, "", ""},
      {"G_tFlexListBuffer_Custom_Q905D", "ILLUIDM", 1, 0, "", ""},
      {"G_tFlexListBuffer_Custom_Q314DR", "EWTM", 1, 1, "columnLinkageEWTM", ""},
      {"G_tFlexListBuffer_Custom_Q314DR_EL", "EWTM", 1, 1, "columnLinkageEWTM", ""},
      {"G_tFlexListBuffer_Custom_Q314DR_PX", "EWTM", 1, 1, "", ""},
      {"G_tFlexListBuffer_Custom_Q905D_PW", "EWTM", 1, 0, "", ""},
      {"G_tFlexListBuffer_Custom_Q314DR", "RTS", 2, 0, "", ""},
      {"G_tFlexListBuffer_Custom_Q314DR_EL", "RTS", 2, 0, "", ""},
      {"G_tFlexListBuffer_Custom_Q314D", "FLLM", 0, 1, "columnLinkageFLLM", ""},
      {"G_tFlexListBuffer_Custom_Q905D", "HSSM", 0, 1, "columnLinkageHSSM", ""},
      {"G_tFlexListBuffer_Custom_Q905D_GX_FWv16Later", "HSSD", 1, 0, "", ""},
      {"G_tFlexListBuffer_Custom_Q905D", "FLKM", 0, 1, "columnLinkageFLKM", ""},
      {"G_tFlexListBuffer_Custom_Q905D", "ILLUUS", 0, 0, "columnLinkageILLUUS",
       "columnVisibleILLUUS"},
      {"G_tFlexListBuffer_Custom_Q905D_PW", "RTSPW", 0, 0, "", ""},
      {"G_tFlexListBuffer_Custom_Q612CINE", "LUMMS", 0, 0, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.table) + " " + c.key);
    const _VKRFLexListBuffer* row = rowOf(tableNamed(c.table), c.key);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->level, c.level);
    EXPECT_EQ(row->flags[3], c.flag4);
    EXPECT_STREQ(row->linkageMethod, c.linkage);
    EXPECT_STREQ(row->visibleMethod, c.visible);
  }
}

// The 173 rows are 3 group rows, 20 frame rate entries and 20 shutter entries of two rows, and 30
// filter entries of three rows: 3 + 40 + 40 + 90.
TEST(FlexListTables, UserTablesHold173RowsOfThreeGroups) {
  // Name and correction of the 24 preset filters in the order of the Q314 table. The Q905
  // expectations index into this list as well, so moving an entry changes both.
  const char* q314Filters[24][2] = {{"CTO Double", "-2.1"},
                                    {"CTO Full", "-1.1"},
                                    {"CTO Three-Quarter", "-0.8"},
                                    {"CTO Half", "-0.5"},
                                    {"CTO Quarter", "-0.3"},
                                    {"CTO Eighth", "-0.1"},
                                    {"No.85", "-0.8"},
                                    {"CTB Double", "-3.3"},
                                    {"CTB Full", "-1.5"},
                                    {"CTB Three-Quarter", "-1.3"},
                                    {"CTB Half", "-0.9"},
                                    {"CTB Quarter", "-0.4"},
                                    {"CTB Eighth", "-0.3"},
                                    {"Minusgreen Full", "-0.9"},
                                    {"Minusgreen Half", "-0.5"},
                                    {"Minusgreen Quarter", "-0.3"},
                                    {"Minusgreen Eighth", "-0.2"},
                                    {"Plusgreen Full", "-0.4"},
                                    {"Plusgreen Half", "-0.2"},
                                    {"Plusgreen Quarter", "-0.1"},
                                    {"Plusgreen Eighth", "-0.2"},
                                    {"ND0.3", "-1.0"},
                                    {"ND0.6", "-2.0"},
                                    {"ND0.9", "-3.0"}};
  // The Q905 table starts with the three ND filters, then CTO Double; from there on it follows the
  // list above.
  const char* q905Head[4][2] = {
      {"ND0.3", "-1.0"}, {"ND0.6", "-2.0"}, {"ND0.9", "-3.0"}, {"CTO Double", "-2.1"}};

  for (const char* name : {"G_tFlexListBuffer_User_Q314D_DR", "G_tFlexListBuffer_User_Q905D_DR"}) {
    SCOPED_TRACE(name);
    const bool q905 = std::strstr(name, "Q905") != nullptr;
    const _VKRFLexListBuffer* t = tableNamed(name);
    // Asserted before the walk, because the helpers below read t[i] without a bounds check and
    // together advance exactly this many rows.
    ASSERT_EQ(meter::flexListRowCount(t), 173u);
    // Position shared by the three helpers, which capture it by reference. A helper checks the row
    // at i and moves on by one, so the calls must come in table order; a call left out shifts all
    // the checks after it.
    std::size_t i = 0;
    // A group row is a heading: level 0, no default, and its first flag is 0 where the custom rows
    // have 1.
    auto expectGroup = [&](const char* key, const char* label) {
      SCOPED_TRACE(key);
      EXPECT_STREQ(t[i].key, key);
      EXPECT_STREQ(t[i].nameID, label);
      EXPECT_EQ(t[i].level, 0);
      EXPECT_STREQ(t[i].defaultValue, "");
      EXPECT_EQ(t[i].rowType, kVKRFlexRowTypeDirect);
      EXPECT_EQ(t[i].directType.inputKind, kVKRFlexInputGroup);
      EXPECT_EQ(t[i].flags[0], 0);
      EXPECT_EQ(t[i].flags[3], 1);
      ++i;
    };
    // The row that turns an entry on or off, one level below its group. Its label depends on the
    // number alone, so the three groups share labels: entry 1 has 27100 and entry 30 has 27129.
    auto expectSwitch = [&](const std::string& key, int nn, const char* choices, const char* def) {
      SCOPED_TRACE(key);
      EXPECT_STREQ(t[i].key, key.c_str());
      EXPECT_EQ(t[i].nameID, std::to_string(27100 + nn - 1));
      EXPECT_EQ(t[i].level, 1);
      EXPECT_EQ(t[i].rowType, kVKRFlexRowTypePopup);
      EXPECT_EQ(choiceIDs(&t[i]), words(choices));
      EXPECT_STREQ(t[i].defaultValue, def);
      ++i;
    };
    // A typed value at level 2, below its switch. Its label is the same for all entries of a
    // group, so only the key tells them apart.
    auto expectValue = [&](const std::string& key, const char* label, const std::string& def,
                           std::int64_t kind, const char* check, const char* format) {
      SCOPED_TRACE(key);
      EXPECT_STREQ(t[i].key, key.c_str());
      EXPECT_STREQ(t[i].nameID, label);
      EXPECT_EQ(t[i].level, 2);
      EXPECT_EQ(t[i].rowType, kVKRFlexRowTypeDirect);
      EXPECT_EQ(t[i].defaultValue, def);
      EXPECT_EQ(t[i].directType.inputKind, kind);
      EXPECT_STREQ(t[i].directType.checkMethod, check);
      EXPECT_STREQ(t[i].directType.formatString, format);
      EXPECT_STREQ(t[i].linkageMethod, "");
      ++i;
    };
    // The frame rate group takes rows 0 to 40: the heading, then pairs such as USFRUS01 and
    // USFRUS01FR. The shutter group fills rows 41 to 81 in the same way, and the filters start at
    // row 82.
    expectGroup("USFR", "27000");
    for (int nn = 1; nn <= 20; ++nn) {
      expectSwitch("USFRUS" + two(nn), nn, "27200=0 27201=1", "1");
      expectValue("USFRUS" + two(nn) + "FR", "27202", "24.000", 7, "valueCheckFrameRate", "%7.3f");
    }
    expectGroup("USSA", "27010");
    for (int nn = 1; nn <= 20; ++nn) {
      expectSwitch("USSAUS" + two(nn), nn, "27210=0 27211=1", "1");
      expectValue("USSAUS" + two(nn) + "AS", "27212", "180.000", 8, "valueCheckShutterSA", "%6.3f");
    }
    expectGroup("USFI", "27020");
    for (int nn = 1; nn <= 30; ++nn) {
      std::string fn, fc;
      // Entries 25 to 30 come after the presets in both tables and carry a numbered name, such as
      // "User Filter 25", with a correction of 0.
      if (nn > 24) {
        fn = "User Filter " + std::to_string(nn);
        fc = "0";
      } else if (q905 && nn <= 4) {
        fn = q905Head[nn - 1][0];
        fc = q905Head[nn - 1][1];
      } else {
        // In the Q905 table entry 5 takes index 1, CTO Full, as CTO Double has already been placed
        // in the head. Entry 24 takes index 20, Plusgreen Eighth, so the ND filters at the end of
        // the list are not repeated. The Q314 table uses the list straight through, entry 1 at
        // index 0.
        const int k = q905 ? nn - 4 : nn - 1;
        fn = q314Filters[k][0];
        fc = q314Filters[k][1];
      }
      // The presets have the switch default "0" and the six user filters "1", whereas all the
      // frame rate and shutter entries default to "1".
      expectSwitch("USFIUS" + two(nn), nn, "27220=0 27221=1", nn <= 24 ? "0" : "1");
      expectValue("USFIUS" + two(nn) + "FN", "27222", fn, 9, "valueCheckFillName", "");
      expectValue("USFIUS" + two(nn) + "FC", "27223", fc, 10, "valueCheckFillCorrect", "%1.1f");
    }
    // Shows that the walk reached the end of the table, so no row was left unchecked.
    EXPECT_EQ(i, 173u);
  }
}

TEST(FlexListTables, TableChoiceFollowsMeterRadioAndFirmware) {
  struct Case {
    int meterID, umu, type;
    std::optional<std::string> firmware;
    const char* custom;  // null: none
    const char* user;
  };
  // For meter 20 the type counts only with umu 1: 1 gives ELPX, 4 GX, 5 BR, and 0, 3 and 7 fall to
  // PW. With umu 0 even type 5 gives the plain table. Firmware "15" and "16" stand on either side
  // of the change to the later tables. Meter 11 keeps its table at "20", and IDs 2 and 3 have no
  // user table.
  const Case cases[] = {
      {2, 0, 0, "10", "G_tFlexListBuffer_Custom_Q612D", nullptr},
      {3, 0, 0, "10", "G_tFlexListBuffer_Custom_Q612CINE", nullptr},
      {10, 0, 0, "10", "G_tFlexListBuffer_Custom_Q314D", "G_tFlexListBuffer_User_Q314D_DR"},
      {11, 1, 1, "20", "G_tFlexListBuffer_Custom_Q314DR", "G_tFlexListBuffer_User_Q314D_DR"},
      {12, 0, 0, "10", "G_tFlexListBuffer_Custom_Q314DR_EL", "G_tFlexListBuffer_User_Q314D_DR"},
      {13, 0, 0, "10", "G_tFlexListBuffer_Custom_Q314DR_PX", "G_tFlexListBuffer_User_Q314D_DR"},
      {20, 1, 3, "15", "G_tFlexListBuffer_Custom_Q905D_PW", "G_tFlexListBuffer_User_Q905D_DR"},
      {20, 1, 3, "16", "G_tFlexListBuffer_Custom_Q905D_PW_FWv16Later",
       "G_tFlexListBuffer_User_Q905D_DR"},
      {20, 1, 0, "15", "G_tFlexListBuffer_Custom_Q905D_PW", "G_tFlexListBuffer_User_Q905D_DR"},
      {20, 1, 7, "99", "G_tFlexListBuffer_Custom_Q905D_PW_FWv16Later",
       "G_tFlexListBuffer_User_Q905D_DR"},
      {20, 0, 5, "16", "G_tFlexListBuffer_Custom_Q905D_FWv16Later",
       "G_tFlexListBuffer_User_Q905D_DR"},
      {20, 0, 1, "15", "G_tFlexListBuffer_Custom_Q905D", "G_tFlexListBuffer_User_Q905D_DR"},
      {20, 1, 1, "15", "G_tFlexListBuffer_Custom_Q905D_ELPX", "G_tFlexListBuffer_User_Q905D_DR"},
      {20, 1, 1, "17", "G_tFlexListBuffer_Custom_Q905D_ELPX_FWv16Later",
       "G_tFlexListBuffer_User_Q905D_DR"},
      {20, 1, 4, "15", "G_tFlexListBuffer_Custom_Q905D_GX", "G_tFlexListBuffer_User_Q905D_DR"},
      {20, 1, 4, "16", "G_tFlexListBuffer_Custom_Q905D_GX_FWv16Later",
       "G_tFlexListBuffer_User_Q905D_DR"},
      {20, 1, 5, "15", "G_tFlexListBuffer_Custom_Q905D_BR", "G_tFlexListBuffer_User_Q905D_DR"},
      {20, 1, 5, "16", "G_tFlexListBuffer_Custom_Q905D_BR_FWv16Later",
       "G_tFlexListBuffer_User_Q905D_DR"},
      // An absent or non-numeric firmware counts as 0.
      {20, 1, 5, std::nullopt, "G_tFlexListBuffer_Custom_Q905D_BR",
       "G_tFlexListBuffer_User_Q905D_DR"},
      {20, 0, 0, "x9", "G_tFlexListBuffer_Custom_Q905D", "G_tFlexListBuffer_User_Q905D_DR"},
      {-1, 0, 0, "16", nullptr, nullptr},
      {4, 0, 0, "16", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.meterID) + "/" + std::to_string(c.umu) + "/" +
                 std::to_string(c.type) + "/" + c.firmware.value_or("absent"));
    // Compares addresses, not contents. That matters for GX and BR below firmware 16, whose tables
    // list the same keys and defaults and could be confused if only their rows were compared.
    EXPECT_EQ(meter::customTableFor(c.meterID, c.umu, c.type, c.firmware),
              c.custom ? tableNamed(c.custom) : nullptr);
    EXPECT_EQ(meter::userTableFor(c.meterID), c.user ? tableNamed(c.user) : nullptr);
  }
}
