// The wizard's calculation over photographs placed in step 5: the order, the progress bar,
// a recalculation over a former element, a shot gone between the steps, and the first meter
// values of levels the curves do not reach.
#include "wizard/SimpleProfileWizard.h"

#include "ShotTesting.h"
#include "ui_SimpleProfileWindow.h"

#include "TargetRenderer.h"
#include "VKRLib_Brivant.h"
#include "views/DeltaEvIndicationView.h"
#include "platform/qt/QtMainThread.h"
#include "views/ThumbnailView.h"

#include <QDialog>
#include <QProgressBar>
#include <QTest>

#include <filesystem>
#include <set>

namespace {

namespace fs = std::filesystem;
namespace T = VKRLib_BrivantTypeDefine;

// The using-declarations sit in the public section so that the tests can call each stage of the
// calculation alone and look at the state between two stages. Inheriting the constructors lets the
// fixture build this class just as it builds SimpleProfileWizard.
class CalcWizard : public SimpleProfileWizard {
public:
  using SimpleProfileWizard::calcPatchParamWithArray;
  using SimpleProfileWizard::createGraphData;
  using SimpleProfileWizard::setExpMeterValues;
  using SimpleProfileWizard::SimpleProfileWizard;
};

// A camera whose levels rise 20 an EV through 118 and bottom out at 40: no shot reaches level
// 20 or 35 (nor 230 or 245, with the shots 2 EV either side of the meter's setting).
void writeShot(const fs::path& path, int denominator, double e) {
  // Worked levels over the 25 patches: for e = 0 they run from 158 down to 78, for e = 2 from 198
  // down to 118. For e = -2 they run from 118 down to 38, and the floor lifts that last patch to
  // 40. The three shots together therefore cover 40 to 198, which the expectations on 20, 35 and
  // 245 below depend on.
  vkr_test::TargetScene scene;
  scene.patchType = 2;
  scene.width = 500;
  scene.height = 300;
  scene.corners = vkr_test::TargetCorners(2, 250, 150, 380, 0);
  // Patch i in reading order is point 24 - i of the curve, (12 - i) / 6 EV from the shot's
  // exposure.
  for (int i = 0; i < vkr_test::TargetLevelCount(2); ++i)
    scene.levels.push_back(std::max(40, static_cast<int>(std::lround(118 + 20 * ((12 - i) / 6.0 + e)))));
  vkr_test::ExifSpec exif;
  exif.iso(100).exposureTime(1, denominator).fNumber(56, 10);
  // The suffix picks the format, so the name a test chooses must match the content it wants. The
  // comparison is exact: ".TIF" would be written as JPEG.
  const bool tiff = path.extension() == ".tif";
  // A fatal assertion needs a function returning void, and it leaves only this helper, not the
  // test that called it.
  ASSERT_TRUE(vkr_test::WriteTargetPhoto(
      path, scene, exif, tiff ? vkr_test::PhotoFormat::Tiff : vkr_test::PhotoFormat::Jpeg));
}

class ShotCalculation : public ::testing::Test, public wizardtest::ShotFixture<CalcWizard> {
protected:
  // The shutter times lie about 2 EV apart and agree with the e given to each shot; changing one
  // without the other would pull the curves apart. The photographs must exist before the wizard
  // opens the folder. The two rounds of clicks belong to different steps, with nextOperationAction
  // between them, and c.jpg comes last in both.
  ShotCalculation() {
    writeShot(_dir.path() / "a.jpg", 500, -2);
    writeShot(_dir.path() / "b.tif", 125, 0);
    writeShot(_dir.path() / "c.jpg", 30, 2);
    openSimpleOn(_dir.path());
    for (const char* name : {"a.jpg", "b.tif", "c.jpg"}) click(name, true);
    _wizard->nextOperationAction();
    for (const char* name : {"a.jpg", "b.tif", "c.jpg"}) click(name, false);
  }
  // Looks the element up afresh on each call, because a recalculation may replace it and leave an
  // older pointer stale. The tests check for null before they use the result.
  const VKRLib_BrivantPatchElement* element() {
    int index = -1;
    return _wizard->patchParam().SearchPatchElement(_wizard->elementKey(), &index);
  }
};

}  // namespace

