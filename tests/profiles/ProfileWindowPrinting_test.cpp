// Print and preview of the comparison windows' pages: the page of the shown tab is filled from
// the window's profiles and printed to a PDF, or previewed in the page kind of that tab.
#include "profiles/ReferencePluralityWindowController.h"
#include "profiles/ReferenceSingleWindowController.h"
#include "ui_ReferencePluralityWindow.h"
#include "ui_ReferenceSingleWindow.h"

#include "PrintTesting.h"
#include "ProfileWindowTesting.h"

#include "common/VKRUtilities.h"
#include "views/PrintGraphView.h"
#include "views/PrintMultiGraphView.h"
#include "views/PrintPreviewWindowController.h"
#include "views/PrintTableView.h"
#include "views/ProfileGraph.h"

#include <QPushButton>
#include <QTimer>

using namespace profiletest;

namespace {

// Replaces the print dialogs by scripted ones that print to a PDF in the test's folder. Tests can
// then click the real buttons and look for words in the result, and afterwards read the page views
// that the controller filled.
class WindowPrinting : public ProfileWindowFixture {
protected:
  void SetUp() override {
    ProfileWindowFixture::SetUp();
    add("Measured.PPF", printtest::wideSpec());
    _dialogs.pdf = _dir / "page.pdf";
  }
  ProfileWindowController::Options printingOptions() {
    auto o = options();
    o.printDialogs = &_dialogs;
    return o;
  }
  printtest::PrintedPdf print(QPushButton* button) {
    // The old file goes first, so a PDF found after the click must come from this click and not
    // from an earlier print in the same test.
    fs::remove(_dialogs.pdf);
    QTest::mouseClick(button, Qt::LeftButton);
    // An EXPECT and not an ASSERT, because ASSERT needs a function returning void and this one
    // returns the PDF.
    EXPECT_TRUE(fs::exists(_dialogs.pdf));
    return printtest::readPdf(_dialogs.pdf);
  }
  // Clicks the preview button; the preview's modal run ends when its window closes.
  void preview(ProfileWindowController& w, QPushButton* button) {
    // The timer is set before the click because the click does not return while the preview runs
    // modally. It fires inside that modal event loop and closes the window, which lets the click
    // end.
    QTimer::singleShot(0, [&w] {
      ASSERT_TRUE(w.printPreviewWindowController());
      w.printPreviewWindowController()->window()->close();
    });
    QTest::mouseClick(button, Qt::LeftButton);
  }
  static bool hasWord(const printtest::PrintedPdf& pdf, const char* text) {
    return pdf.word(QString::fromLatin1(text)) != nullptr;
  }

  printtest::TempPreferences _printPreferences;
  printtest::ScriptedDialogs _dialogs;
};

}  // namespace

// The selected tab decides what is printed: tab 0 gives the graph with its values, tab 1 the
// table. Both prints come from the same window, so the second must not keep the page kind of the
// first.
TEST_F(WindowPrinting, SingleWindowPrintsTheGraphOrTheTableOfItsProfile) {
  ReferenceSingleWindowController w(printingOptions());
  w.showWindow();
  auto& ui = w.ui();
  choose(*ui._profilePopUpButton, "Measured");
  ASSERT_TRUE(ui._printButton->isEnabled());
  const auto graph = print(ui._printButton);
  EXPECT_EQ(graph.pages, 1);
  EXPECT_TRUE(hasWord(graph, "Measured"));
  EXPECT_EQ(w.printPreviewWindowController()->printGraphView()->fieldText(
                PrintGraphView::Field::CPMDeltaEV),
            "-3.3");

  ui._profileTabView->setCurrentIndex(1);
  choose(*ui._sourcePopUpButton, 1);
  const auto table = print(ui._printButton);
  EXPECT_EQ(table.pages, 1);
  // The highest speed is at the end of the ISO list, so finding it on the page shows that the
  // table's last rows were printed.
  EXPECT_TRUE(hasWord(table, "13107200"));
  EXPECT_EQ(w.printPreviewWindowController()->printTableView()->fixedTablePrintPage(), 3);
  // The page wrote its rows into the copy it was lent; the window's own stays as the pop-ups.
  EXPECT_EQ(w.patchIdentifier().GetISOSpeed(), 100);
  EXPECT_EQ(w.patchIdentifier().GetSourceLight(), 1);

  // Cancelled: nothing is printed.
  _dialogs.answer = false;
  fs::remove(_dialogs.pdf);
  QTest::mouseClick(ui._printButton, Qt::LeftButton);
  // An empty file is accepted as well, since merely creating the file is not printing; what counts
  // is that no content was written.
  EXPECT_FALSE(fs::exists(_dialogs.pdf) && fs::file_size(_dialogs.pdf) > 0);
}

