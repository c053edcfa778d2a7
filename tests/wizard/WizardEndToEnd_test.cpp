// The results page after a run of the wizard through its real window over photographs of a
// known response, with the search placing the corners; and saving into the library.
#include "wizard/SimpleProfileWizard.h"

#include "ShotTesting.h"
#include "ui_SimpleProfileWindow.h"

#include "TargetRenderer.h"
#include "VKRLib_Brivant.h"
#include "library/ProfileSaveWindowController.h"
#include "platform/qt/QtMainThread.h"
#include "views/ThumbnailView.h"
#include "views/DeltaEvIndicationView.h"
#include "views/ProfileGraph.h"
#include "views/VkrImageView.h"

#include "FullDisk.h"
#include "library/ProfileLibrary.h"
#include "platform/NotificationCenter.h"

#include <algorithm>

#include <QLineEdit>
#include <QTest>

#include <cmath>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
namespace T = VKRLib_BrivantTypeDefine;

// The camera's response: level of an exposure x EV from the meter's setting; soft S-shaped,
// or straight at perEv levels an EV through 118 and clipped to 0..255.
double response(double x, double perEv = 0) {
  if (perEv > 0) return std::clamp(118.0 + perEv * x, 0.0, 255.0);
  return 255.0 / (1.0 + std::exp(-1.1 * x));
}

// Where the target lies in every shot, in full-size pixels.
std::array<vkr_test::PointD, 4> corners() {
  return vkr_test::TargetCorners(2, 500, 300, 800, 0);
}

// A shot of the 25-patch target E EV from the meter's 1/125 s at F5.6: point p of the curve
// (the measured patch 24 - p) lies (p - 12) / 6 EV from the shot's exposure.
void writeShot(const fs::path& path, int denominator, double e, double perEv = 0) {
  vkr_test::TargetScene scene;
  scene.patchType = 2;
  scene.width = 1000;
  scene.height = 600;
  scene.corners = corners();
  for (int i = 0; i < vkr_test::TargetLevelCount(2); ++i)
    scene.levels.push_back(static_cast<int>(std::lround(response((12 - i) / 6.0 + e, perEv))));
  vkr_test::ExifSpec exif;
  exif.iso(100).exposureTime(1, denominator).fNumber(56, 10);
  const bool tiff = path.extension() == ".tif";
  ASSERT_TRUE(vkr_test::WriteTargetPhoto(
      path, scene, exif, tiff ? vkr_test::PhotoFormat::Tiff : vkr_test::PhotoFormat::Jpeg, 100));
}

// A bracket of shots: each shot's exposure in EV from the meter's 1/125 s and the exposure
// time its EXIF gives.
struct Shot {
  int denominator;
  double e;
};
struct RunOptions {
  bool advanced = false;
  bool expansion = false;
  std::vector<Shot> shots = {{500, -2}, {125, 0}, {30, 2}};
  double perEv = 0;  // 0: the S-shaped response
};

