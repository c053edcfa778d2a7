// Every message ID a program can show has a text in that program's compiled strings table:
// the IDs named in the sources, those of the settings-description tables and those of every
// interface file. A missing text would show the bare ID to the user.
#include "VKRFlexListBuffer.h"
#include "platform/qt/QtStrings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kSourceDir = VELMORA_SOURCE_DIR;
const fs::path kStringsDir = VELMORA_STRINGS_DIR;

// Folders whose five-digit literals are not message IDs: the engine and the USB layer show
// nothing (their literals are exposure texts, register codes and replies), the tests, tools
// and benchmarks are not shown to users, and the strings sources are the texts themselves.
const std::set<std::string> kSkippedFolders = {"engine", "USB",   "tests",
                                               "tools",  "bench", "resources"};
// A line holding a five-digit literal that is not a message ID says so with this marker.
constexpr const char* kNotAnIdMarker = "not a message ID";

// Where an ID is named, for the failure message.
struct Use {
  std::string id;
  std::string where;
};

// The table a file's IDs are looked up in: each utility has its own, the rest is Velmora's.
// A utility's interface files live in resources/<its folder>, its entry in programs/<its name>.
std::string tableFor(const fs::path& relative) {
  std::string top = relative.begin()->string();
  if ((top == "resources" || top == "programs") && std::next(relative.begin()) != relative.end())
    top = std::next(relative.begin())->string();
  if (top == "flasher" || top == "velflash") return "Velflash";
  if (top == "updater" || top == "velupdate") return "Velupdate";
  return "Velmora";
}

// Build output and hidden folders are never walked; the code walk also leaves out the
// folders whose literals are no message IDs.
bool skipped(const fs::path& relative, bool code) {
  const std::string top = relative.begin()->string();
  return top.empty() || top[0] == '.' || top.rfind("build", 0) == 0 ||
         (code && kSkippedFolders.count(top) > 0);
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The IDs the pattern finds in every source file of the product (codeLines) or in every
// interface file of the tree, by table.
std::map<std::string, std::vector<Use>> walk(const std::vector<std::string>& extensions,
                                             const std::regex& idPattern, bool codeLines) {
  std::map<std::string, std::vector<Use>> uses;
  for (auto it = fs::recursive_directory_iterator(kSourceDir); it != fs::end(it); ++it) {
    const fs::path relative = fs::relative(it->path(), kSourceDir);
    if (it->is_directory()) {
      if (it.depth() == 0 && skipped(relative, codeLines)) it.disable_recursion_pending();
      continue;
    }
    if (skipped(relative, codeLines)) continue;
    if (std::find(extensions.begin(), extensions.end(), relative.extension().string()) ==
        extensions.end())
      continue;
    std::istringstream lines(readFile(it->path()));
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
      if (codeLines && line.find(kNotAnIdMarker) != std::string::npos) continue;
      for (std::sregex_iterator m(line.begin(), line.end(), idPattern), end; m != end; ++m)
        uses[tableFor(relative)].push_back(
            {(*m)[1].str(), relative.string() + ":" + std::to_string(number)});
    }
  }
  return uses;
}

class StringsCoverage : public ::testing::Test {
protected:
  const platform::QtStrings& table(const std::string& name) {
    auto& strings = _tables[name];
    if (!strings) {
      strings = std::make_unique<platform::QtStrings>();
      strings->load(QString::fromStdString((kStringsDir / (name + ".qm")).string()));
    }
    return *strings;
  }

  bool hasText(const std::string& tableName, const std::string& id) {
    const platform::QtStrings& strings = table(tableName);
    return strings.isLoaded() && strings.text(id) != id && !strings.text(id).empty();
  }

  // The uses without a text, one per line.
  std::string missing(const std::map<std::string, std::vector<Use>>& uses) {
    std::string out;
    std::set<std::string> reported;
    for (const auto& [tableName, list] : uses)
      for (const Use& use : list)
        if (!hasText(tableName, use.id) && reported.insert(tableName + use.id).second)
          out += "  " + tableName + ".qm has no text for \"" + use.id + "\" (" + use.where + ")\n";
    return out;
  }

