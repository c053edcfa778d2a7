/*
 * Runs the main window controller with its profile library on temporary folders and checks what
 * listing, selecting, dropping, importing, exporting, renaming and deleting do to the files, the
 * table rows and the alerts. The fixture puts a recording alert and a main-thread object in place
 * first, then builds the controller on a temporary bundle and device folder; teardown goes the
 * other way. Rows come from a worker, so tests list and wait before they pick a row by name. The
 * duplicate question is answered by a script of codes in the base fixture and by clicks and keys
 * on the shown dialog in the derived one.
 */
#include "app/MainWindowController.h"
#include "library/MainWindowLibrary.h"
#include "library/ProfileListTableView.h"

#include "TempDir.h"
#include "TestProfiles.h"
#include "VKRLib_Brivant.h"
#include "common/VKRUtilities.h"
#include "platform/Alert.h"
#include "platform/Bundle.h"
#include "platform/HidManager.h"
#include "platform/MainThread.h"
#include "platform/RecordingAlert.h"
#include "platform/qt/QtMainThread.h"
#include "QuestionKeys.h"
#include "suite/SuitePaths.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLineEdit>
#include <QDropEvent>
#include <QMainWindow>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// A file that cannot be opened gives an empty string, not an error, so a missing file compares as
// different from any non-empty content.
std::string bytesOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Both values start at -1 and the call's own result is not looked at, so -1 is what a caller sees
// when nothing was filled in.
short versionOf(const fs::path& path, short* profileClass = nullptr) {
  std::int16_t version = -1, cls = -1;
  VKRUtilities::getPpfProfileInfo(QString::fromStdString(path.string()), &version, &cls);
  if (profileClass) *profileClass = cls;
  return version;
}

// Members are destroyed in reverse order of declaration, so the home folder outlives the rest. The
// controller refers to the HID manager and reports to the installed alert, which is why it is
// declared after them.
class LibraryWindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The main-thread and alert objects are installed before the controller exists, so nothing it
    // does while starting meets an absent one.
    platform::MainThread::install(&mainThread);
    platform::Alert::install(&alert);
    fs::create_directories(bundle / "Resources");
    // This file is the source of the built-in CAMERA_DEFAULT row; it lies in the bundle and not in
    // the library folder, so clearing the library in a test leaves that row in the list.
    ASSERT_TRUE(vkr_test::writeTestProfile(bundle / "Resources" / "CAMERA_DEFAULT.PPF"));
    platform::Bundle::setMainFolder(bundle.path());
    fs::create_directories(library());
    app::MainWindowController::Options options;
    options.stream.deviceFolder = devices.path();
    options.splashTime = 10ms;
    // Stands in for opening a browser: it reports success and does nothing. The terminate callback
    // likewise keeps the test process running.
    options.openUrl = [](const QUrl&) { return true; };
    options.terminate = [] {};
    controller = std::make_unique<app::MainWindowController>(hid, options);
    controller->awakeFromNib();
    if (!scriptsDuplicatePanel()) return;
    // Notes the second text it is given, then hands out the codes from the front. With answers {2,
    // 0} the first question gets 2, the second 0 and a third would get 3, the code that stops the
    // run, so an unplanned question never replaces a file.
    lib().setPanels({.duplicatePanel = [this](const QString&, const QString& second) {
      asked.push_back(second.toStdString());
      const int code = answers.empty() ? 3 : answers.front();
      if (!answers.empty()) answers.erase(answers.begin());
      return code;
    }});
  }
  // The duplicate panel answers the scripted codes; false: the real panel is shown.
  virtual bool scriptsDuplicatePanel() const { return true; }
  // The controller goes first, and objects it left to deleteLater are deleted by the flush while
  // the alert and main-thread objects are still installed. Uninstalling those earlier would let
  // late destructors run without them.
  void TearDown() override {
    controller.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    platform::Bundle::setMainFolder({});
    platform::Alert::install(nullptr);
    platform::MainThread::install(nullptr);
  }

  fs::path library() const { return suite::profileLibraryFolder(); }
  app::MainWindowLibrary& lib() { return controller->library(); }
  // A failed ASSERT returns from this helper only; the test is marked as failed but its body goes
  // on.
  void add(const std::string& file, vkr_test::TestProfileSpec spec = {}) {
    ASSERT_TRUE(vkr_test::writeTestProfile(library() / file, spec));
  }
  // Rebuilds the library list and waits for the rows to arrive from the worker.
  std::vector<std::string> listed() {
    // The spy is connected before the rebuild starts, so the signal cannot slip by. The wait
    // counts only signals emitted while it runs, which works because the rows arrive through the
    // event loop.
    QSignalSpy changed(&lib(), &app::MainWindowLibrary::profileListChanged);
    lib().createProfileList();
    EXPECT_TRUE(changed.wait(30000));
    std::vector<std::string> names;
    for (const auto& row : lib().profileArray()) names.push_back(row._profileName.toStdString());
    return names;
  }
  // Gives the IDs of the alerts recorded since the test began, in order. Nothing clears them
  // between the rounds of a loop, so a test that loops has to compare with an earlier count.
  std::vector<std::string> alerts() const {
    std::vector<std::string> ids;
    for (const auto& r : alert.requests()) ids.push_back(r.messageId);
    return ids;
  }
  ProfileListTableView* table(const char* name) {
    return controller->window()->findChild<ProfileListTableView*>(name);
  }
  // Lists again first, so that the index found in the array fits the rows now in the table. A name
  // that is not listed selects nothing and reports nothing.
  void selectLibraryRow(const std::string& name) {
    listed();
    for (std::size_t i = 0; i < lib().profileArray().size(); ++i)
      if (lib().profileArray()[i]._profileName.toStdString() == name)
        table("_profileList")->selectRow(static_cast<int>(i));
  }
  // Only the meter ID is set; no device is opened here. The slot lists are emptied before they are
  // built again, since their length depends on the ID and rows of an earlier meter must not stay.
  void connectMeter(int meterID) {
    controller->liveMediaData().setConnectionMeterID(meterID);
    lib().clearSlotLists();
    lib().createSelectedProfileList();
    lib().createCurrentProfileList();
  }

  vkr_test::TempXdgHome home;
  vkr_test::TempDir bundle{"velmora-bundle"};
  vkr_test::TempDir devices{"velmora-dev"};
  platform::QtMainThread mainThread;
  platform::RecordingAlert alert;
  platform::InProcessHidManager hid;
  std::unique_ptr<app::MainWindowController> controller;
  // Codes for the scripted panel, used up from the front. As the import cases show, 0 replaces one
  // file, 1 replaces this and all later ones, 2 skips and 3 stops.
  std::vector<int> answers;
  std::vector<std::string> asked;
};

}  // namespace

