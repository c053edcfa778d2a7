// The print preview's geometry, modes and modal run, and printing the pages to PDF: the
// printed pages read back with poppler's tools and probed for their pixels and words.
#include "fileData.h"
#include "mediaData.h"

#include "PrintTesting.h"
#include "QuestionKeys.h"

#include "views/PrintGraphView.h"
#include "views/PrintMultiGraphView.h"
#include "views/PrintTableView.h"
#include "views/ProfileGraph.h"
#include "views/ViewSupport.h"

#include "VKRUtilities.h"
#include "platform/RecordingAlert.h"

#include <QLabel>
#include <QPageSize>
#include <QPushButton>
#include <QTimer>

#include <cmath>

namespace {

using printtest::identifier;
using printtest::profile;

// Compares part by part, so a failure names the side that is off, with a tolerance that absorbs
// the rounding of scaled coordinates.
void expectRect(const QRectF& actual, const QRectF& expected) {
  EXPECT_NEAR(actual.x(), expected.x(), 1e-3);
  EXPECT_NEAR(actual.y(), expected.y(), 1e-3);
  EXPECT_NEAR(actual.width(), expected.width(), 1e-3);
  EXPECT_NEAR(actual.height(), expected.height(), 1e-3);
}

// Catches what a division by a zero paper size would leave, infinities and NaN, and also negative
// sizes. An empty rectangle passes.
bool finite(const QRectF& r) {
  return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) &&
         std::isfinite(r.height()) && r.width() >= 0 && r.height() >= 0;
}

// Letter measures 612 x 792 points in portrait; the expected rectangles and scales below are
// worked out from these numbers. Returned as a shared pointer because setPrintInfo takes one, and
// dereferenced where settings are saved.
std::shared_ptr<VKRPrintInfo> letter(QPageLayout::Orientation orientation = QPageLayout::Portrait) {
  auto info = std::make_shared<VKRPrintInfo>();
  info->pageLayout.setPageSize(QPageSize(QPageSize::Letter));
  info->pageLayout.setOrientation(orientation);
  return info;
}

// The canvas height less 2 pixels at each end leaves 396, so the scale is 792 / 396 = 2 and the
// paper is 306 wide, starting at (500 - 306) / 2 = 97. The halved margins, 25.5 and 21, give the
// page rectangle. The graph page fits its width, 255 / 540 = 0.47222, so it is 340 high and starts
// at 23 + (354 - 340) / 2 = 30.
TEST(PaperView, TheGeometryOfTheLetterExample) {
  PaperView paper;
  paper.resize(500, 400);
  paper.printGraphView()->resize(540, 720);
  paper.setPaperSize({612, 792});
  paper.setMarginHorizontal(51, 42);
  paper.calcPreviewArea();
  EXPECT_FLOAT_EQ(paper.previewScale(), 2.0f);
  expectRect(paper.previewPaperRect(), {97, 2, 306, 396});
  expectRect(paper.previewPageRect(), {122.5, 23, 255, 354});
  expectRect(paper.printGraphImageRect(), {122.5, 30, 255, 340});
  EXPECT_NEAR(paper.printGraphImageRect().width() / 540, 0.47222, 1e-5);
  // The picture is kept at the page's own size and not at the preview's, so it is scaled down when
  // drawn.
  EXPECT_EQ(paper.printGraphImage().size(), QSize(540, 720));
  // The resize, the paper and the margins together cost a single rendering of the page.
  EXPECT_EQ(paper.renderCount(), 1);

  // Drawn: dark grey around the paper, the paper white, the page inside the image.
  const QImage shown = viewprobe::render(paper);
  // Three probes across the paper's left edge at x = 97: 50 lies outside it, 97 on its black
  // outline, and 100 in the white margin before the page starts at 122.5.
  EXPECT_COLOR_NEAR(viewprobe::pixel(shown, 50, 200), PaperView::backgroundColor());
  EXPECT_COLOR_NEAR(viewprobe::pixel(shown, 100, 200), QColor(Qt::white));
  EXPECT_COLOR_NEAR(viewprobe::pixel(shown, 97, 200), QColor(Qt::black));
  // The graph's grey plot lies inside the image rectangle, nowhere outside it.
  const QRectF plot = paper.printGraphView()->graphView()->geometry();
  const QRectF image = paper.printGraphImageRect();
  const double f = image.width() / 540;
  // The plot's geometry counts y down from the page's top, while the image rectangle counts it up
  // from the canvas's bottom. The plot's offset is therefore subtracted from the image's upper
  // edge, y + height.
  const QPointF plotMiddle(image.x() + f * plot.center().x(),
                           image.y() + image.height() - f * plot.center().y());
  EXPECT_COLOR_NEAR(viewprobe::pixel(shown, int(plotMiddle.x()), int(plotMiddle.y())),
                    QColor::fromRgbF(0.75f, 0.75f, 0.75f));
}

