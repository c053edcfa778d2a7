/*
 * Drives the profile editor as a user does, with typed fields, dragged markers and clicked
 * buttons, and then compares three places that must agree: what the window shows, the profile it
 * holds in memory and the file in the library. The fixture writes known profiles into a temporary
 * library, and valuesOf() reads the numbers back from either an open window or a saved file. An
 * edit marks the profile changed, and that mark decides whether leaving, choosing another profile
 * or quitting asks first. The later tests use profiles with chosen exposures, so that typed values
 * fall off the curves, into gaps or past the limits.
 */
#include "profiles/EditProfileWindowController.h"

#include "ProfileWindowTesting.h"

#include "app/MainWindowController.h"
#include "library/ProfileSaveWindowController.h"
#include "platform/NotificationCenter.h"
#include "views/DeltaEvIndicationView.h"
#include "views/ProfileGraph.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>
#include <cstdlib>
#include <optional>

using namespace profiletest;
using views::Marker;

namespace {

// The five points of one exposure meter setting. In each of them x is the distance from the centre
// in EV, which the delta fields show, and y is the level, which the level fields show.
struct Values {
  VKRLib_Vector2 cpm, drm, drp, cpp, center;
};

// Reads the points the way the library stores them, not from the window's fields. A setting
// without values gives nullopt; tests that dereference the result at once use a profile and ISO
// speed known to have them.
std::optional<Values> valuesOf(VKRLib_BrivantPatchParameter& profile, int iso = 100) {
  Values v;
  double correction = 0;
  if (profile.GetExpMeterValue(profile_windows::identifierFor(0, iso), 0, &v.cpm, &v.drm, &v.drp,
                               &v.cpp, &v.center, &correction) != 0)
    return std::nullopt;
  return v;
}

class EditWindow : public ProfileWindowFixture {
protected:
  void SetUp() override {
    ProfileWindowFixture::SetUp();
    // Shots from 4 EV over to 4 EV under, so that every meter value lies on the curves.
    add("Measured.PPF", {.shutters = {21, 24, 27, 30, 33, 36, 39, 42, 45}});
    // Three shutter steps make one EV and 33 is the even exposure: 21 is (33 - 21) / 3 = 4 EV
    // over, 45 is 4 EV under. The CPM of -3.0 differs from the -3.3 of Measured, so a test can
    // tell which of the two is loaded.
    add("Other.PPF", {.shutters = {21, 24, 27, 30, 33, 36, 39, 42, 45}, .cpm = -3.0});
    auto& center = platform::NotificationCenter::defaultCenter();
    _tokens.push_back(center.addObserver(app::notifications::kShowMainWindow,
                                         [this](const platform::Notification&) { ++_shown; }));
  }
  void TearDown() override {
    // The observers capture this, so they go before the base class takes down the rest of the
    // fixture.
    _tokens.clear();
    ProfileWindowFixture::TearDown();
  }
  std::unique_ptr<EditProfileWindowController> open() {
    EditProfileWindowController::Hooks hooks;
    hooks.unsavedWork = &_registry;
    // Counts the requests to quit instead of ending the test process.
    hooks.terminate = [this] { ++_terminations; };
    auto w = std::make_unique<EditProfileWindowController>(options(), hooks);
    w->showWindow();
    return w;
  }
  std::unique_ptr<EditProfileWindowController> openMeasured() {
    auto w = open();
    choose(*w->profilePopUpButton(), "Measured");
    return w;
  }
  // Types as a user does: the selection makes the first key replace the old text, every key passes
  // the field's own input check, and Return ends the edit, which is when the value is applied.
  static void type(QLineEdit* field, const QString& text) {
    field->selectAll();
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
  }
  fs::path lib(const char* name) const { return _dir / "lib" / name; }
  // Loads the file into a profile of the test's own, so that the check does not depend on what the
  // window holds in memory.
  static void readBack(const fs::path& file, VKRLib_BrivantPatchParameter& profile) {
    EXPECT_EQ(profile_windows::readProfileFile(QString::fromStdString(file.string()), profile), 0);
  }

  app::UnsavedWorkRegistry _registry;
  std::vector<platform::ObserverToken> _tokens;
  // Counted over the whole test; a test that loops over cases sets them back itself.
  int _shown = 0, _terminations = 0;
};

}  // namespace