// Of the files added, only the two with .PPF or .ppf, version 3 and an acceptable name are listed.
// The mixed-case extension, the text file, the version 2 profile, the 32-character name and the
// name with a comma drop out. The expected order is by name, not the order of adding.
TEST_F(LibraryWindowTest, ListsVersion3ProfilesOfBothExtensionSpellingsAfterTheBuiltInRow) {
  add("upper.PPF");
  add("lower.ppf");
  add("Mixed.pPf");
  add("other.txt");
  add("older.PPF", {.version = 2});
  add("ABCDEFGHIJKLMNOPQRSTUVWXYZ123456.PPF");
  add("with,comma.PPF");
  EXPECT_EQ(listed(), (std::vector<std::string>{"CAMERA_DEFAULT", "lower", "upper"}));
}

TEST_F(LibraryWindowTest, SlotListsFollowTheMetersFamily) {
  struct Case {
    int meterID;
    int rows;
  };
  // IDs 2 and 3 have three slots, the others ten, so the last label is "No.03:" or "No.10:".
  for (const Case c : {Case{2, 3}, Case{3, 3}, Case{10, 10}, Case{13, 10}, Case{20, 10}}) {
    SCOPED_TRACE(c.meterID);
    connectMeter(c.meterID);
    ASSERT_EQ(lib().selectedProfileArray().size(), std::size_t(c.rows));
    EXPECT_EQ(lib().selectedProfileArray().front()._profileNo, "No.01:");
    EXPECT_EQ(lib().currentProfileArray().back()._profileNo, QString::asprintf("No.%02d:", c.rows));
    // The flag _isInvalid reads the other way round from its name: it is false for an empty slot
    // and true once a profile has been put in.
    EXPECT_FALSE(lib().currentProfileArray().front()._isInvalid);
  }
}

TEST_F(LibraryWindowTest, SelectingPutsTheProfileIntoTheSlotOrSaysItCannotBeRead) {
  add("Good.PPF");
  connectMeter(2);
  selectLibraryRow("CAMERA_DEFAULT");
  table("_selectedProfileList")->selectRow(0);
  lib().selectProfile();
  EXPECT_EQ(lib().selectedProfileArray()[0]._profileName, "CAMERA_DEFAULT");
  // The built-in profile is taken from the bundle's Resources, so its path must not be made from
  // the library folder.
  EXPECT_EQ(lib().selectedProfileArray()[0]._profilePath.toStdString(),
            (bundle / "Resources" / "CAMERA_DEFAULT.PPF").string());
  EXPECT_TRUE(lib().selectedProfileArray()[0]._isInvalid);

  selectLibraryRow("Good");
  // The damage comes after the listing on purpose: selecting by name lists again, so the row has
  // to be selected while the file still reads. The temporary stream closes at the end of this
  // statement, so the bytes are on disk before the profile is put into the slot.
  std::ofstream(library() / "Good.PPF", std::ios::trunc) << "damaged after listing";
  table("_selectedProfileList")->selectRow(1);
  lib().selectProfile();
  EXPECT_EQ(alerts(), (std::vector<std::string>{"10015"}));
  // A refused profile leaves its slot empty; neither the name nor the filled mark is set.
  EXPECT_FALSE(lib().selectedProfileArray()[1]._isInvalid);
  EXPECT_TRUE(lib().selectedProfileArray()[1]._profileName.isEmpty());
}