class WizardEndToEnd : public ::testing::Test, public wizardtest::ShotFixture<SimpleProfileWizard> {
protected:
  static std::string shotName(std::size_t i) {
    return std::string(1, char('a' + i)) + (i % 2 ? ".tif" : ".jpg");
  }
  // From the folder choice to the results page over the shots.
  void runToResults(const RunOptions& o = {}) {
    const std::size_t alertsBefore = alertIds().size();
    const fs::path shots = _dir.path() / "shots";
    fs::create_directories(shots);
    for (std::size_t i = 0; i < o.shots.size(); ++i)
      writeShot(shots / shotName(i), o.shots[i].denominator, o.shots[i].e, o.perEv);
    _wizard = std::make_unique<SimpleProfileWizard>(&_preferences);
    _wizard->setOpenQuickMode(!o.advanced);
    _wizard->setProfileFolder(library);
    _wizard->setFolderChooser([shots](QWidget*, std::function<void(int, const QString&)> done) {
      done(1, QString::fromStdString(shots.string()));
    });
    _wizard->loadWindow();
    _wizard->showWindow();
    Ui::SimpleProfileWindow& u = _wizard->ui();
    QTest::mouseClick(u._targetProfile2RadioButton, Qt::LeftButton, {},
                      QPoint(6, u._targetProfile2RadioButton->height() / 2));
    EXPECT_EQ(_wizard->target(), 2);
    QTest::mouseClick(u._nextOperationButton, Qt::LeftButton);
    if (o.advanced) QTest::mouseClick(u._nextOperationButton, Qt::LeftButton);
    EXPECT_EQ(_wizard->operatioMode(), wizard::kCameraStep);
    if (o.expansion)
      QTest::mouseClick(u._exposureRangeModeExpansion, Qt::LeftButton, {},
                        QPoint(6, u._exposureRangeModeExpansion->height() / 2));
    QTest::mouseClick(u._nextOperationButton, Qt::LeftButton);
    EXPECT_EQ(_wizard->operatioMode(), wizard::kImagesStep);
    for (std::size_t i = 0; i < o.shots.size(); ++i) click(shotName(i), true);
    EXPECT_TRUE(u._nextOperationButton->isEnabled());
    QTest::mouseClick(u._nextOperationButton, Qt::LeftButton);
    EXPECT_EQ(_wizard->operatioMode(), wizard::kCornersStep);
    // The first shot shown is searched (the darkest, whose gap crossings look most like
    // marks); the others take its corners from the view. All are shown at half size.
    const auto c = corners();
    for (std::size_t i = 0; i < o.shots.size(); ++i) {
      const std::string name = shotName(i);
      click(name, false);
      const PatchDataObject& r = *_wizard->record(QString::fromStdString(name));
      EXPECT_DOUBLE_EQ(r.expansionRate(), 0.5);
      const QPointF points[] = {r.patchPoint1(), r.patchPoint2(), r.patchPoint3(), r.patchPoint4()};
      for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(points[k].x(), c[k].x * 0.5, 1.0) << name << " corner " << k;
        EXPECT_NEAR(points[k].y(), c[k].y * 0.5, 1.0) << name << " corner " << k;
      }
    }
    EXPECT_EQ(alertIds().size(), alertsBefore) << lastAlert();
    EXPECT_TRUE(u._nextOperationButton->isEnabled()) << strip().checkThumbnailCount() << " checked";
    QTest::mouseClick(u._nextOperationButton, Qt::LeftButton);
    EXPECT_EQ(_wizard->operatioMode(), wizard::kResultsStep) << lastAlert();
  }
  fs::path library = _dir.path() / "Profiles";
};

}  // namespace

namespace {

// A wizard holding one measured-looking element, saving into a library of its own.
class WizardSave : public ::testing::Test, public wizardtest::ShotFixture<SimpleProfileWizard> {
protected:
  WizardSave() {
    fs::create_directories(_library);
    _wizard = std::make_unique<SimpleProfileWizard>(&_preferences);
    _wizard->setOpenQuickMode(true);
    _wizard->setProfileFolder(_library);
    _wizard->loadWindow();
    _wizard->showWindow();
    VKRLib_BrivantExifIdentifier exif;
    exif.SetExifISOSpeed(100);
    exif.SetExifShutterSpeed(54);
    exif.SetExifApertureValue(20);
    VKRLib_CnvPolyLine levels;
    _wizard->patchParam().AddPatchElement(_wizard->elementKey(), exif, levels);
  }
  void save(const char* name) {
    ProfileSaveWindowController sheet(ProfileLibrary(_library), _wizard->window());
    sheet.setProfileName(name);
    _wizard->didEndSavePatchParamSheet(QDialog::Accepted, sheet);
  }
  std::vector<std::string> files() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(_library))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  static std::string bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  fs::path _library = _dir.path() / "Profiles";
};

}  // namespace