TEST_F(ShotCalculation, MeasuresTheLastCheckedFirstWhileTheBarMovesShareByShare) {
  ASSERT_EQ(_wizard->operatioMode(), wizard::kCornersStep);
  ASSERT_TRUE(strip().setPatchCompletedAll());
  std::vector<int> bar;
  // Connected before the calculation starts, or the first share would be missed. valueChanged
  // fires only when the value differs from the one before.
  QObject::connect(_wizard->progressBar(), &QProgressBar::valueChanged,
                   [&bar](int value) { bar.push_back(value); });
  EXPECT_EQ(_wizard->calcPatchParamWithArray(), 0);
  // The bar runs to 1000 and each share is rounded, not cut off: two of three shots give 666.7,
  // hence 667.
  EXPECT_EQ(bar, (std::vector<int>{333, 667, 1000}));
  const VKRLib_BrivantPatchElement* e = element();
  ASSERT_NE(e, nullptr);
  ASSERT_EQ(e->GetShotCount(), 3);
  // A multiset compares the shutter steps whatever order the element stores its shots in. 1/30,
  // 1/125 and 1/500 give 48, 54 and 60, so 2 EV make six steps.
  std::multiset<int> shutters;
  for (int i = 0; i < 3; ++i) shutters.insert(e->GetShot(i)->Exif().GetExifShutterSpeed());
  EXPECT_EQ(shutters, (std::multiset<int>{48, 54, 60}));
}

TEST_F(ShotCalculation, ARecalculationReplacesWhateverTheFormerElementHeld) {
  // A former element of the key whose meter values cannot be read.
  VKRLib_BrivantExifIdentifier exif;
  exif.SetExifISOSpeed(100);
  VKRLib_CnvPolyLine nothing;
  // The empty polyline gives this element no curve to convert with, so the calculation below
  // succeeds only if it does not depend on the former content.
  _wizard->patchParam().AddPatchElement(_wizard->elementKey(), exif, nothing);
  ASSERT_NE(element(), nullptr);
  EXPECT_EQ(_wizard->calcPatchParamWithArray(), 0);
  ASSERT_NE(element(), nullptr);
  EXPECT_EQ(element()->GetShotCount(), 3);
  // A second run over a good element must also start afresh: adding to it would give six shots
  // instead of three.
  EXPECT_EQ(_wizard->calcPatchParamWithArray(), 0);
  EXPECT_EQ(element()->GetShotCount(), 3);
}

TEST_F(ShotCalculation, AShotGoneBetweenTheStepsStopsTheCalculation) {
  // The file goes after the corners were placed, so the loss first shows when the calculation
  // reads it. a.jpg was checked first and is therefore measured last.
  fs::remove(_dir.path() / "a.jpg");
  EXPECT_EQ(_wizard->calcPatchParamWithArray(), -1);
  // c and b were measured before a was found gone.
  ASSERT_NE(element(), nullptr);
  // The failure does not roll back: the element keeps the shots measured so far, so its mere
  // presence does not prove a complete calculation.
  EXPECT_EQ(element()->GetShotCount(), 2);
}

