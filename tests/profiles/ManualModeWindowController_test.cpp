/*
 * Drives a ManualModeWindowController through its table, slider, buttons and sheets and checks
 * what reaches the profile, the saved file, the alerts and the notifications. The cell texts of
 * ProfileDataObject are tested first, without a window. The fixture opens a window as new or on a
 * file, types into cells and reads profiles back, while its counters collect notifications, beeps
 * and quit requests. An accepted entry goes from the cell to the row data and the patch parameter,
 * and Save writes that to disk. Opening has a fixed order: a file's path is set before the window
 * loads, and the edit mode before it is shown.
 */
#include "profiles/ManualModeWindowController.h"

#include "ProfileWindowTesting.h"

#include "app/MainWindowController.h"
#include "library/ProfileSaveWindowController.h"
#include "platform/NotificationCenter.h"
#include "profiles/ProfileDataObject.h"
#include "views/DeltaEvIndicationView.h"
#include "views/SliderView.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QBrush>
#include <QFont>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include <cstdlib>
#include <fstream>

using namespace profiletest;
using manual_entry::kCenter;
using manual_entry::kCPM;
using manual_entry::kCPP;
using manual_entry::kDRM;
using manual_entry::kDRP;

namespace {

// The rows go up in thirds of a stop from ISO 3 in row 0, so three rows double the speed: row 15
// is 100, row 18 is 200 and row 21 is 400. The last row follows from the same rule: 51 rows above
// ISO 100 are 17 doublings, 100 * 2^17 = 13107200.
constexpr int kIso100Row = 15;
constexpr int kIso200Row = 18;
constexpr int kIso400Row = 21;

// Counts what the window reports to the outside, so that a test can tell a save, a return to the
// main window, a refused entry and a quit apart without looking inside the controller.
class ManualWindow : public ProfileWindowFixture {
protected:
  void SetUp() override {
    ProfileWindowFixture::SetUp();
    auto& center = platform::NotificationCenter::defaultCenter();
    _tokens.push_back(center.addObserver(app::notifications::kProfileDidSaved,
                                         [this](const platform::Notification&) { ++_saved; }));
    _tokens.push_back(center.addObserver(app::notifications::kShowMainWindow,
                                         [this](const platform::Notification&) { ++_shown; }));
  }
  void TearDown() override {
    // The callbacks capture this, so the tokens are dropped while the fixture is still whole,
    // before the base class takes down its part.
    _tokens.clear();
    ProfileWindowFixture::TearDown();
  }
  // The preferences and the registry are passed as pointers and must outlive the window; the tests
  // keep their windows in locals, which are gone before the fixture is. Quit and beep become
  // counters, so a test can run through a quit without ending the process.
  ManualModeWindowController::Options manualOptions() {
    ManualModeWindowController::Options o;
    o.libraryFolder = _dir / "lib";
    o.preferences = _preferences.get();
    o.unsavedWork = &_registry;
    o.terminate = [this] { ++_terminations; };
    o.beep = [this] { ++_beeps; };
    return o;
  }
  // Opened as the main window opens it: new, or modifying the file at the path.
  std::unique_ptr<ManualModeWindowController> openNew() {
    auto w = std::make_unique<ManualModeWindowController>(manualOptions());
    w->loadWindow();
    // Mode 0 stands for a new profile; openModify uses mode 2 for an existing file.
    w->setEditMode(0);
    w->retrieveWindowPosition();
    w->showWindow();
    return w;
  }
  std::unique_ptr<ManualModeWindowController> openModify(const fs::path& file) {
    auto w = std::make_unique<ManualModeWindowController>(manualOptions());
    // A file that cannot be read ends the opening here with null, before the window is loaded, so
    // a caller has to check the pointer before using it.
    if (w->addProfireFilePathSetting(QString::fromStdString(file.string())) != 0) return nullptr;
    w->loadWindow();
    w->setEditMode(2);
    w->retrieveWindowPosition();
    w->showWindow();
    // The last step for an existing file; after it the tests expect the file's own values in the
    // table instead of the defaults.
    w->addProfileDataShow();
    return w;
  }
  static QString cell(const ManualModeWindowController& w, int row, int column) {
    return w.tableModel()->index(row, column).data().toString();
  }
  static void type(ManualModeWindowController& w, int row, int column, const QString& text) {
    typeInCell(*w.tableView(), row, column, text);
  }
  static bool read(const fs::path& file, VKRLib_BrivantPatchParameter& profile) {
    return profile_windows::readProfileFile(QString::fromStdString(file.string()), profile) == 0;
  }
  // In these tests the x of each vector is the EV distance from the centre, the number the table
  // shows in that point's column.
  struct Values {
    VKRLib_Vector2 cpm, drm, drp, cpp;
    double center = 0;
  };
  static std::optional<Values> valuesAt(const VKRLib_BrivantPatchParameter& profile, int iso,
                                        int source = 0, int method = 0) {
    Values v;
    // A non-zero result means that the profile holds no element for this source, ISO and method.
    // The empty optional lets a test tell a row that was really written from one that merely
    // displays a default or interpolated value.
    if (profile.GetExpMeterValue(profile_windows::identifierFor(source, iso), method, &v.cpm,
                                 &v.drm, &v.drp, &v.cpp, &v.center) != 0)
      return std::nullopt;
    return v;
  }
  // Saves a new window's profile under the name through the save sheet.
  static void saveAs(ManualModeWindowController& w, const QString& name) {
    QTest::mouseClick(w.saveButton(), Qt::LeftButton);
    // ASSERT_NE returns from this helper alone. If the sheet is missing, the calling test runs on
    // and fails at its own checks of the saved file.
    ASSERT_NE(w.saveSheet(), nullptr);
    QTest::keyClicks(w.saveSheet()->nameField(), name);
    QTest::mouseClick(w.saveSheet()->okButton(), Qt::LeftButton);
  }

