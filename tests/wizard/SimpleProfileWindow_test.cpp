/*
 * Clicks through the profile wizard's window and checks where each click leaves it: the step, the
 * visible boxes and texts, the alerts, the profile's elements and the stored frame. TestWizard
 * answers for the later steps, so the wizard can walk to step 6 with an empty strip. open() builds
 * a new wizard on the preferences and alerts of the fixture, which outlast it, and send() turns an
 * event number into a click, so a table row can spell a route as a list of numbers. A row first
 * walks its route, then sets the scripted answers, and only then sends the event under test.
 */
#include "wizard/SimpleProfileWindowController.h"

#include "WizardTesting.h"
#include "ui_SimpleProfileWindow.h"
#include "wizard/RotatedLabel.h"

#include "TestProfiles.h"
#include "VKRLib_Brivant.h"
#include "common/VKRUtilities.h"
#include "platform/NotificationCenter.h"

#include <QFont>
#include <QRadioButton>
#include <QTest>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using wizard::SimpleProfileSteps;

// The wizard with the later steps' seams scripted: the folder choice, the corner check and
// the calculation answer as a test says, and the calculation makes the element of the
// identifier as the real one will.
class TestWizard : public SimpleProfileWindowController {
public:
  using SimpleProfileWindowController::operationModeChange;
  using SimpleProfileWindowController::SimpleProfileWindowController;

  // The defaults let every step succeed. The overrides read these fields when the wizard calls
  // them, so a test may change one after it has reached the step it wants to start from.
  bool folderChosen = true;
  bool shotsReady = true;
  bool cornersValid = true;
  // Zero is success. The table below uses -1 for a failed calculation and -2 for failed meter
  // values; both send the wizard back to step 3 with alert 03040.
  int calcResult = 0, meterResult = 0, graphResult = 0;
  bool saveCloses = false;
  int targetsOpened = 0, calculations = 0, saves = 0;
  // Whether step 6's button was enabled while the calculation ran.
  bool step6ButtonDuringCalculation = true;

protected:
  // The move to the image step happens in here and not in the caller, so when no folder is chosen
  // the wizard simply stays in step 3.
  void openTarget() override {
    ++targetsOpened;
    if (folderChosen) operationModeChange(wizard::kImagesStep);
  }
  // Answers yes although the strip holds no shots; click() insists on an enabled button, so the
  // routes through steps 4 and 5 depend on this.
  bool nextButtonEnableCheck() override { return shotsReady; }
  bool cornerMarksCompleteCheck() override { return shotsReady; }
  bool CalcPatchPoint() override { return cornersValid; }
  // Adds the element before it returns its result, even when that result is a failure. The failing
  // rows of the step table expect no elements afterwards, so they also prove that the wizard takes
  // the element out again.
  int calcPatchParamWithArray() override {
    ++calculations;
    // Sampled in the middle of the calculation, because the button is enabled again once step 6 is
    // reached. The field starts as true, so a false also shows that the calculation ran.
    step6ButtonDuringCalculation = ui()._operationButton6->isEnabled();
    // Starts from the wizard's own choices. Photo mode, frame rate and open angle are not set
    // here, so the backup test, which reads them from the element, checks that they came along
    // with the identifier.
    VKRLib_BrivantPatchIdentifier key = patchIdentifier();
    key.SetPatchType(target());
    key.SetQuantLight_CINE_I(0.7);
    key.SetQuantLight_CINE_R(-0.4);
    VKRLib_BrivantExifIdentifier exif;
    exif.SetExifISOSpeed(iso());
    exif.SetExifShutterSpeed(54);
    exif.SetExifApertureValue(20);
    exif.SetExifFrameRate(24);
    VKRLib_CnvPolyLine levels;
    patchParam().AddPatchElement(key, exif, levels);
    // The profile gets the same two numbers as its element, so that the backup test can check the
    // copy at both levels.
    patchParam().QuantLight_CINE_I = 0.7;
    patchParam().QuantLight_CINE_R = -0.4;
    return calcResult;
  }
  int setExpMeterValues() override { return meterResult; }
  int createGraphData() override { return graphResult; }
  // Counts the call and by default leaves the window open, which is why the row "step 6, Save"
  // expects one save and a window that is still visible.
  void savePatchParam() override {
    ++saves;
    if (saveCloses) closeWindow();
  }
};

