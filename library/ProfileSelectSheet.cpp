/*
 * Owns the picker sheet through a guarded pointer, so deleting it and reading the picked name both
 * still work after the parent window has freed it.
 */
#include "library/ProfileSelectSheet.h"

namespace app {

ProfileSelectSheet::ProfileSelectSheet(ProfileLibrary library, QWidget* parentWindow)
    : _sheet(new ProfileSelectWindowController(std::move(library), parentWindow)) {}

ProfileSelectSheet::~ProfileSelectSheet() {
  delete _sheet.data();
}

QString ProfileSelectSheet::profileName() const {
  return _sheet ? _sheet->pickedListedProfile().value_or(QString()) : QString();
}

}  // namespace app