  app::UnsavedWorkRegistry _registry;
  std::vector<platform::ObserverToken> _tokens;
  int _saved = 0, _shown = 0, _terminations = 0, _beeps = 0;
};

}  // namespace

TEST(ProfileDataObject, ValueTextsRoundToTenthsInTheLocale) {
  struct Case {
    double ev;
    const char* text;
  };
  const Case cases[] = {{-0.04, "0.0"}, {-0.05, "-0.1"}, {2.5, "+2.5"},
                        {0.04, "0.0"},  {-3.46, "-3.5"}, {10.0, "+10.0"}};
  for (bool comma : {false, true}) {
    // The default locale is global to the process, so it is set back to C after the loop;
    // otherwise later tests would get a decimal comma.
    QLocale::setDefault(localeFor(comma));
    for (const Case& c : cases) {
      ProfileDataObject row;
      row.setDataValid(true);
      row.setEv(c.ev, kCPM);
      EXPECT_EQ(row.getDataText(kCPM), inLocale(c.text, comma)) << c.ev;
    }
  }
  QLocale::setDefault(QLocale::c());
  // A row shows no text until it is marked valid, and a valid one still answers a column past the
  // five values with an empty text. Without setEv, a valid row carries the defaults, here -2.5 for
  // DRM.
  ProfileDataObject invalid;
  EXPECT_EQ(invalid.getDataText(kCPM), "");
  ProfileDataObject valid;
  valid.setDataValid(true);
  EXPECT_EQ(valid.getDataText(6), "");
  EXPECT_EQ(valid.getDataText(kDRM), "-2.5");
}