TEST_F(WizardSave, AFileOfTheNameInAnotherCaseIsTheOneReplaced) {
  std::ofstream(_library / "studio.ppf") << "an older profile";
  save("Studio");
  EXPECT_EQ(files(), (std::vector<std::string>{"studio.ppf"}));
  VKRLib_PathSpecA spec((_library / "studio.ppf").string().c_str());
  VKRLib_BrivantPatchParameter profile;
  ASSERT_EQ(VKRLib_Brivant::ReadPatchParamFile(&spec, &profile), 0);
  EXPECT_EQ(profile.version, 3);
  save("Other.ppf");
  EXPECT_EQ(files(), (std::vector<std::string>{"Other.PPF", "studio.ppf"}));
}

TEST_F(WizardSave, AFailedWriteIsReportedAndKeepsTheFormerProfile) {
  const fs::path former = _library / "Studio.PPF";
  const std::string formerBytes(4096, 'x');
  std::ofstream(former, std::ios::binary) << formerBytes;
  bool saved = false;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      "ProfileDidSaved", [&saved](const auto&) { saved = true; });
  {
    vkr_test::FullDisk full(16);
    save("Studio");
  }
  EXPECT_EQ(lastAlert(), "20012");
  EXPECT_FALSE(saved);
  EXPECT_TRUE(_wizard->window()->isVisible());
  EXPECT_EQ(bytes(former), formerBytes);
  EXPECT_EQ(files(), (std::vector<std::string>{"Studio.PPF"}));
}

TEST_F(WizardEndToEnd, TypedValuesSnapToTheirNeighboursOrAreRestored) {
  runToResults();
  ASSERT_EQ(_wizard->operatioMode(), wizard::kResultsStep) << lastAlert();
  Ui::SimpleProfileWindow& u = _wizard->ui();
  auto type = [this](QLineEdit* field, double value) {
    field->setText(QString::number(value, 'f', 2));
    _wizard->editTextChanged(field);
    return field->text().toDouble();
  };
  const double cpm = u._clipingPointMLevetText->text().toDouble();
  const double drm = u._dynamicRangeMLevetText->text().toDouble();
  ASSERT_LT(cpm + 1, drm);
  // Levels: above DRM by 0.5 snaps, by 0.6 is restored.
  EXPECT_EQ(type(u._clipingPointMLevetText, drm + 0.5), drm);
  EXPECT_EQ(type(u._clipingPointMLevetText, cpm), cpm);
  EXPECT_EQ(type(u._clipingPointMLevetText, drm + 0.6), cpm);
  // Below CPM by 0.4 snaps, by 0.5 is restored.
  EXPECT_EQ(type(u._dynamicRangeMLevetText, cpm - 0.4), cpm);
  EXPECT_EQ(type(u._dynamicRangeMLevetText, drm), drm);
  EXPECT_EQ(type(u._dynamicRangeMLevetText, cpm - 0.5), drm);

  // Exposure differences exactly 0.05 beyond a neighbour.
  const double cpmEv = u._clipingPointMDeltaText->text().toDouble();
  const double drmEv = u._dynamicRangeMDeltaText->text().toDouble();
  ASSERT_LT(cpmEv, drmEv);
  EXPECT_DOUBLE_EQ(type(u._clipingPointMDeltaText, drmEv + 0.05), cpmEv);  // restored
  EXPECT_DOUBLE_EQ(type(u._dynamicRangeMDeltaText, cpmEv - 0.05), cpmEv);  // snaps
  const double drmNow = u._dynamicRangeMDeltaText->text().toDouble();
  // The centre's exposure difference as shown (its field is hidden, never edited).
  const double centre = u._compensationDeltaText->text().toDouble();
  EXPECT_DOUBLE_EQ(type(u._dynamicRangeMDeltaText, centre + 0.05), drmNow);  // restored
  EXPECT_DOUBLE_EQ(type(u._dynamicRangeMDeltaText, centre + 0.04), centre);  // snaps
  // The legend follows: DR is DRP - DRM.
  const double drpEv = u._dynamicRangePDeltaText->text().toDouble();
  EXPECT_EQ(u._deltaEvIndView->drValue().value_or(QString()),
            QString::number(drpEv - u._dynamicRangeMDeltaText->text().toDouble(), 'f', 1) + "EV");
}

