// The manual-entry window: a new profile with two ISO speeds typed in, so that the table shows
// checked rows, interpolated rows between them and the slider on the selected row.
#include "WindowShots.h"

#include "engine/VKRLib_Brivant.h"
#include "engine/VKRLib_BrivantExifIdentifier.h"
#include "profiles/EditProfileWindowController.h"
#include "profiles/ManualModeWindowController.h"
#include "profiles/ProfileWindowCommon.h"

#include <QComboBox>
#include <QDialog>

#include <QTableView>

#include <cmath>
#include <filesystem>
#include <vector>

WINDOWSHOTS(profiles2) {
  ManualModeWindowController::Options options;
  options.libraryFolder = shots.workFolder() / "Profiles";
  options.beep = [] {};
  ManualModeWindowController manual(options);
  manual.loadWindow();
  manual.setEditMode(0);
  manual.showWindow();
  struct Typed {
    int row;
    int column;
    const char* value;
  };
  // ISO 100 and ISO 400: the centre, then DRM before CPM and DRP before CPP.
  const Typed typed[] = {{15, 1, "0.3"},  {15, 3, "-2.2"}, {15, 2, "-3.4"},
                         {15, 4, "2.1"},  {15, 5, "3.2"},  {21, 3, "-1.8"},
                         {21, 2, "-2.9"}, {21, 4, "1.7"},  {21, 5, "2.6"}};
  for (const Typed& t : typed) {
    manual.tableView()->selectRow(t.row);
    manual.setObjectValue(t.row, t.column, t.value);
  }
  manual.tableView()->selectRow(18);
  manual.tableView()->scrollTo(manual.tableModel()->index(12, 0), QAbstractItemView::PositionAtTop);
  shots.grab(manual.window(), "ManualModeWindow", true);
}

// The profile editor on a measured profile, and its save question.
WINDOWSHOTS(profiles2_editor) {
  const std::filesystem::path library = shots.workFolder() / "EditorProfiles";
  std::filesystem::create_directories(library);
  VKRLib_BrivantPatchParameter profile;
  profile.version = 3;
  profile.profileClass = 0;
  // A smooth camera response, shot at one-stop steps from 4 EV over to 4 EV under.
  for (int shutter = 21; shutter <= 45; shutter += 3) {
    VKRLib_BrivantPatchIdentifier id = profile_windows::identifierFor(0, 100);
    id.SetPatchType(1);
    id.SetILShutterSpeed(33);
    id.SetILApertureValue(18);
    VKRLib_BrivantExifIdentifier exif;
    exif.SetExifISOSpeed(100);
    exif.SetExifShutterSpeed(shutter);
    exif.SetExifApertureValue(18);
    std::vector<_VKRLIB_VECTOR2> points;
    for (int patch = 0; patch < 7; ++patch) {
      const double ev = (3.0 - patch) / 3.0 + (33 - shutter) / 3.0;
      points.push_back({double(patch), std::round(255.0 / (1.0 + std::exp(-(ev - 0.4))))});
    }
    VKRLib_CnvPolyLine levels;
    levels.SetPoint(points.data(), 7, 0);
    profile.AddPatchElement(id, exif, levels);
  }
  profile.SetExpMeterValue(profile_windows::identifierFor(0, 100), 0, VKRLib_Vector2{-3.3, 10},
                           VKRLib_Vector2{-2.1, 30.5}, VKRLib_Vector2{2.2, 220},
                           VKRLib_Vector2{3.1, 250}, VKRLib_Vector2{0.0, 118});
  VKRLib_PathSpecA path((library / "Studio.PPF").string().c_str());
  VKRLib_Brivant::WritePatchParamFile(&path, &profile);

  ProfileWindowController::Options options;
  options.libraryFolder = library;
  EditProfileWindowController editor(options, {});
  editor.showWindow();
  editor.profilePopUpButton()->setCurrentIndex(1);
  editor.selectProfile();
  shots.grab(editor.window(), "EditProfileWindow", true);
  editor.showSaveConfirmationSheet();
  shots.grab(editor.confirmationWindow(), "EditProfileWindow-SaveQuestion", true);
}