  static bool names(const std::map<std::string, std::vector<Use>>& uses, const std::string& id) {
    for (const auto& [tableName, list] : uses)
      for (const Use& use : list)
        if (use.id == id) return true;
    return false;
  }

private:
  std::map<std::string, std::unique_ptr<platform::QtStrings>> _tables;
};

TEST_F(StringsCoverage, VelmoraTableIsCompiled) {
  EXPECT_TRUE(table("Velmora").isLoaded()) << kStringsDir / "Velmora.qm";
}

TEST_F(StringsCoverage, EveryIdNamedInCodeHasAText) {
  const auto uses = walk({".cpp", ".h"}, std::regex(R"re("(\d{5})")re"), true);
  // The walk reaches the meter layer's alerts and the settings catalogue.
  ASSERT_TRUE(names(uses, "20004"));
  ASSERT_TRUE(names(uses, "26221"));
  const std::string report = missing(uses);
  EXPECT_TRUE(report.empty()) << report;
}

TEST_F(StringsCoverage, EveryIdOfTheSettingsTablesHasAText) {
  std::map<std::string, std::vector<Use>> uses;
  for (const meter::FlexListTableEntry& entry : meter::allFlexListTables()) {
    for (const _VKRFLexListBuffer* row = entry.table; row->key; ++row) {
      const std::string where = std::string(entry.name) + " " + row->key;
      uses["Velmora"].push_back({row->nameID, where});
      uses["Velmora"].push_back({row->groupID, where});
      for (const _SELECTLIST& choice : row->selectList) {
        if (!choice.choiceNameID) break;
        uses["Velmora"].push_back({choice.choiceNameID, where});
      }
    }
  }
  ASSERT_TRUE(names(uses, "27223"));
  ASSERT_TRUE(names(uses, "26316"));
  const std::string report = missing(uses);
  EXPECT_TRUE(report.empty()) << report;
}

TEST_F(StringsCoverage, EveryIdOfTheInterfaceFilesHasAText) {
  const auto uses = walk({".ui"}, std::regex(R"re(<string[^>]*>\s*(\d{5})\s*</string>)re"), false);
  // The main window's interface file is among those walked.
  ASSERT_TRUE(std::any_of(uses.begin(), uses.end(), [](const auto& table) {
    return std::any_of(table.second.begin(), table.second.end(), [](const Use& use) {
      return use.where.find("MainWindow.ui:") != std::string::npos;
    });
  }));
  const std::string report = missing(uses);
  EXPECT_TRUE(report.empty()) << report;
}

// The areas' strings sources of one program are compiled into one table; an ID written in two
// of them would keep only one of its texts, unseen.
TEST_F(StringsCoverage, NoIdHasTwoTextsInOneTable) {
  const std::regex message(R"re(<message\s+id="([^"]+)")re");
  std::map<std::string, std::map<std::string, std::string>> seen;  // table, ID -> source
  std::string twice;
  std::size_t sources = 0;
  for (const auto& entry : fs::directory_iterator(kSourceDir / "resources" / "strings")) {
    const std::string name = entry.path().filename().string();
    if (entry.path().extension() != ".ts") continue;
    ++sources;
    std::string table;
    for (const char* program : {"Velmora", "Velflash", "Velupdate"})
      if (name.rfind(program, 0) == 0) table = program;
    const std::string text = readFile(entry.path());
    for (std::sregex_iterator m(text.begin(), text.end(), message), end; m != end; ++m) {
      const auto [at, added] = seen[table].emplace((*m)[1].str(), name);
      if (!added) twice += "  \"" + (*m)[1].str() + "\" in " + at->second + " and " + name + "\n";
    }
  }
  ASSERT_GT(sources, 1u);
  EXPECT_TRUE(twice.empty()) << twice;
}

}  // namespace
