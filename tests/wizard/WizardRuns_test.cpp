// Whole runs of the wizard through its real window, one per target type and chart variant,
// for cine shots and the expansion range, for adding to and re-measuring a profile, and with
// the odd files a folder holds: brackets of JPEG and TIFF shots of a camera of known response
// go from the folder choice to a saved profile, whose meter values follow that response.
#include "wizard/SimpleProfileWizard.h"

#include "ShotTesting.h"

#include "CameraResponse.h"
#include "ProfileFollowsCamera.h"
#include "TargetRenderer.h"
#include "TestProfiles.h"
#include "VKRLib_Brivant.h"
#include "library/ProfileSaveWindowController.h"
#include "platform/NotificationCenter.h"
#include "views/DeltaEvIndicationView.h"
#include "views/GraphDataObject.h"
#include "views/ProfileGraph.h"
#include "views/VkrImageView.h"
#include "views/PrintGraphView.h"
#include "views/PrintPreviewWindowController.h"
#include "profiles/EditProfileWindowController.h"
#include "profiles/ProfileWindowCommon.h"
#include "profiles/ReferenceSingleWindowController.h"
#include "ui_ReferenceSingleWindow.h"
#include "meterflows/MeterTransferFlows.h"
#include "windowbase/QuitSequence.h"
#include "fileData.h"
#include "platform/Bundle.h"

#include "MeterRig.h"
#include "PrintTesting.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <optional>