TEST_F(EditWindow, ListsMeasuredProfilesOnlyAndShowsTheChosenElement) {
  auto w = open();
  // No strings table is installed, so a text is its own ID: "00132" is the first item, the one
  // that stands for no profile.
  EXPECT_EQ(titles(*w->profilePopUpButton()), (QStringList{"00132", "Measured", "Other"}));
  EXPECT_FALSE(w->levelField(Marker::CPM)->isEnabled());
  choose(*w->profilePopUpButton(), "Measured");
  EXPECT_TRUE(_alert.requests().empty());
  EXPECT_TRUE(w->graphView()->isCurveShown(1));
  EXPECT_TRUE(w->graphView()->editTriangle());
  EXPECT_TRUE(w->levelField(Marker::CPM)->isEnabled());
  // -3.3 and 2.2 are what the test profile holds when no .cpm or .drp is given.
  EXPECT_EQ(w->deltaField(Marker::CPM)->text(), "-3.3");
  EXPECT_EQ(w->deltaField(Marker::DRP)->text(), "2.2");
  EXPECT_EQ(w->deltaEvIndView()->drpValue(), "+2.2EV");
  EXPECT_FALSE(w->isProfileChanged());
  // An ISO speed without measured values: no curve, fields off.
  choose(*w->isoPopUpButton(), "200");
  EXPECT_FALSE(w->graphView()->isCurveShown(1));
  EXPECT_FALSE(w->levelField(Marker::CPM)->isEnabled());
  EXPECT_EQ(w->levelField(Marker::CPM)->text(), "");
}

TEST_F(EditWindow, ATypedDeltaIsAppliedAndReturnMarksTheProfileChanged) {
  auto w = openMeasured();
  type(w->deltaField(Marker::CPM), "-3.6");
  EXPECT_TRUE(w->isProfileChanged());
  const auto v = valuesOf(w->patchParameter());
  ASSERT_TRUE(v);
  EXPECT_NEAR(v->cpm.x, -3.6, 1e-6);
  // The graph keeps its markers as float, so the stored double is narrowed before the comparison.
  EXPECT_FLOAT_EQ(w->graphView()->clippingPointM(), float(v->cpm.x));
  EXPECT_EQ(w->levelField(Marker::CPM)->text(), profile_windows::levelText(v->cpm.y));
  // Return without a change writes again and still marks the profile changed.
  auto fresh = openMeasured();
  // Nothing is typed here: Return alone must count as an edit. A second window is used because the
  // first one is already marked changed.
  QTest::keyClick(fresh->deltaField(Marker::DRM), Qt::Key_Return);
  EXPECT_TRUE(fresh->isProfileChanged());
}

TEST_F(EditWindow, TheEditorFollowsItsOwnGraphOnly) {
  auto w = openMeasured();
  const auto before = valuesOf(w->patchParameter());
  // Another window's graph posts the same names with no sender.
  ProfileGraph other;
  other.resize(500, 360);
  other.setEditTriangle(true);
  other.setReferenceLinesEnabled(true);
  other.setClippingPointM(-3);
  other.show();
  // The editor has to take notifications from its own graph only. If it went by the name alone,
  // this drag and the bare mouse-up posted below would change the profile of a window the user
  // never touched.
  drag(other, Marker::CPM, -30);
  platform::NotificationCenter::defaultCenter().postNotificationName("GraphCPMValueMouseUp");
  EXPECT_FALSE(w->isProfileChanged());
  EXPECT_DOUBLE_EQ(valuesOf(w->patchParameter())->cpm.x, before->cpm.x);
  // Its own graph's drag is applied.
  drag(*w->graphView(), Marker::CPM, -30);
  EXPECT_TRUE(w->isProfileChanged());
  const auto after = valuesOf(w->patchParameter());
  // A drag to the left lowers the EV. The exact value depends on the size of the graph, so only
  // the direction is checked, and that the graph and the profile agree.
  EXPECT_LT(after->cpm.x, before->cpm.x);
  EXPECT_FLOAT_EQ(float(after->cpm.x), w->graphView()->clippingPointM());
}

