/*
 * Lets the user choose profiles and a file version, keeping the list in step with the version
 * pop-up. createProfileList and version() both go through showList, which records the version and
 * rebuilds the rows; addDefault therefore has to be called before them to affect the list.
 */
#include "library/ProfileSelectForExportWindowController.h"

#include "library/ProfileListing.h"

#include <QComboBox>

#include "ui_ProfileSelectForExportWindow.h"

namespace {
// The pop-up's items in interface order carry these versions as their tags.
constexpr int kVersionTags[] = {3, 2};
}  // namespace

ProfileSelectForExportWindowController::ProfileSelectForExportWindowController(
    ProfileLibrary library, QWidget* parent)
    : ProfileListSheet(std::move(library), parent),
      _ui(std::make_unique<Ui::ProfileSelectForExportWindow>()) {
  _ui->setupUi(this);
  for (int i = 0; i < _ui->_saveVersionPB->count() && i < 2; ++i)
    _ui->_saveVersionPB->setItemData(i, kVersionTags[i]);
  attach(_ui->_profileNameTF, _ui->_profileList, _ui->_informationTF, _ui->_okButton,
         _ui->_cancelButton, _ui->_helpButton);
  connect(_ui->_saveVersionPB, &QComboBox::activated, this, [this] { version(); });
}

ProfileSelectForExportWindowController::~ProfileSelectForExportWindowController() = default;

QComboBox* ProfileSelectForExportWindowController::versionPopUp() const {
  return _ui->_saveVersionPB;
}

void ProfileSelectForExportWindowController::showList(int version) {
  VirsionValue = version;
  setRows(ProfileListing::exportSheet(version, isAddDefault).build(_library));
}

void ProfileSelectForExportWindowController::createProfileList() {
  // Setting the index from code does not emit activated, so the list is built by the call below.
  _ui->_saveVersionPB->setCurrentIndex(0);
  showList(3);
}

void ProfileSelectForExportWindowController::version() {
  showList(saveVersion() == 2 ? 2 : 3);
  // The old name may not be in the new list, so OK waits for a new choice.
  _profileNameTF->clear();
  _okButton->setEnabled(false);
}

int ProfileSelectForExportWindowController::saveVersion() const {
  // A missing tag reads as 0 and falls back to version 3.
  const int tag = _ui->_saveVersionPB->currentData().toInt();
  return tag ? tag : 3;
}

QString ProfileSelectForExportWindowController::profileName() const {
  return _profileNameTF->text();
}

void ProfileSelectForExportWindowController::doOK() {
  done(1);
}
