/*
 * Asks for a profile name and ends with 1 only when the caller may go ahead. doOK strips the
 * extension, applies the name rules, settles a rename that keeps the name or changes only its
 * case, then looks for a clash in the listed rows. createProfileList therefore has to run first,
 * or there are no rows to clash with.
 */
#include "library/ProfileSaveWindowController.h"

#include "library/ProfileListing.h"
#include "library/ProfileNameRules.h"
#include "platform/Alert.h"

#include "ui_ProfileSaveWindow.h"

ProfileSaveWindowController::ProfileSaveWindowController(ProfileLibrary library, QWidget* parent)
    : ProfileListSheet(std::move(library), parent), _ui(std::make_unique<Ui::ProfileSaveWindow>()) {
  _ui->setupUi(this);
  // Picking a row names the profile; taking the selection away leaves the typed name.
  setEmptiesFieldWithoutSelection(false);
  attach(_ui->_profileNameTF, _ui->_profileList, _ui->_informationTF, _ui->_okButton,
         _ui->_cancelButton, _ui->_helpButton);
}

ProfileSaveWindowController::~ProfileSaveWindowController() = default;

void ProfileSaveWindowController::setProfileName(const QString& name) {
  _profileNameTF->setText(name);
  _srcProfireName = name;
  controlTextDidChange();
}

QString ProfileSaveWindowController::profileName() const {
  return QString::fromStdString(
      ProfileLibrary::withoutExtension(_profileNameTF->text().toStdString()));
}

void ProfileSaveWindowController::createProfileList() {
  setRows(ProfileListing::saveSheet().build(_library));
}

void ProfileSaveWindowController::doOK() {
  const QString name = profileName();
  if (auto refusal = profile_names::saveSheetRefusal(name)) {
    platform::Alert::shared().show(*refusal);
    return;
  }
  if (isRename) {
    // An unchanged name ends as Cancel does, so the caller has nothing to do.
    if (name == _srcProfireName) return done(0);
    // Only the letter case changes: the caller renames through a temporary name.
    if (name.compare(_srcProfireName, Qt::CaseInsensitive) == 0) return done(1);
  }
  // Letter case is ignored, so "lab" clashes with "Lab". A rename's own old name can be in this
  // list too, which is why a change of case had to be settled above.
  for (const auto& row : _profileArray) {
    if (row._profileName.compare(name, Qt::CaseInsensitive) != 0) continue;
    if (isRename) {
      platform::AlertRequest taken;
      taken.messageId = "10003";
      taken.buttonIds = {"00010"};
      platform::Alert::shared().show(taken);
      return;
    }
    platform::AlertRequest overwrite;
    overwrite.titleId = "20011";
    overwrite.messageId = "10001";
    overwrite.buttonIds = {"05002", "00011"};
    overwrite.dismissButton = 1;  // dismissed: as the alternate, the sheet stays open
    // Button 0 is "05002", the go-ahead; any other answer leaves the sheet open with the typed
    // name.
    if (platform::Alert::shared().show(overwrite) == 0) done(1);
    return;
  }
  done(1);
}