// The height gives 300 - 4 = 296 for the paper, so it runs from 2 to 298. Its width, 296 x 612 /
// 792, is about 228.7 and leaves room on both sides, hence the centre at 400.
TEST(PaperView, AWideCanvasIsLimitedByTheHeightOfATallPaper) {
  PaperView paper;
  paper.resize(800, 300);
  paper.setPaperSize({612, 792});
  paper.calcPreviewArea();
  const QRectF r = paper.previewPaperRect();
  EXPECT_NEAR(r.y(), 2, 1e-3);
  EXPECT_NEAR(r.y() + r.height(), 298, 1e-3);
  EXPECT_NEAR(r.x() + r.width() / 2, 400, 1e-3);
}

// Two cases have a paper without width or without height. The other three have a canvas that the
// 2-pixel border uses up: 4 leaves 0 and 3 leaves -1.
TEST(PaperView, NoPaperOrNoRoomForOneDrawsOnlyTheBackground) {
  struct Case {
    QSize canvas;
    QSizeF paper;
  };
  for (const Case& c :
       {Case{{500, 400}, {0, 792}}, Case{{500, 400}, {612, 0}}, Case{{4, 4}, {612, 792}},
        Case{{3, 400}, {612, 792}}, Case{{500, 4}, {612, 792}}}) {
    SCOPED_TRACE(testing::Message() << c.canvas.width() << "x" << c.canvas.height());
    PaperView paper;
    paper.resize(c.canvas);
    paper.setPaperSize(c.paper);
    paper.calcPreviewArea();
    EXPECT_EQ(paper.renderCount(), 0);
    EXPECT_TRUE(paper.previewPaperRect().isEmpty());
    // The rectangles may be empty here, but they must still be usable numbers, since drawing reads
    // them afterwards.
    EXPECT_TRUE(finite(paper.previewPageRect()) && finite(paper.printGraphImageRect()));
    EXPECT_TRUE(std::isfinite(paper.previewScale()));
    // Rendered over green, so a pixel the view leaves undrawn counts as foreign, just like a piece
    // of paper would.
    const QImage shown = viewprobe::render(paper, Qt::green);
    int others = 0;
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x)
        others += !viewprobe::near(shown.pixelColor(x, y), PaperView::backgroundColor());
    EXPECT_EQ(others, 0);
  }
  // Margins wider than the paper leave paper but no page on it.
  PaperView paper;
  paper.resize(500, 400);
  paper.setPaperSize({612, 792});
  // The margin applies on both sides: 2 x 400 = 800 is more than the 612 points of the paper's
  // width.
  paper.setMarginHorizontal(400, 42);
  paper.calcPreviewArea();
  EXPECT_FALSE(paper.previewPaperRect().isEmpty());
  EXPECT_TRUE(paper.printGraphImageRect().isEmpty());
  EXPECT_EQ(paper.renderCount(), 0);
}