TEST_F(EditWindow, LeavingWithoutChangesClosesAndShowsTheMainWindow) {
  auto w = openMeasured();
  QTest::mouseClick(w->returnButton(), Qt::LeftButton);
  EXPECT_FALSE(w->window()->isVisible());
  EXPECT_FALSE(w->confirmationWindow()->isVisible());
  EXPECT_EQ(_shown, 1);
}

TEST_F(EditWindow, TheSaveQuestionsAnswersOnLeaving) {
  // One answer to the question, whether the window closes on it and whether the file is written.
  struct Case {
    EditProfileWindowController::ConfirmationCode answer;
    bool closes;
    bool written;
  };
  const Case cases[] = {{EditProfileWindowController::kCancel, false, false},
                        {EditProfileWindowController::kDiscard, true, false},
                        {EditProfileWindowController::kOverwrite, true, true}};
  const std::string original = readFile(lib("Measured.PPF"));
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.answer));
    // The fixture lasts through all the cases, so the count starts again for each.
    _shown = 0;
    auto w = openMeasured();
    type(w->deltaField(Marker::CPM), "-3.6");
    QTest::mouseClick(w->returnButton(), Qt::LeftButton);
    ASSERT_TRUE(w->confirmationWindow()->isVisible());
    EXPECT_TRUE(w->confirmationButton(EditProfileWindowController::kOverwrite)->isEnabled());
    QTest::mouseClick(w->confirmationButton(c.answer), Qt::LeftButton);
    EXPECT_EQ(w->window()->isVisible(), !c.closes);
    EXPECT_EQ(_shown, c.closes ? 1 : 0);
    // Only cancel keeps the mark: discard has dropped the change and overwrite has saved it.
    EXPECT_EQ(w->isProfileChanged(), c.answer == EditProfileWindowController::kCancel);
    VKRLib_BrivantPatchParameter saved;
    readBack(lib("Measured.PPF"), saved);
    // The file is read back after every answer. It holds the typed -3.6 only after overwrite,
    // otherwise still the -3.3 it started with.
    EXPECT_NEAR(valuesOf(saved)->cpm.x, c.written ? -3.6 : -3.3, 1e-6);
    EXPECT_EQ(saved.version, 3);
    EXPECT_EQ(saved.profileClass, 0);
    if (!c.written) {
      // Compared byte for byte, so that writing the old values again would be noticed too.
      EXPECT_EQ(readFile(lib("Measured.PPF")), original);
    } else {
      // The next case starts from the profile as it was.
      ASSERT_TRUE(vkr_test::writeTestProfile(lib("Measured.PPF"),
                                             {.shutters = {21, 24, 27, 30, 33, 36, 39, 42, 45}}));
    }
  }
}

TEST_F(EditWindow, ChoosingAnotherProfileWithChangesAsksFirst) {
  auto w = openMeasured();
  type(w->deltaField(Marker::CPM), "-3.6");
  choose(*w->profilePopUpButton(), "Other");
  ASSERT_TRUE(w->confirmationWindow()->isVisible());
  QTest::mouseClick(w->confirmationButton(EditProfileWindowController::kCancel), Qt::LeftButton);
  // The pop-up already stood on Other when the question came up. Cancel has to put it back, or it
  // would name a profile other than the one being edited.
  EXPECT_EQ(w->profilePopUpButton()->currentText(), "Measured");
  EXPECT_TRUE(w->isProfileChanged());
  EXPECT_NEAR(valuesOf(w->patchParameter())->cpm.x, -3.6, 1e-6);
  choose(*w->profilePopUpButton(), "Other");
  QTest::mouseClick(w->confirmationButton(EditProfileWindowController::kDiscard), Qt::LeftButton);
  EXPECT_EQ(w->profilePath().toStdString(), lib("Other.PPF").string());
  EXPECT_FALSE(w->isProfileChanged());
  // -3.0 is the CPM of Other, so the profile itself was loaded and not just its name shown. The
  // file of Measured, read next, must still hold -3.3 because its change was discarded.
  EXPECT_NEAR(valuesOf(w->patchParameter())->cpm.x, -3.0, 1e-6);
  VKRLib_BrivantPatchParameter saved;
  readBack(lib("Measured.PPF"), saved);
  EXPECT_NEAR(valuesOf(saved)->cpm.x, -3.3, 1e-6);
}