TEST_F(WizardEndToEnd, OnlyTheWindowsOwnGraphDrivesTheValues) {
  runToResults();
  ASSERT_EQ(_wizard->operatioMode(), wizard::kResultsStep) << lastAlert();
  Ui::SimpleProfileWindow& u = _wizard->ui();
  const QString cpmLevel = u._clipingPointMLevetText->text();
  const QString cpmEv = u._clipingPointMDeltaText->text();
  auto& center = platform::NotificationCenter::defaultCenter();

  // Another window's graph dragged: the notification names no sender.
  ProfileGraph other;
  other.setClippingPointM(-1.0f);
  center.postNotificationName("GraphCPMValueChanged");
  center.postNotificationName("GraphCPMValueMouseUp");
  EXPECT_EQ(u._clipingPointMLevetText->text(), cpmLevel);
  EXPECT_EQ(u._clipingPointMDeltaText->text(), cpmEv);

  // This window's graph dragged to -1.5 EV.
  u._graphView->setClippingPointM(-1.5f);
  center.postNotificationName("GraphCPMValueChanged");
  EXPECT_EQ(u._clipingPointMDeltaText->text(), "-1.5");
  EXPECT_NE(u._clipingPointMLevetText->text(), cpmLevel);
  VKRLib_Vector2 v[5];
  double correction = 0;
  ASSERT_EQ(_wizard->patchParam().GetExpMeterValue(_wizard->elementKey(), T::BRIVANT_MEASUREMENT_RL,
                                                   &v[0], &v[1], &v[2], &v[3], &v[4], &correction),
            0);
  EXPECT_FLOAT_EQ(static_cast<float>(v[0].x), -1.5f);  // both methods take it
}

namespace {

enum class Verdict { kStands, kRestored, kSnapped };

// What the user types into a value field and ends with Return. The fields take whole levels
// and exposure differences in tenths (their formatters refuse and round anything finer); a
// value with a finer fraction, which only the page itself and the graph's drags produce, is
// put into the field and handed to the editing rules as they hand it.
void enter(SimpleProfileWizard& wizard, QLineEdit* field, double value, bool level) {
  const double steps = level ? value : value * 10;
  const bool typable = std::abs(steps - std::round(steps)) < 1e-9 && (!level || value >= 0);
  const QString text = QString::number(value, 'f', level ? (typable ? 0 : 1) : (typable ? 1 : 2));
  if (typable) {
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, text);
    ASSERT_EQ(field->text(), text);
    QTest::keyClick(field, Qt::Key_Return);
  } else {
    field->setText(text);
    wizard.editTextChanged(field);
  }
}

}  // namespace