TEST(PrintPreviewWindowController, ModesSettingsAndTheCachedPicture) {
  // Declared before the controller, so it exists before the controller is built and is destroyed
  // after it.
  printtest::TempPreferences preferences;
  PrintPreviewWindowController controller;
  PaperView* paper = controller.paperView();
  // Gives the preview room for a paper; on too small a canvas nothing is rendered and the counts
  // below would stay at 0.
  paper->resize(500, 400);
  EXPECT_EQ(paper->previewMode(), 1);
  EXPECT_EQ(controller.printInfo(), nullptr);
  // Mode 7 leads to the single-profile graph page, while 0, 2 and 3 have pages of their own.
  EXPECT_EQ(paper->pageForMode(7), controller.printGraphView());
  EXPECT_EQ(paper->pageForMode(0), controller.printTableView());
  EXPECT_EQ(paper->pageForMode(2), controller.printMultiCameraGraphView());
  EXPECT_EQ(paper->pageForMode(3), controller.printMultiISOGraphView());

  // Mode 7 previews the single-profile graph page.
  controller.printGraphView()->setProfileString(QStringLiteral("Seven"));
  controller.setPreviewMode(7);
  // The margins are set before the print settings, because setting those is what works out the
  // preview and renders the page.
  controller.setMarginHorizontal(51, 42);
  controller.setPrintInfo(letter());
  ASSERT_EQ(paper->renderCount(), 1);
  EXPECT_EQ(paper->printGraphImage(), viewprobe::render(*controller.printGraphView()));
  // Kept as a copy, to show below that neither a new mode nor missing settings touch the cached
  // picture.
  const QImage graphPicture = paper->printGraphImage();

  // The mode alone changes nothing until the next settings or resize.
  controller.printTableView()->setProfileString(QStringLiteral("Table"));
  controller.setPreviewMode(0);
  EXPECT_EQ(paper->renderCount(), 1);
  EXPECT_EQ(paper->printGraphImage(), graphPicture);
  // No settings: only forgotten; the picture stays.
  controller.setPrintInfo(nullptr);
  EXPECT_EQ(controller.printInfo(), nullptr);
  EXPECT_EQ(paper->renderCount(), 1);
  EXPECT_EQ(paper->printGraphImage(), graphPicture);
  // A resize of the window renders the page of the mode now set.
  controller.window()->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(controller.window(), 30000));
  // Read once the window is exposed, since showing it may already resize the view and render. The
  // wait below then ends only on a rendering that comes after this count.
  const int before = paper->renderCount();
  // Both sides change, and the mode is still 0 from above, so the table page replaces the graph
  // page in the cached picture.
  controller.window()->resize(controller.window()->size() + QSize(20, 30));
  ASSERT_TRUE(QTest::qWaitFor([&] { return paper->renderCount() > before; }, 30000));
  EXPECT_EQ(paper->printGraphImage(), viewprobe::render(*controller.printTableView()));

  controller.fixTablePrintPage(3);
  EXPECT_EQ(controller.printTableView()->fixedTablePrintPage(), 3);
}

// runModal blocks until the window closes, so whatever is to happen meanwhile is queued beforehand
// with a zero timer, which fires inside the modal event loop.
TEST(PrintPreviewWindowController, TheModalRunEndsWhenTheWindowCloses) {
  printtest::TempPreferences preferences;
  PrintPreviewWindowController controller;
  controller.setPrintInfo(VKRUtilities::vkrPrintInfo());
  bool ran = false;
  QTimer::singleShot(0, controller.window(), [&] {
    // Noted inside the loop, as proof that the window was really on screen before it was closed.
    ran = controller.window()->isVisible();
    controller.window()->close();
  });
  controller.runModal();
  EXPECT_TRUE(ran);
  EXPECT_FALSE(controller.window()->isVisible());

  // The close button, and the help button shown only with an action.
  auto* close = controller.window()->findChild<QPushButton*>(QStringLiteral("_closeButton"));
  auto* help = controller.window()->findChild<QPushButton*>(QStringLiteral("_helpButton"));
  ASSERT_TRUE(close && help);
  int helped = 0;
  // The action holds helped by reference, so the counter has to outlive the clicks made during the
  // run.
  controller.setHelpAction([&] { ++helped; });
  // Help is clicked first and close second: the count of 1 shows that the action ran, and the
  // close click is what ends the run.
  QTimer::singleShot(0, controller.window(), [&] {
    help->click();
    close->click();
  });
  controller.runModal();
  EXPECT_EQ(helped, 1);
  EXPECT_FALSE(controller.window()->isVisible());

  // The whole preview: the stored settings' paper and margins, then the modal run.
  VKRPrintInfo a4;
  a4.pageLayout.setPageSize(QPageSize(QPageSize::A4));
  a4.pageLayout.setOrientation(QPageLayout::Landscape);
  ASSERT_TRUE(VKRUtilities::saveVKRPrintInfo(a4));
  // Queued before preview, which shows the window and then blocks like runModal.
  QTimer::singleShot(0, controller.window(), [&] { controller.window()->close(); });
  controller.preview(PrintPreviewWindowController::kTableMode);
  const PaperView* paper = controller.paperView();
  EXPECT_EQ(paper->previewMode(), PrintPreviewWindowController::kTableMode);
  // A4 in landscape takes the portrait margins swapped: 43 and 67 become 67 across and 43 down.
  EXPECT_EQ(paper->hMargin(), 67);
  EXPECT_EQ(paper->vMargin(), 43);
  // A4 is about 841.9 points long, so whole points are compared with a tolerance of 1.
  EXPECT_NEAR(paper->paperRect().width(), 842, 1);
  EXPECT_EQ(paper->printGraphImage(), viewprobe::render(*controller.printTableView()));
}

