/*
 * Drives the profile lists, the sheets built on them and the naming rules, with real profile files
 * on disk and real Qt key and mouse events. The fixture points the process at a temporary bundle
 * and swaps in an alert that records requests and gives a preset answer, so no test waits for a
 * person. Sheets are configured first, then filled by createProfileList, then shown. Results are
 * read from the widgets, the dialog's finished signal and the recorded message ids.
 */
#include "library/ProfileListing.h"
#include "library/ProfileNameRules.h"
#include "library/ProfileSaveWindowController.h"
#include "library/ProfileSelectForExportWindowController.h"
#include "library/ProfileSelectWindowController.h"
#include "platform/Bundle.h"
#include "platform/RecordingAlert.h"

#include "TempDir.h"
#include "TestProfiles.h"

#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>

namespace {

namespace fs = std::filesystem;

// A library folder of profiles written by our engine, and a bundle with the built-in one.
class LibraryFixture : public ::testing::Test {
protected:
  void SetUp() override {
    fs::create_directories(_dir / "lib");
    fs::create_directories(_dir / "bundle/Resources");
    ASSERT_TRUE(vkr_test::writeTestProfile(_dir / "bundle/Resources/CAMERA_DEFAULT.PPF"));
    platform::Bundle::setMainFolder(_dir / "bundle");
    _former = platform::Alert::install(&_alert);
  }
  // The bundle folder and the installed alert outlive a single test. The former alert has to go
  // back before the fixture is destroyed, or the installed pointer would dangle into _alert.
  void TearDown() override {
    platform::Alert::install(_former);
    platform::Bundle::setMainFolder({});
  }
  // A failed ASSERT here leaves only this helper; the calling test is marked as failed but runs
  // on.
  void add(const char* file, vkr_test::TestProfileSpec spec = {}) {
    ASSERT_TRUE(vkr_test::writeTestProfile(_dir / "lib" / file, spec));
  }
  ProfileLibrary library() const { return ProfileLibrary(_dir / "lib"); }
  static QStringList names(const std::vector<ProfileObject>& rows) {
    QStringList out;
    for (const auto& r : rows) out << r._profileName;
    return out;
  }
  // This is the latest request since the fixture was set up, not since the last action, so a
  // caller that loops has to compare request counts first.
  std::string lastAlert() const {
    const auto all = _alert.requests();
    return all.empty() ? std::string() : all.back().messageId;
  }