TEST_F(WizardEndToEnd, EveryBoundOfTheValueFieldsRestoresSnapsOrLetsTheValueStand) {
  runToResults({.advanced = true});
  ASSERT_EQ(_wizard->operatioMode(), wizard::kResultsStep) << lastAlert();
  Ui::SimpleProfileWindow& u = _wizard->ui();
  QLineEdit *cpmL = u._clipingPointMLevetText, *drmL = u._dynamicRangeMLevetText,
            *cntL = u._compensationLevetText, *drpL = u._dynamicRangePLevetText,
            *cppL = u._clipingPointPLevetText;
  QLineEdit *cpmE = u._clipingPointMDeltaText, *drmE = u._dynamicRangeMDeltaText,
            *cntE = u._compensationDeltaText, *drpE = u._dynamicRangePDeltaText,
            *cppE = u._clipingPointPDeltaText;
  const double minLevel = _wizard->minEffectiveLevel(), maxLevel = _wizard->maxEffectiveLevel();
  const double minEv = _wizard->minEffectiveDeltaEv(), maxEv = _wizard->maxEffectiveDeltaEv();
  struct Case {
    const char* bound;
    QLineEdit* field;
    QLineEdit* neighbour;  // none: the curves' end below (negative offset) or above
    double offset;         // from the neighbour's shown value, or from the curves' end
    Verdict verdict;
  };
  using V = Verdict;
  const Case cases[] = {
      // Levels: "by more than 0.5" above a neighbour, "by 0.5 or more" below one.
      {"CPM level below the curves", cpmL, nullptr, -0.5, V::kRestored},
      {"CPM level at the curves' lowest", cpmL, nullptr, 0.0, V::kStands},
      {"CPM level above DRM", cpmL, drmL, 0.5, V::kSnapped},
      {"CPM level above DRM", cpmL, drmL, 0.6, V::kRestored},
      {"DRM level below CPM", drmL, cpmL, -0.4, V::kSnapped},
      {"DRM level below CPM", drmL, cpmL, -0.5, V::kRestored},
      {"DRM level above the centre", drmL, cntL, 0.5, V::kSnapped},
      {"DRM level above the centre", drmL, cntL, 1.0, V::kRestored},
      {"centre level below DRM", cntL, drmL, -0.4, V::kSnapped},
      {"centre level below DRM", cntL, drmL, -1.0, V::kRestored},
      {"centre level above DRP", cntL, drpL, 0.5, V::kSnapped},
      {"centre level above DRP", cntL, drpL, 0.6, V::kRestored},
      {"DRP level below the centre", drpL, cntL, -0.4, V::kSnapped},
      {"DRP level below the centre", drpL, cntL, -0.5, V::kRestored},
      {"DRP level above CPP", drpL, cppL, 0.5, V::kSnapped},
      {"DRP level above CPP", drpL, cppL, 1.0, V::kRestored},
      {"CPP level below DRP", cppL, drpL, -0.4, V::kSnapped},
      {"CPP level below DRP", cppL, drpL, -1.0, V::kRestored},
      {"CPP level above the curves", cppL, nullptr, 0.5, V::kRestored},
      {"CPP level at the curves' highest", cppL, nullptr, 0.0, V::kStands},
      // Exposure differences: "by more than 0.05" below CPM for DRM and above CPP for DRP,
      // "by 0.05 or more" everywhere else.
      {"CPM EV below the curves", cpmE, nullptr, -0.01, V::kRestored},
      {"CPM EV typed a tenth above DRM", cpmE, drmE, 0.1, V::kRestored},
      {"CPM EV typed as DRM", cpmE, drmE, 0.0, V::kStands},
      {"CPM EV above DRM", cpmE, drmE, 0.04, V::kSnapped},
      {"CPM EV above DRM", cpmE, drmE, 0.05, V::kRestored},
      {"DRM EV below CPM", drmE, cpmE, -0.05, V::kSnapped},
      {"DRM EV below CPM", drmE, cpmE, -0.06, V::kRestored},
      {"DRM EV above the centre", drmE, cntE, 0.04, V::kSnapped},
      {"DRM EV above the centre", drmE, cntE, 0.05, V::kRestored},
      {"DRP EV below the centre", drpE, cntE, -0.04, V::kSnapped},
      {"DRP EV below the centre", drpE, cntE, -0.05, V::kRestored},
      {"DRP EV above CPP", drpE, cppE, 0.05, V::kSnapped},
      {"DRP EV above CPP", drpE, cppE, 0.06, V::kRestored},
      {"CPP EV below DRP", cppE, drpE, -0.04, V::kSnapped},
      {"CPP EV below DRP", cppE, drpE, -0.05, V::kRestored},
      {"CPP EV typed a tenth below DRP", cppE, drpE, -0.1, V::kRestored},
      {"CPP EV above the curves", cppE, nullptr, 0.01, V::kRestored},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.bound) + " by " + std::to_string(c.offset));
    const bool level = c.field == cpmL || c.field == drmL || c.field == cntL || c.field == drpL ||
                       c.field == cppL;
    const QString before = c.field->text();
    double at = 0;
    if (c.neighbour) {
      at = c.neighbour->text().toDouble();
    } else if (level) {
      at = c.offset < 0 || (c.offset == 0 && c.field == cpmL) ? minLevel : maxLevel;
      // A level at the curves' end is typed as the whole level inside them.
      if (c.offset == 0) at = c.field == cpmL ? std::ceil(at) : std::floor(at);
    } else {
      at = c.offset < 0 ? std::floor(minEv * 100) / 100 : std::ceil(maxEv * 100) / 100;
    }
    const double typed = at + c.offset;
    enter(*_wizard, c.field, typed, level);
    if (HasFatalFailure()) return;
    switch (c.verdict) {
      case Verdict::kStands:
        EXPECT_EQ(c.field->text().toDouble(), typed);
        break;
      case Verdict::kRestored:
        EXPECT_EQ(c.field->text(), before);
        break;
      case Verdict::kSnapped:
        EXPECT_EQ(c.field->text(), c.neighbour->text());
        break;
    }
    // Back to the value shown before, for the next bound.
    if (c.field->text() != before) {
      enter(*_wizard, c.field, before.toDouble(), level);
      ASSERT_EQ(c.field->text(), before);
    }
  }
  // Both methods hold what the page shows.
  const auto il = wizardtest::meterValues(*_wizard, T::BRIVANT_MEASUREMENT_IL);
  const auto rl = wizardtest::meterValues(*_wizard, T::BRIVANT_MEASUREMENT_RL);
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(il[k].x, rl[k].x);
    EXPECT_EQ(il[k].y, rl[k].y);
  }
  EXPECT_EQ(il[2].x, 0.0);
}

