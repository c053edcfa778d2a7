/*
 * Checks the window that shows one profile as a curve, as marker values and as a table of all ISO
 * speeds. The tests choose a profile, light source, metering or speed through the pop-ups, then
 * compare text fields, graph, table cells and bold fonts with values known from the profiles
 * written by the fixture. Number texts are checked in a decimal-point and a decimal-comma locale,
 * which has to be set before the window is opened. Later tests cover what survives a reset, what
 * closing stores, and that another open window is left alone.
 */
#include "profiles/ReferencePluralityWindowController.h"
#include "profiles/ReferenceSingleWindowController.h"
#include "ui_ReferenceSingleWindow.h"

#include "ProfileWindowTesting.h"

#include "app/MainWindowController.h"
#include "platform/NotificationCenter.h"

#include <QAbstractTableModel>
#include <QFont>
#include <QPushButton>

#include <fstream>

using namespace profiletest;

namespace {

class SingleWindow : public ProfileWindowFixture {
protected:
  // Neighbouring shutter values are 3 apart and stand for 1 EV: from the middle one, 33, to either
  // end is 12, which makes the 4 EV on each side. Without that range the meter values would be cut
  // to the ends of the curves, as the "Narrow" test shows.
  void SetUp() override {
    ProfileWindowFixture::SetUp();
    // Class 0, measured at ISO 100 and 400 in continuous light, with shots from 4 EV over to
    // 4 EV under, so that every meter value lies on the curves.
    add("Measured.PPF", {.shutters = {21, 24, 27, 30, 33, 36, 39, 42, 45}});
    add("typed.ppf", {.profileClass = 1});
  }
  std::unique_ptr<ReferenceSingleWindowController> open() {
    auto window = std::make_unique<ReferenceSingleWindowController>(options());
    window->showWindow();
    return window;
  }
  // Reads the model and not the view, so a cell can be checked while the table's tab is hidden.
  static QString cell(const ReferenceSingleWindowController& w, int row, int column) {
    return w.tableModel()->index(row, column).data().toString();
  }
  // Column 0 stands for the whole row. A cell without a font gives a default QFont, which counts
  // as not bold.
  static bool boldRow(const ReferenceSingleWindowController& w, int row) {
    return w.tableModel()->index(row, 0).data(Qt::FontRole).value<QFont>().bold();
  }
  // A row of the table and an index in this window's ISO pop-up are the same number, as the pop-up
  // has no "-----" item. An unknown title gives -1.
  static int rowOf(const char* iso) { return isoSpeeds().indexOf(iso); }
  static const QStringList& isoSpeeds() {
    static const QStringList speeds = profile_windows::isoSpeedTitles();
    return speeds;
  }
};

}  // namespace

TEST_F(SingleWindow, ListsNoItemTheBuiltInProfileAndBothClasses) {
  auto w = open();
  // Unlike the comparison window, this one lists profiles of class 1 too.
  EXPECT_EQ(titles(*w->ui()._profilePopUpButton),
            (QStringList{"-----", "CAMERA_DEFAULT", "Measured", "typed"}));
  EXPECT_EQ(w->ui()._isoPopUpButton->count(), 67);
  EXPECT_EQ(w->ui()._isoPopUpButton->currentText(), "100");
  // With no profile chosen there is nothing to print, so both buttons start disabled.
  EXPECT_FALSE(w->ui()._printButton->isEnabled());
  EXPECT_FALSE(w->ui()._printPreviewButton->isEnabled());
}