// Return (its close button is the default), Escape and the close box end the preview's modal
// run and hide it; the stored print settings stay as they were.
TEST(PrintPreviewWindowController, EveryKeyThatEndsThePreview) {
  using vkr_test::Key;
  printtest::TempPreferences preferences;
  // A paper chosen for the test is stored first, so that a change made by closing the preview
  // could be seen in the stored settings.
  VKRPrintInfo a4;
  a4.pageLayout.setPageSize(QPageSize(QPageSize::A4));
  ASSERT_TRUE(VKRUtilities::saveVKRPrintInfo(a4));
  PrintPreviewWindowController controller;
  controller.setPrintInfo(VKRUtilities::vkrPrintInfo());
  // One controller serves the three runs, which also shows that a preview ended by a key can be
  // run again.
  for (Key key : {Key::Return, Key::Escape, Key::CloseBox}) {
    SCOPED_TRACE(vkr_test::nameOf(key));
    QWidget* window = controller.window();
    // Armed before runModal, because nothing after that call runs until the window is gone. The
    // lookup answers null until the window is visible, so the key is not sent too early.
    auto pressed = vkr_test::pressWhenShown(
        [window]() -> QWidget* { return window->isVisible() ? window : nullptr; }, key);
    controller.runModal();
    // Without this check a window that closed for another reason would pass as closed by the key.
    EXPECT_TRUE(*pressed);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(VKRUtilities::vkrPrintInfo()->pageLayout.pageSize().id(), QPageSize::A4);
  }
}

// Letter and Legal share the margins 51 and 42, A4 and A5 share 43 and 67. Landscape swaps the
// two, so a margin stays with its edge of the sheet when the paper is turned.
TEST(PrintMargins, ByPaperNameAndOrientation) {
  struct Case {
    QPageSize::PageSizeId paper;
    QPageLayout::Orientation orientation;
    float h, v;
  };
  for (const Case& c : {Case{QPageSize::Letter, QPageLayout::Portrait, 51, 42},
                        Case{QPageSize::Letter, QPageLayout::Landscape, 42, 51},
                        Case{QPageSize::Legal, QPageLayout::Portrait, 51, 42},
                        Case{QPageSize::A4, QPageLayout::Portrait, 43, 67},
                        Case{QPageSize::A4, QPageLayout::Landscape, 67, 43},
                        Case{QPageSize::A5, QPageLayout::Portrait, 43, 67}}) {
    VKRPrintInfo info;
    info.pageLayout.setPageSize(QPageSize(c.paper));
    info.pageLayout.setOrientation(c.orientation);
    const views::PrintMargins m = views::calcMarginsByPrintInfo(info);
    EXPECT_EQ(m.horizontal, c.h) << info.paperName().toStdString();
    EXPECT_EQ(m.vertical, c.v) << info.paperName().toStdString();
  }
}

// ----- printing -----

