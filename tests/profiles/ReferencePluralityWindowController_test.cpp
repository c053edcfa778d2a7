/*
 * Checks the window that compares profile curves: the tests work its pop-ups by key presses, then
 * read back the graphs, identifiers, alerts and stored preferences. Profile pop-ups 1 to 5 belong
 * to the curves of the camera graph, drawn at one common ISO speed, while pop-up 6 picks the
 * single profile that the ISO graph draws at up to five speeds. The fixture writes the library
 * files before a window is opened, because the lists are expected to hold them from the start.
 * Preferences live in the fixture, so a second window in the same test sees what the first one
 * stored.
 */
#include "profiles/ReferencePluralityWindowController.h"
#include "ui_ReferencePluralityWindow.h"

#include "ProfileWindowTesting.h"

#include <QFont>
#include <QFontMetricsF>
#include <QSplitter>
#include <QTest>

#include "views/GraphScale.h"
#include "views/ProfileGraph.h"

#include <fstream>

using namespace profiletest;

namespace {

class ComparisonWindow : public ProfileWindowFixture {
protected:
  // The base set-up has to run first: it creates the lib folder that add() writes into, and the
  // bundle with the built-in profile.
  void SetUp() override {
    ProfileWindowFixture::SetUp();
    add("Alpha.PPF");                               // ISO 100 and 400
    add("beta.ppf", {.isos = {200}, .cpm = -4.0});  // ISO 200 only
    add("Typed.PPF", {.profileClass = 1});          // not listed here
    // choose() by title takes the first match, so this file would make "00132" ambiguous if it
    // were listed beside the "no profile" item.
    add("00132.PPF");                               // named like the "no profile" item
  }
  // The fixed size replaces the window's own, so that the pane widths checked later start from a
  // known 1000 pixels.
  std::unique_ptr<ReferencePluralityWindowController> open() {
    auto window = std::make_unique<ReferencePluralityWindowController>(options());
    window->window()->resize(1000, 600);
    window->showWindow();
    return window;
  }
  // Levels, EVs and components are compared exactly, without a tolerance. That holds only for
  // curves computed the same way from the same file, as with Alpha chosen twice.
  static bool sameCurve(const GraphDataArray& a, const GraphDataArray& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (a[i].getLevel() != b[i].getLevel() || a[i].getDeltaEv() != b[i].getDeltaEv() ||
          a[i].getComponent() != b[i].getComponent())
        return false;
    return true;
  }
  // An item without a font of its own yields a default QFont, which is not bold. A title that is
  // not in the list gives the same answer, so a false result does not prove that the item exists.
  static bool bold(const QComboBox& popup, const char* title) {
    return popup.itemData(popup.findText(title), Qt::FontRole).value<QFont>().bold();
  }
};

}  // namespace

TEST_F(ComparisonWindow, ListsMeasuredProfilesUnderTheNoProfileItem) {
  auto w = open();
  for (int tag = 1; tag <= 6; ++tag) {
    SCOPED_TRACE(tag);
    // Two of the four library files remain: Typed.PPF is of another class, and 00132.PPF shares
    // its name with the first item.
    EXPECT_EQ(titles(*w->profilePopup(tag)),
              (QStringList{"00132", "CAMERA_DEFAULT", "Alpha", "beta"}));
  }
  for (int n = 1; n <= 5; ++n) {
    EXPECT_EQ(w->isoPopup(n)->itemText(0), "-----");
    // The 67 ISO speeds and the "-----" item in front of them, so a speed's index here is one
    // higher than its row in isoSpeedTitles().
    EXPECT_EQ(w->isoPopup(n)->count(), 68);
    EXPECT_EQ(w->isoIdentifier(n).GetISOSpeed(), 0);
  }
  EXPECT_EQ(w->ui()._isoCPopUpButton->currentText(), "100");
  EXPECT_EQ(w->ui()._calculatedProfileCTF->text(), "00128");
}