TEST_F(WizardEndToEnd, AnExposureInAGapBetweenShotsTakesTheLevelJustBelowOrAbove) {
  // The 25-patch target covers 4 EV a shot; shots 4 1/3 EV apart leave gaps of 1/3 EV.
  runToResults({.advanced = true, .shots = {{2500, -13.0 / 3}, {125, 0}, {6, 13.0 / 3}}});
  ASSERT_EQ(_wizard->operatioMode(), wizard::kResultsStep) << lastAlert();
  const VKRLib_CurveSet& curves = _wizard->curves4Cnv();
  // The gap above the centre's curve.
  double gapLow = 1e9, gapHigh = 1e9;
  for (int i = 0; i < curves.m_nCount; ++i) {
    const VKRLib_CnvPolyLine& line = curves.m_pArray[i];
    if (line.m_nPointCount < 2) continue;
    const double lo = line.m_pPoints[0].x, hi = line.m_pPoints[line.m_nPointCount - 1].x;
    if (lo < 0 && hi > 0) gapLow = hi;
    if (lo > 0) gapHigh = std::min(gapHigh, lo);
  }
  ASSERT_LT(gapLow, gapHigh);
  ASSERT_GT(gapHigh - gapLow, 0.1);
  Ui::SimpleProfileWindow& u = _wizard->ui();
  QLineEdit *drpL = u._dynamicRangePLevetText, *drpE = u._dynamicRangePDeltaText;
  ASSERT_GT(u._clipingPointPDeltaText->text().toDouble(), gapHigh + 0.1);
  auto levelAt = [&](double ev) {
    double level = -1;
    EXPECT_EQ(VKRLib_BrivantPatchParameter::Cnv_EV2Level(&level, ev, curves), 0) << ev;
    return level;
  };
  auto stored = [&] { return wizardtest::meterValues(*_wizard)[3]; };
  // Just above the lower curve's top: converted 0.05 lower.
  const double above = std::ceil((gapLow + 0.01) * 100) / 100;
  ASSERT_GT(above - 0.05, gapLow - 1.0);
  ASSERT_LE(above - 0.05, gapLow);
  enter(*_wizard, drpE, above, false);
  EXPECT_NEAR(stored().x, above, 1e-9);
  EXPECT_DOUBLE_EQ(stored().y, levelAt(above - 0.05));
  EXPECT_EQ(drpL->text(), QString::asprintf("%1.0f", levelAt(above - 0.05)));
  // Just below the upper curve's bottom: 0.05 lower is still in the gap, 0.04 higher is not.
  const double below = std::floor((gapHigh - 0.01) * 100) / 100;
  ASSERT_GT(below - 0.05, gapLow);
  ASSERT_GE(below + 0.04, gapHigh);
  enter(*_wizard, drpE, below, false);
  EXPECT_NEAR(stored().x, below, 1e-9);
  EXPECT_DOUBLE_EQ(stored().y, levelAt(below + 0.04));
  // In the middle of the gap: nothing converts, both fields go back.
  const QString level = drpL->text(), ev = drpE->text();
  const VKRLib_Vector2 was = stored();
  const double middle = std::round((gapLow + gapHigh) * 50) / 100;
  ASSERT_GT(middle - 0.05, gapLow);
  ASSERT_LT(middle + 0.04, gapHigh);
  enter(*_wizard, drpE, middle, false);
  EXPECT_EQ(drpE->text(), QString::number(std::lround(ev.toDouble() * 10) / 10.0, 'f', 1));
  EXPECT_EQ(drpL->text(), level);
  EXPECT_EQ(stored().x, was.x);
  EXPECT_EQ(stored().y, was.y);
}