TEST_F(SingleWindow, MeasuredProfileShowsItsCurveValuesAndBoldRows) {
  for (bool comma : {false, true}) {
    SCOPED_TRACE(comma ? "comma" : "point");
    // Set before open(), so that the texts made while the window is built follow it too.
    // TearDown() puts the C locale back.
    QLocale::setDefault(localeFor(comma));
    auto w = open();
    auto& ui = w->ui();
    choose(*ui._profilePopUpButton, "Measured");
    EXPECT_TRUE(_alert.requests().empty());
    EXPECT_EQ(w->profilePath().toStdString(), (_dir / "lib/Measured.PPF").string());
    EXPECT_TRUE(ui._graphView->isCurveShown(1));
    EXPECT_FALSE(ui._graphView->isCalcData(1));
    EXPECT_FALSE(w->isCalcData());
    EXPECT_TRUE(ui._graphView->isReferenceLinesEnabled());
    EXPECT_EQ(ui._profileNameOnGraphTF->text(), "Measured");
    EXPECT_EQ(ui._cpmDeltaEVTF->text(), inLocale("-3.3", comma));
    // This field has no plus sign, while the indicator and the table write the same value as +2.2.
    EXPECT_EQ(ui._drpDeltaEVTF->text(), inLocale("2.2", comma));
    EXPECT_FALSE(ui._cpmLevelTF->text().isEmpty());
    EXPECT_FALSE(ui._cntLevelTF->text().isEmpty());
    EXPECT_EQ(ui._cntDeltaEVTF->size(), QSize(0, 0));
    EXPECT_EQ(ui._deltaEvIndView->drpValue(), inLocale("+2.2EV", comma));
    // The two ranges are differences of the marker values: 2.2 - (-2.1) = 4.3 here, and 3.1 -
    // (-3.3) = 6.4 for the next one.
    EXPECT_EQ(ui._deltaEvIndView->drValue(), inLocale("4.3EV", comma));
    EXPECT_EQ(ui._deltaEvIndView->crValue(), inLocale("6.4EV", comma));

    // Bold in the ISO pop-up and in the table for the two measured speeds only.
    for (int row = 0; row < 67; ++row) {
      // The fixture's profile was measured at ISO 100 and 400; the other 65 rows have to be plain
      // in the pop-up and in the table alike.
      const bool measured = row == rowOf("100") || row == rowOf("400");
      SCOPED_TRACE(row);
      EXPECT_EQ(ui._isoPopUpButton->itemData(row, Qt::FontRole).value<QFont>().bold(), measured);
      EXPECT_EQ(boldRow(*w, row), measured);
      EXPECT_EQ(cell(*w, row, 0), isoSpeeds()[row]);
    }
    // Columns 2 to 5 run from the lowest marker to the highest: -3.3, -2.1, +2.2, +3.1.
    EXPECT_EQ(cell(*w, rowOf("400"), 2), inLocale("-3.3", comma));
    EXPECT_EQ(cell(*w, rowOf("400"), 3), inLocale("-2.1", comma));
    EXPECT_EQ(cell(*w, rowOf("400"), 4), inLocale("+2.2", comma));
    EXPECT_EQ(cell(*w, rowOf("400"), 5), inLocale("+3.1", comma));
    // Between the measured speeds the values are calculated.
    EXPECT_FALSE(cell(*w, rowOf("200"), 2).isEmpty());

    // A speed between the measured ones: a calculated, dashed curve.
    choose(*ui._isoPopUpButton, "200");
    EXPECT_TRUE(w->isCalcData());
    EXPECT_TRUE(ui._graphView->isCalcData(1));
  }
}

TEST_F(SingleWindow, ValuesOffTheCurvesAreShownAtTheirEnds) {
  add("Narrow.PPF");  // shots only 1 EV either side: CPM and CPP lie beyond the curves
  auto w = open();
  choose(*w->ui()._profilePopUpButton, "Narrow");
  // The window's own profile and identifier are asked for the curves, so the expected ends come
  // from the data the graph is drawn from.
  VKRLib_CurveSet curves, curves4Cnv;
  ASSERT_EQ(w->patchParameter().GetComponent(w->patchIdentifier(), 0, &curves, &curves4Cnv), 0);
  double minX = 0, maxX = 0;
  VKRLib_BrivantPatchParameter::GetMinMaxX(curves, &minX, &maxX);
  // Makes sure the case really arises: the stored -3.3 must lie left of where the curves begin, or
  // the checks below would show no clamping.
  ASSERT_GT(minX, -3.3);
  EXPECT_EQ(w->ui()._cpmDeltaEVTF->text(), profile_windows::deltaText(minX));
  EXPECT_EQ(w->ui()._cppDeltaEVTF->text(), profile_windows::deltaText(maxX));
  // The marker in the graph is moved to the end of the curve together with the text. Its position
  // is a float, hence the narrowing of minX.
  EXPECT_FLOAT_EQ(w->ui()._graphView->clippingPointM(), float(minX));
  // The table shows the values as stored.
  EXPECT_EQ(cell(*w, rowOf("100"), 2), "-3.3");
}

