// Build-time generator of the eighteen settings-description tables. The rows are
// written down once, as a catalogue of every custom setting with the few fields that
// differ between models, and as the row pattern of the user settings; this program
// expands them into constant arrays so that the running program holds plain data.
//   usage: VKRFlexListTableGen <output.cpp>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

enum class Family { Q612, Q314, Q905 };

struct TableContext {
  std::string name;
  Family family;
  bool cine = false;             // Q-612CINE: three ISO2 choices
  bool late = false;             // firmware 16 or later: six FNK choices
  bool fnk1SixthAlt = false;     // the GX and BR late tables name FNK1's sixth choice 26316
  std::string q314Variant = {};  // "D", "DR", "EL", "PX"
};

struct Choice {
  std::string id;
  std::string value;
};

struct Row {
  std::string key;
  std::string nameID;
  int level = 0;
  std::string defaultValue;
  int flags[4] = {1, 1, 1, 0};
  int rowType = 2;
  std::vector<Choice> choices;
  int inputKind = 0;
  std::string checkMethod;
  std::string formatString;
  std::string linkage;
  std::string visible;
};

std::vector<Choice> numberedChoices(int labelID, int count) {
  std::vector<Choice> out;
  for (int i = 0; i < count; ++i)
    out.push_back({std::to_string(labelID + 1 + i), std::to_string(i)});
  return out;
}

struct CatalogueEntry {
  const char* key;
  int label;
  int level;
  int choices;
  const char* defaultValue;
  int flag4;
  const char* linkage;
  const char* visible;
};

// Every custom setting; the variants by model are applied in customRow().
const CatalogueEntry kCatalogue[] = {
    {"ISO2", 25010, 0, 2, "0", 0, "", ""},
    {"ASSV", 25020, 0, 2, "0", 0, "", ""},
    {"MSS", 25030, 0, 3, "0", 0, "", ""},
    {"PMS", 25040, 0, 3, "0", 0, "", ""},
    {"EVMS", 25050, 0, 2, "0", 0, "", ""},
    {"FAMS", 25060, 0, 2, "0", 0, "", ""},
    {"CPD", 25070, 0, 4, "0", 0, "", ""},
    {"MMUSS", 25080, 0, 3, "0", 0, "", ""},
    {"AVCM", 25090, 0, 2, "0", 0, "", ""},
    {"VKRV", 25100, 0, 2, "0", 0, "", ""},
    {"APOFF", 25110, 0, 4, "0", 0, "", ""},
    {"DRSD", 25120, 0, 2, "0", 0, "", ""},
    {"CVDEF", 25130, 0, 2, "0", 0, "", ""},
    {"ILLUD", 25140, 0, 3, "0", 0, "", ""},
    {"ILMMS", 25150, 0, 4, "0", 0, "", ""},
    {"LUMMS", 25160, 0, 4, "0", 0, "", ""},
    {"LMMCS", 25170, 0, 3, "0", 0, "", ""},
    {"FNK1", 26300, 0, 5, "0", 0, "", ""},
    {"FNK2", 26310, 0, 5, "1", 0, "", ""},
    {"DIST", 26010, 0, 3, "0", 0, "", ""},
    {"FRDI", 26020, 0, 2, "0", 0, "", ""},
    {"DCVRM", 26060, 0, 2, "0", 0, "", ""},
    {"LMMC", 26240, 0, 3, "0", 0, "", ""},
    {"AMLM", 26080, 0, 2, "0", 1, "columnLinkageAMLM", ""},
    {"TPM", 26090, 1, 2, "0", 0, "columnLinkageSubAMLM", ""},
    {"FPM", 26100, 1, 2, "0", 0, "columnLinkageSubAMLM", ""},
    {"TFPM", 26110, 1, 2, "0", 0, "columnLinkageSubAMLM", ""},
    {"HDCCM", 26125, 1, 2, "0", 0, "columnLinkageSubAMLM", ""},
    {"CICAM", 26120, 1, 2, "0", 0, "columnLinkageSubAMLM", ""},
    {"ILLUIDM", 26140, 0, 2, "0", 0, "", ""},
    {"FLLM", 26150, 0, 2, "0", 1, "columnLinkageFLLM", ""},
    {"CLM", 26160, 1, 2, "0", 0, "", ""},
    {"CIM", 26170, 1, 2, "0", 0, "", ""},
    {"EWTM", 26180, 1, 2, "0", 1, "columnLinkageEWTM", ""},
    {"RTS", 26190, 2, 3, "2", 0, "", ""},
    {"ADDM", 26200, 1, 2, "0", 0, "", ""},
    {"HSSM", 26320, 0, 2, "0", 1, "columnLinkageHSSM", ""},
    {"HSSS", 26330, 1, 2, "0", 0, "", ""},
    {"HSSD", 26390, 1, 2, "0", 0, "", ""},
    {"FLKM", 26340, 0, 2, "0", 1, "columnLinkageFLKM", ""},
    {"FLKC", 26350, 1, 2, "0", 0, "", ""},
    {"FLKS", 26360, 1, 2, "0", 0, "", ""},
    {"FLKD", 26370, 1, 2, "0", 0, "", ""},
    {"AMDD", 26030, 0, 3, "0", 0, "", ""},
    {"ILLUUS", 26040, 0, 2, "0", 0, "columnLinkageILLUUS", "columnVisibleILLUUS"},
    {"FCF", 26070, 0, 4, "0", 0, "", ""},
    {"APOT", 26210, 0, 4, "0", 0, "", ""},
    {"LCBR", 26220, 0, 3, "1", 0, "", ""},
    {"LCBLBT", 26230, 0, 4, "0", 0, "", ""},
    {"MEMORY", 26400, 0, 2, "0", 0, "", ""},
    {"RTSPW", 26190, 0, 3, "2", 0, "", ""},
    {"RTSEL", 26380, 0, 3, "0", 0, "", ""},
};