// A new window shows defaults in its rows but holds no element yet, so the patch is empty and Save
// stays disabled until a value is entered.
TEST_F(ManualWindow, NewWindowShowsSixtySevenDefaultRows) {
  auto w = openNew();
  EXPECT_EQ(w->tableModel()->rowCount(), 67);
  EXPECT_EQ(cell(*w, 0, 0), "3");
  EXPECT_EQ(cell(*w, kIso100Row, 0), "100");
  EXPECT_EQ(cell(*w, 66, 0), "13107200");
  // Columns 1 to 5 are centre, CPM, DRM, DRP and CPP, so the defaults rise from column 2 to column
  // 5 with the centre standing before them.
  const QStringList defaults{"0.0", "-3.5", "-2.5", "+2.5", "+3.5"};
  for (int column = 1; column <= 5; ++column) EXPECT_EQ(cell(*w, 40, column), defaults[column - 1]);
  for (int row : {0, kIso100Row}) {
    EXPECT_TRUE(w->tableModel()->index(row, 2).data(Qt::BackgroundRole).isValid()) << row;
  }
  EXPECT_FALSE(w->tableModel()->index(16, 2).data(Qt::BackgroundRole).isValid());
  EXPECT_FALSE(w->tableModel()->flags(w->tableModel()->index(0, 0)) & Qt::ItemIsEditable);
  EXPECT_TRUE(w->tableModel()->flags(w->tableModel()->index(0, 1)) & Qt::ItemIsEditable);
  // With no strings table installed, the header shows the text's ID itself.
  EXPECT_EQ(w->tableModel()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "00146");
  EXPECT_EQ(w->getSelectedListIndex(), 0);
  EXPECT_FALSE(w->saveButton()->isEnabled());
  EXPECT_EQ(w->patchParameter().version, 3);
  EXPECT_EQ(w->patchParameter().profileClass, 1);
  EXPECT_TRUE(w->isPachElmEmpty());
  EXPECT_FLOAT_EQ(w->sliderView()->clippingPointM(), -3.5f);
  EXPECT_FLOAT_EQ(w->sliderView()->clippingPointP(), 3.5f);
  // The range is the distance between the two outer points: 3.5 - (-3.5) = 7.0.
  EXPECT_EQ(w->deltaEvIndView()->crValue(), "7.0EV");
}

TEST_F(ManualWindow, TextsComeFromTheStringsTable) {
  // The table has to be in place before the window is opened, because the title, pop-up items and
  // headers are compared right after opening.
  const InstalledStrings strings({{"08200", "Manual Profile Entry"},
                                  {"08113", "Reflected light"},
                                  {"00146", "Centre"},
                                  {"08202", "Save"}});
  auto w = openNew();
  EXPECT_EQ(w->window()->windowTitle(), "Manual Profile Entry");
  EXPECT_EQ(w->measuringPopupButton()->itemText(1), "Reflected light");
  EXPECT_EQ(w->saveButton()->text(), "Save");
  EXPECT_EQ(w->tableModel()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "Centre");
  // The ISO column holds the speeds themselves.
  EXPECT_EQ(cell(*w, 35, 0), "10000");
}