class Printing : public ::testing::Test {
protected:
  // Runs before each test of the fixture, so a paper or orientation stored by an earlier test does
  // not carry over.
  void SetUp() override {
    // The stored settings: Letter, portrait.
    ASSERT_TRUE(VKRUtilities::saveVKRPrintInfo(*letter()));
  }
  // Gives a printed file a name of its own in the directory of the test's preferences.
  std::filesystem::path pdf(const std::string& name) const { return preferences.dir() / name; }

  // The page printed: one page, the paper white outside the page's place, and the page's
  // words where the page put them, scaled and centred.
  void expectPrinted(QWidget* page, const printtest::PrintedPdf& printed, double f,
                     const std::vector<QLabel*>& labels) {
    EXPECT_EQ(printed.pages, 1);
    // One pixel for each point of Letter, so paper coordinates can be used as pixel positions.
    // ASSERT leaves only this helper and not the test that called it.
    ASSERT_EQ(printed.image.size(), QSize(612, 792));
    const QSizeF paper(612, 792);
    const QPointF topLeft = printtest::onPaper({0, 0}, page->size(), paper, f);
    const QPointF bottomRight =
        printtest::onPaper({double(page->width()), double(page->height())}, page->size(), paper, f);
    // The page is centred, so checking its two corners against the margins covers the four sides.
    // Half a point is allowed for rounding.
    EXPECT_GE(topLeft.x(), 51 - 0.5);
    EXPECT_GE(topLeft.y(), 42 - 0.5);
    EXPECT_LE(bottomRight.x(), 612 - 51 + 0.5);
    EXPECT_LE(bottomRight.y(), 792 - 42 + 0.5);
    // Rows 20 and 780 lie inside the upper and lower margins, which end at 42 and start at 792 -
    // 42 = 750, so nothing of the page may appear there.
    for (int x = 0; x < 612; x += 3) {
      EXPECT_TRUE(printtest::isWhite(printed.image.pixelColor(x, 20))) << x;
      EXPECT_TRUE(printtest::isWhite(printed.image.pixelColor(x, 780))) << x;
    }
    for (QLabel* label : labels) {
      // The words read back from the PDF are single ones, so a label of several words is looked up
      // by its first.
      const QString text = label->text().split(' ').front();
      SCOPED_TRACE(text.toStdString());
      const printtest::Word* word = printed.word(text);
      ASSERT_NE(word, nullptr);
      // The label's text box, mapped onto the paper, holds the printed word.
      const QRect geometry(label->mapTo(page, QPoint(0, 0)), label->size());
      const QPointF a = printtest::onPaper(geometry.topLeft(), page->size(), paper, f);
      // QRect's bottomRight is the last pixel inside, left + width - 1, so one is added each way
      // to reach the real corner of the label.
      const QPointF b =
          printtest::onPaper(geometry.bottomRight() + QPoint(1, 1), page->size(), paper, f);
      EXPECT_GE(word->box.left(), a.x() - 1);
      EXPECT_LE(word->box.right(), b.x() + 1);
      EXPECT_GE(word->box.top(), a.y() - 1);
      EXPECT_LE(word->box.bottom(), b.y() + 1);
    }
  }

  // Checked after each test of the fixture, whichever page it printed.
  void TearDown() override {
    // Printing, like filling the pages, never shows an alert.
    EXPECT_TRUE(alerts.requests().empty());
  }

  // Stands before the alerts, so it is built first and destroyed last; SetUp already saves
  // settings through it.
  printtest::TempPreferences preferences;
  platform::RecordingAlert alerts;
};

TEST_F(Printing, APageWithoutSizeIsNotPrintedAndScalesNothing) {
  QWidget empty;
  empty.resize(0, 0);
  // A page of 0 x 0 has no scale. printScale reports that as 0, while the settings keep the
  // neutral factor 1.0 and not the 0.
  const VKRPrintInfo info = views::printSettingsFor(*letter(), {51, 42}, empty.size());
  EXPECT_EQ(views::printScale(*letter(), {51, 42}, empty.size()), 0.0f);
  EXPECT_EQ(info.scalingFactor, 1.0);
  // Margins of 2 x 400 leave no width on a 612-point paper, which also counts as no scale.
  EXPECT_EQ(views::printScale(*letter(), {400, 42}, QSizeF(500, 700)), 0.0f);
  QPrinter printer;
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(pdf("empty.pdf").string()));
  // The refusal comes before anything is written, so not even an empty file is left behind.
  EXPECT_FALSE(views::printPageTo(&empty, printer, info));
  EXPECT_FALSE(std::filesystem::exists(pdf("empty.pdf")));
}