TEST_F(ComparisonWindow, CameraTabDrawsUpToFiveProfilesInTheirOwnCurves) {
  auto w = open();
  ProfileGraph& graph = *w->ui()._cameraProfileGraph;
  // The same profile goes into two slots on purpose: each slot loads for itself, and the two
  // curves must match point by point and differ in colour alone.
  choose(*w->profilePopup(1), "Alpha");
  choose(*w->profilePopup(2), "Alpha");
  choose(*w->profilePopup(3), "beta");
  choose(*w->profilePopup(4), "CAMERA_DEFAULT");
  EXPECT_TRUE(_alert.requests().empty());
  EXPECT_EQ(w->profilePath(3).toStdString(), (_dir / "lib/beta.ppf").string());
  ASSERT_TRUE(graph.isCurveShown(1) && graph.isCurveShown(2));
  EXPECT_TRUE(sameCurve(graph.graphData(1), graph.graphData(2)));
  EXPECT_NE(views::curveColor(1), views::curveColor(2));
  // Alpha was measured at ISO 100, the speed the common pop-up starts with, so its curve is not a
  // calculated one.
  EXPECT_FALSE(graph.isCalcData(1));
  // beta holds ISO 200 alone: at 100 its curve comes from that neighbour, calculated.
  EXPECT_TRUE(graph.isCurveShown(3));
  EXPECT_TRUE(graph.isCalcData(3));
  // The built-in profile is dashed even where it is measured.
  EXPECT_TRUE(graph.isCurveShown(4));
  EXPECT_TRUE(graph.isCalcData(4));
  EXPECT_FALSE(graph.isCurveShown(5));
  EXPECT_FALSE(graph.isReferenceLinesEnabled());

  // Back to "no profile": the curve goes, the profile stays loaded.
  choose(*w->profilePopup(2), 0);
  EXPECT_FALSE(graph.isCurveShown(2));
  EXPECT_TRUE(graph.isCurveShown(1));
  int elements = 0;
  w->patchParameter(2).GetElementCount(&elements);
  // Alpha's two measured speeds, 100 and 400, are still in slot 2. The count starts at 0 so that a
  // call that leaves it alone cannot pass.
  EXPECT_EQ(elements, 2);
}

TEST_F(ComparisonWindow, IsoTabDrawsOneProfileAtTheChosenSpeeds) {
  auto w = open();
  // The tab is switched before the profile is chosen, because the bold marks are refreshed only
  // while the ISO tab is in front.
  w->ui()._compTypeView->setCurrentIndex(1);
  EXPECT_EQ(w->ui()._graphTypeView->currentIndex(), 1);
  ProfileGraph& graph = *w->ui()._ISOProfileGraph;
  choose(*w->profilePopup(6), "Alpha");
  // Every ISO pop-up at "-----": nothing drawn, not even a curve extrapolated to ISO 0.
  for (int curve = 1; curve <= 5; ++curve) EXPECT_FALSE(graph.isCurveShown(curve));
  // Each of the five pop-ups carries its own marks, so the first and the last are both looked at.
  EXPECT_TRUE(bold(*w->isoPopup(1), "100"));
  EXPECT_TRUE(bold(*w->isoPopup(5), "400"));
  EXPECT_FALSE(bold(*w->isoPopup(1), "200"));
  EXPECT_FALSE(bold(*w->isoPopup(1), "-----"));

  choose(*w->isoPopup(1), "100");
  choose(*w->isoPopup(2), "200");
  choose(*w->isoPopup(3), "400");
  EXPECT_TRUE(graph.isCurveShown(1));
  EXPECT_FALSE(graph.isCalcData(1));
  EXPECT_TRUE(graph.isCurveShown(2));
  // ISO 200 lies between the measured 100 and 400, so curve 2 is calculated, while curves 1 and 3
  // rest on measured data.
  EXPECT_TRUE(graph.isCalcData(2));
  EXPECT_FALSE(graph.isCalcData(3));
  EXPECT_EQ(w->isoIdentifier(3).GetISOSpeed(), 400);

  // The camera tab's curves stay when the ISO tab's profile goes.
  choose(*w->profilePopup(1), "beta");
  // Asserted before pop-up 6 is emptied; otherwise the last check of this test could not tell a
  // curve that was kept from one that was never drawn.
  ASSERT_TRUE(w->ui()._cameraProfileGraph->isCurveShown(1));
  choose(*w->profilePopup(6), 0);
  for (int curve = 1; curve <= 5; ++curve) EXPECT_FALSE(graph.isCurveShown(curve));
  EXPECT_FALSE(bold(*w->isoPopup(1), "100"));
  int elements = -1;
  w->patchParameter(6).GetElementCount(&elements);
  // Unlike slot 2 on the camera tab, slot 6 gives up its data along with its curves. Starting from
  // -1 shows that the 0 was really written.
  EXPECT_EQ(elements, 0);
  EXPECT_TRUE(w->ui()._cameraProfileGraph->isCurveShown(1));
}