TEST_F(EditWindow, SaveAsWritesANewProfileThenLoadsTheChosenOne) {
  auto w = openMeasured();
  type(w->deltaField(Marker::CPM), "-3.6");
  choose(*w->profilePopUpButton(), "Other");
  QTest::mouseClick(w->confirmationButton(EditProfileWindowController::kSaveAs), Qt::LeftButton);
  ASSERT_NE(w->saveSheet(), nullptr);
  QTest::keyClicks(w->saveSheet()->nameField(), "Copy");
  QTest::mouseClick(w->saveSheet()->okButton(), Qt::LeftButton);
  VKRLib_BrivantPatchParameter copy;
  readBack(lib("Copy.PPF"), copy);
  EXPECT_NEAR(valuesOf(copy)->cpm.x, -3.6, 1e-6);
  EXPECT_EQ(copy.profileClass, 0);
  EXPECT_TRUE(titles(*w->profilePopUpButton()).contains("Copy"));
  // The choice that raised the question is carried out once the copy is saved: the window goes on
  // to Other and does not stay on the new Copy.
  EXPECT_EQ(w->profilePopUpButton()->currentText(), "Other");
  EXPECT_EQ(w->profilePath().toStdString(), lib("Other.PPF").string());
  EXPECT_FALSE(w->isProfileChanged());
}

TEST_F(EditWindow, AQuitIsHandedToTheEditorAndItsAnswer) {
  struct Case {
    EditProfileWindowController::ConfirmationCode answer;
    bool quits;
  };
  for (const Case c : {Case{EditProfileWindowController::kCancel, false},
                       Case{EditProfileWindowController::kDiscard, true}}) {
    SCOPED_TRACE(int(c.answer));
    _terminations = _shown = 0;
    auto w = openMeasured();
    // An editor without changes does not hold up a quit. It becomes the holder to ask with its
    // first edit and is then expected to take the quit over.
    EXPECT_EQ(_registry.holderToAsk(nullptr), nullptr);
    type(w->deltaField(Marker::CPM), "-3.6");
    ASSERT_EQ(_registry.holderToAsk(nullptr), w.get());
    w->doTerminateProcess();
    ASSERT_TRUE(w->confirmationWindow()->isVisible());
    QTest::mouseClick(w->confirmationButton(c.answer), Qt::LeftButton);
    EXPECT_EQ(_terminations, c.quits ? 1 : 0);
    EXPECT_EQ(w->window()->isVisible(), !c.quits);
    // A quit does not bring the main window back.
    EXPECT_EQ(_shown, 0);
    // A cancelled quit has to be forgotten. When the window is left later in the ordinary way, the
    // main window comes back and nothing terminates; a quit still remembered would end the program
    // here.
    if (!c.quits) {
      w->returnButton()->click();
      QTest::mouseClick(w->confirmationButton(EditProfileWindowController::kDiscard),
                        Qt::LeftButton);
      EXPECT_EQ(_shown, 1);
      EXPECT_EQ(_terminations, 0);
    }
  }
  // Without changes the window closes and asks for the quit once.
  _terminations = 0;
  auto w = openMeasured();
  w->doTerminateProcess();
  EXPECT_FALSE(w->window()->isVisible());
  EXPECT_EQ(_terminations, 1);
}

TEST_F(EditWindow, AFailedOverwriteKeepsTheFileAndTheChanges) {
  auto w = openMeasured();
  const std::string original = readFile(lib("Measured.PPF"));
  type(w->deltaField(Marker::CPM), "-3.6");
  QTest::mouseClick(w->returnButton(), Qt::LeftButton);
  ASSERT_TRUE(w->confirmationWindow()->isVisible());
  // An immutable folder takes no new, renamed or removed entries, not even from root, whom plain
  // permissions would not stop. Setting the flag needs privileges and a file system that knows it,
  // hence the skip where it fails.
  const std::string lock = "chattr +i '" + (_dir / "lib").string() + "' 2>/dev/null";
  if (std::system(lock.c_str()) != 0) GTEST_SKIP() << "the folder cannot be locked here";
  QTest::mouseClick(w->confirmationButton(EditProfileWindowController::kOverwrite), Qt::LeftButton);
  (void)std::system(("chattr -i '" + (_dir / "lib").string() + "'").c_str());
  // Looked at only after the folder is unlocked again, so that a failed check cannot leave behind
  // a folder that resists removal.
  EXPECT_EQ(alertMessages(), std::vector<std::string>{"20012"});
  EXPECT_TRUE(w->window()->isVisible());
  EXPECT_TRUE(w->isProfileChanged());
  EXPECT_EQ(readFile(lib("Measured.PPF")), original);
  // The edit must survive in memory, so that the user can still save it somewhere else.
  EXPECT_NEAR(valuesOf(w->patchParameter())->cpm.x, -3.6, 1e-6);
  EXPECT_EQ(_shown, 0);
}

