/*
 * Owns the window controller that does the work and returns the picked profile's name, empty when
 * there is no pick.
 */
#include "app/ProfileSelectSheet.h"

namespace app {

ProfileSelectSheet::ProfileSelectSheet(ProfileLibrary library, QWidget* parentWindow)
    : _sheet(std::make_unique<ProfileSelectWindowController>(std::move(library), parentWindow)) {}

ProfileSelectSheet::~ProfileSelectSheet() = default;

QString ProfileSelectSheet::profileName() const {
  return _sheet->pickedListedProfile().value_or(QString());
}

}  // namespace app