TEST_F(SingleWindow, TableShadesEveryThirdRowAndSelectsNone) {
  auto w = open();
  int grey = 0;
  for (int row = 0; row < 67; ++row) {
    const QVariant background = w->tableModel()->index(row, 1).data(Qt::BackgroundRole);
    if (background.isValid()) {
      ++grey;
      // Rows 0, 3, 6 and so on up to 66 are grey, which is 66 / 3 + 1 = 23 rows.
      EXPECT_EQ(row % 3, 0);
      EXPECT_EQ(background.value<QColor>(), QColor::fromRgbF(0.9, 0.9, 0.9));
    }
    // The table is for reading only, so a click must not leave a selected row behind.
    EXPECT_FALSE(w->tableModel()->flags(w->tableModel()->index(row, 0)) & Qt::ItemIsSelectable);
    // No profile: every cell is empty, the ISO column too.
    EXPECT_TRUE(cell(*w, row, 0).isEmpty());
  }
  EXPECT_EQ(grey, 23);
  const QStringList headers{"00114", "00146", "00122", "00121", "00119", "00118"};
  for (int column = 0; column < 6; ++column)
    EXPECT_EQ(w->tableModel()->headerData(column, Qt::Horizontal).toString(), headers[column]);
}

TEST_F(SingleWindow, TypedProfileWithoutValuesShowsTheDefaults) {
  for (bool comma : {false, true}) {
    QLocale::setDefault(localeFor(comma));
    auto w = open();
    choose(*w->ui()._profilePopUpButton, "typed");
    // With a source the file has no data for, each row falls back to default values and none is
    // bold, though ISO 100 and 400 are measured for the other source.
    choose(*w->ui()._sourcePopUpButton, 1);  // the file holds continuous light only
    EXPECT_EQ(w->currentTablePage(), 3);
    for (int row = 0; row < 67; ++row) {
      SCOPED_TRACE(row);
      EXPECT_FALSE(boldRow(*w, row));
      // The defaults are symmetric around 0.0 and do not depend on the speed; only the first
      // column changes from row to row.
      const QStringList expected{isoSpeeds()[row], "0.0", "-3.5", "-2.5", "+2.5", "+3.5"};
      for (int column = 0; column < 6; ++column)
        EXPECT_EQ(cell(*w, row, column), inLocale(expected[column], comma));
    }
    // Back on the source the file does hold, marks and stored values return without the profile
    // being chosen again.
    choose(*w->ui()._sourcePopUpButton, 0);
    EXPECT_TRUE(boldRow(*w, rowOf("100")));
    EXPECT_EQ(cell(*w, rowOf("100"), 2), inLocale("-3.3", comma));
  }
}

TEST_F(SingleWindow, BuiltInProfileIsDashedAndNeverBold) {
  auto w = open();
  choose(*w->ui()._profilePopUpButton, "CAMERA_DEFAULT");
  EXPECT_TRUE(w->isDefaultProfile());
  EXPECT_TRUE(w->ui()._graphView->isCurveShown(1));
  // Calculated at ISO 100, the speed the window opens with, so the curve is dashed and no row or
  // item is marked as measured.
  EXPECT_TRUE(w->ui()._graphView->isCalcData(1));
  for (int row = 0; row < 67; ++row) {
    EXPECT_FALSE(boldRow(*w, row));
    EXPECT_FALSE(w->ui()._isoPopUpButton->itemData(row, Qt::FontRole).value<QFont>().bold());
  }
}

