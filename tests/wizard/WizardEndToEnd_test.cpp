// The results page after a run of the wizard through its real window over photographs of a
// known response, with the search placing the corners; and saving into the library.
#include "wizard/SimpleProfileWizard.h"

#include "ShotTesting.h"
#include "ui_SimpleProfileWindow.h"

#include "TargetRenderer.h"
#include "VKRLib_Brivant.h"
#include "app/ProfileSaveWindowController.h"
#include "platform/qt/QtMainThread.h"
#include "views/ThumbnailView.h"
#include "views/DeltaEvIndicationView.h"
#include "views/ProfileGraph.h"
#include "views/VkrImageView.h"

#include "FullDisk.h"
#include "app/ProfileLibrary.h"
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

// The camera's response: level of an exposure x EV from the meter's setting.
double response(double x) {
  return 255.0 / (1.0 + std::exp(-1.1 * x));
}

// Where the target lies in every shot, in full-size pixels.
std::array<vkr_test::PointD, 4> corners() {
  return vkr_test::TargetCorners(2, 500, 300, 800, 0);
}

// A shot of the 25-patch target E EV from the meter's 1/125 s at F5.6: point p of the curve
// (the measured patch 24 - p) lies (p - 12) / 6 EV from the shot's exposure.
void writeShot(const fs::path& path, int denominator, double e) {
  vkr_test::TargetScene scene;
  scene.patchType = 2;
  scene.width = 1000;
  scene.height = 600;
  scene.corners = corners();
  for (int i = 0; i < vkr_test::TargetLevelCount(2); ++i)
    scene.levels.push_back(static_cast<int>(std::lround(response((12 - i) / 6.0 + e))));
  vkr_test::ExifSpec exif;
  exif.iso(100).exposureTime(1, denominator).fNumber(56, 10);
  const bool tiff = path.extension() == ".tif";
  ASSERT_TRUE(vkr_test::WriteTargetPhoto(
      path, scene, exif, tiff ? vkr_test::PhotoFormat::Tiff : vkr_test::PhotoFormat::Jpeg, 100));
}

class WizardEndToEnd : public ::testing::Test, public wizardtest::ShotFixture<SimpleProfileWizard> {
protected:
  // From the folder choice to the results page over the three shots.
  void runToResults() {
    const fs::path shots = _dir.path() / "shots";
    fs::create_directories(shots);
    writeShot(shots / "a.jpg", 500, -2);
    writeShot(shots / "b.tif", 125, 0);
    writeShot(shots / "c.jpg", 30, 2);
    _wizard = std::make_unique<SimpleProfileWizard>(&_preferences);
    _wizard->setOpenQuickMode(true);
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
    EXPECT_EQ(_wizard->operatioMode(), wizard::kCameraStep);
    QTest::mouseClick(u._nextOperationButton, Qt::LeftButton);
    EXPECT_EQ(_wizard->operatioMode(), wizard::kImagesStep);
    for (const char* name : {"a.jpg", "b.tif", "c.jpg"}) click(name, true);
    EXPECT_TRUE(u._nextOperationButton->isEnabled());
    QTest::mouseClick(u._nextOperationButton, Qt::LeftButton);
    EXPECT_EQ(_wizard->operatioMode(), wizard::kCornersStep);
    // The first shot shown is searched (the darkest, whose gap crossings look most like
    // marks); the others take its corners from the view. All are shown at half size.
    const auto c = corners();
    for (const char* name : {"a.jpg", "b.tif", "c.jpg"}) {
      click(name, false);
      const PatchDataObject& r = *_wizard->record(name);
      EXPECT_DOUBLE_EQ(r.expansionRate(), 0.5);
      const QPointF points[] = {r.patchPoint1(), r.patchPoint2(), r.patchPoint3(), r.patchPoint4()};
      for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(points[k].x(), c[k].x * 0.5, 1.0) << name << " corner " << k;
        EXPECT_NEAR(points[k].y(), c[k].y * 0.5, 1.0) << name << " corner " << k;
      }
    }
    EXPECT_TRUE(alertIds().empty()) << lastAlert();
    EXPECT_TRUE(u._nextOperationButton->isEnabled());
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