TEST_F(ComparisonWindow, BuiltInProfileMarksNoIsoItems) {
  auto w = open();
  w->ui()._compTypeView->setCurrentIndex(1);
  choose(*w->profilePopup(6), "CAMERA_DEFAULT");
  for (int n = 1; n <= 5; ++n)
    for (int i = 0; i < w->isoPopup(n)->count(); ++i)
      EXPECT_FALSE(w->isoPopup(n)->itemData(i, Qt::FontRole).value<QFont>().bold());
  // Even at a speed the built-in profile might hold, its curve counts as calculated, in line with
  // the missing marks.
  choose(*w->isoPopup(1), "100");
  EXPECT_TRUE(w->ui()._ISOProfileGraph->isCalcData(1));
}

TEST_F(ComparisonWindow, MarksWaitForTheIsoTab) {
  auto w = open();
  // The camera tab is still in front here, so the profile is loaded but the ISO pop-ups keep their
  // plain fonts.
  choose(*w->profilePopup(6), "Alpha");
  EXPECT_FALSE(bold(*w->isoPopup(1), "100"));
  // Switching tabs alone does not refresh them; the next change on the ISO tab does.
  w->ui()._compTypeView->setCurrentIndex(1);
  EXPECT_FALSE(bold(*w->isoPopup(1), "100"));
  // Any change handled on the ISO tab would do; the measuring mode is used because it leaves
  // profile and speeds as they are.
  choose(*w->ui()._measuringModePopup, 1);
  EXPECT_TRUE(bold(*w->isoPopup(1), "100"));
}

TEST_F(ComparisonWindow, FailedReadEmptiesOnlyItsSlot) {
  auto w = open();
  choose(*w->profilePopup(1), "Alpha");
  { std::ofstream(_dir / "lib/beta.ppf", std::ios::trunc) << "damaged"; }
  // The file was damaged after open(), so the list still offers it and the failure comes from
  // reading it. The pop-up then falls back to item 0, although the key press had selected "beta".
  choose(*w->profilePopup(2), "beta");
  EXPECT_EQ(alertMessages(), std::vector<std::string>{"10015"});
  EXPECT_EQ(w->profilePopup(2)->currentIndex(), 0);
  EXPECT_FALSE(w->ui()._cameraProfileGraph->isCurveShown(2));
  EXPECT_TRUE(w->ui()._cameraProfileGraph->isCurveShown(1));
}

TEST_F(ComparisonWindow, InitialWindowResetsEverySlotAndKeepsTheTab) {
  auto w = open();
  choose(*w->profilePopup(1), "Alpha");
  // Every value set from here on differs from its default, so that each check after
  // initialWindow() can fail. The tab is moved as well, but that one has to stay.
  choose(*w->ui()._isoCPopUpButton, "400");
  w->ui()._compTypeView->setCurrentIndex(1);
  choose(*w->profilePopup(6), "Alpha");
  choose(*w->isoPopup(1), "100");
  choose(*w->ui()._lightingSourcePopup, 1);
  // Moves the divider off its standard place, so that the return to kLeftPaneWidth can be seen.
  w->ui()._mainSplitView->setSizes({500, 480});
  w->initialWindow();
  EXPECT_EQ(w->ui()._compTypeView->currentIndex(), 1);
  EXPECT_EQ(w->ui()._isoCPopUpButton->currentText(), "100");
  EXPECT_EQ(w->ui()._lightingSourcePopup->currentIndex(), 0);
  EXPECT_EQ(w->cameraIdentifier().GetISOSpeed(), 100);
  EXPECT_EQ(w->cameraIdentifier().GetSourceLight(), 0);
  for (int n = 1; n <= 5; ++n) {
    EXPECT_EQ(w->isoPopup(n)->currentIndex(), 0);
    EXPECT_FALSE(w->ui()._cameraProfileGraph->isCurveShown(n));
    EXPECT_FALSE(w->ui()._ISOProfileGraph->isCurveShown(n));
  }
  for (int tag = 1; tag <= 6; ++tag) EXPECT_EQ(w->profilePopup(tag)->currentIndex(), 0);
  EXPECT_EQ(w->ui()._mainSplitView->sizes().value(0),
            ReferencePluralityWindowController::kLeftPaneWidth);
}