// The dropped item carries the source table, slot label, name and path, and the last argument is
// the target row counted from 0. Row 1 is therefore the slot labelled "No.02:".
TEST_F(LibraryWindowTest, DropsMoveProfilesBetweenSlotsAndTakePathsFromTheLibrary) {
  add("Alpha.PPF");
  add("Beta.PPF");
  connectMeter(2);
  const std::string alpha = (library() / "Alpha.PPF").string();
  // Returns a copy of the row, read afresh on each call, so every check sees the state after the
  // latest drop.
  auto slot = [&](int i) { return lib().selectedProfileArray()[std::size_t(i)]; };
  // Library to slot 1: the path is the library's own, whatever the payload says.
  lib().acceptDrop({"_profileListView", "", "Alpha", "/etc/passwd"}, 0);
  EXPECT_EQ(slot(0)._profilePath.toStdString(), alpha);
  EXPECT_TRUE(slot(0)._isInvalid);
  // Slot 1 onto slot 2 moves it.
  lib().acceptDrop({"_selectedProfileListView", "No.01:", "Alpha", alpha.c_str()}, 1);
  EXPECT_FALSE(slot(0)._isInvalid);
  EXPECT_EQ(slot(1)._profileName, "Alpha");
  // Onto itself: as it was.
  lib().acceptDrop({"_selectedProfileListView", "No.02:", "Alpha", alpha.c_str()}, 1);
  EXPECT_EQ(slot(1)._profileName, "Alpha");
  // An empty slot onto a filled one empties both.
  lib().acceptDrop({"_selectedProfileListView", "No.01:", "", ""}, 1);
  EXPECT_FALSE(slot(1)._isInvalid);
  EXPECT_FALSE(slot(0)._isInvalid);
  // Names that are no listed profile, or no profile name at all, land nowhere.
  for (const char* name : {"Missing", "../Alpha", "a,b"}) {
    lib().acceptDrop({"_profileListView", "", name, alpha.c_str()}, 2);
    EXPECT_FALSE(slot(2)._isInvalid) << name;
  }
}

// The data has the table's own MIME type but bytes that no table of the window wrote, and it comes
// without a drag source. The type alone must not be enough to change a slot.
TEST_F(LibraryWindowTest, DropsFromOutsideOurTablesAreRefused) {
  add("Alpha.PPF");
  connectMeter(2);
  auto* target = table("_selectedProfileList");
  controller->window()->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(controller->window(), 30000));
  QMimeData data;
  data.setData(ProfileListTableView::kRowsMimeType, QByteArray("garbage from elsewhere"));
  // The window is shown first so that the row has a real position; the middle of row 0 makes slot
  // 1 the target that must stay empty. The event goes to the viewport, where item views take their
  // drops.
  const QPoint at = target->visualRect(target->model()->index(0, 0)).center();
  QDropEvent drop(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target->viewport(), &drop);
  EXPECT_FALSE(drop.isAccepted());
  EXPECT_FALSE(lib().selectedProfileArray()[0]._isInvalid);
}