TEST_F(EditWindow, TypedLevelsKeepToTheirNeighbours) {
  auto w = openMeasured();
  const QString centre = w->centreLevelField()->text();
  const double centreLevel = QLocale().toDouble(centre);
  // Far above the centre: the DRM level goes back to the stored one.
  const QString stored = w->levelField(Marker::DRM)->text();
  // The DRM level has to stay below the centre. A value 20 above it is refused when the edit ends,
  // and the field shows the stored level again.
  type(w->levelField(Marker::DRM), QString::number(centreLevel + 20));
  EXPECT_EQ(w->levelField(Marker::DRM)->text(), stored);
  EXPECT_LT(valuesOf(w->patchParameter())->drm.y, centreLevel);
  // The refused value still counts as an edit, just as Return on an untouched field does.
  EXPECT_TRUE(w->isProfileChanged());
}

TEST_F(EditWindow, ALaterOpeningStartsEmpty) {
  auto w = openMeasured();
  type(w->deltaField(Marker::CPM), "-3.6");
  // Starts the window afresh without asking, even though a change is pending: the change is
  // dropped, and the pop-up, curve and fields go back to the state with no profile chosen.
  w->initialWindow();
  EXPECT_EQ(w->profilePopUpButton()->currentIndex(), 0);
  EXPECT_FALSE(w->isProfileChanged());
  EXPECT_FALSE(w->confirmationWindow()->isVisible());
  EXPECT_FALSE(w->graphView()->isCurveShown(1));
  EXPECT_EQ(w->levelField(Marker::CPM)->text(), "");
}

TEST_F(EditWindow, ADragOffTheCurvesFromZeroPutsTheMarkerBack) {
  // Curves up to +0.5 EV only, and the DRP value at 0.0.
  add("Dark.PPF", {.shutters = {24, 42}, .drp = 0.0});
  auto w = open();
  choose(*w->profilePopUpButton(), "Dark");
  ASSERT_EQ(w->deltaField(Marker::DRP)->text(), "0.0");
  drag(*w->graphView(), Marker::DRP, 40);
  // The drag ends where no curve gives a level, so the graph, the field and the profile must all
  // be back at exactly 0.
  EXPECT_FLOAT_EQ(w->graphView()->dynamicRangeP(), 0.0f);
  EXPECT_EQ(w->deltaField(Marker::DRP)->text(), "0.0");
  EXPECT_DOUBLE_EQ(valuesOf(w->patchParameter())->drp.x, 0.0);
}

TEST_F(EditWindow, ALevelTheCurvesCannotConvertShowsTheStoredLevelAgain) {
  // A shot 10 EV under: every patch at 0, a flat run the conversion curves leave out while
  // the curves' own range starts there.
  add("Dark.PPF", {.shutters = {63, 24, 42}});
  auto w = open();
  choose(*w->profilePopUpButton(), "Dark");
  VKRLib_CurveSet curves, trimmed;
  // The curves come in two sets. The full one still has the flat run at level 0, while the trimmed
  // one, used for conversion, leaves it out.
  ASSERT_EQ(w->patchParameter().GetComponent(w->patchIdentifier(), 0, &curves, &trimmed), 0);
  ASSERT_EQ(views::graphDataFromCurveSet(curves).front().getLevel(), 0.0f);
  double ev = 0;
  // Makes sure of the case under test: level 1 is above the lowest level of the full curves and
  // yet cannot be converted, which the nonzero result tells. If the test data changed, this would
  // fail before the checks that depend on it.
  ASSERT_NE(VKRLib_BrivantPatchParameter::Cnv_Level2EV(&ev, 1, trimmed), 0);
  const auto before = valuesOf(w->patchParameter());
  // The typed 1 passes as a level but has no EV, so neither half of the point may change: a new
  // level with the old EV would no longer lie on the curve.
  type(w->levelField(Marker::CPM), "1");
  EXPECT_EQ(w->levelField(Marker::CPM)->text(), profile_windows::levelText(before->cpm.y));
  const auto after = valuesOf(w->patchParameter());
  EXPECT_DOUBLE_EQ(after->cpm.x, before->cpm.x);
  EXPECT_DOUBLE_EQ(after->cpm.y, before->cpm.y);
}

