// The profile-creation wizard at its steps, in simple and advanced mode, and the
// exposure-range settings sheet.
#include "WindowShots.h"

#include "platform/Preferences.h"
#include "suite/ConfigurationKeys.h"
#include "wizard/ExposureRangeSettingWindowController.h"
#include "wizard/SimpleProfileWindowController.h"

#include "TestProfiles.h"
#include "ui_SimpleProfileWindow.h"

#include <QDialog>

#include <memory>

namespace {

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
  ExposureRangeSettingWindowController sheet(&preferences);
  sheet.loadWindow();
  shots.grab(sheet.window(), "ExposureRangeSettingWindow", true);
}