TEST_F(LibraryWindowTest, ImportUpgradesVersion2AndAsksAboutDuplicates) {
  vkr_test::TempDir source{"velmora-import"};
  for (const char* name : {"One.PPF", "Two.PPF", "Three.PPF"})
    ASSERT_TRUE(vkr_test::writeTestProfile(source / name, {.version = 2}));
  struct Case {
    const char* what;
    std::vector<int> answers;
    int asked;
    bool secondReplaced, thirdReplaced;
  };
  // One.PPF is new, the other two exist already. Code 1 at Two also settles Three, so one question
  // is asked. With 2 then 0, Two is skipped and Three replaced after two questions. Code 3 at Two
  // ends the run before Three is reached.
  const std::vector<Case> cases = {
      {"replace all", {1}, 1, true, true},
      {"skip, then replace", {2, 0}, 2, false, true},
      {"stop", {3}, 1, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(library());
    fs::create_directories(library());
    // "two.ppf" differs from the imported "Two.PPF" only in case, which must count as the same
    // profile even on a file system that tells the two apart.
    for (const char* name : {"two.ppf", "Three.PPF"}) std::ofstream(library() / name) << "old";
    answers = c.answers;
    asked.clear();
    lib().importFiles({QString::fromStdString((source / "One.PPF").string()),
                       QString::fromStdString((source / "Two.PPF").string()),
                       QString::fromStdString((source / "Three.PPF").string())});
    EXPECT_EQ(int(asked.size()), c.asked);
    short profileClass = -1;
    // One.PPF comes before the first question, so it is imported and raised to version 3 in each
    // case, the stopped one included.
    EXPECT_EQ(versionOf(library() / "One.PPF", &profileClass), 3);
    EXPECT_EQ(profileClass, 0);
    EXPECT_EQ(versionOf(source / "One.PPF"), 2) << "the source is untouched";
    // The existing "two.ppf" keeps its real name; no twin "Two.PPF" is made.
    EXPECT_FALSE(fs::exists(library() / "Two.PPF"));
    EXPECT_EQ(bytesOf(library() / "two.ppf") != "old", c.secondReplaced);
    EXPECT_EQ(bytesOf(library() / "Three.PPF") != "old", c.thirdReplaced);
  }
  EXPECT_NE(asked.front().find("Two"), std::string::npos);
  // The last case stopped half-way, and the menu must be usable again after that too.
  EXPECT_TRUE(controller->menuActive());
}

// The first name matches the built-in profile when case is ignored. It raises an alert and ends
// the whole import, so Later.PPF, which is fine by itself, is not copied either.
TEST_F(LibraryWindowTest, ImportStopsAtRefusedNamesAndAtTheLibrarysOwnFile) {
  vkr_test::TempDir source{"velmora-import"};
  ASSERT_TRUE(vkr_test::writeTestProfile(source / "camera_default.PPF"));
  ASSERT_TRUE(vkr_test::writeTestProfile(source / "Later.PPF"));
  lib().importFiles({QString::fromStdString((source / "camera_default.PPF").string()),
                     QString::fromStdString((source / "Later.PPF").string())});
  EXPECT_EQ(alerts(), (std::vector<std::string>{"10016"}));
  EXPECT_FALSE(fs::exists(library() / "Later.PPF"));

  add("Mine.PPF");
  const std::string before = bytesOf(library() / "Mine.PPF");
  fs::create_symlink(library() / "Mine.PPF", source / "Mine.PPF");
  // The library's own file, reached through a link or another spelling: nothing is copied
  // over it, and the only copy stays.
  for (const std::string& spelling :
       {(source / "Mine.PPF").string(), library().string() + "//Mine.PPF"}) {
    lib().importFiles({QString::fromStdString(spelling)});
    EXPECT_EQ(bytesOf(library() / "Mine.PPF"), before);
  }
  // The match with the library's own file is found before the duplicate question; otherwise a
  // replace answer could truncate the file that is being read.
  EXPECT_TRUE(asked.empty());
}

TEST_F(LibraryWindowTest, TheRealDuplicatePanelStopsOnEscape) {
  vkr_test::TempDir source{"velmora-import"};
  ASSERT_TRUE(vkr_test::writeTestProfile(source / "Dup.PPF"));
  std::ofstream(library() / "Dup.PPF") << "old";
  // A controller of its own has the desktop's panel, not the scripted one.
  controller.reset();
  app::MainWindowController::Options options;
  options.stream.deviceFolder = devices.path();
  options.terminate = [] {};
  controller = std::make_unique<app::MainWindowController>(hid, options);
  bool shown = false;
  // The import blocks while the panel is open, so the key press is scheduled beforehand and runs
  // inside the panel's event loop. The flag is set only if the active dialog holds the fourth
  // answer button, which tells the duplicate panel from another dialog.
  QTimer::singleShot(100ms, [&] {
    if (QWidget* panel = QApplication::activeModalWidget()) {
      shown = panel->findChild<QPushButton*>("_dupAlertBt4") != nullptr;
      QTest::keyClick(panel, Qt::Key_Escape);
    }
  });
  lib().importFiles({QString::fromStdString((source / "Dup.PPF").string())});
  EXPECT_TRUE(shown);
  EXPECT_EQ(bytesOf(library() / "Dup.PPF"), "old");
}

// Four profiles go through one export to version 2: one that must be clipped and thinned, two that
// are refused, and one that passes as it is. The last stands after the refused ones, so its
// presence shows that a refusal does not end the run.
TEST_F(LibraryWindowTest, Version2ExportKeepsOldSpeedsAndClipsTheClippingPoints) {
  vkr_test::TempDir out{"velmora-export"};
  // Shots a stop apart from 8 stops under to 8 over, so that the curves reach past +7 EV.
  std::vector<int> shutters;
  // Three steps make a stop, so 9 to 57 gives 17 shots with 33 in the middle: 9 lies (9 - 33) / 3
  // = -8 stops from it and 57 lies +8.
  for (int step = 9; step <= 57; step += 3) shutters.push_back(step);
  add("Wide.PPF",
      {.patchType = 2, .isos = {400, 12800}, .shutters = shutters, .drp = 7.5, .cpp = 8.5});
  // Both speeds are ones that version 2 leaves out, so no element would remain and no file is
  // made. Wide.PPF also has ISO 12800, but keeps its ISO 400 element.
  add("High.PPF", {.isos = {12800, 25600}});
  add("Typed.PPF", {.profileClass = 1});
  add("Inside.PPF", {.isos = {400}});
  ProfileObject wide, high, typed, inside;
  wide._profileName = "Wide";
  high._profileName = "High";
  typed._profileName = "Typed";
  inside._profileName = "Inside";
  lib().exportProfiles({wide, high, typed, inside}, 2, QString::fromStdString(out.path().string()));
  EXPECT_EQ(alerts(), (std::vector<std::string>{"06026", "06027"}));
  EXPECT_FALSE(fs::exists(out / "High.PPF"));
  EXPECT_FALSE(fs::exists(out / "Typed.PPF"));

  VKRLib_BrivantPatchParameter back;
  VKRLib_PathSpecA spec((out / "Wide.PPF").string().c_str());
  ASSERT_EQ(VKRLib_Brivant::ReadPatchParamFile(&spec, &back), 0);
  EXPECT_EQ(back.version, 2);
  int count = 0;
  back.GetElementCount(&count);
  EXPECT_EQ(count, 1) << "ISO 12800 is left out";
  VKRLib_BrivantPatchIdentifier id;
  id.SetISOSpeed(400);
  VKRLib_Vector2 cpm, drm, drp, cpp;
  double center = 0;
  ASSERT_EQ(back.GetExpMeterValue(id, VKRLib_BrivantTypeDefine::BRIVANT_MEASUREMENT_IL, &cpm, &drm,
                                  &drp, &cpp, &center),
            0);
  // CPP beyond +7 EV lands at +7 with the level the curves give there; DRP, beyond it
  // then, takes the same point.
  EXPECT_DOUBLE_EQ(cpp.x, 7.0);
  double level = 0;
  VKRLib_CurveSet curves, curves4Cnv;
  ASSERT_EQ(
      back.GetComponent(id, VKRLib_BrivantTypeDefine::BRIVANT_MEASUREMENT_IL, &curves, &curves4Cnv),
      0);
  // Works out the level at +7 EV from the exported file's own curves, so the clipped point is
  // checked against what a reader of that file would compute, not against a fixed number.
  ASSERT_EQ(back.Cnv_EV2Level(id, VKRLib_BrivantTypeDefine::BRIVANT_MEASUREMENT_IL, &level, 7.0,
                              curves4Cnv),
            0);
  EXPECT_NEAR(cpp.y, level, 1e-9);
  // DRP was 7.5 and CPP 8.5, both past the limit, so the two meet at 7.0. CPM at -3.3 is within it
  // and stays.
  EXPECT_DOUBLE_EQ(drp.x, cpp.x);
  EXPECT_DOUBLE_EQ(cpm.x, -3.3);
  // The same ISO, inside the limits already, is written unchanged.
  VKRLib_BrivantPatchParameter unchanged;
  VKRLib_PathSpecA insideSpec((out / "Inside.PPF").string().c_str());
  ASSERT_EQ(VKRLib_Brivant::ReadPatchParamFile(&insideSpec, &unchanged), 0);
  ASSERT_EQ(unchanged.GetExpMeterValue(id, VKRLib_BrivantTypeDefine::BRIVANT_MEASUREMENT_IL, &cpm,
                                       &drm, &drp, &cpp, &center),
            0);
  EXPECT_DOUBLE_EQ(cpm.x, -3.3);
  EXPECT_DOUBLE_EQ(cpp.x, 3.1);
}

// Source and destination are the same file here. It must be noticed before the duplicate question,
// as writing over it would destroy the profile being exported.
TEST_F(LibraryWindowTest, ExportIntoTheLibraryItselfStopsAtTheFirstProfile) {
  add("Mine.PPF");
  const std::string before = bytesOf(library() / "Mine.PPF");
  ProfileObject mine;
  mine._profileName = "Mine";
  lib().exportProfiles({mine}, 3, QString::fromStdString(library().string()));
  EXPECT_EQ(bytesOf(library() / "Mine.PPF"), before);
  EXPECT_TRUE(asked.empty());
}

TEST_F(LibraryWindowTest, InPlaceRenameFollowsTheRules) {
  struct Case {
    const char* typed;
    std::string alert;
    const char* fileAfter;  // the file Alpha's profile is in afterwards
  };
  // "ALPHA" is allowed because the only file it clashes with is the one being renamed.
  // "camera_default" is refused whatever its case, as the built-in name is reserved. A typed
  // extension is taken off and .PPF put on, so "Renamed.ppf" gives Renamed.PPF and not a doubled
  // ending.
  const std::vector<Case> cases = {
      {"Alpha", "", "Alpha.PPF"},
      {"ALPHA", "", "ALPHA.PPF"},
      {"Twin", "10003", "Alpha.PPF"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ123456", "10002", "Alpha.PPF"},
      {"a,b", "10013", "Alpha.PPF"},
      {".dot", "10011", "Alpha.PPF"},
      {"camera_default", "10011", "Alpha.PPF"},
      {"Renamed.ppf", "", "Renamed.PPF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    fs::remove_all(library());
    fs::create_directories(library());
    add("Alpha.PPF");
    // A different profile with the very same bytes is still another profile.
    fs::copy_file(library() / "Alpha.PPF", library() / "Twin.PPF");
    // Alerts pile up over the rounds, so only a count above this one means that this rename raised
    // one; the last ID is then its alert.
    const auto before = alert.requests().size();
    selectLibraryRow("Alpha");
    lib().renameTo(c.typed, table("_profileList")->selectedRow());
    EXPECT_EQ(alert.requests().size() > before ? alerts().back() : std::string(), c.alert);
    EXPECT_TRUE(fs::exists(library() / c.fileAfter));
    EXPECT_TRUE(fs::exists(library() / "Twin.PPF"));
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(library())) ++files;
    // Exactly two files means that the old name is gone after a rename and that no extra copy is
    // left behind.
    EXPECT_EQ(files, 2u);
  }
  listed();
  // Row 0 is the built-in profile, and "Renamed" sorts before "Twin".
  EXPECT_EQ(lib().profileArray()[1]._profileName, "Renamed");
}

TEST_F(LibraryWindowTest, DeleteMovesToTheTrashUnderAFreeNameOrSaysItFailed) {
  const fs::path trash = home.dataHome() / "Trash" / "files";
  fs::create_directories(trash);
  // With N, N-1 and N-2 taken, the first free name is N-3. What is already in the trash must not
  // be overwritten.
  for (const char* taken : {"N.PPF", "N-1.PPF", "N-2.PPF"}) std::ofstream(trash / taken) << "old";
  add("N.PPF");
  selectLibraryRow("N");
  lib().deletProfile();
  EXPECT_TRUE(fs::exists(trash / "N-3.PPF"));
  EXPECT_FALSE(fs::exists(library() / "N.PPF"));
  EXPECT_TRUE(alerts().empty());
  // The file has just gone to the trash, so deleting by the same name fails and says so. The
  // built-in profile is refused as well.
  EXPECT_FALSE(lib().deleteProfileNamed("N"));
  EXPECT_EQ(alerts(), (std::vector<std::string>{"10017"}));
  EXPECT_FALSE(lib().deleteProfileNamed("CAMERA_DEFAULT"));
}

namespace {

// The library window with the real duplicate panel of the desktop.
class RealPanelTest : public LibraryWindowTest {
protected:
  // SetUp asks this before it sets the scripted panel. By then the object is fully constructed, so
  // this override is the one called and the desktop panel stays in use.
  bool scriptsDuplicatePanel() const override { return false; }

  // The shown duplicate panel: the dialog holding the four answer buttons.
  static QDialog* shownPanel() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible() && d->findChild<QPushButton*>("_dupAlertBt1"))
        return d;
    return nullptr;
  }
  // Answers each panel as it shows, in turn: a button clicked by the mouse, or a key.
  struct Answer {
    // When a button is named the key is ignored, so {"_dupAlertBt1"} is a click although the key
    // keeps its default of Escape.
    const char* button = nullptr;  // clicked when set
    vkr_test::Key key = vkr_test::Key::Escape;
  };
  // Answers each panel as it shows, in turn, for as long as it lives.
  class PanelAnswers {
  public:
    // Looks for a visible panel every 5 ms. The import or export blocks in the panel's modal loop,
    // and the timer still fires there, so the answers have to be set up before the call.
    explicit PanelAnswers(std::vector<Answer> answers) : _answers(std::move(answers)) {
      QObject::connect(&_timer, &QTimer::timeout, [this] {
        QDialog* panel = shownPanel();
        // Once the answers are used up, a further panel would stay open and block the run, so a
        // test has to give one answer for each panel that can appear.
        if (!panel || _shown >= static_cast<int>(_answers.size())) return;
        const Answer a = _answers[static_cast<std::size_t>(_shown++)];
        if (a.button)
          QTest::mouseClick(panel->findChild<QPushButton*>(a.button), Qt::LeftButton);
        else
          vkr_test::press(*panel, a.key);
      });
      _timer.start(5);
    }
    int shown() const { return _shown; }

  private:
    std::vector<Answer> _answers;
    QTimer _timer;
    // Serves both as the index of the next answer and as the number of panels answered so far.
    int _shown = 0;
  };
};

}  // namespace