TEST_F(SingleWindow, ItemZeroEmptiesEverything) {
  auto w = open();
  // A full profile comes first, so that the empty fields below are the result of clearing and not
  // of a window that was never filled.
  choose(*w->ui()._profilePopUpButton, "Measured");
  choose(*w->ui()._profilePopUpButton, 0);
  auto& ui = w->ui();
  EXPECT_FALSE(ui._graphView->isCurveShown(1));
  EXPECT_FALSE(ui._graphView->isReferenceLinesEnabled());
  EXPECT_TRUE(ui._profileNameOnGraphTF->text().isEmpty());
  EXPECT_TRUE(ui._cpmLevelTF->text().isEmpty());
  EXPECT_EQ(ui._deltaEvIndView->cpmValue(), QString());
  EXPECT_FALSE(ui._printButton->isEnabled());
  EXPECT_FALSE(ui._printPreviewButton->isEnabled());
  for (int row = 0; row < 67; ++row) EXPECT_TRUE(cell(*w, row, 0).isEmpty());
  int elements = -1;
  w->patchParameter().GetElementCount(&elements);
  // The profile is unloaded as well as hidden. The count starts at -1, so a call that writes
  // nothing cannot pass for 0.
  EXPECT_EQ(elements, 0);
}

TEST_F(SingleWindow, UnreadableFileAlertsAndReturnsToNoProfile) {
  auto w = open();
  { std::ofstream(_dir / "lib/typed.ppf", std::ios::trunc) << "no longer a profile"; }
  // The file was overwritten after open() had listed it, so the item can still be chosen and only
  // the reading fails.
  choose(*w->ui()._profilePopUpButton, "typed");
  EXPECT_EQ(alertMessages(), std::vector<std::string>{"10015"});
  EXPECT_EQ(_alert.requests()[0].titleId, "20000");
  // Back at item 0, the pop-up agrees with the empty graph and the disabled print button.
  EXPECT_EQ(w->ui()._profilePopUpButton->currentIndex(), 0);
  EXPECT_FALSE(w->ui()._graphView->isCurveShown(1));
  EXPECT_FALSE(w->ui()._printButton->isEnabled());
}

TEST_F(SingleWindow, TableCellsLeaveTheWindowsIdentifierAlone) {
  auto w = open();
  choose(*w->ui()._profilePopUpButton, "Measured");
  choose(*w->ui()._isoPopUpButton, "400");
  // A copy taken at ISO 400, to be compared with the curve drawn after the table has asked for
  // cells of other speeds.
  const GraphDataArray curve = w->ui()._graphView->graphData(1);
  w->ui()._profileTabView->setCurrentIndex(1);
  // Painting and sizing ask for cells in any order.
  w->ui()._profileTabView->grab();
  w->ui()._profileTableView->resizeColumnsToContents();
  // Backwards through the rows, ending at row 0. If a cell set its speed in the window's own
  // identifier, the window would now be left at the first speed instead of 400.
  for (int row = 66; row >= 0; --row) cell(*w, row, 3);
  EXPECT_EQ(w->patchIdentifier().GetISOSpeed(), 400);
  // Draws again from the window's identifier; a speed changed by the table would show up as a
  // different curve.
  w->createGraphData();
  ASSERT_EQ(w->ui()._graphView->graphData(1).size(), curve.size());
  EXPECT_EQ(w->ui()._graphView->graphData(1).front().getLevel(), curve.front().getLevel());
  VKRLib_BrivantPatchIdentifier lent = w->lentPatchIdentifier();
  // The identifier that is lent out is the caller's to change: speed 3 must not reach the window,
  // which stays at 400.
  lent.SetISOSpeed(3);
  EXPECT_EQ(w->patchIdentifier().GetISOSpeed(), 400);
}