// An entry is rounded to tenths first and checked against its bounds afterwards: 0.04 for DRM
// becomes 0.0 and is taken, while 0.05 becomes 0.1, lies above the centre and is refused. The
// centre may go to 5 either way, the outer points to 10, and no point may pass its neighbour, so
// CPM at -2.4 fails against DRM at -2.5. A refusal beeps once, leaves the cell as it was and
// writes no element.
TEST_F(ManualWindow, TypedValuesAreRoundedAndKeptInTheirBounds) {
  struct Case {
    int column;
    const char* entry;
    bool comma;
    // Typed into the cell's editor, whose guard refuses a second decimal; otherwise handed to
    // the table's data source as it stands (a value the guard never saw).
    bool typed;
    bool accepted;
    const char* shown;  // the cell afterwards
  };
  const Case cases[] = {
      {3, "0.04", false, false, true, "0.0"},     {3, "0.05", false, false, false, "-2.5"},
      {2, "-10.04", false, false, true, "-10.0"}, {2, "-10.05", false, false, false, "-3.5"},
      {2, "-3,46", true, false, true, "-3,5"},    {1, "5.04", false, false, true, "+5.0"},
      {1, "-5.05", false, false, false, "0.0"},   {5, "10.05", false, false, false, "+3.5"},
      {4, "x", false, false, false, "+2.5"},      {2, "-3,46", true, true, true, "-3,4"},
      {1, "5", false, true, true, "+5.0"},        {5, "10", false, true, true, "+10.0"},
      {4, "-0.1", false, true, false, "+2.5"},    {4, "3.6", false, true, false, "+2.5"},
      {3, "-3.6", false, true, false, "-2.5"},    {2, "-2.4", false, true, false, "-3.5"},
      {5, "2.4", false, true, false, "+3.5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.entry) + (c.typed ? " typed" : " entered"));
    QLocale::setDefault(localeFor(c.comma));
    // The counter belongs to the fixture and would otherwise carry the beeps of earlier cases into
    // this one.
    _beeps = 0;
    auto w = openNew();
    if (c.typed) {
      type(*w, kIso100Row, c.column, c.entry);
    } else {
      // This path goes around the editor, so the row is selected explicitly before the value is
      // handed over.
      w->tableView()->selectRow(kIso100Row);
      w->tableModel()->setData(w->tableModel()->index(kIso100Row, c.column), c.entry, Qt::EditRole);
    }
    EXPECT_EQ(cell(*w, kIso100Row, c.column), c.shown);
    EXPECT_EQ(w->isDirty(), c.accepted);
    EXPECT_EQ(w->listData()[kIso100Row].checked(), c.accepted);
    EXPECT_EQ(w->saveButton()->isEnabled(), c.accepted);
    EXPECT_EQ(_beeps, c.accepted ? 0 : 1);
    EXPECT_EQ(valuesAt(w->patchParameter(), 100).has_value(), c.accepted);
  }
}

// Entering -3.5 where the default already shows -3.5 is still an entry. It must write an element
// and mark the row, because a default on display is not part of the profile.
TEST_F(ManualWindow, TheValueACellShowsStillChecksTheRow) {
  auto w = openNew();
  type(*w, kIso100Row, 2, "-3.5");
  EXPECT_TRUE(w->isDirty());
  EXPECT_TRUE(w->listData()[kIso100Row].checked());
  const auto v = valuesAt(w->patchParameter(), 100);
  ASSERT_TRUE(v);
  EXPECT_DOUBLE_EQ(v->cpm.x, -3.5);
  QFont font = w->tableModel()->index(kIso100Row, 0).data(Qt::FontRole).value<QFont>();
  EXPECT_TRUE(font.bold());
}

// Row 18 lies halfway between rows 15 and 21, so -4 and -6 give -5.0 there. The value is for
// display: the row stays unchecked and its ISO is not bold, unlike that of a filled row.
TEST_F(ManualWindow, ISOSpeedsBetweenFilledOnesShowInterpolatedValues) {
  auto w = openNew();
  type(*w, kIso100Row, 2, "-4");
  type(*w, kIso400Row, 2, "-6");
  EXPECT_EQ(cell(*w, kIso200Row, 2), "-5.0");
  EXPECT_FALSE(w->listData()[kIso200Row].checked());
  EXPECT_FALSE(w->listData()[kIso200Row].measured());
  EXPECT_FALSE(w->tableModel()->index(kIso200Row, 0).data(Qt::FontRole).value<QFont>().bold());
  EXPECT_TRUE(w->listData()[kIso400Row].checked());
}

TEST_F(ManualWindow, ADragOnTheSliderWritesTheHandleAndTheRoundedCentre) {
  auto w = openNew();
  w->tableView()->selectRow(kIso100Row);
  // 5.04 is kept as 5.0. The drag that follows stores the centre together with the moved handle,
  // so the profile must receive the rounded centre and not the text as entered.
  w->tableModel()->setData(w->tableModel()->index(kIso100Row, 1), "5.04", Qt::EditRole);
  EXPECT_FLOAT_EQ(w->rememberedDeltaEV(kCenter), 5.0f);
  drag(*w->sliderView(), views::Marker::CPM, -40);
  // The handle's new position is taken from the slider instead of being assumed; profile, row and
  // saved file are then compared with it as floats, because the slider works in float and the
  // profile in double.
  const float cpm = w->sliderView()->clippingPointM();
  EXPECT_LT(cpm, -3.5f);
  const auto v = valuesAt(w->patchParameter(), 100);
  ASSERT_TRUE(v);
  EXPECT_DOUBLE_EQ(v->center, 5.0);
  EXPECT_FLOAT_EQ(float(v->cpm.x), cpm);
  EXPECT_FLOAT_EQ(float(w->listData()[kIso100Row].ev(kCPM)), cpm);
  EXPECT_TRUE(w->isDirty());

  saveAs(*w, "Typed");
  VKRLib_BrivantPatchParameter saved;
  ASSERT_TRUE(read(_dir / "lib/Typed.PPF", saved));
  EXPECT_EQ(saved.version, 3);
  EXPECT_EQ(saved.profileClass, 1);
  const auto back = valuesAt(saved, 100);
  ASSERT_TRUE(back);
  EXPECT_DOUBLE_EQ(back->center, 5.0);
  EXPECT_FLOAT_EQ(float(back->cpm.x), cpm);
  // The points that were not touched are saved too, with the default values the row was showing.
  EXPECT_DOUBLE_EQ(back->drm.x, -2.5);
  EXPECT_DOUBLE_EQ(back->cpp.x, 3.5);
  EXPECT_FALSE(w->window()->isVisible());
  EXPECT_EQ(_saved, 1);
  EXPECT_EQ(_shown, 1);
  EXPECT_EQ(w->savePath().toStdString(), (_dir / "lib/Typed.PPF").string());
}

TEST_F(ManualWindow, SliderHandlesThatMeetLeaveTheMovableOneOnTop) {
  auto w = openNew();
  // The order of entry matters: DRP may not pass CPP, which starts at +3.5, so 9.9 would be
  // refused in column 4 before column 5 has it.
  type(*w, kIso100Row, 5, "9.9");
  type(*w, kIso100Row, 4, "9.9");
  // Rank 1 is on top.
  const SliderView& slider = *w->sliderView();
  EXPECT_EQ(slider.clickNum(views::Marker::DRP), 1);
  // Here DRM goes first, since CPM may not lie above it. At -0.1 DRM has a tenth left up to the
  // centre while CPM can still go down to -10, so CPM has to be on top to be grabbed. At +9.9 it
  // is the inner DRP that has the room.
  type(*w, kIso100Row, 3, "-0.1");
  type(*w, kIso100Row, 2, "-0.1");
  EXPECT_LT(slider.clickNum(views::Marker::CPM), slider.clickNum(views::Marker::DRM));
  EXPECT_LT(slider.clickNum(views::Marker::DRP), slider.clickNum(views::Marker::CPP));
  // Apart, the handle nearer the centre lies on top.
  type(*w, kIso100Row, 2, "-3");
  EXPECT_LT(slider.clickNum(views::Marker::DRM), slider.clickNum(views::Marker::CPM));
}

TEST_F(ManualWindow, DoubleClickOnACheckedISOResetsIt) {
  auto w = openNew();
  type(*w, kIso100Row, 2, "-4");
  ASSERT_TRUE(w->saveButton()->isEnabled());
  QTableView* view = w->tableView();
  // An unchecked ISO changes nothing.
  view->selectRow(kIso400Row);
  doubleClick(*view, w->tableModel()->index(kIso400Row, 0));
  EXPECT_FALSE(w->isPachElmEmpty());
  // Resetting the single filled ISO removes its element, so the patch is empty again and Save is
  // disabled. The cell and the slider both go back to the default of -3.5.
  view->selectRow(kIso100Row);
  doubleClick(*view, w->tableModel()->index(kIso100Row, 0));
  EXPECT_FALSE(w->listData()[kIso100Row].checked());
  EXPECT_TRUE(w->isPachElmEmpty());
  EXPECT_FALSE(w->saveButton()->isEnabled());
  EXPECT_EQ(cell(*w, kIso100Row, 2), "-3.5");
  EXPECT_FLOAT_EQ(w->sliderView()->clippingPointM(), -3.5f);
}

// Saving a modified profile asks for no name and has to hit the very file that was opened. A path
// rebuilt from the profile name with a fixed extension would leave a second file beside
// "hand.ppf", which the sibling check catches.
TEST_F(ManualWindow, ModifyReadsTheFileAsNamedAndSavesOverIt) {
  struct Case {
    const char* file;
    const char* name;
    const char* sibling;  // the other spelling of the extension, never made
  };
  // Either case of extension, as the program writes it or as a file copied in may have it.
  for (const Case c :
       {Case{"Upper.PPF", "Upper", "Upper.ppf"}, Case{"hand.ppf", "hand", "hand.PPF"}}) {
    SCOPED_TRACE(c.file);
    add(c.file, {.profileClass = 1});
    auto w = openModify(_dir / "lib" / c.file);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->profileName(), c.name);
    EXPECT_EQ(cell(*w, kIso100Row, 2), "-3.3");
    EXPECT_TRUE(w->listData()[kIso100Row].checked());
    // The file has elements for ISO 100 and 400, so these rows open checked, while ISO 200 between
    // them does not.
    EXPECT_TRUE(w->listData()[kIso400Row].checked());
    EXPECT_FALSE(w->listData()[kIso200Row].checked());
    type(*w, kIso100Row, 2, "-4.2");
    QTest::mouseClick(w->saveButton(), Qt::LeftButton);
    EXPECT_EQ(w->saveSheet(), nullptr);
    EXPECT_FALSE(w->window()->isVisible());
    EXPECT_FALSE(fs::exists(_dir / "lib" / c.sibling));
    VKRLib_BrivantPatchParameter saved;
    ASSERT_TRUE(read(_dir / "lib" / c.file, saved));
    EXPECT_EQ(saved.profileClass, 1);
    EXPECT_FLOAT_EQ(float(valuesAt(saved, 100)->cpm.x), -4.2f);
    // ISO 400 was not edited and must come through the save with its -3.3 unchanged.
    EXPECT_FLOAT_EQ(float(valuesAt(saved, 400)->cpm.x), -3.3f);
  }
}