TEST_F(ComparisonWindow, SplitViewKeepsBothPanesWide) {
  auto w = open();
  QSplitter& split = *w->ui()._mainSplitView;
  EXPECT_EQ(split.sizes().value(0), 267);
  // The left pane keeps its width whatever the window's size.
  for (const QSize size : {QSize(1200, 600), QSize(900, 800), QSize(1000, 500)}) {
    w->window()->resize(size);
    QApplication::processEvents();
    EXPECT_EQ(split.sizes().value(0), 267);
  }
  // Asks for less than the left pane's minimum; the splitter holds it at 267 or more instead of
  // giving it 100.
  split.setSizes({100, 900});
  EXPECT_GE(split.sizes().value(0), 267);
  split.setSizes({900, 100});
  EXPECT_GE(split.sizes().value(1), 400);
  // A narrower window takes from the left pane what the right one needs: at least 400, and
  // never less than its whole graph.
  w->window()->resize(1000, 500);
  QApplication::processEvents();
  EXPECT_GE(split.widget(1)->minimumWidth(), 400);
  // The request for 900 to 100 has pressed the right pane down to its minimum width, and the left
  // pane has the rest.
  EXPECT_EQ(split.sizes().value(1), split.widget(1)->minimumWidth());
  EXPECT_GE(split.sizes().value(0), 267);
  // A collapsible pane could be dragged to zero width in spite of its minimum.
  for (int i = 0; i < 2; ++i) EXPECT_FALSE(split.isCollapsible(i));
}

TEST_F(ComparisonWindow, ClosingStoresNineSettingsAndOnlyTheTabIsReadBack) {
  {
    auto w = open();
    w->ui()._compTypeView->setCurrentIndex(1);
    // An index, not a title: item 3 is the third speed, as item 0 is "-----". It is the 3 expected
    // in the stored array.
    choose(*w->isoPopup(2), 3);
    choose(*w->ui()._measuringModePopup, 1);
    w->window()->close();
  }
  const auto settings = _preferences->arrayForKey(ReferencePluralityWindowController::kSettingsKey);
  ASSERT_TRUE(settings);
  const int iso100 = profile_windows::isoSpeedTitles().indexOf("100");
  // The ones stand for the measuring mode and the tab, and iso100 for the common ISO pop-up that
  // was left alone. The other zeros are untouched choices.
  EXPECT_EQ(*settings, (platform::Preferences::Array{0, 1, 0, 3, 0, 0, 0, iso100, 1}));
  auto again = open();
  EXPECT_EQ(again->ui()._compTypeView->currentIndex(), 1);
  EXPECT_EQ(again->ui()._graphTypeView->currentIndex(), 1);
  EXPECT_EQ(again->ui()._measuringModePopup->currentIndex(), 0);
  EXPECT_EQ(again->isoPopup(2)->currentIndex(), 0);
}

TEST_F(ComparisonWindow, AtItsDefaultSizeTheWholeGraphFromMinusToPlusTenIsShown) {
  // No stored frame: the window opens at its own size.
  auto w = std::make_unique<ReferencePluralityWindowController>(options());
  w->showWindow();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w->window()));
  for (int tab = 0; tab < 2; ++tab) {
    SCOPED_TRACE(tab);
    w->ui()._compTypeView->setCurrentIndex(tab);
    // The page just switched to gets its layout through events, so its position and size are read
    // after they have run.
    QCoreApplication::processEvents();
    ProfileGraph& graph = tab == 0 ? *w->ui()._cameraProfileGraph : *w->ui()._ISOProfileGraph;
    // Every pixel of the graph, its +10 EV label at the right edge included, is on screen.
    const QRect inWindow(graph.mapTo(w->window(), QPoint(0, 0)), graph.size());
    EXPECT_TRUE(w->window()->rect().contains(inWindow))
        << "graph " << inWindow.x() << "+" << inWindow.width() << " in a window "
        << w->window()->width() << " wide";
    // Lying inside the window is not enough: a parent could still clip the graph, and then its
    // visible region would be smaller than its rectangle.
    EXPECT_EQ(graph.visibleRegion().boundingRect(), graph.rect());
    const QFontMetricsF metrics(views::graphLabelFont());
    const float lastX = views::scaleX(views::scaleStep(views::GraphGeometry(graph.width(), graph.height()),
                                                       ProfileGraph::kInitialVerticalLines),
                                      ProfileGraph::kInitialVerticalLines - 1);
    // The label is taken as centred on the last vertical line, so half its width has to fit
    // between that line and the right edge.
    EXPECT_LE(lastX + metrics.horizontalAdvance(views::evScaleLabel(20)) / 2, graph.width());
  }
}
