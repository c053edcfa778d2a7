// The profile-creation wizard at its steps, in simple and advanced mode, the exposure-range
// settings sheet, and the shot pages on a folder of rendered target photographs with the
// exposure sheet for a shot without EXIF exposure and for a cine shot; a calculated profile
// on the results page with the progress and save sheets.
#include "WindowShots.h"

#include "library/ProfileSaveWindowController.h"
#include "platform/Preferences.h"
#include "platform/RecordingAlert.h"
#include "platform/qt/QtMainThread.h"
#include "suite/ConfigurationKeys.h"
#include "views/ThumbnailView.h"
#include "wizard/ExposureRangeSettingWindowController.h"
#include "wizard/SimpleProfileWindowController.h"
#include "wizard/SimpleProfileWizard.h"

#include "TargetRenderer.h"
#include "TestProfiles.h"
#include "ui_SimpleProfileWindow.h"

#include <QApplication>
#include <QDialog>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>

#include <cmath>

#include <filesystem>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;

// A bracket of 25-patch target photographs at ISO 100, each a grey brighter than the last, the last one
// without any exposure in its EXIF data; answers their folder.
fs::path writeShotFolder(windowshots::Shooter& shots) {
  const fs::path folder = shots.workFolder() / "wizard-shots";
  fs::create_directories(folder);
  const int shotCount = 5;
  for (int i = 0; i < shotCount; ++i) {
    vkr_test::TargetScene scene;
    scene.patchType = 2;
    scene.width = 1000;
    scene.height = 600;
    scene.corners =
        vkr_test::TargetCorners(2, scene.width / 2.0, scene.height / 2.0, scene.width * 0.76, 0);
    scene.levels.assign(vkr_test::TargetLevelCount(2), 70 + i * 30);
    scene.markHalf = scene.width * 12 / 500;
    vkr_test::ExifSpec exif;
    if (i < shotCount - 1) exif.iso(100).exposureTime(1, 500 >> i).fNumber(56, 10);
    vkr_test::WriteTargetPhoto(folder / ("IMG_03" + std::to_string(10 + i) + ".JPG"), scene, exif,
                               vkr_test::PhotoFormat::Jpeg);
  }
  return folder;
}

// Three shots of the 25-patch target 2 EV apart from a camera of a soft S-shaped response, so
// that the calculation has curves to draw; answers their folder.
fs::path writeBracketFolder(windowshots::Shooter& shots) {
  const fs::path folder = shots.workFolder() / "wizard-bracket";
  fs::create_directories(folder);
  const std::pair<int, double> bracket[] = {{500, -2}, {125, 0}, {30, 2}};
  int n = 0;
  for (const auto& [denominator, e] : bracket) {
    vkr_test::TargetScene scene;
    scene.patchType = 2;
    scene.width = 1000;
    scene.height = 600;
    scene.corners = vkr_test::TargetCorners(2, 500, 300, 800, 0);
    for (int i = 0; i < vkr_test::TargetLevelCount(2); ++i)
      scene.levels.push_back(
          static_cast<int>(std::lround(255.0 / (1.0 + std::exp(-1.1 * ((12 - i) / 6.0 + e))))));
    vkr_test::ExifSpec exif;
    exif.iso(100).exposureTime(1, denominator).fNumber(56, 10);
    vkr_test::WriteTargetPhoto(folder / ("IMG_04" + std::to_string(10 + n++) + ".JPG"), scene, exif,
                               vkr_test::PhotoFormat::Jpeg, 100);
  }
  return folder;
}

// The wizard for the 25-patch target on step 4 with the folder's shots and their pictures.
std::unique_ptr<SimpleProfileWizard> openOnShots(platform::Preferences& preferences,
                                                 const fs::path& folder, bool cine) {
  auto wizard = std::make_unique<SimpleProfileWizard>(&preferences);
  wizard->setOpenQuickMode(!cine);
  wizard->setFolderChooser([folder](QWidget*, std::function<void(int, const QString&)> done) {
    done(1, QString::fromStdString(folder.string()));
  });
  wizard->loadWindow();
  wizard->selectTargetAction(2);
  wizard->nextOperationAction();
  if (cine) {
    wizard->nextOperationAction();
    wizard->ui()._cineModeCINE->setChecked(true);
    wizard->selectCINEModeAction(2);
  }
  wizard->nextOperationAction();
  wizard->thumbnailLoader().waitForDone();
  QApplication::processEvents();
  return wizard;
}