TEST_F(ManualWindow, AnUnreadableFileIsRefusedAtOpening) {
  { std::ofstream(_dir / "lib/broken.PPF") << "no profile"; }
  ManualModeWindowController w(manualOptions());
  EXPECT_NE(w.addProfireFilePathSetting(QString::fromStdString((_dir / "lib/broken.PPF").string())),
            0);
  // An empty path is refused with -1; for the broken file any non-zero code will do.
  EXPECT_EQ(w.addProfireFilePathSetting(QString()), -1);
}

TEST_F(ManualWindow, AFailedWriteKeepsTheSavedProfileAndTheChanges) {
  add("hand.ppf", {.profileClass = 1});
  const fs::path file = _dir / "lib/hand.ppf";
  const std::string before = readFile(file);
  auto w = openModify(file);
  ASSERT_NE(w, nullptr);
  type(*w, kIso100Row, 2, "-4.2");
  // An immutable folder accepts no new or renamed entries, although a file already in it could
  // still be written in place. The expected failure therefore also depends on the save not writing
  // straight into the old file. Setting the attribute takes privileges and a file system that
  // knows it, so the test is skipped where it fails.
  const std::string lock = "chattr +i '" + (_dir / "lib").string() + "' 2>/dev/null";
  if (std::system(lock.c_str()) != 0) GTEST_SKIP() << "the folder cannot be locked here";
  // Nothing but the click stands between locking and unlocking, so a failing check cannot leave a
  // locked folder behind.
  QTest::mouseClick(w->saveButton(), Qt::LeftButton);
  (void)std::system(("chattr -i '" + (_dir / "lib").string() + "'").c_str());
  // After the alert the window must be as before the click: open, changed and ready to save again,
  // with the old file intact byte for byte and no saved notification sent.
  EXPECT_EQ(alertMessages(), std::vector<std::string>{"20012"});
  EXPECT_TRUE(w->window()->isVisible());
  EXPECT_TRUE(w->isDirty());
  EXPECT_TRUE(w->saveButton()->isEnabled());
  EXPECT_EQ(readFile(file), before);
  EXPECT_EQ(_saved, 0);
}