TEST_F(ShotCalculation, LevelsBeyondTheCurvesStartAtTheirEnds) {
  ASSERT_EQ(_wizard->calcPatchParamWithArray(), 0);
  // The meter values are derived from the curves, so the calculation has to come first.
  ASSERT_EQ(_wizard->setExpMeterValues(), 0);
  double minX = 0, maxX = 0;
  ASSERT_EQ(VKRLib_BrivantPatchParameter::GetMinMaxX(_wizard->curves4Cnv(), &minX, &maxX), 0);
  ASSERT_LT(minX, maxX);
  for (auto method : {T::BRIVANT_MEASUREMENT_IL, T::BRIVANT_MEASUREMENT_RL}) {
    VKRLib_Vector2 cpm, drm, drp, cpp;
    double centre = 0;
    ASSERT_EQ(_wizard->patchParam().GetExpMeterValue(_wizard->elementKey(), method, &cpm, &drm,
                                                     &drp, &cpp, &centre),
              0);
    // 20 and 35 lie below every curve and do not convert; above them the curves' top is
    // the answer.
    EXPECT_DOUBLE_EQ(cpm.x, minX);
    EXPECT_DOUBLE_EQ(cpm.y, 20);
    EXPECT_DOUBLE_EQ(drm.x, minX);
    // 99 is a marker: if the conversion left its output untouched, the comparison with cpp.x would
    // show it.
    double top = 99;
    // The conversion is not symmetrical. 245 is above the brightest patch level, 198, and still
    // succeeds, while levels under the curves return an error.
    ASSERT_EQ(VKRLib_BrivantPatchParameter::Cnv_Level2EV(&top, 245, _wizard->curves4Cnv()), 0);
    EXPECT_DOUBLE_EQ(cpp.x, top);
    EXPECT_DOUBLE_EQ(cpp.y, 245);
  }
}

TEST_F(ShotCalculation, ValuesBelowTheCurvesMoveToTheLowestConvertibleLevelWithANote) {
  ASSERT_EQ(_wizard->calcPatchParamWithArray(), 0);
  ASSERT_EQ(_wizard->setExpMeterValues(), 0);
  // Counted beforehand so that only the note from createGraphData is measured. Two values move,
  // yet one note is expected.
  const std::size_t before = _alert.requests().size();
  ASSERT_EQ(_wizard->createGraphData(), 0);
  ASSERT_EQ(_alert.requests().size(), before + 1);
  EXPECT_EQ(lastAlert(), "03044");
  // Finds the limit by trying whole levels upwards and stopping at the first that converts. If
  // none did, lowest would stay 0 and the assertion after the loop would fail.
  double lowest = 0;
  for (int level = 0; level < 256; ++level) {
    double x = 0;
    if (VKRLib_BrivantPatchParameter::Cnv_Level2EV(&x, level, _wizard->curves4Cnv()) == 0) {
      lowest = level;
      break;
    }
  }
  ASSERT_GT(lowest, 35);
  // The search goes a whole level at a time from each: both land on the lowest whole level
  // that converts, no higher.
  Ui::SimpleProfileWindow& u = _wizard->ui();
  // QString::number prints a whole double without decimals, so the text can be compared directly.
  // The compensation level, 118, lies within the curves and must stay as it was.
  EXPECT_EQ(u._clipingPointMLevetText->text(), QString::number(lowest));
  EXPECT_EQ(u._dynamicRangeMLevetText->text(), QString::number(lowest));
  EXPECT_EQ(u._compensationLevetText->text(), "118");
  double x = 0;
  ASSERT_EQ(VKRLib_BrivantPatchParameter::Cnv_Level2EV(&x, lowest, _wizard->curves4Cnv()), 0);
  for (auto method : {T::BRIVANT_MEASUREMENT_IL, T::BRIVANT_MEASUREMENT_RL}) {
    VKRLib_Vector2 cpm, drm, drp, cpp;
    double centre = 0;
    ASSERT_EQ(_wizard->patchParam().GetExpMeterValue(_wizard->elementKey(), method, &cpm, &drm,
                                                     &drp, &cpp, &centre),
              0);
    EXPECT_EQ(cpm.y, lowest);
    EXPECT_EQ(drm.y, lowest);
    EXPECT_DOUBLE_EQ(cpm.x, x);
    EXPECT_DOUBLE_EQ(drm.x, x);
  }
}

