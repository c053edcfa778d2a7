// The profile library's sheets over a small library of generated profiles.
#include "WindowShots.h"

#include "library/ProfileSaveWindowController.h"
#include "library/ProfileSelectForExportWindowController.h"
#include "library/ProfileSelectWindowController.h"
#include "platform/Strings.h"

#include "TestProfiles.h"

#include <QItemSelectionModel>
#include <QTableView>

namespace {

ProfileLibrary sampleLibrary(const std::filesystem::path& work) {
  const auto folder = work / "library";
  std::filesystem::create_directories(folder);
  for (const char* name : {"Portrait 85mm", "Studio flash", "Street X100", "Old camera"})
    vkr_test::writeTestProfile(folder / (std::string(name) + ".PPF"));
  // The fifth profile alone gets a class set here; the other four take the defaults of
  // writeTestProfile().
  vkr_test::writeTestProfile(folder / "Typed by hand.PPF", {.profileClass = 1});
  // Made last, when all five files are already in the folder.
  return ProfileLibrary(folder);
}

}  // namespace

WINDOWSHOTS(library) {
  // Lives to the end of the group, past the three sheets given it, since grab() deletes each one
  // after its picture.
  const auto library = sampleLibrary(shots.workFolder());

  auto* save = new ProfileSaveWindowController(library);
  save->setProfileName("Portrait 85mm");
  save->createProfileList();
  shots.grab(save, "ProfileSaveWindow");

  auto* picker = new ProfileSelectWindowController(library);
  picker->addDefault(false);
  picker->setInformationText(QString::fromStdString(platform::localizedString("06008")));
  picker->createProfileList();
  // Rows count from 0, so this picks the second row, and the Rows flag widens the one index to the
  // whole row. The list has to be created first, or index(1, 0) would be invalid.
  picker->profileTable()->selectionModel()->select(
      picker->profileTable()->model()->index(1, 0),
      QItemSelectionModel::Select | QItemSelectionModel::Rows);
  shots.grab(picker, "ProfileSelectWindow");

  auto* exportSheet = new ProfileSelectForExportWindowController(library);
  exportSheet->addDefault(false);
  exportSheet->setAllowsMultipleSelectionOnTableView(true);
  exportSheet->createProfileList();
  shots.grab(exportSheet, "ProfileSelectForExportWindow");
}