namespace {

namespace fs = std::filesystem;
namespace T = VKRLib_BrivantTypeDefine;

using Response = vkr_test::CameraResponse;

// The renderer's kind of target: the chart variant of type 3, 4 Passport, 3 Classic, 5 Mini.
int kindOf(int target, int variant) {
  // Outside target 3 the target number is itself the renderer's kind, so targets 1, 2 and 6 pass
  // unchanged and the variant is ignored.
  if (target != 3) return target;
  // Any variant but 1 and 3 gives kind 3, which is how ClassicChart with variant 2 gets there.
  return variant == 1 ? 4 : variant == 3 ? 5 : 3;
}

// AddTo and Modify start from an existing Studio.PPF holding one element at ISO 100. Whether a run
// adds or replaces depends on the case's ISO: AddTo measures at 200 and ends with two elements,
// Modify at 100 and ends with one.
enum class Profile { New, AddTo, Modify };
// FolderNamedLikeAPhoto, UnreadablePhoto and OtherIso put an extra entry beside the bracket before
// the wizard lists the folder. DeletedBetweenSteps adds nothing and takes a shot away after step
// 5.
enum class Edge { None, FolderNamedLikeAPhoto, UnreadablePhoto, DeletedBetweenSteps, OtherIso };

// The cases below fill this aggregate by position, so a new field belongs at the end: put in the
// middle, it would shift the values that follow it.
struct RunCase {
  const char* name;
  int target;
  int variant;                    // the chart variant of target 3
  std::vector<double> exposures;  // each shot's EV from the meter's setting
  bool cine = false;
  Profile profile = Profile::New;
  Edge edge = Edge::None;
  // Goes into the shots' EXIF, is picked in the wizard's ISO pop-up, and is the key under which
  // the saved element is looked up.
  int iso = 100;
  // The same response both renders the patch levels and judges the saved profile, so a run needs
  // no stored reference values.
  Response response{};
  bool expansion = false;  // the expansion range, which takes five shots
  bool flash = false;      // flash light, chosen on step 2 of the advanced mode
};

// The exposure time 1/n s of a shot whole stops from the meter's 1/125 s, as cameras round it.
int shutterDenominator(double e) {
  // The index is the EV rounded to a whole stop plus 5: -2 gives index 3 and 1/500 s, 0 gives 5
  // and 1/125 s, +2 gives 7 and 1/30 s. Exposures must stay within -5 to 5, as the table has no
  // entries beyond.
  static constexpr int kTable[] = {4000, 2000, 1000, 500, 250, 125, 60, 30, 15, 8, 4};
  return kTable[static_cast<int>(std::lround(e)) + 5];
}

// The parameter describes the run, and the helpers below each drive one stretch of the wizard in
// the order toShots, checkShots, placeCorners, save. Their fatal assertions leave just the helper
// itself, so runAndCheck asks HasFatalFailure before going on where a later step would build on a
// broken one.
class WizardRuns : public ::testing::TestWithParam<RunCase>,
                   public wizardtest::ShotFixture<SimpleProfileWizard> {
protected:
  const RunCase& c() const { return GetParam(); }
  // Shots 1, 4, 7 and 10 become TIFF and the others JPEG, so even a bracket of three mixes both
  // formats in one measurement.
  static std::string shotName(std::size_t i) {
    return "shot" + std::to_string(i) + (i % 3 == 1 ? ".tif" : ".jpg");
  }
  // Draws the chart centred in the photo. With exposure 0 it also serves placeCorners for the
  // geometry, since the corners don't depend on the exposure.
  vkr_test::TargetScene scene(double exposure) const {
    vkr_test::TargetScene s;
    s.patchType = kindOf(c().target, c().variant);
    s.width = kWidth;
    s.height = kHeight;
    const double wide = c().target == 2 ? 700 : 520;
    s.corners = vkr_test::TargetCorners(s.patchType, kWidth / 2.0, kHeight / 2.0, wide, 0);
    // The measurement numbers the patches from the brightest; the renderer takes them in
    // reading order, where the 7-patch chart puts its top patch first.
    s.levels = vkr_test::shotLevels(c().target, s.patchType, c().response, exposure);
    return s;
  }
  void writeShot(std::size_t i, int iso) const {
    const double e = c().exposures[i];
    vkr_test::ExifSpec exif;
    exif.iso(iso).fNumber(56, 10);
    // Cine shots carry no exposure time. The wizard then asks for the frame rate in its EXIF
    // sheet, which checkShots answers.
    if (!c().cine) exif.exposureTime(1, shutterDenominator(e));
    const fs::path path = _shots / shotName(i);
    ASSERT_TRUE(vkr_test::WriteTargetPhoto(
        path, scene(e), exif,
        path.extension() == ".tif" ? vkr_test::PhotoFormat::Tiff : vkr_test::PhotoFormat::Jpeg,
        100));
  }

  Ui::SimpleProfileWindow& ui() { return _wizard->ui(); }
  void next() { QTest::mouseClick(ui()._nextOperationButton, Qt::LeftButton); }
  // Clicks near the left edge, where a radio button has its indicator. A click in the middle of a
  // wide button can fall beyond its label, where Qt doesn't take it as a hit.
  static void press(QAbstractButton* b) {
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
  }
  void answerSheet(bool ok, std::optional<double> frameRate = {}) {
    QDialog* sheet = _wizard->exifSheet();
    ASSERT_TRUE(sheet && sheet->isVisible());
    // QString::number writes a decimal point whatever the locale, with three decimals.
    if (frameRate)
      wizardtest::endEditing(_wizard->exifFrameRateField(), QString::number(*frameRate, 'f', 3));
    QTest::mouseClick(sheet->findChild<QPushButton*>(ok ? "exifOK" : "exifCancel"), Qt::LeftButton);
  }

  // Steps 1 to 3, then the folder: the wizard on step 4.
  void toShots() {
    _wizard = std::make_unique<SimpleProfileWizard>(&_preferences);
    // Flash, cine, the expansion range and an existing profile need the advanced mode, which has
    // one page more before the camera step. That is why next is clicked a second time below when
    // this is set.
    const bool advanced = c().cine || c().expansion || c().flash || c().profile != Profile::New;
    _wizard->setOpenQuickMode(!advanced);
    _wizard->setProfileFolder(_library);
    // Stands in for the folder dialog and answers at once with the shots folder, so the click on
    // next in toFolder reaches step 4 without waiting for a user.
    _wizard->setFolderChooser([this](QWidget*, std::function<void(int, const QString&)> done) {
      done(1, QString::fromStdString(_shots.string()));
    });
    if (c().profile != Profile::New) {
      ASSERT_EQ(_wizard->addProfireFilePathSet(QString::fromStdString(_existing.string())), 0);
    }
    _wizard->loadWindow();
    _wizard->showWindow();
    switch (c().target) {
      case 1:
        press(ui()._targetProfile1RadioButton);
        break;
      case 2:
        press(ui()._targetProfile2RadioButton);
        break;
      case 3:
        press(ui()._targetColorProfileRadioButton);
        press(c().variant == 1   ? ui()._targetColorProfilePassportRB
              : c().variant == 2 ? ui()._targetColorProfileClassicRB
                                 : ui()._targetColorProfileMiniRB);
        break;
      default:
        press(ui()._targetColorProfile2RadioButton);
        break;
    }
    // Confirms that the radio button really took the click before anything is built on the choice.
    ASSERT_EQ(_wizard->target(), c().target);
    next();
    if (advanced) {
      if (c().flash) press(ui()._lightSourcFlashRadioButton);
      next();
    }
    ASSERT_EQ(_wizard->operatioMode(), wizard::kCameraStep);
    QComboBox* iso = ui()._isoSpeedPB;
    // findText gives -1 for a missing title, which would clear the selection, so a case's ISO has
    // to be one the pop-up lists.
    iso->setCurrentIndex(iso->findText(QString::number(c().iso)));
    if (c().expansion) press(ui()._exposureRangeModeExpansion);
    if (c().cine) {
      // 24 frames per second at 180 degrees is an exposure of 1/48 s, entered alike for the
      // incident and the reflected side. It is the setting the shots' frame rates are counted
      // from.
      press(ui()._cineModeCINE);
      ui()._incidenceFrameRateValueCB->setEditText("24.000");
      ui()._incidenceOpenAngleValueCB->setEditText("180.000");
      ui()._reflectionFrameRateValueCB->setEditText("24.000");
      ui()._reflectionOpenAngleValueCB->setEditText("180.000");
    }
    toFolder();
  }
  // Clicks next on the camera step, which brings up the folder choice. Runs that were thrown back
  // to the camera settings call it again to have the folder read anew.
  void toFolder() {
    next();
    ASSERT_EQ(_wizard->operatioMode(), wizard::kImagesStep) << lastAlert();
  }

  // Step 4: the shots checked in bracket order, the sheet answered for cine shots.
  void checkShots() {
    for (std::size_t i = 0; i < c().exposures.size(); ++i) {
      click(shotName(i), true);
      // A slower frame rate exposes longer, so the EV turns into a rate by halving per stop: -2
      // gives 96 frames per second, 0 gives 24 and +2 gives 6.
      if (c().cine) answerSheet(true, 24.0 / std::exp2(c().exposures[i]));
    }
    // Holds only if nothing besides the bracket is checked, so a refused file that stayed checked
    // would show here.
    ASSERT_EQ(strip().checkThumbnailCount(), static_cast<int>(c().exposures.size()));
    ASSERT_TRUE(ui()._nextOperationButton->isEnabled());
    next();
    ASSERT_EQ(_wizard->operatioMode(), wizard::kCornersStep);
  }

  // Step 5: the search places the marks on the first shot shown, the others take them from
  // the view; the charts without marks get them from the user's hands.
  void placeCorners() {
    const vkr_test::TargetScene s = scene(0);
    // The photo is shown scaled to fit 500 by 300: min(500/1000, 300/600) = 0.5. The chart's
    // centre at (500, 300) in the photo thus lies at (250, 150) in the view, and the corner points
    // are kept in these view units.
    const double scale = std::min(500.0 / kWidth, 300.0 / kHeight);
    const bool marked = s.patchType != 4 && s.patchType != 5;
    const auto c4 = vkr_test::ExpectedSearchCorners(s);
    for (std::size_t i = 0; i < c().exposures.size(); ++i) {
      click(shotName(i), false);
      // The record exists because checkShots has checked this shot; for a refused file record
      // returns null, as the edge cases expect.
      PatchDataObject& r = *_wizard->record(QString::fromStdString(shotName(i)));
      if (!marked) {
        auto at = [&](int k) { return QPointF(s.corners[k].x * scale, s.corners[k].y * scale); };
        ui()._imageView3->setCornerPoints(at(0), at(1), at(2), at(3));
      }
      const QPointF p[] = {r.patchPoint1(), r.patchPoint2(), r.patchPoint3(), r.patchPoint4()};
      // Charts set by hand skip the comparison. For the others 1.5 units in the view allow the
      // search an error of 3 pixels in the photo.
      for (int k = 0; k < 4 && marked; ++k) {
        EXPECT_NEAR(p[k].x(), c4[k][0] * scale, 1.5) << shotName(i) << " corner " << k;
        EXPECT_NEAR(p[k].y(), c4[k][1] * scale, 1.5) << shotName(i) << " corner " << k;
      }
      EXPECT_DOUBLE_EQ(r.expansionRate(), scale);
    }
    ASSERT_TRUE(ui()._nextOperationButton->isEnabled());
  }

  // The results page saved under the name (the proposed one when empty).
  void save(const QString& name) {
    QTest::mouseClick(ui()._saveButton, Qt::LeftButton);
    ProfileSaveWindowController* sheet = _wizard->saveSheet();
    ASSERT_NE(sheet, nullptr);
    // A run on an existing profile passes no name and so keeps the proposed one, which must lead
    // back to the existing file.
    if (!name.isEmpty()) sheet->setProfileName(name);
    sheet->doOK();
  }

  // The saved element of the key follows the response.
  void expectFollowsResponse(VKRLib_BrivantPatchParameter& profile, int iso,
                             const Response& response, int shots) {
    vkr_test::expectProfileFollowsCamera(profile, iso, c().flash ? 1 : 0, response, shots);
  }

  // The results page shows the stored values: fields, legend and markers, and each marker
  // stands on a drawn curve.
  void expectResultsPageShowsTheValues() {
    // The five points run from dark to bright: 0 the lower clipping point, 1 the lower end of the
    // dynamic range, 2 the compensation point, 3 the upper end of the range, 4 the upper clipping
    // point. In each, x is the EV and y the level.
    const auto v = wizardtest::meterValues(*_wizard);
    // Rounds to tenths as an integer first, halves away from zero: -2.34 becomes -23 and then
    // "-2.3".
    auto ev = [](double x) { return QString::number(std::lround(x * 10) / 10.0, 'f', 1); };
    // The plus sign depends on the unrounded value, so 0.04 gives "+0.0EV". Negative values bring
    // their own minus.
    auto signedEv = [&](double x) { return (x > 0 ? "+" : "") + ev(x) + "EV"; };
    Ui::SimpleProfileWindow& u = ui();
    const QLineEdit* levels[] = {u._clipingPointMLevetText, u._dynamicRangeMLevetText,
                                 u._compensationLevetText, u._dynamicRangePLevetText,
                                 u._clipingPointPLevetText};
    const QLineEdit* evs[] = {u._clipingPointMDeltaText, u._dynamicRangeMDeltaText,
                              u._compensationDeltaText, u._dynamicRangePDeltaText,
                              u._clipingPointPDeltaText};
    for (int k = 0; k < 5; ++k) {
      SCOPED_TRACE(k);
      EXPECT_EQ(levels[k]->text(), QString::number(std::lround(v[k].y)));
      EXPECT_EQ(evs[k]->text(), ev(v[k].x));
    }
    EXPECT_EQ(u._compensationDeltaText->text(), "0.0");
    const DeltaEvIndicationView& legend = *u._deltaEvIndView;
    EXPECT_EQ(legend.cpmValue().value_or(""), signedEv(v[0].x));
    EXPECT_EQ(legend.drmValue().value_or(""), signedEv(v[1].x));
    EXPECT_EQ(legend.drpValue().value_or(""), signedEv(v[3].x));
    EXPECT_EQ(legend.cppValue().value_or(""), signedEv(v[4].x));
    // The widths are rounded from the exact difference, not from the rounded ends: -2.34 and 3.34
    // show as -2.3 and 3.3, but their range is 5.68 and shows as 5.7.
    EXPECT_EQ(legend.drValue().value_or(""), ev(v[3].x - v[1].x) + "EV");
    EXPECT_EQ(legend.crValue().value_or(""), ev(v[4].x - v[0].x) + "EV");
    const ProfileGraph& graph = *u._graphView;
    // Point 2 has no marker on the graph; its level is compared through centerLevel instead.
    const std::pair<views::Marker, int> markers[] = {
        {views::Marker::CPM, 0}, {views::Marker::DRM, 1}, {views::Marker::DRP, 3},
        {views::Marker::CPP, 4}};
    // The zero at index 2 merely fills the gap, so that k can index both this array and the five
    // values.
    const float at[] = {graph.clippingPointM(), graph.dynamicRangeM(), 0.0f,
                        graph.dynamicRangeP(), graph.clippingPointP()};
    EXPECT_FLOAT_EQ(graph.centerLevel(), static_cast<float>(v[2].y));
    for (const auto& [marker, k] : markers) {
      SCOPED_TRACE(k);
      EXPECT_FLOAT_EQ(at[k], static_cast<float>(v[k].x));
      EXPECT_FLOAT_EQ(graph.markerLevel(marker), static_cast<float>(v[k].y));
      EXPECT_LE(distanceToDrawnCurves(graph.graphData(1), at[k], graph.markerLevel(marker)),
                kOnTheCurve);
    }
  }

  // How far, in levels, the point lies from the nearest drawn polyline that spans its EV.
  static double distanceToDrawnCurves(const GraphDataArray& data, double x, double level) {
    // If no segment spans the EV this large value is returned, and the caller's comparison with
    // kOnTheCurve fails as it should.
    double best = 1e9;
    for (std::size_t i = 1; i < data.size(); ++i) {
      const GraphDataObject &a = data[i - 1], &b = data[i];
      // The array holds the curves one after another, so a change of component means a new curve
      // and not a line to be drawn between the two points.
      if (a.getComponent() != b.getComponent()) continue;
      const double x0 = a.getDeltaEv(), x1 = b.getDeltaEv();
      // Segments of no width are passed over too, since the interpolation divides by x1 - x0.
      if (x < std::min(x0, x1) || x > std::max(x0, x1) || x0 == x1) continue;
      // Linear interpolation: between (-1, 80) and (0, 118) the line at -0.5 stands at 99, so a
      // marker at level 101 is 2 levels away and within the limit.
      const double y = a.getLevel() + (b.getLevel() - a.getLevel()) * (x - x0) / (x1 - x0);
      best = std::min(best, std::abs(y - level));
    }
    return best;
  }
  // Shots of one bracket disagree by the JPEG's rounding: a few levels.
  static constexpr double kOnTheCurve = 4.0;

  // Also the set-up of WizardProfileElsewhere, which works on the file named in _saved afterwards.
  void runAndCheck();

  static constexpr int kWidth = 1000, kHeight = 600;
  // Stays empty until runAndCheck has read the saved file back, so savedValues may be called only
  // after a run without fatal failure.
  fs::path _saved;
  fs::path _shots = _dir.path() / "shots";
  // Must stay declared before _existing, whose initializer uses it; members are initialized in the
  // order of their declaration.
  fs::path _library = _dir.path() / "Profiles";
  fs::path _existing = _library / "Studio.PPF";
};


// Lays out the files, takes the wizard from the first step to the saved profile and checks that
// profile from disk. The edge cases step in at three places: before the folder is read, on step 4
// before the bracket is checked, and after the corners are placed.
void WizardRuns::runAndCheck() {
  fs::create_directories(_shots);
  fs::create_directories(_library);
  for (std::size_t i = 0; i < c().exposures.size(); ++i) writeShot(i, c().iso);
  VKRLib_BrivantPatchParameter before;
  // The profile is read before the wizard touches it, so that AddTo can compare its old element
  // afterwards.
  if (c().profile != Profile::New) {
    vkr_test::TestProfileSpec spec;
    spec.isos = {100};
    ASSERT_TRUE(vkr_test::writeTestProfile(_existing, spec));
    VKRLib_PathSpecA path(_existing.string().c_str());
    ASSERT_EQ(VKRLib_Brivant::ReadPatchParamFile(&path, &before), 0);
  }
  // These entries have to be in place before toShots, because the wizard reads the folder when it
  // is chosen.
  switch (c().edge) {
    case Edge::FolderNamedLikeAPhoto:
      fs::create_directories(_shots / "x.jpg");
      break;
    case Edge::UnreadablePhoto:
      // The temporary stream is closed at the end of the statement, so the text is on disk before
      // the wizard opens the file.
      std::ofstream(_shots / "broken.jpg") << "no photograph";
      break;
    case Edge::OtherIso: {
      vkr_test::ExifSpec exif;
      // The case runs at ISO 100, so this shot differs from the bracket's middle one in its ISO
      // alone.
      exif.iso(200).exposureTime(1, 125).fNumber(56, 10);
      ASSERT_TRUE(vkr_test::WriteTargetPhoto(_shots / "iso200.jpg", scene(0), exif,
                                             vkr_test::PhotoFormat::Jpeg, 100));
      break;
    }
    default:
      break;
  }

  toShots();
  if (HasFatalFailure()) return;
  switch (c().edge) {
    case Edge::FolderNamedLikeAPhoto:
      // Taken for a shot that went away: back to the camera settings, and on again.
      click("x.jpg", false);
      EXPECT_EQ(_wizard->operatioMode(), wizard::kCameraStep);
      toFolder();
      break;
    case Edge::UnreadablePhoto:
      // No photograph: refused with a word when it is checked, so it never reaches step 5.
      click("broken.jpg", true);
      EXPECT_EQ(lastAlert(), SimpleProfileWizard::kNotAPhotographId);
      EXPECT_FALSE(_wizard->exifSheet()->isVisible());
      // A refused file leaves no record, so it can't enter the calculation.
      EXPECT_EQ(_wizard->record("broken.jpg"), nullptr);
      break;
    case Edge::OtherIso:
      click("iso200.jpg", true);
      EXPECT_EQ(lastAlert(), "03037");
      EXPECT_EQ(_wizard->record("iso200.jpg"), nullptr);
      break;
    default:
      break;
  }
  // Whatever the edge case did, the bracket starts from an empty selection.
  EXPECT_EQ(strip().checkThumbnailCount(), 0);
  checkShots();
  if (HasFatalFailure()) return;
  placeCorners();
  if (c().edge == Edge::DeletedBetweenSteps) {
    // The last shot is gone when the calculation wants it: nothing is kept of the attempt.
    const std::size_t last = c().exposures.size() - 1;
    fs::remove(_shots / shotName(last));
    next();
    EXPECT_EQ(lastAlert(), "03040");
    ASSERT_EQ(_wizard->operatioMode(), wizard::kCameraStep);
    // The same shot is written again, and the steps are repeated from the folder on: the wizard
    // must complete a normal run after the failed one.
    writeShot(last, c().iso);
    toFolder();
    checkShots();
    if (HasFatalFailure()) return;
    placeCorners();
  }
  next();
  ASSERT_EQ(_wizard->operatioMode(), wizard::kResultsStep) << lastAlert();
  // The compensation point stands at level 118 in each run, whatever the target, ISO, light or
  // camera response.
  EXPECT_EQ(ui()._compensationLevetText->text(), "118");
  expectResultsPageShowsTheValues();
  // Declared before the token because the observer holds it by reference; locals are destroyed in
  // reverse order, so the flag outlives the token.
  bool saved = false;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      "ProfileDidSaved", [&saved](const auto&) { saved = true; });
  save(c().profile == Profile::New ? QString("Run") : QString());
  EXPECT_TRUE(saved);