// Import and export of two profiles that both exist at the destination, the first panel
// answered in each way the user can, the second (when asked) by Escape: the destination's
// bytes are the source's after a replace and unchanged otherwise; Stop and every dismissal
// end the run.
TEST_F(RealPanelTest, EveryAnswerOfTheDuplicatePanel) {
  struct Row {
    RealPanelTest::Answer first;
    const char* outcome;  // A and B at the destination, then how many panels were shown
  };
  // The buttons stand for replace, replace all, skip and stop. After the first, A is replaced and
  // B's panel gets Escape, hence "A replaced, B kept, 2 asked"; after the second, B is replaced
  // without a question. Return acts as the first button, while Escape and the close box act as
  // stop.
  const Row rows[] = {
      {{"_dupAlertBt1"}, "A replaced, B kept, 2 asked"},
      {{"_dupAlertBt2"}, "A replaced, B replaced, 1 asked"},
      {{"_dupAlertBt3"}, "A kept, B kept, 2 asked"},
      {{"_dupAlertBt4"}, "A kept, B kept, 1 asked"},
      {{nullptr, vkr_test::Key::Return}, "A replaced, B kept, 2 asked"},
      {{nullptr, vkr_test::Key::Escape}, "A kept, B kept, 1 asked"},
      {{nullptr, vkr_test::Key::CloseBox}, "A kept, B kept, 1 asked"},
  };
  const fs::path outside = home.dataHome() / "outside";
  for (const bool exporting : {false, true}) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(exporting ? "export " : "import ") + row.outcome);
      fs::remove_all(outside);
      fs::create_directories(outside);
      fs::remove_all(library());
      fs::create_directories(library());
      // The source side holds newer profiles than the destination side.
      const fs::path from = exporting ? library() : outside;
      const fs::path to = exporting ? outside : library();
      for (const char* name : {"A.PPF", "B.PPF"}) {
        // The changed clipping point makes the source bytes differ from those at the destination.
        // Without a difference, "replaced" and "kept" could not be told apart.
        ASSERT_TRUE(vkr_test::writeTestProfile(from / name, {.cpm = -3.0}));
        ASSERT_TRUE(vkr_test::writeTestProfile(to / name));
      }
      // A and B are written from the same settings on each side, so A's bytes serve as the measure
      // for both files. Anything equal to neither shows up as "changed".
      const std::string source = bytesOf(from / "A.PPF"), old = bytesOf(to / "A.PPF");
      ASSERT_NE(source, old);
      auto state = [&](const char* name) {
        const std::string now = bytesOf(to / name);
        return now == source ? "replaced" : now == old ? "kept" : "changed";
      };
      PanelAnswers panels({row.first, {nullptr, vkr_test::Key::Escape}});
      if (exporting) {
        listed();
        std::vector<ProfileObject> chosen(2);
        chosen[0]._profileName = "A";
        chosen[1]._profileName = "B";
        // Exporting as version 3, the version the profiles already have, is what allows a
        // byte-for-byte comparison with the source.
        lib().exportProfiles(chosen, 3, QString::fromStdString(outside.string()));
      } else {
        lib().importFiles({QString::fromStdString((outside / "A.PPF").string()),
                           QString::fromStdString((outside / "B.PPF").string())});
      }
      const std::string outcome = std::string("A ") + state("A.PPF") + ", B " + state("B.PPF") +
                                  ", " + std::to_string(panels.shown()) + " asked";
      EXPECT_EQ(outcome, row.outcome);
      EXPECT_EQ(shownPanel(), nullptr);
      EXPECT_TRUE(alerts().empty());
    }
  }
}