TEST_F(Printing, TheGraphPageIsPrintedItselfScaledToTheMargins) {
  auto p = profile();
  const auto id = identifier(100);
  PrintPreviewWindowController controller;
  PrintGraphView* page = controller.printGraphView();
  page->setProfileString(QStringLiteral("Studio"));
  page->setSourceString(QStringLiteral("Continuous"));
  page->setMeasuringString(QStringLiteral("Incident"));
  page->setISOString(QStringLiteral("100"));
  page->setPatchParameter(p.get());
  page->setPatchIdentifier(&id);
  page->createGraphData();

  // Answers the print dialog in place of a user and directs the output to the given file.
  printtest::ScriptedDialogs dialogs(pdf("graph.pdf"));
  ASSERT_TRUE(controller.printPage(PrintPreviewWindowController::kGraphMode, nullptr, dialogs));
  EXPECT_EQ(dialogs.printDialogs, 1);
  // The room inside the margins is 612 - 2 x 51 = 510 by 792 - 2 x 42 = 708. The smaller ratio is
  // taken, so that the page fits both ways without being distorted.
  const double f = std::min(510.0 / page->width(), 708.0 / page->height());
  ASSERT_NE(controller.printInfo(), nullptr);
  EXPECT_NEAR(controller.printInfo()->scalingFactor, f, 1e-5);
  // printPage sets the mode itself; the test never calls setPreviewMode.
  EXPECT_EQ(controller.paperView()->previewMode(), PrintPreviewWindowController::kGraphMode);

  const auto printed = printtest::readPdf(pdf("graph.pdf"));
  expectPrinted(
      page, printed, f,
      {page->field(PrintGraphView::Field::Profile), page->field(PrintGraphView::Field::CPMLevel),
       page->field(PrintGraphView::Field::CPPDeltaEV)});
  // The curve in its colour inside the graph's plot.
  const QRect plot = page->graphView()->geometry();
  // The curve's exact place on the paper is not known here, so the plot is searched pixel by pixel
  // and the search ends at the first match. The tolerance of 12 allows for colours changed by
  // scaling and by reading the PDF back.
  bool violet = false;
  for (int y = plot.top(); y < plot.bottom() && !violet; ++y)
    for (int x = plot.left(); x < plot.right() && !violet; ++x) {
      const QPointF at = printtest::onPaper({double(x), double(y)}, page->size(), {612, 792}, f);
      violet = viewprobe::near(printed.image.pixelColor(int(at.x()), int(at.y())),
                               views::curveColor(1), 12);
    }
  EXPECT_TRUE(violet);
}