TEST_F(ManualWindow, LeavingWithChangesAsks) {
  struct Case {
    int answer;
    bool open;
    bool written;
  };
  // "00010" saves (the name sheet, cancelled here), "00011" stays, "03025" discards.
  for (const Case c : {Case{1, true, false}, Case{2, false, false}}) {
    SCOPED_TRACE(c.answer);
    // The answer is the index into the request's buttonIds, so 1 is "00011" and 2 is "03025".
    _alert.setAnswer(c.answer);
    // The requests pile up over the whole test, so each case counts from the number already there.
    const std::size_t asked = _alert.requests().size();
    auto w = openNew();
    type(*w, kIso100Row, 2, "-4");
    QTest::mouseClick(w->cancelButton(), Qt::LeftButton);
    ASSERT_EQ(_alert.requests().size(), asked + 1);
    const platform::AlertRequest request = _alert.requests().back();
    EXPECT_EQ(request.titleId, "20011");
    EXPECT_EQ(request.messageId, "03041");
    EXPECT_EQ(request.buttonIds, (std::vector<std::string>{"00010", "00011", "03025"}));
    EXPECT_EQ(w->window()->isVisible(), c.open);
    EXPECT_TRUE(fs::is_empty(_dir / "lib"));
  }
  // The close box asks as Cancel does.
  _alert.setAnswer(2);
  {
    auto w = openNew();
    type(*w, kIso100Row, 2, "-4");
    const std::size_t asked = _alert.requests().size();
    w->window()->close();
    // The question may come from the event loop instead of from within close(), so pending events
    // are run before counting.
    QCoreApplication::processEvents();
    EXPECT_EQ(_alert.requests().size(), asked + 1);
    EXPECT_FALSE(w->window()->isVisible());
  }
  // Nothing changed: the close box closes at once.
  const std::size_t asked = _alert.requests().size();
  auto w = openNew();
  w->window()->close();
  EXPECT_FALSE(w->window()->isVisible());
  EXPECT_EQ(_alert.requests().size(), asked);
  // Three windows really closed: the one discarded through Cancel, the one discarded through the
  // close box, and the unchanged one. The window of the "stay" case is destroyed while open and
  // sends nothing.
  EXPECT_EQ(_shown, 3);
}