TEST_F(EditWindow, ACentreChangeThatPutsAMeterValuePastTenEvIsUndone) {
  // Shots from 6 EV over to 6 EV under: the curves reach from level 1 to 254.
  add("Wide.PPF", {.shutters = {15, 18, 21, 24, 27, 30, 33, 36, 39, 42, 45, 48, 51}});
  struct Case {
    const char* drmLevel;  // typed first, so that the centre may go that low
    const char* centre;
    bool stands;
    // Picks which of the two outer values is measured: raising the centre moves CPM further down,
    // lowering it moves CPP further up.
    Marker side;  // the value the change moves furthest
  };
  const Case cases[] = {
      {nullptr, "250", true, Marker::CPM},   // CPM at -9.7 EV
      {nullptr, "252", false, Marker::CPM},  // CPM would lie below -10.5 EV
      {"1", "2", true, Marker::CPP},         // CPP at +10.2 EV
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.centre);
    auto w = open();
    choose(*w->profilePopUpButton(), "Wide");
    // The outer levels are spread to the ends of the curves first. Levels keep to their
    // neighbours, so a centre of 250 or 252 needs a DRP above it, and a centre of 2 also needs the
    // DRM moved down to 1.
    type(w->levelField(Marker::CPM), "1");
    type(w->levelField(Marker::CPP), "254");
    type(w->levelField(Marker::DRP), "254");
    if (c.drmLevel) type(w->levelField(Marker::DRM), c.drmLevel);
    const auto before = valuesOf(w->patchParameter());
    const QString cpmDelta = w->deltaField(Marker::CPM)->text();
    const QString cppDelta = w->deltaField(Marker::CPP)->text();
    type(w->centreLevelField(), c.centre);
    const auto after = valuesOf(w->patchParameter());
    ASSERT_TRUE(after);
    if (c.stands) {
      EXPECT_EQ(w->centreLevelField()->text(), c.centre);
      EXPECT_DOUBLE_EQ(after->center.y, QString(c.centre).toDouble());
      const double moved = c.side == Marker::CPM ? after->cpm.x : after->cpp.x;
      EXPECT_GT(std::fabs(moved), 9.5);
      // The limit is not exactly ten: +10.2 EV stands, while a value below -10.5 EV undoes the
      // change. The lower bound of 9.5 makes sure that the case really comes near the limit.
      EXPECT_LE(std::fabs(moved), 10.49);
    } else {
      EXPECT_EQ(w->centreLevelField()->text(), profile_windows::levelText(before->center.y));
      EXPECT_DOUBLE_EQ(after->center.y, before->center.y);
      EXPECT_EQ(w->deltaField(Marker::CPM)->text(), cpmDelta);
      EXPECT_EQ(w->deltaField(Marker::CPP)->text(), cppDelta);
      // The EV may differ by up to 0.05, half a step of the one decimal shown, but the level has
      // to be exactly the old one.
      EXPECT_NEAR(after->cpm.x, before->cpm.x, 0.05);
      EXPECT_DOUBLE_EQ(after->cpm.y, before->cpm.y);
    }
    // The levels stay what was typed; only their EV follows the centre.
    EXPECT_DOUBLE_EQ(after->cpm.y, 1);
    EXPECT_DOUBLE_EQ(after->cpp.y, 254);
    EXPECT_TRUE(w->isProfileChanged());
  }
}

