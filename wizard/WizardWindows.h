// The wizard's windows as the main window opens them: a new wizard for every opening of the
// make and modify roads, joined to the main window's registry of unsaved work while it is
// open, and a new exposure-range sheet for every use of the range-setting menu item.
#pragma once

#include "windowbase/ProfileWindowServices.h"

namespace app {
class MainWindowController;
}
namespace platform {
class Preferences;
}

namespace wizard {

// Fills the wizard's two factories; the preferences are the shared ones when none are given.
void addWizardWindows(app::MainWindowController& controller, app::ProfileWindowFactories& factories,
                      platform::Preferences* preferences = nullptr);

}  // namespace wizard
