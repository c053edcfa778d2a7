/*
 * Connects the generated form to the list sheet it derives from and turns the text of the name
 * field into a profile name. createProfileList reads the three public members, so they must be set
 * before it runs.
 */
#include "library/ProfileSelectWindowController.h"

#include "library/ProfileListing.h"
#include "library/ProfileNameRules.h"
#include "common/VKRUtilities.h"

#include "ui_ProfileSelectWindow.h"

ProfileSelectWindowController::ProfileSelectWindowController(ProfileLibrary library,
                                                             QWidget* parent)
    : ProfileListSheet(std::move(library), parent),
      _ui(std::make_unique<Ui::ProfileSelectWindow>()) {
  _ui->setupUi(this);
  // setupUi creates the widgets whose pointers are passed here, so it has to run first.
  attach(_ui->_profileNameTF, _ui->_profileList, _ui->_informationTF, _ui->_okButton,
         _ui->_cancelButton, _ui->_helpButton);
}

ProfileSelectWindowController::~ProfileSelectWindowController() = default;

void ProfileSelectWindowController::createProfileList() {
  setRows(ProfileListing::picker(isAddDefault, isProfileMakeMode, profileMakeMode).build(_library));
}

QString ProfileSelectWindowController::profileName() const {
  return _profileNameTF->text();
}

std::optional<QString> ProfileSelectWindowController::pickedListedProfile() const {
  const QString name = profileName();
  if (!VKRUtilities::profileNameCheck(name) && !profile_names::isBuiltInName(name))
    return std::nullopt;
  // The row's own spelling is returned, so a typed "studio" gives a listed "Studio".
  for (const auto& row : _profileArray)
    if (row._profileName.compare(name, Qt::CaseInsensitive) == 0) return row._profileName;
  return std::nullopt;
}

void ProfileSelectWindowController::doOK() {
  done(1);
}