  // Adding and modifying write to the file they started from; only a new profile gets a file of
  // its own.
  const fs::path file = c().profile == Profile::New ? _library / "Run.PPF" : _existing;
  VKRLib_PathSpecA path(file.string().c_str());
  VKRLib_BrivantPatchParameter profile;
  ASSERT_EQ(VKRLib_Brivant::ReadPatchParamFile(&path, &profile), 0);
  EXPECT_EQ(profile.version, 3);
  EXPECT_EQ(profile.profileClass, 0);
  EXPECT_EQ(profile.GetPatchType(), c().target);
  int count = 0;
  profile.GetElementCount(&count);
  // AddTo measures at an ISO the file lacks and gains an element. Modify measures at the one it
  // holds, which is replaced, so the count stays at 1.
  EXPECT_EQ(count, c().profile == Profile::AddTo ? 2 : 1);
  expectFollowsResponse(profile, c().iso, c().response, static_cast<int>(c().exposures.size()));
  _saved = file;
  if (c().profile == Profile::AddTo) {
    // The element added to is kept as it was.
    const VKRLib_BrivantPatchIdentifier key = before.GetElement(0)->Identifier();
    // These arrays keep the order in which the engine hands the points out, with the compensation
    // point last. Both are filled alike, so comparing them index by index is sound.
    VKRLib_Vector2 was[5], is[5];
    double a = 0, b = 0;
    ASSERT_EQ(before.GetExpMeterValue(key, T::BRIVANT_MEASUREMENT_IL, &was[0], &was[1], &was[2],
                                      &was[3], &was[4], &a),
              0);
    ASSERT_EQ(profile.GetExpMeterValue(key, T::BRIVANT_MEASUREMENT_IL, &is[0], &is[1], &is[2],
                                       &is[3], &is[4], &b),
              0);
    for (int k = 0; k < 5; ++k) {
      EXPECT_NEAR(is[k].x, was[k].x, 1e-6) << k;
      EXPECT_EQ(is[k].y, was[k].y) << k;
    }
  }
}