TEST_F(SingleWindow, InitialWindowResetsChoicesAndKeepsTheTab) {
  auto w = open();
  auto& ui = w->ui();
  choose(*ui._profilePopUpButton, "Measured");
  choose(*ui._sourcePopUpButton, 1);
  choose(*ui._meteringPopUpButton, 1);
  choose(*ui._isoPopUpButton, "800");
  ui._profileTabView->setCurrentIndex(1);
  // Written while the window is open, so it can appear in the list only if initialWindow() reads
  // the folder again.
  add("Later.PPF");
  w->initialWindow();
  EXPECT_EQ(ui._profilePopUpButton->currentIndex(), 0);
  EXPECT_TRUE(titles(*ui._profilePopUpButton).contains("Later"));
  EXPECT_EQ(ui._sourcePopUpButton->currentIndex(), 0);
  EXPECT_EQ(ui._meteringPopUpButton->currentIndex(), 0);
  EXPECT_EQ(ui._isoPopUpButton->currentText(), "100");
  EXPECT_EQ(ui._profileTabView->currentIndex(), 1);
  EXPECT_FALSE(ui._graphView->isCurveShown(1));
  EXPECT_TRUE(cell(*w, 0, 0).isEmpty());
}

TEST_F(SingleWindow, ClosingStoresFrameAndSettingsAndReturnsToTheMainWindow) {
  int shown = 0;
  // The observer counts the requests for the main window; one click on the return button must send
  // exactly one.
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      app::notifications::kShowMainWindow, [&](const platform::Notification&) { ++shown; });
  {
    auto w = open();
    choose(*w->ui()._sourcePopUpButton, 1);
    choose(*w->ui()._isoPopUpButton, "200");
    w->ui()._profileTabView->setCurrentIndex(1);
    QTest::mouseClick(w->ui()._returnMainButton, Qt::LeftButton);
    // The button closes the window as well, and that is what stores the settings read below.
    EXPECT_FALSE(w->window()->isVisible());
  }
  EXPECT_EQ(shown, 1);
  const auto settings = _preferences->arrayForKey(ReferenceSingleWindowController::kSettingsKey);
  ASSERT_TRUE(settings);
  // The ones are the source and the tab, the 0 is the metering that was left alone, and the speed
  // is stored as its index in the pop-up.
  EXPECT_EQ(*settings, (platform::Preferences::Array{1, 0, rowOf("200"), 1}));
  ASSERT_TRUE(_preferences->arrayForKey(ReferenceSingleWindowController::kFrameKey));
  EXPECT_EQ(_preferences->arrayForKey(ReferenceSingleWindowController::kFrameKey)->size(), 4u);
  // Only the tab is read back.
  auto again = open();
  EXPECT_EQ(again->ui()._profileTabView->currentIndex(), 1);
  // The source was stored as 1, yet the new window starts at 0.
  EXPECT_EQ(again->ui()._sourcePopUpButton->currentIndex(), 0);
}

TEST_F(SingleWindow, AChoiceLoadsNothingInTheOtherWindows) {
  auto single = open();
  // Built from the same options, so both windows share one library folder and one preferences
  // object; what they have loaded must stay apart.
  ReferencePluralityWindowController plural(options());
  plural.showWindow();
  choose(*plural.profilePopup(1), "Measured");
  EXPECT_TRUE(single->profilePath().isEmpty());
  int elements = -1;
  single->patchParameter().GetElementCount(&elements);
  EXPECT_EQ(elements, 0);
  choose(*single->ui()._profilePopUpButton, "typed");
  // Slot 2 was never chosen and must not pick up the other window's "typed", just as slot 1 must
  // keep "Measured".
  EXPECT_TRUE(plural.profilePath(2).isEmpty());
  EXPECT_EQ(plural.profilePath(1).toStdString(), (_dir / "lib/Measured.PPF").string());
}

TEST_F(SingleWindow, ShortSettingsAndFramesAreNotRestored) {
  // Both arrays are one value short of the four that are stored on closing, so they have to be
  // ignored as a whole.
  _preferences->setObject(ReferenceSingleWindowController::kSettingsKey,
                          platform::Preferences::Array{1, 1, 1});
  _preferences->setObject(ReferenceSingleWindowController::kFrameKey,
                          platform::Preferences::Array{10, 20, 900});
  auto w = open();
  EXPECT_EQ(w->ui()._profileTabView->currentIndex(), 0);
  // 900 stands in the width's place in the short frame, so this width would mean that part of it
  // had been applied.
  EXPECT_NE(w->window()->width(), 900);
}
