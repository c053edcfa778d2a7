// The comparison windows over a small library of generated profiles: the single-profile
// window on its graph and table pages, and the comparison window on its two tabs.
#include "WindowShots.h"

#include "platform/Bundle.h"
#include "profiles/ReferencePluralityWindowController.h"
#include "profiles/ReferenceSingleWindowController.h"
#include "ui_ReferencePluralityWindow.h"
#include "ui_ReferenceSingleWindow.h"

#include "TestProfiles.h"

#include <QComboBox>

namespace {

// Shots from 4 EV over to 4 EV under, so that the curves reach every meter value.
const std::vector<int> kWideShots{21, 24, 27, 30, 33, 36, 39, 42, 45};

std::filesystem::path sampleLibrary(const std::filesystem::path& work) {
  const auto folder = work / "profile-windows";
  std::filesystem::create_directories(folder);
  vkr_test::writeTestProfile(folder / "Portrait 85mm.PPF",
                             {.isos = {100, 400, 1600}, .shutters = kWideShots});
  vkr_test::writeTestProfile(
      folder / "Studio flash.PPF",
      {.isos = {200}, .shutters = kWideShots, .cpm = -2.8, .drm = -1.7, .drp = 1.9, .cpp = 2.7});
  vkr_test::writeTestProfile(folder / "Street X100.ppf", {.isos = {100, 3200}});
  vkr_test::writeTestProfile(folder / "Typed by hand.PPF", {.profileClass = 1});
  return folder;
}

// Chooses an item as the user's choice does.
void choose(QComboBox& popup, const QString& title) {
  const int index = popup.findText(title);
  if (index < 0) return;
  popup.setCurrentIndex(index);
  Q_EMIT popup.activated(index);
}

}  // namespace

WINDOWSHOTS(profiles) {
  ProfileWindowController::Options options;
  options.libraryFolder = sampleLibrary(shots.workFolder());
  // The built-in profile, as the bundle carries it.
  const auto bundle = shots.workFolder() / "profile-windows-bundle";
  std::filesystem::create_directories(bundle / "Resources");
  vkr_test::writeTestProfile(bundle / "Resources/CAMERA_DEFAULT.PPF");
  platform::Bundle::setMainFolder(bundle);

  {
    ReferenceSingleWindowController single(options);
    auto& ui = single.ui();
    choose(*ui._profilePopUpButton, "Portrait 85mm");
    choose(*ui._isoPopUpButton, "400");
    shots.grab(single.window(), "ReferenceSingleWindow", true);
    ui._profileTabView->setCurrentIndex(1);
    shots.grab(single.window(), "ReferenceSingleWindow-table", true);
    single.window()->hide();
  }
  {
    ReferencePluralityWindowController plural(options);
    auto& ui = plural.ui();
    plural.window()->resize(1040, 640);
    choose(*plural.profilePopup(1), "Portrait 85mm");
    choose(*plural.profilePopup(2), "Studio flash");
    choose(*plural.profilePopup(3), "Street X100");
    choose(*plural.profilePopup(4), "CAMERA_DEFAULT");
    shots.grab(plural.window(), "ReferencePluralityWindow", true);
    ui._compTypeView->setCurrentIndex(1);
    choose(*plural.profilePopup(6), "Portrait 85mm");
    choose(*plural.isoPopup(1), "100");
    choose(*plural.isoPopup(2), "200");
    choose(*plural.isoPopup(3), "400");
    choose(*plural.isoPopup(4), "1600");
    shots.grab(plural.window(), "ReferencePluralityWindow-iso", true);
    plural.window()->hide();
  }
  platform::Bundle::setMainFolder({});
}