TEST_F(EditWindow, ADeltaInAGapBetweenShotsTakesTheLevelJustBelowOrAbove) {
  // Shots 10/3, 1 and -2 EV over: curves over [-3.13, -2.13], [-0.13, 0.87], [2.21, 3.21].
  add("Gaps.PPF", {.shutters = {23, 30, 39}});
  struct Case {
    Marker marker;
    const char* typed;
    std::optional<double> levelFrom;  // where the level is taken; none: no curve near
  };
  // 2.2 lies just under the curve that starts at 2.21. 2.15 is off the curves as well, so the
  // level comes from above, at 2.24. -2.1 lies just over the curve that ends at -2.13, and -2.15
  // is on it, so the lower side is taken. 1.5 is in the middle of a gap with no curve near on
  // either side.
  const Case cases[] = {
      {Marker::DRP, "2.2", 2.24}, {Marker::CPM, "-2.1", -2.15}, {Marker::DRP, "1.5", std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    auto w = open();
    choose(*w->profilePopUpButton(), "Gaps");
    VKRLib_CurveSet curves, trimmed;
    ASSERT_EQ(w->patchParameter().GetComponent(w->patchIdentifier(), 0, &curves, &trimmed), 0);
    const double typed = QString(c.typed).toDouble();
    double level = 0;
    // The typed value itself must have no level; otherwise it would be converted directly and the
    // search next to it would not be tested.
    ASSERT_NE(VKRLib_BrivantPatchParameter::Cnv_EV2Level(&level, typed, trimmed), 0);
    // Below the typed value first: it is taken only when it lies on a curve.
    ASSERT_EQ(VKRLib_BrivantPatchParameter::Cnv_EV2Level(&level, typed - 0.05, trimmed) == 0,
              c.levelFrom && *c.levelFrom < typed);
    const auto before = valuesOf(w->patchParameter());
    const QString levelBefore = w->levelField(c.marker)->text();
    const QString deltaBefore = w->deltaField(c.marker)->text();
    type(w->deltaField(c.marker), c.typed);
    const auto after = valuesOf(w->patchParameter());
    const VKRLib_Vector2& point = c.marker == Marker::CPM ? after->cpm : after->drp;
    const VKRLib_Vector2& old = c.marker == Marker::CPM ? before->cpm : before->drp;
    if (c.levelFrom) {
      ASSERT_EQ(VKRLib_BrivantPatchParameter::Cnv_EV2Level(&level, *c.levelFrom, trimmed), 0);
      // The point keeps the EV that was typed, 2.2 and not 2.24. Only its level is borrowed from
      // the neighbouring place on the curve.
      EXPECT_DOUBLE_EQ(point.x, typed);
      EXPECT_DOUBLE_EQ(point.y, level);
      EXPECT_EQ(w->deltaField(c.marker)->text(), c.typed);
      EXPECT_EQ(w->levelField(c.marker)->text(), profile_windows::levelText(level));
    } else {
      // With no curve near enough the edit is undone as a whole: both halves of the point and both
      // fields are as before.
      EXPECT_DOUBLE_EQ(point.x, old.x);
      EXPECT_DOUBLE_EQ(point.y, old.y);
      EXPECT_EQ(w->deltaField(c.marker)->text(), deltaBefore);
      EXPECT_EQ(w->levelField(c.marker)->text(), levelBefore);
    }
  }
}

TEST_F(EditWindow, TheBuiltInProfileCannotBeOverwritten) {
  struct Case {
    fs::path file;
    bool overwrite;
  };
  const Case cases[] = {{lib("Measured.PPF"), true},
                        {_dir / "bundle/Resources/CAMERA_DEFAULT.PPF", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.string());
    auto w = open();
    // The pop-up item carries the file it stands for.
    QComboBox& popup = *w->profilePopUpButton();
    popup.addItem(QString::fromStdString(c.file.stem().string() + "-item"));
    // The pop-up does not list the built-in profile, so an item is added by hand with the path as
    // its data. Measured goes the same way, which leaves the file as the only difference between
    // the cases.
    popup.setItemData(popup.count() - 1, QString::fromStdString(c.file.string()),
                      profile_windows::kItemPathRole);
    choose(popup, popup.count() - 1);
    // An alert would mean that the profile did not load, and the question below would then be
    // about something else.
    ASSERT_TRUE(_alert.requests().empty());
    type(w->deltaField(Marker::CPM), "-3.6");
    QTest::mouseClick(w->returnButton(), Qt::LeftButton);
    ASSERT_TRUE(w->confirmationWindow()->isVisible());
    EXPECT_EQ(w->confirmationButton(EditProfileWindowController::kOverwrite)->isEnabled(),
              c.overwrite);
    EXPECT_TRUE(w->confirmationButton(EditProfileWindowController::kSaveAs)->isEnabled());
    QTest::mouseClick(w->confirmationButton(EditProfileWindowController::kCancel), Qt::LeftButton);
  }
}

TEST_F(EditWindow, LevelsAreShownWholeWhenAnEditEnds) {
  auto w = openMeasured();
  ASSERT_EQ(w->levelField(Marker::CPM)->text(), "10");
  const auto before = valuesOf(w->patchParameter());
  // The value the field shows, typed with a leading zero: nothing to apply, but the text is
  // rewritten as the level it reads as.
  type(w->levelField(Marker::CPM), "010");
  EXPECT_EQ(w->levelField(Marker::CPM)->text(), "10");
  EXPECT_DOUBLE_EQ(valuesOf(w->patchParameter())->cpm.y, before->cpm.y);
  // Leaving the field ends the edit too.
  w->window()->activateWindow();
  // Keyboard focus moves only in an active window; without the wait, Tab might not take the focus
  // away and the edit would not end.
  ASSERT_TRUE(QTest::qWaitForWindowActive(w->window(), 30000));
  QLineEdit* level = w->levelField(Marker::CPP);
  level->setFocus();
  level->selectAll();
  QTest::keyClicks(level, "0250");
  QTest::keyClick(level, Qt::Key_Tab);
  EXPECT_FALSE(level->hasFocus());
  // Leaving with Tab rewrites the text just as Return does: "0250" is read as 250 and shown
  // without the zero.
  EXPECT_EQ(level->text(), "250");
}

TEST_F(EditWindow, FieldsTakeOnlyWhatTheyCanHold) {
  struct Case {
    bool delta;
    bool comma;
    const char* keys;
    const char* shown;      // while typing
    const char* committed;  // once the edit ends
  };
  // A level field takes digits only, so "2.5" turns into 25. A delta field stops after one
  // decimal, so the 5 of "-3.65" is refused, and a missing decimal is added when the edit ends.
  // With a decimal comma the point is refused in turn: "-3.6" becomes -36, then "-36,0".
  const Case cases[] = {
      {false, false, "1a2", "12", "12"},    {false, false, "-5", "5", "5"},
      {false, false, "2.5", "25", "25"},    {true, false, "-3.65", "-3.6", "-3.6"},
      {true, false, "-3", "-3", "-3.0"},    {true, false, "x1", "1", "1.0"},
      {true, true, "-3,6", "-3,6", "-3,6"}, {true, true, "-3.6", "-36", "-36,0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.keys) + (c.comma ? " comma" : ""));
    // Set before the window is made, so that its fields are built with this case's decimal sign.
    QLocale::setDefault(localeFor(c.comma));
    auto w = openMeasured();
    w->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w->window(), 30000));
    QLineEdit* field = c.delta ? w->deltaField(Marker::DRM) : w->levelField(Marker::DRP);
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, c.keys);
    // Checked before the edit ends, to tell keys refused while typing from the rewriting that
    // follows.
    EXPECT_EQ(field->text(), c.shown);
    QTest::keyClick(field, Qt::Key_Tab);
    EXPECT_EQ(field->text(), c.committed);
  }
}

TEST_F(EditWindow, TextsComeFromTheStringsTable) {
  // In place before open(), so that texts looked up while the window is built come from this
  // table.
  const InstalledStrings strings({{"08210", "Profile Editor"},
                                  {"00146", "Centre"},
                                  {"08110", "Daylight"},
                                  {"00132", "(none)"},
                                  {"08211", "Save the changes?"}});
  auto w = open();
  EXPECT_EQ(w->window()->windowTitle(), "Profile Editor");
  // Found by object name, so renaming the label in the window breaks this lookup; the null check
  // then stops the test before the text is read.
  auto* centre = w->window()->findChild<QLabel*>("_cntTitleTF");
  ASSERT_NE(centre, nullptr);
  EXPECT_EQ(centre->text(), "Centre");
  EXPECT_EQ(w->lightingSourcePopup()->itemText(0), "Daylight");
  EXPECT_EQ(w->profilePopUpButton()->itemText(0), "(none)");
  auto* question = w->confirmationWindow()->findChild<QLabel*>("_saveMessageText");
  ASSERT_NE(question, nullptr);
  EXPECT_EQ(question->text(), "Save the changes?");
}