TEST_P(WizardRuns, FromTheFolderToASavedProfileOfTheCamerasResponse) {
  runAndCheck();
}

// Whole stops, as shutterDenominator expects; kEleven uses its full table.
const std::vector<double> kThree = {-2, 0, 2};
const std::vector<double> kEleven = {-5, -4, -3, -2, -1, 0, 1, 2, 3, 4, 5};

// The last argument turns the case's name into the test's name, so names must be unique and made
// of letters, digits or underscores, as GoogleTest demands.
INSTANTIATE_TEST_SUITE_P(
    Runs, WizardRuns,
    ::testing::Values(
        RunCase{"StepTarget7", 1, 0, kEleven}, RunCase{"StepTarget25", 2, 0, kThree},
        RunCase{"PassportChart", 3, 1, kThree}, RunCase{"ClassicChart", 3, 2, kThree},
        RunCase{"MiniChart", 3, 3, kThree}, RunCase{"Chart7", 6, 0, kThree},
        RunCase{"Cine", 2, 0, kThree, true},
        RunCase{"ExpansionRange",
                2,
                0,
                {-2, -1, 0, 1, 2},
                false,
                Profile::New,
                Edge::None,
                100,
                Response{},
                true},
        RunCase{"AddTo", 2, 0, kThree, false, Profile::AddTo, Edge::None, 200},
        RunCase{"Modify", 2, 0, kThree, false, Profile::Modify, Edge::None, 100, Response{36}},
        RunCase{"FolderNamedLikeAPhoto", 2, 0, kThree, false, Profile::New,
                Edge::FolderNamedLikeAPhoto},
        RunCase{"UnreadablePhoto", 2, 0, kThree, false, Profile::New, Edge::UnreadablePhoto},
        RunCase{"DeletedBetweenSteps", 6, 0, kThree, false, Profile::New,
                Edge::DeletedBetweenSteps},
        RunCase{"OtherIso", 2, 0, kThree, false, Profile::New, Edge::OtherIso},
        RunCase{"FlashStepTarget25", 2, 0, kThree, false, Profile::New, Edge::None, 100,
                Response{}, false, true},
        RunCase{"FlashExpansionChart7", 6, 0, {-2, -1, 0, 1, 2}, false, Profile::New, Edge::None,
                400, Response{}, true, true}),
    [](const auto& info) { return std::string(info.param.name); });