Row customRow(const std::string& key, const TableContext& ctx) {
  const CatalogueEntry* entry = nullptr;
  for (const auto& e : kCatalogue)
    if (key == e.key) entry = &e;
  if (!entry) {
    std::cerr << "unknown setting key " << key << "\n";
    std::exit(1);
  }
  Row row;
  row.key = key;
  int label = entry->label;
  int choices = entry->choices;
  row.level = entry->level;
  row.defaultValue = entry->defaultValue;
  row.flags[3] = entry->flag4;
  row.linkage = entry->linkage;
  row.visible = entry->visible;

  if (key == "ISO2" && ctx.cine) choices = 3;
  if ((key == "FNK1" || key == "FNK2") && ctx.late) choices = 6;
  if (ctx.family == Family::Q905 &&
      (key == "TPM" || key == "FPM" || key == "TFPM" || key == "HDCCM" || key == "CICAM"))
    row.linkage.clear();
  if (key == "ILLUIDM" && ctx.family == Family::Q905) row.level = 1;
  if (key == "EWTM") {
    if (ctx.family == Family::Q905) row.flags[3] = 0;
    if (ctx.family == Family::Q905 || ctx.q314Variant == "PX") row.linkage.clear();
  }
  if (key == "RTS" && ctx.q314Variant == "EL") {
    label = 26260;
    choices = 2;
    row.defaultValue = "0";
  }
  row.nameID = std::to_string(label);
  if (key == "LCBR") {
    row.choices = {{"26221", "1"}, {"26222", "0"}, {"26223", "2"}};
  } else {
    row.choices = numberedChoices(label, choices);
  }
  if (key == "FNK1" && ctx.late && ctx.fnk1SixthAlt) row.choices[5].id = "26316";
  return row;
}