TEST_F(WindowPrinting, SinglePreviewShowsThePageKindOfTheTab) {
  ReferenceSingleWindowController w(printingOptions());
  w.showWindow();
  choose(*w.ui()._profilePopUpButton, "Measured");
  preview(w, w.ui()._printPreviewButton);
  // The reference is used again after the second preview, so the test counts on the window keeping
  // the same preview controller and paper view between the two.
  PaperView& paper = *w.printPreviewWindowController()->paperView();
  EXPECT_EQ(paper.previewMode(), PrintPreviewWindowController::kGraphMode);
  // The margins are worked out from the shared print settings, so the expected values follow the
  // printer's page instead of being fixed numbers.
  const auto margins = views::calcMarginsByPrintInfo(*VKRUtilities::vkrPrintInfo());
  EXPECT_EQ(paper.hMargin(), margins.horizontal);
  EXPECT_EQ(paper.vMargin(), margins.vertical);
  w.ui()._profileTabView->setCurrentIndex(1);
  preview(w, w.ui()._printPreviewButton);
  EXPECT_EQ(paper.previewMode(), PrintPreviewWindowController::kTableMode);
  // At "-----" there is nothing to print or preview.
  choose(*w.ui()._profilePopUpButton, 0);
  EXPECT_FALSE(w.ui()._printButton->isEnabled());
  EXPECT_FALSE(w.ui()._printPreviewButton->isEnabled());
}

// Pop-ups, page texts and curves share one numbering. Choosing profiles in 2 and 4 and leaving 1
// empty shows that the page keeps those places and does not move the profiles up.
TEST_F(WindowPrinting, ComparisonPrintsTheChosenProfilesOnly) {
  add("Other.PPF", printtest::wideSpec());
  ReferencePluralityWindowController w(printingOptions());
  w.showWindow();
  choose(*w.profilePopup(2), "Measured");
  choose(*w.profilePopup(4), "Other");
  const auto pdf = print(w.ui()._printButton);
  EXPECT_EQ(pdf.pages, 1);
  EXPECT_TRUE(hasWord(pdf, "Measured"));
  EXPECT_TRUE(hasWord(pdf, "Other"));
  // The page view is read after printing and still holds what it was filled with for that print.
  PrintMultiCameraGraphView& page = *w.printPreviewWindowController()->printMultiCameraGraphView();
  EXPECT_EQ(page.profileText(1), "");
  EXPECT_EQ(page.profileText(2), "Measured");
  EXPECT_EQ(page.profileText(4), "Other");
  EXPECT_TRUE(page.graphView()->isCurveShown(2));
  EXPECT_FALSE(page.graphView()->isCurveShown(1));
  preview(w, w.ui()._printPreviewButton);
  EXPECT_EQ(w.printPreviewWindowController()->paperView()->previewMode(),
            PrintPreviewWindowController::kMultiCameraMode);
}

// The page view lives on from one print to the next. Curves and name from the first print must be
// cleared once the profile is deselected, or the next page would show a profile that is no longer
// chosen.
TEST_F(WindowPrinting, IsoPageShowsWhatTheScreenShowsAndNothingOnceTheProfileIsGone) {
  ReferencePluralityWindowController w(printingOptions());
  w.showWindow();
  w.ui()._compTypeView->setCurrentIndex(1);
  // Pop-up 6 is the profile of the ISO comparison, whose five curves differ by speed. Choosing a
  // speed in the second ISO pop-up makes curve 2 the one that appears.
  choose(*w.profilePopup(6), "Measured");
  choose(*w.isoPopup(2), "400");
  const auto pdf = print(w.ui()._printButton);
  EXPECT_TRUE(hasWord(pdf, "Measured"));
  PrintMultiISOGraphView& page = *w.printPreviewWindowController()->printMultiISOGraphView();
  for (int curve = 1; curve <= 5; ++curve) {
    SCOPED_TRACE(curve);
    // The page is compared with the graph on screen as well as with the expected curve, so the two
    // cannot drift apart unnoticed.
    EXPECT_EQ(page.graphView()->isCurveShown(curve), w.ui()._ISOProfileGraph->isCurveShown(curve));
    EXPECT_EQ(page.graphView()->isCurveShown(curve), curve == 2);
  }
  // The profile back at "no profile": the page holds no curve of it any more.
  choose(*w.profilePopup(6), 0);
  preview(w, w.ui()._printPreviewButton);
  EXPECT_EQ(w.printPreviewWindowController()->paperView()->previewMode(),
            PrintPreviewWindowController::kMultiISOMode);
  for (int curve = 1; curve <= 5; ++curve) EXPECT_FALSE(page.graphView()->isCurveShown(curve));
  EXPECT_EQ(page.profileText(), "");
  // The preview before this has already refilled the page; printing again checks that the paper
  // too is free of the old name.
  const auto empty = print(w.ui()._printButton);
  EXPECT_FALSE(hasWord(empty, "Measured"));
}

// The hook plays the user's part and turns the page inside the dialog. The change must arrive in
// the shared print settings, with the scaling factor still at 1.0.
TEST_F(WindowPrinting, PageSetupStoresTheSettingsUnscaled) {
  ReferenceSingleWindowController w(printingOptions());
  _dialogs.onPageSetup = [](QPrinter& printer) {
    printer.setPageOrientation(QPageLayout::Landscape);
  };
  QTest::mouseClick(w.ui()._pageSetUpButton, Qt::LeftButton);
  EXPECT_EQ(_dialogs.pageSetupDialogs, 1);
  // The settings are fetched again after the click, so the check sees what was stored and not the
  // printer object that the dialog worked on.
  const auto stored = VKRUtilities::vkrPrintInfo();
  EXPECT_EQ(stored->pageLayout.orientation(), QPageLayout::Landscape);
  EXPECT_EQ(stored->scalingFactor, 1.0);
}