// ----- the saved profile in the other windows, on the printed page and in a meter -----

// Chooses the pop-up's item as the user does with a closed pop-up: from its neighbour, by an
// arrow key.
void choose(QComboBox& popup, const QString& title) {
  const int index = popup.findText(title);
  ASSERT_GE(index, 0) << title.toStdString();
  // For index 3 this starts at 2 and presses Down; for index 0 it starts at 1 and presses Up, so
  // the pop-up needs a second item then.
  const int from = index > 0 ? index - 1 : 1;
  {
    // Keeps the window from reacting to the neighbour. The blocker must be gone before the key
    // press, or the window wouldn't hear of the real choice either.
    const QSignalBlocker quiet(popup);
    popup.setCurrentIndex(from);
  }
  QTest::keyClick(&popup, index > from ? Qt::Key_Down : Qt::Key_Up);
}

// Inherits the fixture but not the tests of WizardRuns: it has its own cases, and each repeats the
// whole run to get a profile made by the wizard rather than a prepared one.
class WizardProfileElsewhere : public WizardRuns {
protected:
  // The five values of the saved element, IL, as the engine reads them.
  std::array<VKRLib_Vector2, 5> savedValues() {
    VKRLib_PathSpecA path(_saved.string().c_str());
    VKRLib_BrivantPatchParameter profile;
    EXPECT_EQ(VKRLib_Brivant::ReadPatchParamFile(&path, &profile), 0);
    std::array<VKRLib_Vector2, 5> v;
    double correction = 0;
    VKRLib_BrivantPatchIdentifier key;
    // Only the ISO is set in the key; the cases of this suite are all without flash.
    key.SetISOSpeed(c().iso);
    // The engine hands out the compensation point last. It is stored at index 2 here, so the five
    // values run from dark to bright as in the results page check.
    EXPECT_EQ(profile.GetExpMeterValue(key, T::BRIVANT_MEASUREMENT_IL, &v[0], &v[1], &v[3], &v[4],
                                       &v[2], &correction),
              0);
    return v;
  }
  static QString ev(double x) { return QString::number(std::lround(x * 10) / 10.0, 'f', 1); }
  // Here the sign follows the rounded value, so 0.04 gives "0.0" without a plus.
  static QString signedEv(double x) { return (std::lround(x * 10) > 0 ? "+" : "") + ev(x); }
};