std::vector<std::string> split(const std::string& text) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : text) {
    if (c == ' ') {
      if (!cur.empty()) out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

std::string twoDigits(int n) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d", n);
  return buf;
}

Row groupRow(const std::string& key, int label) {
  Row row;
  row.key = key;
  row.nameID = std::to_string(label);
  row.level = 0;
  row.defaultValue = "";
  row.flags[0] = 0;
  row.flags[1] = 0;
  row.flags[2] = 1;
  row.flags[3] = 1;
  row.rowType = 1;
  row.inputKind = 99;
  return row;
}

Row switchRow(const std::string& key, int nn, int offID, const std::string& defaultValue) {
  Row row;
  row.key = key;
  row.nameID = std::to_string(27100 + nn - 1);
  row.level = 1;
  row.defaultValue = defaultValue;
  row.flags[3] = 1;
  row.rowType = 2;
  row.choices = {{std::to_string(offID), "0"}, {std::to_string(offID + 1), "1"}};
  return row;
}

Row valueRow(const std::string& key, int label, const std::string& defaultValue, int kind,
             const std::string& check, const std::string& format) {
  Row row;
  row.key = key;
  row.nameID = std::to_string(label);
  row.level = 2;
  row.defaultValue = defaultValue;
  row.rowType = 1;
  row.inputKind = kind;
  row.checkMethod = check;
  row.formatString = format;
  return row;
}

struct FilterDefault {
  const char* name;
  const char* correction;
};

// The first 24 filters of the Q-314 family; the Q-905 lists the three ND filters first.
const FilterDefault kFilters314[24] = {
    {"CTO Double", "-2.1"},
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
    {"ND0.9", "-3.0"},
};

std::vector<Row> userRows(bool q905) {
  std::vector<Row> rows;
  rows.push_back(groupRow("USFR", 27000));
  for (int nn = 1; nn <= 20; ++nn) {
    std::string base = "USFRUS" + twoDigits(nn);
    rows.push_back(switchRow(base, nn, 27200, "1"));
    rows.push_back(valueRow(base + "FR", 27202, "24.000", 7, "valueCheckFrameRate", "%7.3f"));
  }
  rows.push_back(groupRow("USSA", 27010));
  for (int nn = 1; nn <= 20; ++nn) {
    std::string base = "USSAUS" + twoDigits(nn);
    rows.push_back(switchRow(base, nn, 27210, "1"));
    rows.push_back(valueRow(base + "AS", 27212, "180.000", 8, "valueCheckShutterSA", "%6.3f"));
  }
  rows.push_back(groupRow("USFI", 27020));
  for (int nn = 1; nn <= 30; ++nn) {
    std::string base = "USFIUS" + twoDigits(nn);
    std::string name, correction;
    if (nn <= 24) {
      int index = q905 ? (nn + 20) % 24 : nn - 1;  // ND0.3 .. ND0.9, then CTO Double ..
      name = kFilters314[index].name;
      correction = kFilters314[index].correction;
    } else {
      name = "User Filter " + std::to_string(nn);
      correction = "0";
    }
    rows.push_back(switchRow(base, nn, 27220, nn <= 24 ? "0" : "1"));
    rows.push_back(valueRow(base + "FN", 27222, name, 9, "valueCheckFillName", ""));
    rows.push_back(valueRow(base + "FC", 27223, correction, 10, "valueCheckFillCorrect", "%1.1f"));
  }
  return rows;
}

std::string quoted(const std::string& text) {
  return "\"" + text + "\"";
}

void writeTable(std::ostream& out, const std::string& name, const std::vector<Row>& rows) {
  out << "extern const _VKRFLexListBuffer " << name << "[] = {\n";
  for (const Row& r : rows) {
    out << "  {" << quoted(r.key) << ", " << quoted(r.nameID) << ", " << r.level << ", \"20000\", "
        << quoted(r.defaultValue) << ", {" << r.flags[0] << ", " << r.flags[1] << ", " << r.flags[2]
        << ", " << r.flags[3] << "}, " << r.rowType << ", {";
    for (int i = 0; i < 6; ++i) {
      if (i) out << ", ";
      if (i < static_cast<int>(r.choices.size()))
        out << "{" << quoted(r.choices[i].id) << ", " << quoted(r.choices[i].value) << "}";
      else
        out << "{nullptr, nullptr}";
    }
    out << "}, {" << r.inputKind << ", " << quoted(r.checkMethod) << ", " << quoted(r.formatString)
        << "}, " << quoted(r.linkage) << ", " << quoted(r.visible) << "},\n";
  }
  out << "  {nullptr, nullptr, 0, nullptr, nullptr, {0, 0, 0, 0}, 0, {}, {0, nullptr, nullptr}, "
         "nullptr, nullptr},\n};\n\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: VKRFlexListTableGen <output.cpp>\n";
    return 2;
  }
  const std::string radio =
      "FNK1 FNK2 DIST FRDI DCVRM LMMC AMLM TPM FPM TFPM HDCCM CICAM ILLUIDM FLLM CLM CIM EWTM "
      "ADDM HSSM HSSS FLKM FLKC FLKS FLKD AMDD ILLUUS FCF APOT LCBR LCBLBT";
  const std::string radioGX =
      "FNK1 FNK2 DIST FRDI DCVRM LMMC AMLM TPM FPM TFPM HDCCM CICAM ILLUIDM FLLM CLM CIM EWTM "
      "ADDM HSSM HSSS HSSD FLKM FLKC FLKS FLKD AMDD ILLUUS FCF APOT LCBR LCBLBT";
  const std::string plain905 =
      "FNK1 FNK2 DIST FRDI DCVRM LMMC AMLM TPM FPM TFPM HDCCM CICAM ILLUIDM FLLM CLM CIM ADDM "
      "HSSM HSSS FLKM FLKC FLKS AMDD ILLUUS FCF APOT LCBR LCBLBT";
  const std::string q612 = "ISO2 ASSV MSS PMS EVMS FAMS CPD MMUSS AVCM VKRV APOFF DRSD CVDEF";
  const std::string q314dr =
      "DIST FRDI DCVRM LMMC AMLM TPM FPM TFPM HDCCM CICAM FLLM CLM CIM EWTM RTS ADDM AMDD ILLUUS "
      "ILLUIDM FCF APOT LCBR LCBLBT";
  const std::string q314px =
      "DIST FRDI DCVRM LMMC AMLM TPM FPM TFPM HDCCM CICAM FLLM CLM CIM EWTM ADDM AMDD ILLUUS "
      "ILLUIDM FCF APOT LCBR LCBLBT";
  const std::string q314d =
      "DIST FRDI DCVRM LMMC AMLM TPM FPM TFPM HDCCM CICAM FLLM CLM CIM ADDM AMDD ILLUUS ILLUIDM "
      "FCF APOT LCBR LCBLBT";

  struct Custom {
    TableContext ctx;
    std::string keys;
  };
  const std::vector<Custom> customs = {
      {{"G_tFlexListBuffer_Custom_Q612D", Family::Q612}, q612 + " LMMCS"},
      {{"G_tFlexListBuffer_Custom_Q612CINE", Family::Q612, true},
       q612 + " ILLUD ILMMS LUMMS LMMCS"},
      {{"G_tFlexListBuffer_Custom_Q314D", Family::Q314, false, false, false, "D"}, q314d},
      {{"G_tFlexListBuffer_Custom_Q314DR", Family::Q314, false, false, false, "DR"}, q314dr},
      {{"G_tFlexListBuffer_Custom_Q314DR_EL", Family::Q314, false, false, false, "EL"}, q314dr},
      {{"G_tFlexListBuffer_Custom_Q314DR_PX", Family::Q314, false, false, false, "PX"}, q314px},
      {{"G_tFlexListBuffer_Custom_Q905D", Family::Q905}, plain905},
      {{"G_tFlexListBuffer_Custom_Q905D_FWv16Later", Family::Q905, false, true},
       plain905 + " MEMORY"},
      {{"G_tFlexListBuffer_Custom_Q905D_PW", Family::Q905}, radio + " RTSPW"},
      {{"G_tFlexListBuffer_Custom_Q905D_PW_FWv16Later", Family::Q905, false, true},
       radio + " MEMORY RTSPW"},
      {{"G_tFlexListBuffer_Custom_Q905D_ELPX", Family::Q905}, radio + " RTSEL"},
      {{"G_tFlexListBuffer_Custom_Q905D_ELPX_FWv16Later", Family::Q905, false, true},
       radio + " MEMORY RTSEL"},
      {{"G_tFlexListBuffer_Custom_Q905D_GX", Family::Q905}, radio},
      {{"G_tFlexListBuffer_Custom_Q905D_GX_FWv16Later", Family::Q905, false, true, true},
       radioGX + " MEMORY"},
      {{"G_tFlexListBuffer_Custom_Q905D_BR", Family::Q905}, radio},
      {{"G_tFlexListBuffer_Custom_Q905D_BR_FWv16Later", Family::Q905, false, true, true},
       radio + " MEMORY"},
  };

  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  if (!out) {
    std::cerr << "cannot write " << argv[1] << "\n";
    return 1;
  }
  out << "// Generated by VKRFlexListTableGen at build time; do not edit.\n"
         "#include \"VKRFlexListBuffer.h\"\n\n";
  for (const Custom& c : customs) {
    std::vector<Row> rows;
    for (const std::string& key : split(c.keys)) rows.push_back(customRow(key, c.ctx));
    writeTable(out, c.ctx.name, rows);
  }
  writeTable(out, "G_tFlexListBuffer_User_Q314D_DR", userRows(false));
  writeTable(out, "G_tFlexListBuffer_User_Q905D_DR", userRows(true));
  out.close();
  return out ? 0 : 1;
}