// Clicks the shot's picture (or check box) in the strip.
void clickShot(SimpleProfileWizard& wizard, const std::string& name, bool box) {
  ThumbnailView* strip = wizard.ui()._targetThumbnailView;
  for (const auto& item : *strip->targetArray())
    if (fs::path(item->targetFilePath().toStdString()).filename() == name) {
      const auto& d = item->thumbnailDisps();
      const QPointF at = box ? d.checkBoxRect().center() : d.imageRect().center();
      // The strip's geometry is unflipped (y up); the mouse event's is Qt's.
      const QPointF local(at.x(), strip->height() - at.y());
      QMouseEvent press(QEvent::MouseButtonPress, local, strip->mapToGlobal(local), Qt::LeftButton,
                        Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(strip, &press);
      QMouseEvent release(QEvent::MouseButtonRelease, local, strip->mapToGlobal(local),
                          Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(strip, &release);
      return;
    }
}

std::unique_ptr<SimpleProfileWindowController> openWizard(platform::Preferences& preferences,
                                                          bool quick, const QString& addTo = {}) {
  auto wizard = std::make_unique<SimpleProfileWindowController>(&preferences);
  wizard->setOpenQuickMode(quick);
  if (!addTo.isEmpty()) wizard->addProfireFilePathSet(addTo);
  wizard->loadWindow();
  return wizard;
}

}  // namespace

WINDOWSHOTS(wizard) {
  platform::Preferences preferences("Velmora", shots.workFolder() / "wizard-preferences");
  preferences.registerDefaults(suite::registeredDefaults());

  {
    auto wizard = openWizard(preferences, true);
    shots.grab(wizard->window(), "SimpleProfileWindow-simple-1-target", true);
    wizard->nextOperationAction();
    shots.grab(wizard->window(), "SimpleProfileWindow-simple-3-camera", true);
    wizard->setPatchIdentifierWithWindowSettings();
    wizard->operationModeChange(wizard::kImagesStep);
    shots.grab(wizard->window(), "SimpleProfileWindow-simple-4-images", true);
  }
  {
    const auto studio = shots.workFolder() / "Studio.PPF";
    vkr_test::writeTestProfile(studio, {.isos = {100, 400}});
    auto wizard = openWizard(preferences, false, QString::fromStdString(studio.string()));
    wizard->selectTargetAction(3);
    wizard->ui()._targetColorProfileRadioButton->setChecked(true);
    shots.grab(wizard->window(), "SimpleProfileWindow-advanced-1-chart", true);
    wizard->nextOperationAction();
    shots.grab(wizard->window(), "SimpleProfileWindow-advanced-2-light", true);
    wizard->nextOperationAction();
    wizard->ui()._cineModeCINE->setChecked(true);
    wizard->selectCINEModeAction(2);
    shots.grab(wizard->window(), "SimpleProfileWindow-advanced-3-cine", true);
    wizard->setPatchIdentifierWithWindowSettings();
    wizard->operationModeChange(wizard::kImagesStep);
    wizard->operationModeChange(wizard::kCornersStep);
    shots.grab(wizard->window(), "SimpleProfileWindow-advanced-5-corners", true);
  }
  {
    // The shot pages, with the alerts of the shots' checks kept out of the way.
    platform::QtMainThread mainThread;
    platform::MainThread* formerMainThread = platform::MainThread::install(&mainThread);
    platform::RecordingAlert alert;
    platform::Alert* formerAlert = platform::Alert::install(&alert);
    const fs::path folder = writeShotFolder(shots);
    // Preferences of their own: the windows above leave cine mode in theirs.
    platform::Preferences shotPreferences("Velmora", shots.workFolder() / "wizard-shots-prefs");
    shotPreferences.registerDefaults(suite::registeredDefaults());
    {
      auto wizard = openOnShots(shotPreferences, folder, false);
      for (const char* name : {"IMG_0310.JPG", "IMG_0311.JPG"}) clickShot(*wizard, name, true);
      clickShot(*wizard, "IMG_0311.JPG", false);
      shots.grab(wizard->window(), "SimpleProfileWindow-shots-4-images", true);
      // The last shot carries no exposure: the sheet asks for shutter and aperture.
      clickShot(*wizard, "IMG_0314.JPG", true);
      shots.grab(wizard->exifSheet(), "ExifSettingSheet-still", true);
      wizard->endExifSettingAction(true);
      clickShot(*wizard, "IMG_0314.JPG", false);
      wizard->nextOperationAction();
      clickShot(*wizard, "IMG_0310.JPG", false);
      shots.grab(wizard->window(), "SimpleProfileWindow-shots-5-corners", true);
    }
    {
      // A cine shot always asks for its frame rate and open angle.
      auto wizard = openOnShots(shotPreferences, folder, true);
      clickShot(*wizard, "IMG_0312.JPG", true);
      shots.grab(wizard->exifSheet(), "ExifSettingSheet-cine", true);
      wizard->endExifSettingAction(false);
    }
    {
      // A calculated profile on the results page, the calculation's progress sheet and the
      // save sheet over it.
      const fs::path bracket = writeBracketFolder(shots);
      // Preferences of its own again: the cine wizard above leaves cine mode.
      platform::Preferences resultPreferences("Velmora", shots.workFolder() / "wizard-results-prefs");
      resultPreferences.registerDefaults(suite::registeredDefaults());
      auto wizard = openOnShots(resultPreferences, bracket, false);
      wizard->setProfileFolder(shots.workFolder() / "wizard-library");
      for (const char* name : {"IMG_0410.JPG", "IMG_0411.JPG", "IMG_0412.JPG"})
        clickShot(*wizard, name, true);
      wizard->nextOperationAction();
      for (const char* name : {"IMG_0410.JPG", "IMG_0411.JPG", "IMG_0412.JPG"})
        clickShot(*wizard, name, false);
      wizard->nextOperationAction();
      shots.grab(wizard->window(), "SimpleProfileWindow-shots-6-results", true);
      wizard->progressBar()->setValue(SimpleProfileWizard::kProgressSteps * 2 / 3);
      shots.grab(wizard->progressSheet(), "CalcProgressSheet", true);
      wizard->progressSheet()->hide();
      wizard->ui()._saveButton->click();
      if (ProfileSaveWindowController* save = wizard->saveSheet()) {
        shots.grab(save, "ProfileSaveWindow-wizard", true);
        save->reject();
      }
    }
    platform::Alert::install(formerAlert);
    platform::MainThread::install(formerMainThread);
  }
  ExposureRangeSettingWindowController sheet(&preferences);
  sheet.loadWindow();
  shots.grab(sheet.window(), "ExposureRangeSettingWindow", true);
}