TEST_F(ShotCalculation, ShiftAndControlHeldDumpTheCurvePointsAndNothingElseDoes) {
  ASSERT_EQ(_wizard->calcPatchParamWithArray(), 0);
  ASSERT_EQ(_wizard->setExpMeterValues(), 0);
  // The keypad flag is ignored, but Alt or Meta held as well prevents the dump, so the check is
  // neither an exact match nor a plain test for two bits.
  const struct {
    Qt::KeyboardModifiers held;
    bool dumps;
  } cases[] = {{Qt::ShiftModifier | Qt::ControlModifier, true},
               {Qt::ShiftModifier | Qt::ControlModifier | Qt::KeypadModifier, true},
               {Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier, false},
               {Qt::ShiftModifier | Qt::ControlModifier | Qt::MetaModifier, false},
               {Qt::ShiftModifier, false},
               {Qt::ControlModifier, false},
               {Qt::NoModifier, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.held));
    _wizard->setModifierQuery([&c] { return c.held; });
    // Googletest allows one stdout capture at a time, so each turn must fetch its output before
    // the next begins, including the turns that expect nothing.
    testing::internal::CaptureStdout();
    _wizard->createGraphData();
    const std::string out = testing::internal::GetCapturedStdout();
    if (!c.dumps) {
      EXPECT_EQ(out, "");
      continue;
    }
    std::string expected = "BRIVANT VKR Graph Data\n";
    const VKRLib_CurveSet& curves = _wizard->curves();
    int points = 0;
    for (int i = 0; i < curves.m_nCount; ++i)
      for (int j = 0; j < curves.m_pArray[i].m_nPointCount; ++j, ++points) {
        char line[64];
        std::snprintf(line, sizeof line, "%lg, %lg\n", curves.m_pArray[i].m_pPoints[j].x,
                      curves.m_pArray[i].m_pPoints[j].y);
        expected += line;
      }
    EXPECT_EQ(points, 75);  // three shots of 25 patches
    EXPECT_EQ(out, expected);
  }
}

TEST_F(ShotCalculation, TheLegendSignsEveryValueAboveZeroAndShowsNoMinusZero) {
  ASSERT_EQ(_wizard->calcPatchParamWithArray(), 0);
  ASSERT_EQ(_wizard->setExpMeterValues(), 0);
  ASSERT_EQ(_wizard->createGraphData(), 0);
  // Values a hair either side of 0: "%1.1f" shows 0.0 for all; only those above 0 get "+".
  const VKRLib_Vector2 cpm(-0.04, 40), drm(-0.03, 41), centre(0, 118), drp(0.03, 150),
      cpp(1.26, 190);
  // Both methods get the same values, so the legend reads the same whichever method the wizard is
  // showing.
  for (auto method : {T::BRIVANT_MEASUREMENT_IL, T::BRIVANT_MEASUREMENT_RL})
    ASSERT_EQ(_wizard->patchParam().SetExpMeterValue(_wizard->elementKey(), method, cpm, drm, drp,
                                                     cpp, centre),
              0);
  _wizard->updateDeltaEvIndication();
  const DeltaEvIndicationView& legend = *_wizard->ui()._deltaEvIndView;
  // -0.04 would print as "-0.0", so the minus must be dropped; 0.03 prints as "+0.0" because the
  // sign follows the value, not the rounded text. value_or turns an absent value into a readable
  // failure.
  EXPECT_EQ(legend.cpmValue().value_or("none"), "0.0EV");
  EXPECT_EQ(legend.drmValue().value_or("none"), "0.0EV");
  EXPECT_EQ(legend.drpValue().value_or("none"), "+0.0EV");
  EXPECT_EQ(legend.cppValue().value_or("none"), "+1.3EV");
  // The two ranges are differences and carry no sign: 0.03 - (-0.03) = 0.06 shows as 0.1, and 1.26
  // - (-0.04) = 1.30 shows as 1.3. They come from the unrounded values; the rounded ends would
  // give 0.0 for the first.
  EXPECT_EQ(legend.drValue().value_or("none"), "0.1EV");
  EXPECT_EQ(legend.crValue().value_or("none"), "1.3EV");
}