TEST_F(WizardEndToEnd, ACentreThatPushesCppBeyondTheRangeIsUndone) {
  struct Case {
    const char* name;
    RunOptions run;
    int roundedCpp;  // round(CPP x) with the centre at the DRM level
    bool stands;
  };
  // A straight response of 25 levels an EV puts CPP 8.4 EV above DRM, one of 18 levels an
  // EV 11.7 EV above.
  const Case cases[] = {
      {"normal range, round(CPP) 8", {.advanced = true, .shots = {{1000, -3}, {125, 0}, {15, 3}}, .perEv = 25}, 8, false},
      {"expansion range, round(CPP) 8",
       {.advanced = true,
        .expansion = true,
        .shots = {{2000, -4}, {500, -2}, {125, 0}, {30, 2}, {8, 4}},
        .perEv = 25},
       8,
       true},
      {"expansion range, round(CPP) 12",
       {.advanced = true,
        .expansion = true,
        .shots = {{8000, -6}, {1000, -3}, {125, 0}, {15, 3}, {2, 6}},
        .perEv = 18},
       12,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(_dir.path() / "shots");
    _wizard.reset();
    wizardtest::flushDeferredDeletes();
    runToResults(c.run);
    ASSERT_EQ(_wizard->operatioMode(), wizard::kResultsStep) << lastAlert();
    Ui::SimpleProfileWindow& u = _wizard->ui();
    const QString drm = u._dynamicRangeMLevetText->text();
    const QString cpp = u._clipingPointPDeltaText->text();
    ASSERT_EQ(u._compensationLevetText->text(), "118");
    // Where CPP lands with the centre at DRM's level, from the curves as they are now.
    double atDrm = 0, atCpp = 0;
    ASSERT_EQ(VKRLib_BrivantPatchParameter::Cnv_Level2EV(&atDrm, drm.toDouble(), _wizard->curves4Cnv()), 0);
    ASSERT_EQ(VKRLib_BrivantPatchParameter::Cnv_Level2EV(&atCpp, 245, _wizard->curves4Cnv()), 0);
    ASSERT_EQ(std::lround(atCpp - atDrm), c.roundedCpp);
    enter(*_wizard, u._compensationLevetText, drm.toDouble(), true);
    if (c.stands) {
      EXPECT_EQ(u._compensationLevetText->text(), drm);
      EXPECT_EQ(u._clipingPointPDeltaText->text(),
                QString::number(std::lround((atCpp - atDrm) * 10) / 10.0, 'f', 1));
    } else {
      EXPECT_EQ(u._compensationLevetText->text(), "118");
      EXPECT_EQ(u._clipingPointPDeltaText->text(), cpp);
    }
    const auto v = wizardtest::meterValues(*_wizard);
    EXPECT_EQ(v[2].x, 0.0);
    EXPECT_EQ(v[2].y, c.stands ? drm.toDouble() : 118.0);
  }
}