// The test parameter chooses the locale: true is the one with a decimal comma.
class WizardWindow : public ::testing::TestWithParam<bool>, public wizardtest::WizardFixture {
protected:
  // Quick mode and the profile to add to are given before the window is loaded, and the stored
  // frame is fetched before it is shown. A second call destroys the previous wizard, so references
  // and widget pointers from an earlier open() must not be used after it.
  TestWizard& open(bool quick, const QString& addTo = {}) {
    _wizard = std::make_unique<TestWizard>(&_preferences);
    _wizard->setOpenQuickMode(quick);
    if (!addTo.isEmpty()) {
      // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function
      // returning a reference can't do.
      EXPECT_EQ(_wizard->addProfireFilePathSet(addTo), 0);
    }
    _wizard->loadWindow();
    _wizard->retrieveWindowPosition();
    _wizard->showWindow();
    return *_wizard;
  }
  Ui::SimpleProfileWindow& ui() { return _wizard->ui(); }
  // Finds the button by its object name, "_operationButton1" to "_operationButton7". Another
  // number gives null, which the callers don't test for.
  QAbstractButton* stepButton(int k) {
    return _wizard->window()->findChild<QAbstractButton*>(QString("_operationButton%1").arg(k));
  }
  // A failed ASSERT here leaves only this function. The test is marked as failed but goes on with
  // its next statement, so the first message about a hidden or disabled button is the one to read.
  void click(QAbstractButton* button) {
    ASSERT_TRUE(button->isVisible()) << button->objectName().toStdString();
    ASSERT_TRUE(button->isEnabled()) << button->objectName().toStdString();
    // A radio button answers on its mark and title, at its left.
    const QPoint at = qobject_cast<QRadioButton*>(button) ? QPoint(6, button->height() / 2)
                                                          : button->rect().center();
    QTest::mouseClick(button, Qt::LeftButton, {}, at);
  }
  int elements() {
    int count = 0;
    _wizard->patchParam().GetElementCount(&count);
    return count;
  }
  // Events: 0 Next, -1 Back, 1 to 7 a step button, 100 the add-profile button.
  void send(int event) {
    if (event == 0) return click(ui()._nextOperationButton);
    if (event == -1) return click(ui()._preOperationButton);
    if (event == 100) return click(ui()._addProfileButton);
    // 0, -1 and 100 lie outside the range of the step numbers, so whatever is left is taken as the
    // number of a step button.
    click(stepButton(event));
  }

  // Declared before the wizard, so the locale is in place before a wizard is built and is restored
  // only after the last one is gone.
  wizardtest::UserLocale _locale{GetParam()};
  std::unique_ptr<TestWizard> _wizard;
};

// Writes a number as a user of the current locale would type it: "12.5" becomes "12,5" where the
// wizard uses a decimal comma and stays as it is elsewhere.
QString dec(const char* text) {
  return QString(text).replace('.',
                               SimpleProfileWindowController::localizeDecimalPoint() ? ',' : '.');
}

}  // namespace

// The lambda names the two runs, so a failure report tells which locale it came from.
INSTANTIATE_TEST_SUITE_P(Locales, WizardWindow, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "DecimalComma" : "C"; });