TEST_F(Printing, TheScaleIsThePagesOwnForEveryPrintAndIsNeverStored) {
  PrintPreviewWindowController controller;
  PrintMultiISOGraphView* page = controller.printMultiISOGraphView();
  page->setProfileString(QStringLiteral("Studio"));
  // A page smaller than the paper's area is enlarged...
  printtest::ScriptedDialogs dialogs(pdf("small.pdf"));
  // 510 / 400 = 1.275 and 708 / 560 = 1.264285; the height gives the smaller factor and decides.
  page->resize(400, 560);
  ASSERT_TRUE(controller.printPage(PrintPreviewWindowController::kMultiISOMode, nullptr, dialogs));
  EXPECT_NEAR(controller.printInfo()->scalingFactor, 1.264285, 1e-5);
  // The factor belongs to this print's settings. The stored ones keep 1.0, otherwise the next
  // print would start from an already scaled page.
  EXPECT_EQ(VKRUtilities::vkrPrintInfo()->scalingFactor, 1.0);
  // ...and a later, larger page is reduced, not enlarged by the earlier factor.
  page->resize(600, 840);
  dialogs.pdf = pdf("large.pdf");
  ASSERT_TRUE(controller.printPage(PrintPreviewWindowController::kMultiISOMode, nullptr, dialogs));
  // 0.85 across and about 0.8429 down, so the height decides again. A factor left from the small
  // page would have made this one larger than the paper.
  const double f = std::min(510.0 / 600, 708.0 / 840);
  EXPECT_NEAR(controller.printInfo()->scalingFactor, f, 1e-5);
  EXPECT_EQ(VKRUtilities::vkrPrintInfo()->scalingFactor, 1.0);
  const auto printed = printtest::readPdf(pdf("large.pdf"));
  QLabel* title = page->findChild<QLabel*>(QStringLiteral("_isoCompTF"));
  expectPrinted(page, printed, f, {title});

  // A cancelled print stores nothing and prints nothing.
  ASSERT_TRUE(VKRUtilities::saveVKRPrintInfo(*letter(QPageLayout::Landscape)));
  dialogs.answer = false;
  dialogs.pdf = pdf("cancelled.pdf");
  EXPECT_FALSE(controller.printPage(PrintPreviewWindowController::kMultiISOMode, nullptr, dialogs));
  EXPECT_FALSE(std::filesystem::exists(pdf("cancelled.pdf")));
  EXPECT_EQ(VKRUtilities::vkrPrintInfo()->pageLayout.orientation(), QPageLayout::Landscape);
}

// The stored paper is Letter from SetUp and becomes A4 only while the dialog is up. Margins and
// scale therefore have to be worked out after the dialog and not before it.
TEST_F(Printing, APaperChosenInTheDialogTakesItsOwnMarginsAndScale) {
  PrintPreviewWindowController controller;
  PrintMultiCameraGraphView* page = controller.printMultiCameraGraphView();
  page->setISOString(QStringLiteral("100"));
  printtest::ScriptedDialogs dialogs(pdf("a4.pdf"));
  dialogs.onPrint = [](QPrinter& printer) { printer.setPageSize(QPageSize(QPageSize::A4)); };
  ASSERT_TRUE(
      controller.printPage(PrintPreviewWindowController::kMultiCameraMode, nullptr, dialogs));
  // A4's own margins, twice 43 and twice 67, leave 509 x 708 points. With Letter's margins the
  // factor would come out differently.
  const double f = std::min((595.0 - 86) / page->width(), (842.0 - 134) / page->height());
  EXPECT_NEAR(controller.printInfo()->scalingFactor, f, 1e-3);
  EXPECT_EQ(VKRUtilities::vkrPrintInfo()->paperName(), QLatin1String("A4"));
  const auto printed = printtest::readPdf(pdf("a4.pdf"));
  ASSERT_EQ(printed.image.size(), QSize(595, 842));
  // The ISO text where the page put it, on A4 inside A4's margins.
  QLabel* iso = page->findChild<QLabel*>(QStringLiteral("_ISOContentTF"));
  ASSERT_NE(iso, nullptr);
  const printtest::Word* word = printed.word(QStringLiteral("100"));
  ASSERT_NE(word, nullptr);
  const QPointF at = printtest::onPaper(iso->geometry().topLeft(), page->size(), {595, 842}, f);
  // The text starts at the label's left edge, so its position is checked within 3 points;
  // vertically it only has to lie within the label's height.
  EXPECT_NEAR(word->box.left(), at.x(), 3);
  EXPECT_GT(word->box.top(), at.y() - 1);
  EXPECT_LT(word->box.bottom(), at.y() + f * iso->height() + 1);
  // The page's upper edge stays below A4's margin of 67, which is wider than the 42 that Letter
  // would give.
  EXPECT_GE(printtest::onPaper({0, 0}, page->size(), {595, 842}, f).y(), 67 - 0.5);
}