// The registry names the window to be asked before a quit, and doTerminateProcess puts the
// question. A quit goes through just when the changes are discarded; staying, or choosing to save
// and then cancelling the name sheet, keeps the program running.
TEST_F(ManualWindow, AQuitAsksAboutUnsavedChanges) {
  struct Case {
    int answer;
    bool quits;
  };
  for (const Case c : {Case{1, false}, Case{2, true}, Case{0, false}}) {
    SCOPED_TRACE(c.answer);
    _terminations = 0;
    _alert.setAnswer(c.answer);
    auto w = openNew();
    // An unchanged window is not reported. From the second case on, this also shows that the
    // changed window of the case before has left the registry.
    EXPECT_EQ(_registry.holderToAsk(nullptr), nullptr);
    type(*w, kIso100Row, 2, "-4");
    ASSERT_EQ(_registry.holderToAsk(nullptr), w.get());
    w->doTerminateProcess();
    EXPECT_EQ(_terminations, c.quits ? 1 : 0);
    EXPECT_EQ(w->window()->isVisible(), !c.quits);
    if (c.answer == 0) {
      // The name sheet decides: cancelled, the program runs on with the changes.
      ASSERT_NE(w->saveSheet(), nullptr);
      w->saveSheet()->reject();
      EXPECT_EQ(_terminations, 0);
      EXPECT_TRUE(w->isDirty());
      EXPECT_TRUE(w->window()->isVisible());
    }
    // Once the changes are discarded nobody is left to ask; after a refused quit the same window
    // is still reported.
    EXPECT_EQ(_registry.holderToAsk(nullptr), c.quits ? nullptr : w.get());
  }
}