  vkr_test::TempDir _dir{"velmora-sheets"};
  platform::RecordingAlert _alert;
  platform::Alert* _former = nullptr;
};

// Rows are added one at a time after the clear, so the sheet's selection handling also runs for
// the states in between. An empty list just clears the selection.
void selectRows(QTableView* table, std::initializer_list<int> rows) {
  table->selectionModel()->clearSelection();
  for (int row : rows)
    table->selectionModel()->select(table->model()->index(row, 0),
                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

}  // namespace

TEST_F(LibraryFixture, ListsFollowEachWindowsFilter) {
  add("Measured.PPF");
  add("older.ppf", {.version = 2});
  add("Typed.PPF", {.profileClass = 1});
  add("Chart.PPF", {.patchType = 3});
  { std::ofstream(_dir / "lib" / "broken.PPF") << "not a profile"; }
  // A version-3 profile cut in its elements: its head reads, the whole file does not.
  add("Cut.PPF");
  fs::resize_file(_dir / "lib" / "Cut.PPF", fs::file_size(_dir / "lib" / "Cut.PPF") / 2);
  struct Case {
    const char* list;
    ProfileListing listing;
    QStringList names;
  };
  // The save sheet and the plain picker show even files that cannot be read, such as broken and
  // Cut; the other lists drop both. Version 2 keeps older out of the main window, yet export 2
  // leaves it out as well, along with Chart and Typed. Where the built-in profile appears it comes
  // first, although broken would sort ahead of it ignoring case.
  const std::vector<Case> cases = {
      {"main window",
       ProfileListing::mainWindow(),
       {"CAMERA_DEFAULT", "Chart", "Measured", "Typed"}},
      {"save sheet",
       ProfileListing::saveSheet(),
       {"broken", "Chart", "Cut", "Measured", "older", "Typed"}},
      {"picker",
       ProfileListing::picker(true, false, 0),
       {"CAMERA_DEFAULT", "broken", "Chart", "Cut", "Measured", "older", "Typed"}},
      {"picker make mode 0", ProfileListing::picker(true, true, 0), {"Chart", "Measured", "older"}},
      {"picker make mode 1", ProfileListing::picker(true, true, 1), {"Typed"}},
      {"export 3", ProfileListing::exportSheet(3, false), {"Chart", "Measured", "Typed"}},
      {"export 2", ProfileListing::exportSheet(2, true), {"CAMERA_DEFAULT", "Measured"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list);
    EXPECT_EQ(names(c.listing.build(library())), c.names);
  }
  const auto main = ProfileListing::mainWindow().build(library());
  // The built-in row has to lead into the bundle, while row 2, Measured, leads into the library
  // folder.
  EXPECT_EQ(main[0]._profilePath.toStdString(),
            (_dir / "bundle/Resources/CAMERA_DEFAULT.PPF").string());
  EXPECT_EQ(main[2]._profilePath.toStdString(), (_dir / "lib/Measured.PPF").string());
}

TEST_F(LibraryFixture, SaveSheetAppliesTheNameRulesInOrder) {
  add("Existing.PPF");
  add("Mine.PPF");
  struct Case {
    const char* typed;
    bool rename;
    int answer;         // to the overwrite question
    std::string alert;  // the message shown, empty when none
    int result;         // the sheet's end, -1 while it stays open
  };
  const std::string noProfile = profile_names::noProfileText().toStdString();
  // The length limit lies between 31 characters, accepted, and 32, refused with 10002. For a taken
  // name, answer 0 to question 10001 ends the sheet with 1 and answer 1 keeps it open. When
  // renaming, the unchanged Mine ends with 0 and no alert, MINE counts as a real change although
  // Mine.PPF matches it ignoring case, and another profile's name is refused with 10003 instead of
  // the overwrite question.
  const std::vector<Case> cases = {
      {"New", false, 0, "", 1},
      {"New.ppf", false, 0, "", 1},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ12345", false, 0, "", 1},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ123456", false, 0, "10002", -1},
      {".hidden", false, 0, "10011", -1},
      {"yen\u00A5", false, 0, "10013", -1},
      {"a,b", false, 0, "10013", -1},
      {"camera_default", false, 0, "10011", -1},
      {"existing", false, 0, "10001", 1},
      {"existing", false, 1, "10001", -1},
      {"Mine", true, 0, "", 0},
      {"MINE", true, 0, "", 1},
      {"Existing", true, 0, "10003", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    ProfileSaveWindowController sheet(library());
    sheet.setProfileName("Mine");
    sheet.createProfileList();
    sheet.rename(c.rename);
    sheet.show();
    // The spy has to be connected before the click, since it records only signals sent after its
    // creation.
    QSignalSpy finished(&sheet, &QDialog::finished);
    _alert.setAnswer(c.answer);
    // Requests pile up over the cases, so only a grown count proves that this case raised an
    // alert; otherwise the id left by an earlier case would be read.
    const auto before = _alert.requests().size();
    sheet.nameField()->clear();
    // Simulated typing inserts into whatever the field holds, hence the clear before it. Unlike
    // setText, it also makes the field emit textEdited.
    QTest::keyClicks(sheet.nameField(), QString::fromUtf8(c.typed));
    QTest::mouseClick(sheet.okButton(), Qt::LeftButton);
    EXPECT_EQ(_alert.requests().size() > before ? lastAlert() : std::string(), c.alert);
    if (c.result < 0) {
      EXPECT_EQ(finished.count(), 0);
      EXPECT_TRUE(sheet.isVisible());
    } else {
      ASSERT_EQ(finished.count(), 1);
      // The first emission's first argument is the dialog's result code.
      EXPECT_EQ(finished.at(0).at(0).toInt(), c.result);
    }
  }
  // The text that stands for no profile is itself refused as a name.
  EXPECT_EQ(profile_names::saveSheetRefusal(QString::fromStdString(noProfile))->messageId, "10011");
}

TEST_F(LibraryFixture, SaveSheetFieldFollowsTheListAndEnablesOk) {
  add("Alpha.PPF");
  ProfileSaveWindowController sheet(library());
  sheet.createProfileList();
  sheet.show();
  EXPECT_FALSE(sheet.okButton()->isEnabled());
  selectRows(sheet.profileTable(), {0});
  EXPECT_EQ(sheet.nameField()->text(), "Alpha");
  EXPECT_TRUE(sheet.okButton()->isEnabled());
  // With everything selected, one Backspace empties the field, which must disable OK again.
  sheet.nameField()->selectAll();
  QTest::keyClick(sheet.nameField(), Qt::Key_Backspace);
  EXPECT_FALSE(sheet.okButton()->isEnabled());
}

TEST_F(LibraryFixture, PickerJoinsSeveralNamesAndReturnsOnlyListedProfiles) {
  add("One.PPF");
  add("Two.PPF");
  ProfileSelectWindowController picker(library());
  picker.addDefault(false);
  picker.setAllowsMultipleSelectionOnTableView(true);
  picker.createProfileList();
  picker.show();
  selectRows(picker.profileTable(), {0, 1});
  // Each name is quoted and followed by a space, the last one included.
  EXPECT_EQ(picker.profileName(), "\"One\" \"Two\" ");
  selectRows(picker.profileTable(), {});
  EXPECT_EQ(picker.profileName(), "");
  EXPECT_FALSE(picker.okButton()->isEnabled());
  struct Case {
    const char* typed;
    std::optional<QString> picked;
  };
  // Typing one gives back One, the spelling in the list. A path is not reduced to its last part,
  // so ../One finds nothing even though One is listed.
  const std::vector<Case> cases = {{"one", QString("One")},
                                   {"Unlisted", std::nullopt},
                                   {"../../x", std::nullopt},
                                   {"../One", std::nullopt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    picker.nameField()->setText(c.typed);
    EXPECT_EQ(picker.profileName(), c.typed) << "a typed name is returned as typed";
    EXPECT_EQ(picker.pickedListedProfile(), c.picked);
  }
}

TEST_F(LibraryFixture, ExportSheetSwitchesListsWithTheVersion) {
  add("Measured.PPF");
  add("Typed.PPF", {.profileClass = 1});
  ProfileSelectForExportWindowController sheet(library());
  sheet.addDefault(false);
  sheet.createProfileList();
  sheet.show();
  EXPECT_EQ(names(sheet.rows()), (QStringList{"Measured", "Typed"}));
  selectRows(sheet.profileTable(), {0});
  EXPECT_TRUE(sheet.okButton()->isEnabled());
  sheet.versionPopUp()->setCurrentIndex(1);
  // QComboBox emits activated only when the user makes the choice, so the test calls version()
  // itself after setting the index.
  sheet.version();
  EXPECT_EQ(sheet.saveVersion(), 2);
  EXPECT_EQ(names(sheet.rows()), (QStringList{"Measured"}));
  // Measured is in both lists, yet switching still drops the selection and the name, so OK is
  // disabled until a new choice is made.
  EXPECT_EQ(sheet.profileName(), "");
  EXPECT_FALSE(sheet.okButton()->isEnabled());
}

TEST(ProfileNameRules, InPlaceRenameAndImportRefuseInTheirOwnOrder) {
  struct Case {
    const char* name;
    std::string rename;  // the in-place rename's message, empty when accepted
    bool imports;
  };
  // The two rules disagree on .dot, which an import accepts and a rename refuses. The yen sign
  // gives 10002 here but 10013 in the save sheet, while a colon gives 10013.
  const std::vector<Case> cases = {
      {"Good", "", true},
      {"CAMERA_DEFAULT", "10011", false},
      {"", "10011", false},
      {".dot", "10011", true},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ123456", "10002", false},
      {"yen\u00A5", "10002", false},
      {"a:b", "10013", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto refusal = profile_names::inPlaceRenameRefusal(QString::fromUtf8(c.name));
    EXPECT_EQ(refusal ? refusal->messageId : std::string(), c.rename);
    EXPECT_EQ(profile_names::importAccepts(QString::fromUtf8(c.name)), c.imports);
  }
  const auto list = profile_names::characterListAlert();
  EXPECT_NE(list.messageText->find("\n \\ / \u00A5 : * ? \" < > | ,"), std::string::npos);
}

TEST_F(LibraryFixture, ALargeLibraryIsListedInOrderWhateverThreadReadsEachFile) {
  // More files than one reader takes, so the reads are shared out.
  QStringList expected{"CAMERA_DEFAULT"};
  for (int i = 0; i < 600; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "P%04d", i);
    // Every seventh profile from P0003 on is version 2 and must vanish from the list: 86 of the
    // 600, leaving 514 plus the built-in one. These gaps shift the later rows, so P0004 directly
    // follows P0002. Padding to four digits makes name order equal to creation order.
    const bool older = i % 7 == 3;
    add((std::string(name) + ".PPF").c_str(), {.version = short(older ? 2 : 3), .isos = {100}});
    if (!older) expected << name;
  }
  EXPECT_EQ(names(ProfileListing::mainWindow().build(library())), expected);
}