TEST_F(Printing, ABackupTableFromAResetFileIsPrinted) {
  mediaData image;
  image.setConnectionMeterID(10);
  fileData reader;
  // The reader fills the object it is given, so this has to come before the load.
  reader.setMediaData(&image);
  ASSERT_TRUE(
      reader.loadCVSFile(std::string(VELMORA_RESET_FILES_DIR) + "/PVKR_Reset314.csv", false));
  PrintPreviewWindowController controller;
  PrintTableView* page = controller.printTableView();
  QStringList isos;
  const std::vector<std::string> isoList = *image.getISODataArray();
  for (const std::string& iso : isoList) isos << QString::fromStdString(iso);
  // The name is optional; a camera without one is printed as "Slot".
  page->setProfileString(QString::fromStdString(image.getStructC_cameraInfo(1).value_or("Slot")));
  page->setISOStringArray(isos);
  // Without a profile parameter the table takes its rows from the media data set below.
  page->setPatchParameter(nullptr);
  page->setCameraIndex(0);
  page->setMediaData(&image);
  // Fixes the page number for printing, while createTableData(2) fills the table with that same
  // page. The printed label "2/4" is checked further down.
  controller.fixTablePrintPage(2);
  page->createTableData(2);
  const auto& rows = page->profileTable()->contentsStrings();
  // One row for each ISO of the list; the loop over the first and last row relies on there being
  // rows.
  ASSERT_EQ(rows.size(), std::size_t(isos.size()));

  printtest::ScriptedDialogs dialogs(pdf("table.pdf"));
  ASSERT_TRUE(controller.printPage(PrintPreviewWindowController::kTableMode, nullptr, dialogs));
  const double f = controller.printInfo()->scalingFactor;
  const auto printed = printtest::readPdf(pdf("table.pdf"));
  expectPrinted(page, printed, f, {page->pageNumberLabel()});
  EXPECT_NE(printed.word(QStringLiteral("2/4")), nullptr);
  // The first and the last ISO of the list stand in the first column, top to bottom.
  const ProfilePrintTable* table = page->profileTable();
  const QPoint tableOrigin = table->mapTo(page, QPoint(0, 0));
  for (std::size_t row : {std::size_t(0), rows.size() - 1}) {
    // cellRect counts y up from the table's bottom, so the rectangle is turned over with the
    // table's height first and only then moved to the table's place on the page.
    const QRectF cell =
        views::fromUnflipped(table->cellRect(int(row), 0), table->height()).translated(tableOrigin);
    const QPointF a = printtest::onPaper(cell.topLeft(), page->size(), {612, 792}, f);
    const QPointF b = printtest::onPaper(cell.bottomRight(), page->size(), {612, 792}, f);
    bool found = false;
    // The same number may stand in several cells, so finding the text anywhere is not enough: the
    // word's centre has to lie inside this cell's place on the paper.
    for (const printtest::Word& w : printed.words)
      if (w.text == rows[row][0].text && w.box.center().x() > a.x() && w.box.center().x() < b.x() &&
          w.box.center().y() > a.y() && w.box.center().y() < b.y())
        found = true;
    EXPECT_TRUE(found) << rows[row][0].text.toStdString();
  }
}

TEST_F(Printing, PageSetupStoresTheChosenPaperWithoutScaling) {
  printtest::ScriptedDialogs dialogs;
  // Runs while the scripted dialog is open and changes the printer as a user's choice would.
  dialogs.onPageSetup = [](QPrinter& printer) {
    printer.setPageOrientation(QPageLayout::Landscape);
  };
  ASSERT_TRUE(views::runPageSetup(nullptr, dialogs));
  auto stored = VKRUtilities::vkrPrintInfo();
  EXPECT_EQ(stored->pageLayout.orientation(), QPageLayout::Landscape);
  EXPECT_EQ(stored->scalingFactor, 1.0);
  // The dialog is now declined although its hook has turned the printer to portrait. The stored
  // landscape shows that the printer's state is taken over only on acceptance.
  dialogs.answer = false;
  dialogs.onPageSetup = [](QPrinter& printer) {
    printer.setPageOrientation(QPageLayout::Portrait);
  };
  EXPECT_FALSE(views::runPageSetup(nullptr, dialogs));
  EXPECT_EQ(VKRUtilities::vkrPrintInfo()->pageLayout.orientation(), QPageLayout::Landscape);
  // Both calls really opened the dialog, so the second result comes from declining it and not from
  // skipping it.
  EXPECT_EQ(dialogs.pageSetupDialogs, 2);
}

}  // namespace