TEST_P(WizardProfileElsewhere, EveryWindowThePrintedPageAndTheMeterShowTheSameValues) {
  runAndCheck();
  if (HasFatalFailure()) return;
  const auto v = savedValues();
  // The compensation point is the zero of the EV scale, so the other four are distances from it.
  ASSERT_EQ(v[2].x, 0.0);
  const fs::path bundle = _dir.path() / "bundle";
  fs::create_directories(bundle / "Resources");
  // The windows look for their default profile in the bundle, so a temporary one stands in until
  // the main folder is reset after the last window.
  ASSERT_TRUE(vkr_test::writeTestProfile(bundle / "Resources/CAMERA_DEFAULT.PPF"));
  platform::Bundle::setMainFolder(bundle);
  printtest::ScriptedDialogs dialogs(_dir.path() / "page.pdf");
  printtest::TempPreferences printPreferences;
  ProfileWindowController::Options options;
  options.libraryFolder = _library;
  options.preferences = &_preferences;
  // Reports success without opening a browser.
  options.openUrl = [](const QUrl&) { return true; };
  options.printDialogs = &dialogs;
  const QString name = QString::fromStdString(_saved.stem().string());

  {  // The single-profile window: fields, legend, graph and the ISO table's row.
    // The block destroys the window before the next one opens, so each reads the profile from the
    // file by itself.
    ReferenceSingleWindowController w(options);
    w.showWindow();
    auto& u = w.ui();
    choose(*u._profilePopUpButton, name);
    choose(*u._isoPopUpButton, QString::number(c().iso));
    EXPECT_EQ(u._cpmDeltaEVTF->text(), ev(v[0].x));
    EXPECT_EQ(u._drmDeltaEVTF->text(), ev(v[1].x));
    EXPECT_EQ(u._drpDeltaEVTF->text(), ev(v[3].x));
    EXPECT_EQ(u._cppDeltaEVTF->text(), ev(v[4].x));
    EXPECT_EQ(u._deltaEvIndView->drmValue().value_or(""), signedEv(v[1].x) + "EV");
    EXPECT_EQ(u._deltaEvIndView->drpValue().value_or(""), signedEv(v[3].x) + "EV");
    EXPECT_FLOAT_EQ(u._graphView->clippingPointM(), static_cast<float>(v[0].x));
    EXPECT_FLOAT_EQ(u._graphView->dynamicRangeM(), static_cast<float>(v[1].x));
    EXPECT_FLOAT_EQ(u._graphView->dynamicRangeP(), static_cast<float>(v[3].x));
    EXPECT_FLOAT_EQ(u._graphView->clippingPointP(), static_cast<float>(v[4].x));
    // The table has one row for each ISO title, in the same order.
    const int row = profile_windows::isoSpeedTitles().indexOf(QString::number(c().iso));
    const int columns[] = {2, 3, 4, 5};
    // The compensation point has no column, so index 2 is left out.
    const int points[] = {0, 1, 3, 4};
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(w.tableModel()->index(row, columns[i]).data().toString(), signedEv(v[points[i]].x))
          << "column " << columns[i];
    // The printed graph page of the same profile.
    QTest::mouseClick(u._printButton, Qt::LeftButton);
    ASSERT_TRUE(fs::exists(dialogs.pdf));
    const PrintGraphView& page = *w.printPreviewWindowController()->printGraphView();
    EXPECT_EQ(page.fieldText(PrintGraphView::Field::CPMDeltaEV), ev(v[0].x));
    EXPECT_EQ(page.fieldText(PrintGraphView::Field::DRMDeltaEV), ev(v[1].x));
    // On the page the two upper values carry a plus, while the two lower ones bring their own
    // minus.
    EXPECT_EQ(page.fieldText(PrintGraphView::Field::DRPDeltaEV), signedEv(v[3].x));
    EXPECT_EQ(page.fieldText(PrintGraphView::Field::CPPDeltaEV), signedEv(v[4].x));
  }
  {  // The edit window.
    // Declared before the window, which gets a pointer to it, so it outlives the window.
    app::UnsavedWorkRegistry registry;
    EditProfileWindowController::Hooks hooks;
    hooks.unsavedWork = &registry;
    // Keeps the edit window from ending the test program.
    hooks.terminate = [] {};
    EditProfileWindowController w(options, hooks);
    w.showWindow();
    choose(*w.profilePopUpButton(), name);
    choose(*w.isoPopUpButton(), QString::number(c().iso));
    const std::pair<views::Marker, int> markers[] = {{views::Marker::CPM, 0},
                                                     {views::Marker::DRM, 1},
                                                     {views::Marker::DRP, 3},
                                                     {views::Marker::CPP, 4}};
    for (const auto& [marker, k] : markers) {
      EXPECT_EQ(w.deltaField(marker)->text(), ev(v[k].x)) << k;
      EXPECT_EQ(w.levelField(marker)->text(), QString::number(std::lround(v[k].y))) << k;
    }
    EXPECT_EQ(w.deltaEvIndView()->cppValue().value_or(""), signedEv(v[4].x) + "EV");
  }
  platform::Bundle::setMainFolder({});

  // Into a meter with the transfer's own conversion, over the serial link for the Q-612 and
  // the in-process link for a radio meter, and read back from it.
  VKRLib_PathSpecA path(_saved.string().c_str());
  VKRLib_BrivantPatchParameter profile;
  ASSERT_EQ(VKRLib_Brivant::ReadPatchParamFile(&path, &profile), 0);
  for (const auto& [meterID, link] :
       {std::pair{2, metersim::Link::Serial}, std::pair{11, metersim::Link::Hid}}) {
    SCOPED_TRACE(meterID);
    wizardtest::MeterRig rig(meterID, link);
    ASSERT_TRUE(rig.automaticRead());
    // The image is filled from the meter first, so that slot 1 is changed within a complete set of
    // data.
    ASSERT_TRUE(rig.image.allDataLoad());
    app::setProfileToSlot(rig.image, 1, profile);
    rig.image.setStructC_cameraInfo(1, "Run");
    std::vector<mediaData::ISOValueList> sent;
    int valued = 0;
    for (int section = 0; section < 4; ++section) {
      const auto blocks = rig.image.getCM_Section(1, section);
      ASSERT_TRUE(blocks);
      sent.push_back(*blocks);
      for (const auto& block : *blocks) {
        // A block without a value at "3" has no range for its ISO and is not counted.
        if (block.at("3").empty()) continue;
        ++valued;
        // "3" holds the lower end of the dynamic range and "4" the upper, so they lie on either
        // side of the compensation point at 0.
        EXPECT_LT(std::stod(block.at("3")), 0.0) << "ISO " << block.at("0");
        EXPECT_GT(std::stod(block.at("4")), 0.0) << "ISO " << block.at("0");
        // The measured ISO in the first two sections must show the profile's own values, rounded
        // to tenths as in the windows. For other blocks just the signs are checked.
        if (section < 2 && block.at("0") == std::to_string(c().iso)) {
          EXPECT_EQ(block.at("3"), ev(v[1].x).toStdString());
          EXPECT_EQ(block.at("4"), ev(v[3].x).toStdString());
        }
      }
    }
    // Without this the checks in the loop could pass by finding no filled block at all.
    EXPECT_GT(valued, 0);
    // The backup of a meter holding it is written.
    fileData backup;
    backup.setMediaData(&rig.image);
    const fs::path csv = _dir.path() / ("backup" + std::to_string(meterID) + ".csv");
    EXPECT_TRUE(backup.saveCVSFile(csv.string()));
    // file_size throws for a missing file, so its existence is asked first and the test fails with
    // a plain message instead.
    EXPECT_GT(fs::exists(csv) ? fs::file_size(csv) : 0u, 0u);
    ASSERT_TRUE(rig.image.allDataSave(true));
    // Read back over what the image held: the meter holds the same blocks.
    for (int section = 0; section < 4; ++section)
      rig.image.setCM_Section(1, section, rig.image.createViewList({"0", "0", "0", "0", "0"}));
    // The slot was overwritten with zeros just above, so blocks equal to the sent ones can only
    // have come from the meter.
    ASSERT_TRUE(rig.image.allDataLoad());
    for (int section = 0; section < 4; ++section)
      EXPECT_EQ(rig.image.getCM_Section(1, section), sent[section]) << "section " << section;
    // GoogleTest evaluates the streamed message only on failure, when the list has a first
    // request.
    EXPECT_TRUE(rig.alert.requests().empty()) << rig.alert.requests().front().messageId;
  }
}

// Both cases make a new profile, at ISO 100 and at 400, so the lookups by ISO in windows, table
// and meter are tried on two different rows.
INSTANTIATE_TEST_SUITE_P(
    Runs, WizardProfileElsewhere,
    ::testing::Values(RunCase{"StepTarget25", 2, 0, kThree},
                      RunCase{"Chart7Iso400", 6, 0, kThree, false, Profile::New, Edge::None, 400}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
