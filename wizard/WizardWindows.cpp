/*
 * Only stores two lambdas in the factories; each builds its window when called and returns a raw
 * pointer.
 */
#include "wizard/WizardWindows.h"

#include "app/MainWindowController.h"
#include "wizard/ExposureRangeSettingWindowController.h"
#include "wizard/SimpleProfileWizard.h"

#include <QMainWindow>

namespace wizard {

void addWizardWindows(app::MainWindowController& controller, app::ProfileWindowFactories& factories,
                      platform::Preferences* preferences) {
  // The controller is captured by reference and the preferences as a plain pointer, so both must
  // outlive the stored factories.
  factories.simpleProfileWindow = [&controller, preferences]() -> app::SimpleProfileWindowService* {
    auto* wizard = new SimpleProfileWizard(preferences);
    wizard->joinUnsavedWork(controller.unsavedWork(),
                            [&controller] { controller.requestTerminate(); });
    return wizard;
  };
  factories.exposureRangeSettingWindow = [&controller,
                                          preferences]() -> app::SettingsSheetService* {
    // The window is asked for at each call, not when the factories are filled.
    return new ExposureRangeSettingWindowController(preferences, controller.window());
  };
}

}  // namespace wizard