// The in-place rename ended as the user ends it: Return, Tab and a click elsewhere rename the
// profile that was edited, and only it; Escape renames nothing and says nothing.
TEST_F(LibraryWindowTest, InPlaceRenameThroughTheTablesEditor) {
  struct Row {
    const char* end;
    std::vector<std::string> listedAfter;
  };
  const Row rows[] = {
      {"Return", {"CAMERA_DEFAULT", "Beta", "Gamma", "Zed"}},
      {"Tab", {"CAMERA_DEFAULT", "Beta", "Gamma", "Zed"}},
      {"click", {"CAMERA_DEFAULT", "Beta", "Gamma", "Zed"}},
      {"Escape", {"CAMERA_DEFAULT", "Alpha", "Beta", "Gamma"}},
  };
  controller->window()->show();
  QApplication::setActiveWindow(controller->window());
  // Keyboard focus needs an active window; without it the editor's keys and its loss of focus
  // would not behave as they do for a user.
  ASSERT_TRUE(QTest::qWaitForWindowActive(controller->window()));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.end);
    fs::remove_all(library());
    fs::create_directories(library());
    for (const char* name : {"Alpha.PPF", "Beta.PPF", "Gamma.PPF"}) add(name);
    selectLibraryRow("Alpha");
    ProfileListTableView* view = table("_profileList");
    // Created after the listing done by the selection, so it counts only the change that the
    // rename causes.
    QSignalSpy changed(&lib(), &app::MainWindowLibrary::profileListChanged);
    lib().renameProfile();
    QLineEdit* editor = view->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->isVisible());
    // The typed text has to replace "Alpha" entirely, which relies on the editor opening with its
    // text selected; otherwise the result would be "AlphaZed".
    QTest::keyClicks(editor, "Zed");
    const std::string end = row.end;
    if (end == "Return") QTest::keyClick(editor, Qt::Key_Return);
    if (end == "Tab") QTest::keyClick(editor, Qt::Key_Tab);
    if (end == "Escape") QTest::keyClick(editor, Qt::Key_Escape);
    if (end == "click") {
      // Another profile of the list (the slot lists stay disabled without a meter).
      const int last = view->model()->rowCount() - 1;
      const QRect other = view->visualRect(view->model()->index(last, 0));
      QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, other.center());
    }
    QCoreApplication::processEvents();
    // The list may already have changed while events were processed, and a wait counts only later
    // signals, so the count is looked at first. Escape changes nothing, so there is nothing to
    // wait for.
    if (end != "Escape") EXPECT_TRUE(changed.count() > 0 || changed.wait(5000));
    EXPECT_EQ(listed(), row.listedAfter);
    EXPECT_TRUE(alerts().empty());
    // No editor is left open on another row.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (QLineEdit* e : view->findChildren<QLineEdit*>()) EXPECT_FALSE(e->isVisible());
  }
}