// Each row opens a fresh wizard, so no row depends on the one before. After the event, the whole
// window is compared with what the step reached should show, not just the step number.
TEST_P(WizardWindow, EveryTransitionOfTheStepMachine) {
  struct Case {
    const char* name;
    bool quick;
    std::vector<int> path;  // from step 1 to the starting step
    int event;
    int to;
    const char* alert = "";
    int elements = 0;
    // Scripted answers of the later steps for the event.
    bool folderChosen = true, cornersValid = true;
    int calcResult = 0, meterResult = 0;
  };
  // Take "5 Next refused by the corners": simple mode skips step 2, so three Nexts go 1, 3, 4, 5.
  // Then cornersValid becomes false, and the fourth Next raises 03043 and stays in 5. The values
  // after the target step are, in order, alert, elements, folderChosen, cornersValid, calcResult
  // and meterResult.
  const Case cases[] = {
      {"simple 1 Next skips 2", true, {}, 0, 3},
      {"simple 3 Back skips 2", true, {0}, -1, 1},
      {"3 Next ends in 4 once a folder is chosen", true, {0}, 0, 4},
      {"3 Next stays without a folder", true, {0}, 0, 3, "", 0, false},
      {"4 Next", true, {0, 0}, 0, 5},
      {"5 Next refused by the corners", true, {0, 0, 0}, 0, 5, "03043", 0, true, false},
      {"5 Next calculates", true, {0, 0, 0}, 0, 6, "", 1},
      {"6 failed calculation returns to 3", true, {0, 0, 0}, 0, 3, "03040", 0, true, true, -1},
      {"6 failed meter values return to 3", true, {0, 0, 0}, 0, 3, "03040", 0, true, true, 0, -2},
      {"6 Back removes the element", true, {0, 0, 0, 0}, -1, 5},
      {"6 step button 1", true, {0, 0, 0, 0}, 1, 1},
      {"6 step button 3", true, {0, 0, 0, 0}, 3, 3},
      {"5 Back", true, {0, 0, 0}, -1, 4},
      {"4 Back", true, {0, 0}, -1, 3},
      {"4 own step button does nothing", true, {0, 0}, 4, 4},
      {"5 step button 4", true, {0, 0, 0}, 4, 4},
      {"advanced 1 Next", false, {}, 0, 2},
      {"advanced 2 Next", false, {0}, 0, 3},
      {"advanced 2 Back", false, {0}, -1, 1},
      {"advanced 3 Back", false, {0, 0}, -1, 2},
      {"advanced 5 Next", false, {0, 0, 0, 0}, 0, 6, "", 1},
      {"advanced 6 add keeps the element", false, {0, 0, 0, 0, 0}, 100, 2, "", 1},
      {"advanced 6 step button 2", false, {0, 0, 0, 0, 0}, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestWizard& w = open(c.quick);
    for (int event : c.path) send(event);
    // Set only after the route has been walked; set earlier, a refusal would already stop the
    // wizard on its way to the starting step.
    w.folderChosen = c.folderChosen;
    w.cornersValid = c.cornersValid;
    w.calcResult = c.calcResult;
    w.meterResult = c.meterResult;
    // The alerts pile up over the rows, since they belong to the fixture and not to the wizard, so
    // only the difference counts.
    const std::size_t alertsBefore = _alert.requests().size();
    send(c.event);
    // Fatal, because the checks below describe step c.to and would all fail for a wizard in
    // another step. It ends the whole test, so later rows don't run.
    ASSERT_EQ(w.operatioMode(), c.to);
    const auto alerts = _alert.requests();
    if (*c.alert) {
      ASSERT_EQ(alerts.size(), alertsBefore + 1);
      EXPECT_EQ(alerts.back().messageId, c.alert);
    } else {
      EXPECT_EQ(alerts.size(), alertsBefore);
    }
    EXPECT_EQ(elements(), c.elements);
    EXPECT_EQ(w.addProfileStarted(), c.event == 100);

    // The expected pages and text come from the same step table, fed with the wizard's present
    // choices. This shows that the window follows the table; the table's navigation texts are
    // checked against literal ids in a later test.
    const wizard::StepView view = SimpleProfileSteps::view(
        c.to, c.quick, {w.target(), w.colorChecker(), w.exposureRangeMode(), w.cineMode()});
    EXPECT_EQ(ui()._operationTabView1->currentIndex(), view.page1);
    EXPECT_EQ(ui()._operationTabView3->currentIndex(), view.page3);
    EXPECT_EQ(ui()._navigateText->text().toStdString(), view.navigationId);
    EXPECT_EQ(ui()._preOperationButton->isEnabled(), c.to > 1);
    EXPECT_EQ(ui()._operationButtonTabView->currentIndex(), c.to == 6 ? 1 : 0);
    for (int k = 1; k <= 7; ++k) {
      SCOPED_TRACE(k);
      // A step's button is enabled up to and including the current step. In simple mode at step 5
      // these are 1, 3, 4 and 5: step 2 is skipped there, and 7 is not enabled in either mode.
      EXPECT_EQ(stepButton(k)->isEnabled(), k <= c.to && k < 7 && !(c.quick && k == 2));
      // The indicators don't make the exception for simple mode: at step 3 the mark of the skipped
      // step 2 is expected to be green like that of step 1.
      EXPECT_EQ(_wizard->window()
                    ->findChild<QLabel*>(QString("_indicatorImage%1").arg(k))
                    ->property("indicator")
                    .toInt(),
                k < c.to    ? SimpleProfileSteps::kGreen
                : k == c.to ? SimpleProfileSteps::kRed
                            : SimpleProfileSteps::kGray);
    }
  }
}

TEST_P(WizardWindow, StepSixKeepsStepFiveButtonsWhileItCalculatesAndRecomputesOnReturn) {
  TestWizard& w = open(true);
  for (int i = 0; i < 4; ++i) send(0);
  ASSERT_EQ(w.operatioMode(), 6);
  EXPECT_FALSE(w.step6ButtonDuringCalculation);
  EXPECT_TRUE(stepButton(6)->isEnabled());
  // Back takes the element out and Next calculates it again, hence two calculations but one
  // element.
  send(-1);
  send(0);
  EXPECT_EQ(w.calculations, 2);
  EXPECT_EQ(elements(), 1) << "the element is made anew, never twice";
}

TEST_P(WizardWindow, StepBarOfEachMode) {
  for (bool quick : {true, false}) {
    SCOPED_TRACE(quick);
    open(quick);
    const auto bar = SimpleProfileSteps::stepBar(quick);
    EXPECT_EQ(_wizard->window()->windowTitle(), quick ? "03000" : "03001");
    QStringList titles;
    std::vector<QRect> frames;
    for (int k = 1; k <= 7; ++k)
      if (stepButton(k)->isVisible()) {
        titles << stepButton(k)->text();
        frames.push_back(stepButton(k)->geometry());
      }
    // Each text is two five-digit ids joined. The first follows the place in the visible row, the
    // second the step itself: the second button reads 03003 in both modes, followed by 03013 for
    // step 3 in simple mode and by 03012 for step 2 in advanced mode.
    if (quick) {
      EXPECT_EQ(titles, (QStringList{"0300203011", "0300303013", "0300403014", "0300503015",
                                     "0300603016"}));
    } else {
      EXPECT_EQ(titles, (QStringList{"0300203011", "0300303012", "0300403013", "0300503014",
                                     "0300603015", "0300703016"}));
    }
    // The visible buttons close up: each stands where the slot after the previous one is.
    for (std::size_t i = 1; i < frames.size(); ++i)
      EXPECT_EQ(frames[i].x() - frames[i - 1].x(), 140);
    // Step 7 takes no room in either mode. The bar counts from 0, so its entry is bar[6].
    EXPECT_EQ(stepButton(7)->size(), QSize(0, 0));
    EXPECT_EQ(bar[6].collapsed, true);
  }
}

// Walks from step 1 to step 6 in both modes and checks which boxes have appeared on the way. The
// light source box shows only in advanced mode, the one that visits step 2.
TEST_P(WizardWindow, SummaryBoxesFollowTheSteps) {
  for (bool quick : {true, false}) {
    SCOPED_TRACE(quick);
    open(quick);
    EXPECT_FALSE(ui()._TargetTypeBox->isVisible());
    EXPECT_FALSE(ui()._LightSourcBox->isVisible());
    EXPECT_FALSE(ui()._measurementDataBox->isVisible());
    send(0);
    // Advanced mode needs one Next more to reach step 3, because it stops in step 2.
    if (!quick) send(0);
    ASSERT_EQ(_wizard->operatioMode(), 3);
    EXPECT_TRUE(ui()._TargetTypeBox->isVisible());
    EXPECT_EQ(ui()._LightSourcBox->isVisible(), !quick);
    EXPECT_FALSE(ui()._measurementDataBox->isVisible());
    send(0);
    EXPECT_TRUE(ui()._measurementDataBox->isVisible());
    EXPECT_FALSE(ui()._LighitBox->isVisible());
    EXPECT_EQ(ui()._addProfileButtonTabView->currentIndex(), 2);
    send(0);
    EXPECT_TRUE(ui()._LighitBox->isVisible());
    EXPECT_TRUE(ui()._exifInfoLightOutCorrectValueText->isReadOnly());
    send(0);
    EXPECT_EQ(ui()._addProfileButtonTabView->currentIndex(), quick ? 0 : 1);
  }
}

TEST_P(WizardWindow, NavigationTextsOfTheImageAndCornerStepsFollowTargetAndRange) {
  struct Case {
    int target, variant, range;
    const char *images, *corners;
  };
  // The range changes only the image text and the variant only the corner text, and that just for
  // target 3: variants 1, 2 and 3 give 03056, 03055 and 03057.
  const Case cases[] = {
      {1, 1, 1, "03047", "03053"}, {1, 1, 2, "03048", "03053"}, {2, 1, 1, "03049", "03054"},
      {2, 1, 2, "03050", "03054"}, {3, 1, 1, "03051", "03056"}, {3, 2, 2, "03052", "03055"},
      {3, 3, 1, "03051", "03057"}, {6, 1, 1, "03060", "03054"}, {6, 1, 2, "03061", "03054"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.target << " " << c.variant << " " << c.range);
    EXPECT_EQ(SimpleProfileSteps::imagesNavigationId({c.target, c.variant, c.range, 1}), c.images);
    EXPECT_EQ(SimpleProfileSteps::cornersNavigationId({c.target, c.variant, c.range, 1}),
              c.corners);
    // Target 1 needs 11 shots, or 21 in range 2; the other targets need 3, or 5 in range 2.
    EXPECT_EQ(SimpleProfileSteps::requiredShotCount(c.target, c.range),
              c.target == 1 ? (c.range == 2 ? 21 : 11) : (c.range == 2 ? 5 : 3));
  }
  EXPECT_EQ(SimpleProfileSteps::imagesNavigationId({2, 1, 3, 1}), "") << "other ranges: unchanged";

  // Through the window, advanced mode: colour chart Classic in the expansion range.
  open(false);
  // These choices match the table row {3, 2, 2}, so the window must show the same two ids. Each
  // radio button is clicked while its step is on show, the target in step 1 and the range in step
  // 3, because click() refuses a hidden one.
  click(ui()._targetColorProfileRadioButton);
  click(ui()._targetColorProfileClassicRB);
  send(0);
  send(0);
  click(ui()._exposureRangeModeExpansion);
  send(0);
  EXPECT_EQ(ui()._navigateText->text(), "03052");
  send(0);
  EXPECT_EQ(ui()._navigateText->text(), "03055");
}

TEST_P(WizardWindow, NextFromStepFourHandsTheLightOutputOnWithinNineNineEv) {
  struct Case {
    const char* typed;
    float handed;
  };
  // Both ends belong to the range: 9.9 and -9.9 are handed on as typed. A value beyond them is not
  // cut to the limit but becomes 0, as 12.5 and -10.0 show.
  const Case cases[] = {
      {"12.5", 0.0f}, {"-9.9", -9.9f}, {"9.9", 9.9f}, {"-10.0", 0.0f}, {"1.5", 1.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    open(true);
    send(0);
    send(0);
    ASSERT_EQ(_wizard->operatioMode(), 4);
    // The scripted openTarget() loads no shots, so one is put into the strip and selected by hand
    // before Next is clicked.
    auto shots = std::make_shared<TargetThumbnailArray>();
    auto shot = std::make_shared<TargetThumbnailObject>();
    shot->setTargetFilePath("/shots/a.JPG");
    shots->push_back(shot);
    ui()._targetThumbnailView->setTargetArray(shots);
    ui()._targetThumbnailView->select1stThumbnail();
    ui()._exifInfoLightOutCorrectValueText->setText(dec(c.typed));
    send(0);
    ASSERT_EQ(_wizard->operatioMode(), 5);
    EXPECT_FLOAT_EQ(shot->lightOutput(), c.handed);
  }
}

TEST_P(WizardWindow, ClosingAsksOnlyInStepSixOrOnceAnAdditionHasStarted) {
  std::vector<std::string> posted;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      SimpleProfileWindowController::kShowMainWindow,
      [&](const platform::Notification& n) { posted.push_back(n.name); });
  struct Case {
    const char* name;
    bool quick;
    std::vector<int> path;
    // The index of the button pressed, in the order of buttonIds below: 0 saves, 1 closes without
    // saving, 2 cancels.
    int answer;  // -1: no question expected
    bool closes;
    int saves;
  };
  // In the last two rows five Nexts lead to step 6 and the add-profile button goes back to step 2.
  // A question is then expected in steps 2 and 3, although a wizard without an addition closes
  // from step 3 at once.
  const Case cases[] = {
      {"fresh step 3 closes at once", true, {0}, -1, true, 0},
      {"advanced step 5 closes at once", false, {0, 0, 0, 0}, -1, true, 0},
      {"step 6, Save", true, {0, 0, 0, 0}, 0, false, 1},
      {"step 6, close without saving", true, {0, 0, 0, 0}, 1, true, 0},
      {"step 6, Cancel keeps the window", true, {0, 0, 0, 0}, 2, false, 0},
      {"after an addition, step 2 asks", false, {0, 0, 0, 0, 0, 100}, 1, true, 0},
      {"after an addition, step 3 asks", false, {0, 0, 0, 0, 0, 100, 0}, 2, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    posted.clear();
    TestWizard& w = open(c.quick);
    for (int event : c.path) send(event);
    // -1 means that no question is expected and is no button index, so the alert gets 0 instead.
    _alert.setAnswer(std::max(c.answer, 0));
    const std::size_t before = _alert.requests().size();
    // Checked before the close: the wizard must report unsaved work exactly in the rows where
    // closing asks.
    EXPECT_EQ(w.hasUnsavedWork(), c.answer >= 0);
    // The title bar's close goes the same way as the cancel button.
    _wizard->window()->close();
    const auto alerts = _alert.requests();
    if (c.answer < 0) {
      EXPECT_EQ(alerts.size(), before);
    } else {
      ASSERT_EQ(alerts.size(), before + 1);
      EXPECT_EQ(alerts.back().titleId, "20011");
      EXPECT_EQ(alerts.back().messageId, "03041");
      EXPECT_EQ(alerts.back().buttonIds, (std::vector<std::string>{"03022", "03025", "00011"}));
    }
    EXPECT_EQ(_wizard->window()->isVisible(), !c.closes);
    // The main window is called back once when the wizard really closes, and not at all while it
    // stays open.
    EXPECT_EQ(posted.size(), c.closes ? 1u : 0u);
    EXPECT_EQ(w.saves, c.saves);
  }
  _alert.setAnswer(0);
}

TEST_P(WizardWindow, TheFrameIsKeptBetweenRuns) {
  open(true);
  EXPECT_EQ(_wizard->window()->size(), QSize(1040, 660)) << "no stored frame: the file's frame";
  _wizard->window()->resize(1100, 700);
  ui()._cancelButton->click();
  // The four numbers are the frame's position followed by its width and height; only the size is
  // checked.
  const auto frame = _preferences.arrayForKey(SimpleProfileWindowController::kFrameKey);
  ASSERT_TRUE(frame);
  ASSERT_EQ(frame->size(), 4u);
  EXPECT_EQ((*frame)[2].get<double>(), 1100);
  EXPECT_EQ((*frame)[3].get<double>(), 700);
  // Opened in the other mode on purpose: both modes share one stored frame.
  open(false);
  EXPECT_EQ(_wizard->window()->size(), QSize(1100, 700));
}

TEST_P(WizardWindow, AddingToAProfileNamesItInTheTitleAndMarksItsIsoSpeeds) {
  ASSERT_TRUE(vkr_test::writeTestProfile(_dir / "Studio.PPF", {.isos = {100, 400}}));
  TestWizard& w = open(false, QString::fromStdString((_dir / "Studio.PPF").string()));
  EXPECT_EQ(w.addProfileName(), "Studio");
  EXPECT_EQ(_wizard->window()->windowTitle(), "03001 Studio");
  send(0);
  send(0);
  QComboBox* isos = ui()._isoSpeedPB;
  auto bold = [&](int index) { return isos->itemData(index, Qt::FontRole).value<QFont>().bold(); };
  auto blue = [&](int index) {
    return isos->itemData(index, Qt::ForegroundRole).value<QColor>() == QColor(Qt::blue);
  };
  // The rows are addressed by index from here on, so these two lines pin down which speeds 15 and
  // 21 are. Row 16 is a neighbour the profile doesn't hold and must stay plain.
  ASSERT_EQ(isos->itemText(15), "100");
  ASSERT_EQ(isos->itemText(21), "400");
  EXPECT_TRUE(bold(15) && blue(15));
  EXPECT_TRUE(bold(21) && blue(21));
  EXPECT_FALSE(bold(16) || blue(16));
  // With flash the profile holds neither.
  send(-1);
  click(ui()._lightSourcFlashRadioButton);
  send(0);
  EXPECT_FALSE(bold(15) || blue(15));

  TestWizard broken(&_preferences);
  { std::ofstream(_dir / "broken.PPF") << "not a profile"; }
  // A file that can't be read as a profile gives some error, an empty path exactly -1. After both,
  // no profile name is left behind. Neither call needs a loaded window.
  EXPECT_NE(broken.addProfireFilePathSet(QString::fromStdString((_dir / "broken.PPF").string())),
            0);
  EXPECT_EQ(broken.addProfireFilePathSet(QString()), -1);
  EXPECT_EQ(broken.addProfileName(), "");
}

TEST_P(WizardWindow, AddingAnElementBacksTheProfileUpInMemoryWithNothingLost) {
  TestWizard& w = open(false);
  // This target is patch type 6 and the cine choice below is photo mode 1; both are looked for in
  // the copied identifier.
  click(ui()._targetColorProfile2RadioButton);
  send(0);
  send(0);
  click(ui()._cineModeCINE);
  for (int i = 0; i < 3; ++i) send(0);
  ASSERT_EQ(w.operatioMode(), 6);
  // Never saved: the profile has no file version, and nothing is written for the copy.
  ASSERT_EQ(w.patchParam().version, -1);
  // The add button makes the backup and goes back to step 2, while the profile keeps its first
  // element.
  send(100);
  ASSERT_EQ(w.operatioMode(), 2);
  const VKRLib_BrivantPatchParameter& backup = w.backupPatchParam();
  EXPECT_TRUE(backup == w.patchParam());
  int count = 0;
  backup.GetElementCount(&count);
  ASSERT_EQ(count, 1);
  const VKRLib_BrivantPatchIdentifier& copied = backup.GetElement(0)->Identifier();
  EXPECT_EQ(copied.GetPatchType(), 6);
  EXPECT_EQ(copied.GetPhotoMode(), 1);
  EXPECT_EQ(copied.GetILFrameRate(), 24.0);
  EXPECT_EQ(copied.GetILOpenAngle(), 180.0);
  EXPECT_EQ(copied.GetQuantLight_CINE_I(), 0.7);
  EXPECT_EQ(copied.GetQuantLight_CINE_R(), -0.4);
  EXPECT_EQ(backup.QuantLight_CINE_I, 0.7);
  EXPECT_EQ(backup.QuantLight_CINE_R, -0.4);
  EXPECT_EQ(backup.GetPatchType(), 6);
  EXPECT_EQ(backup.version, -1);
  // The shots inside an element must be copied too; this frame rate is the one that the scripted
  // calculation gave to the shot.
  EXPECT_EQ(backup.GetElement(0)->GetShot(0)->Exif().GetExifFrameRate(), 24.0);
  // A deep copy: the next element goes into the profile, not the backup.
  send(0);
  // Another ISO speed gives the second element a key of its own. The profile then holds two
  // elements, while the backup, still the same object, holds one.
  ui()._isoSpeedPB->setCurrentIndex(21);
  for (int i = 0; i < 3; ++i) send(0);
  w.patchParam().GetElementCount(&count);
  EXPECT_EQ(count, 2);
  backup.GetElementCount(&count);
  EXPECT_EQ(count, 1);
  for (const auto& entry : fs::recursive_directory_iterator(_dir.path()))
    EXPECT_NE(entry.path().filename(), ".dumy.PPF");
}

// What counts is how step 5 is entered. Coming back from step 6 keeps the selection, the marks and
// the brightness; coming from step 4 by Next clears them, even if the marks were made just before.
TEST_P(WizardWindow, EnteringCornerMarksByNextStartsAfreshAndAMoveBackKeepsTheMarks) {
  struct Case {
    const char* name;
    std::vector<int> moves;  // from step 5 with one shot shown and marked
    bool keeps;
  };
  // For example, {0, 4, 0} goes from 5 to 6, by step button to 4 and by Next to 5 again, so the
  // marks are gone; {0, -1} goes to 6 and back and keeps them.
  const Case cases[] = {
      {"6 Back to 5 keeps", {0, -1}, true},
      {"6 step button 5 keeps", {0, 5}, true},
      {"6 step button 4, then Next starts afresh", {0, 4, 0}, false},
      {"5 Back, then Next starts afresh", {-1, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestWizard& w = open(true);
    for (int i = 0; i < 3; ++i) send(0);
    ASSERT_EQ(w.operatioMode(), 5);
    ThumbnailView* strip = ui()._targetThumbnailView;
    auto shots = std::make_shared<TargetThumbnailArray>();
    for (const char* name : {"/shots/a.JPG", "/shots/b.JPG", "/shots/c.JPG"}) {
      auto shot = std::make_shared<TargetThumbnailObject>();
      shot->setTargetFilePath(name);
      shot->setCheck(true);
      shots->push_back(shot);
    }
    strip->setTargetArray(shots);
    strip->select1stThumbnail();
    strip->setPatchCompleted(true);
    // Moved away from 50, the value expected after a fresh start, so that a reset can be told from
    // a slider nobody touched.
    ui()._imageBrightnessSlider->setValue(80);
    ASSERT_EQ(strip->compCount(), 1);
    for (int event : c.moves) send(event);
    ASSERT_EQ(w.operatioMode(), 5);
    if (c.keeps) {
      EXPECT_EQ(strip->selectThumbnailPath(), std::optional<QString>("/shots/a.JPG"));
      EXPECT_EQ(strip->compCount(), 1);
      EXPECT_EQ(ui()._imageBrightnessSlider->value(), 80);
    } else {
      EXPECT_EQ(strip->selectThumbnailPath(), std::nullopt);
      EXPECT_EQ(strip->compCount(), 0);
      EXPECT_EQ(ui()._imageBrightnessSlider->value(), 50);
    }
    // Holds for both kinds of entry: step 5 must be ready for marking whether or not the old marks
    // were kept.
    EXPECT_EQ(strip->thumbCheckBoxType(), ThumbnailView::kMarkingMode);
    EXPECT_TRUE(ui()._imageView3->pointMode());
  }
}

// Cancelling without a window still writes the frame key, with four zeros, instead of leaving it
// out.
TEST_P(WizardWindow, AWindowNeverLoadedStoresAnEmptyFrame) {
  TestWizard never(&_preferences);
  never.cancelAction();
  const auto frame = _preferences.arrayForKey(SimpleProfileWindowController::kFrameKey);
  ASSERT_TRUE(frame);
  EXPECT_EQ(*frame, (platform::Preferences::Array{0.0, 0.0, 0.0, 0.0}));
}

TEST_P(WizardWindow, AnElementTheProfileHoldsIsReplacedOnlyWhenTheUserAgrees) {
  // The test picks no ISO speed or light source before the question appears, so the wizard's first
  // choices must already match this element.
  ASSERT_TRUE(vkr_test::writeTestProfile(_dir / "Studio.PPF", {.isos = {100}}));
  TestWizard& w = open(false, QString::fromStdString((_dir / "Studio.PPF").string()));
  send(0);
  send(0);
  // Answer 1 is the second button and declines. The wizard stays in step 3 and openTarget() is not
  // reached, so the question has to come before the folder choice.
  _alert.setAnswer(1);
  send(0);
  ASSERT_EQ(_alert.requests().size(), 1u);
  const auto question = _alert.requests().back();
  EXPECT_EQ(question.titleId, "20011");
  EXPECT_EQ(question.messageId, "03042");
  EXPECT_EQ(question.buttonIds, (std::vector<std::string>{"00010", "00011"}));
  EXPECT_EQ(w.operatioMode(), 3);
  EXPECT_EQ(w.targetsOpened, 0);
  _alert.setAnswer(0);
  send(0);
  EXPECT_EQ(w.operatioMode(), 4);
  // Another ISO speed asks nothing.
  send(-1);
  ui()._isoSpeedPB->setCurrentIndex(18);
  send(0);
  // Still the two questions of the earlier Nexts. A plain total is enough here because only one
  // wizard is opened.
  EXPECT_EQ(_alert.requests().size(), 2u);
  EXPECT_EQ(w.operatioMode(), 4);
}

TEST_P(WizardWindow, AQuitAsksTheWizardWhileItHoldsUnsavedWork) {
  struct Case {
    int answer;
    bool closes;
  };
  for (Case c : {Case{1, true}, Case{2, false}}) {
    SCOPED_TRACE(c.answer);
    app::UnsavedWorkRegistry registry;
    int quits = 0;
    // Built without open(), because the wizard joins the registry before its window is loaded.
    _wizard = std::make_unique<TestWizard>(&_preferences);
    _wizard->joinUnsavedWork(registry, [&] { ++quits; });
    _wizard->loadWindow();
    _wizard->showWindow();
    ASSERT_EQ(registry.holders().size(), 1u);
    EXPECT_EQ(registry.holderToAsk(nullptr), nullptr) << "nothing to save in step 1";
    for (int i = 0; i < 4; ++i) send(0);
    // Joining makes the wizard a holder at once, but it is offered for asking only when there is
    // something to save, here in step 6.
    ASSERT_EQ(registry.holderToAsk(nullptr), _wizard.get());
    _alert.setAnswer(c.answer);
    registry.holderToAsk(nullptr)->doTerminateProcess();
    EXPECT_EQ(lastAlert(), "03041");
    EXPECT_EQ(quits, c.closes ? 1 : 0);
    // Closing takes the wizard out of the registry and lets the quit go on; Cancel leaves it
    // registered and the quit callback uncalled.
    EXPECT_EQ(registry.holders().empty(), c.closes);
    EXPECT_EQ(_wizard->window()->isVisible(), !c.closes);
    // Destroying the wizard must also take it out, which matters for the cancelled case. It
    // happens here because the registry ends with the loop body and the wizard, a member of the
    // fixture, would otherwise outlive it.
    _wizard.reset();
    EXPECT_TRUE(registry.holders().empty());
  }
  _alert.setAnswer(0);
}

TEST(LevelAxisTitle, IsTurnedAtSetUpToReadFromTheBottomUp) {
  // Used as a plain object, since this test doesn't depend on the locale. It is declared before
  // the wizard, which borrows its preferences and so must be destroyed first.
  wizardtest::WizardFixture fixture;
  TestWizard wizard(&fixture._preferences);
  wizard.loadWindow();
  RotatedLabel* title = wizard.ui()._levelTF;
  EXPECT_EQ(title->frameRotation(), 90);
  // Heavy letters first and light ones after: turned counter-clockwise, the text runs up the
  // field and its heavy start lies at the bottom (turned the other way it would lie at the
  // top; unturned, both halves would show the same slice of it).
  title->setText("MMMMMM..........");
  title->resize(24, 200);
  QImage picture(title->size(), QImage::Format_ARGB32);
  picture.fill(Qt::white);
  QPalette palette = title->palette();
  // Black on white makes the count below depend on the letters alone: a white pixel adds 0 and a
  // black one 255.
  palette.setColor(QPalette::Window, Qt::white);
  palette.setColor(QPalette::WindowText, Qt::black);
  title->setPalette(palette);
  title->render(&picture);
  // Sums the darkness of a rectangle whose right and lower edges are left out, so the two halves
  // meet at h / 2 without counting a row twice.
  auto ink = [&](int x0, int y0, int x1, int y1) {
    long sum = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) sum += 255 - qGray(picture.pixel(x, y));
    return sum;
  };
  const int w = picture.width(), h = picture.height();
  // The lower half must hold more than three times the ink of the upper. An unturned text would
  // give nearly equal halves, and one turned the other way the reverse.
  EXPECT_GT(ink(0, h / 2, w, h), 3 * ink(0, 0, w, h / 2));
}