// The main window's mode-selection sheets and the library's picker: dismissing one closes it
// and opens nothing.
TEST_F(LibraryWindowTest, DismissingAModeSheetOrThePickerOpensNothing) {
  add("Alpha.PPF");
  listed();
  controller->window()->show();
  struct Row {
    const char* menuItem;  // opens the sheet
    const char* sheet;     // the sheet's object name
  };
  const Row rows[] = {{"_kCreatProfireMenuItem", "SelectProfileTypeSheet"},
                      {"_kViewProfireMenuItem", "SelectViewProfileModeSheet"},
                      {"_kEditProfireMenuItem", "SelectProfileEditModeSheet"},
                      {"_kRenameProfileMenuItem", "ProfileSelectWindow"},
                      {"_kDeleteProfileMenuItem", "ProfileSelectWindow"}};
  for (const Row& row : rows) {
    for (const vkr_test::Key key : {vkr_test::Key::Escape, vkr_test::Key::CloseBox}) {
      SCOPED_TRACE(std::string(row.menuItem) + " / " + vkr_test::nameOf(key));
      if (std::string(row.sheet) == "ProfileSelectWindow") selectLibraryRow("Alpha");
      // The enabled state is worked out again after the selection; the rename and delete commands
      // are tried with a library row selected.
      controller->refreshMenuItems();
      ASSERT_TRUE(controller->menuItem(row.menuItem)->isEnabled());
      controller->menuItem(row.menuItem)->trigger();
      QDialog* sheet = nullptr;
      // A sheet closed in an earlier round may still exist under the same name, so the visible one
      // is taken.
      for (QDialog* d : controller->window()->findChildren<QDialog*>(row.sheet))
        if (d->isVisible()) sheet = d;
      ASSERT_NE(sheet, nullptr);
      vkr_test::press(*sheet, key);
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      for (QDialog* d : controller->window()->findChildren<QDialog*>())
        EXPECT_FALSE(d->isVisible()) << d->objectName().toStdString();
      EXPECT_TRUE(controller->window()->isVisible());
      EXPECT_EQ(listed(), (std::vector<std::string>{"CAMERA_DEFAULT", "Alpha"}));
      EXPECT_TRUE(controller->menuItem("_kCreatProfireMenuItem")->isEnabled());
    }
  }
}

// The picker's Return road, on the delete command: Return, and Tab then Return, from a typed
// name are its OK (the default), so that profile goes to the trash and no other; with the name
// field empty OK is disabled and Return leaves the sheet open with every profile in place.
TEST_F(LibraryWindowTest, ReturnOnThePickerIsItsOk) {
  struct Row {
    vkr_test::Key key;
    const char* typed;
    bool deletes;
  } rows[] = {{vkr_test::Key::Return, "Alpha", true},
              {vkr_test::Key::TabReturn, "Beta", true},
              {vkr_test::Key::Return, "", false}};
  add("Alpha.PPF");
  add("Beta.PPF");
  add("Gamma.PPF");
  listed();
  controller->window()->show();
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(vkr_test::nameOf(row.key)) + " / '" + row.typed + "'");
    // Gamma is selected in the table while another name is typed, so its survival shows that the
    // picker's field decides and not the table's selection.
    selectLibraryRow("Gamma");
    controller->refreshMenuItems();
    ASSERT_TRUE(controller->menuItem("_kDeleteProfileMenuItem")->isEnabled());
    controller->menuItem("_kDeleteProfileMenuItem")->trigger();
    // An accepted sheet may be deleted by the flush below. The guarded pointer then becomes null,
    // so the later checks do not touch a dead dialog.
    QPointer<QDialog> sheet;
    for (QDialog* d : controller->window()->findChildren<QDialog*>("ProfileSelectWindow"))
      if (d->isVisible()) sheet = d;
    ASSERT_NE(sheet, nullptr);
    auto* name = qobject_cast<QLineEdit*>(sheet->focusWidget());
    ASSERT_NE(name, nullptr);
    name->clear();
    QTest::keyClicks(name, row.typed);
    vkr_test::press(*sheet, row.key);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(sheet && sheet->isVisible(), !row.deletes);
    const std::string file = std::string(row.typed) + ".PPF";
    if (row.deletes) EXPECT_FALSE(fs::exists(library() / file));
    // In the round with the empty name the sheet is still open; it is dismissed so that it does
    // not remain over the window.
    if (sheet && sheet->isVisible()) vkr_test::press(*sheet, vkr_test::Key::Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  EXPECT_EQ(listed(), (std::vector<std::string>{"CAMERA_DEFAULT", "Gamma"}));
  EXPECT_TRUE(fs::exists(library() / "Gamma.PPF"));
  EXPECT_TRUE(alerts().empty());
}

// Edit ▸ Cut, Copy and Paste act on the text field that has the focus: here the name editor of
// the library table.
TEST_F(LibraryWindowTest, EditMenuActsOnTheFocusedField) {
  add("Alpha.PPF");
  controller->window()->show();
  QApplication::setActiveWindow(controller->window());
  ASSERT_TRUE(QTest::qWaitForWindowActive(controller->window()));
  selectLibraryRow("Alpha");
  lib().renameProfile();
  QLineEdit* editor = table("_profileList")->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  editor->setFocus();
  editor->selectAll();
  QAction* cut = controller->menuItem("_kCuteMenuItem");
  QAction* copy = controller->menuItem("_kCopyMenuItem");
  QAction* paste = controller->menuItem("_kPasteMenuItem");
  // Refreshed only after the field has focus and a selection, so that the three items are judged
  // by that state.
  controller->refreshMenuItems();
  for (QAction* item : {cut, copy, paste}) EXPECT_TRUE(item->isEnabled());
  copy->trigger();
  EXPECT_EQ(QApplication::clipboard()->text(), "Alpha");
  cut->trigger();
  EXPECT_EQ(editor->text(), "");
  // Cut left the clipboard holding "Alpha" and the field empty. The cursor stands after the first
  // paste, so the second adds to it instead of replacing it.
  paste->trigger();
  paste->trigger();
  EXPECT_EQ(editor->text(), "AlphaAlpha");
  // Gives up the edit, so the profile is not renamed to the pasted text.
  QTest::keyClick(editor, Qt::Key_Escape);
}
