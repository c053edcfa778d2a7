// The picker sheet as the main window's modify roads ask for it.
#pragma once

#include "library/ProfileSelectWindowController.h"
#include "windowbase/ProfileWindowServices.h"

#include <QPointer>

namespace app {

class ProfileSelectSheet final : public ProfileSelectSheetService {
public:
  ProfileSelectSheet(ProfileLibrary library, QWidget* parentWindow);
  ~ProfileSelectSheet() override;

  void loadWindow() override {}
  void addDefault(bool withBuiltIn) override { _sheet->addDefault(withBuiltIn); }
  void addProfileMakeMode(bool makeMode) override { _sheet->addProfileMakeMode(makeMode); }
  void setProfileMakeMode(int profileClass) override {
    _sheet->setProfileMakeMode(static_cast<short>(profileClass));
  }
  void setInformationText(const QString& text) override { _sheet->setInformationText(text); }
  void createProfileList() override { _sheet->createProfileList(); }
  QDialog* window() override { return _sheet.data(); }
  // The picked profile's name when it is one the sheet listed; empty otherwise, so that a
  // typed name never becomes a path.
  QString profileName() const override;

  ProfileSelectWindowController* controller() const { return _sheet.data(); }

private:
  // The sheet is a child of the window it runs on, so that window may free it first.
  QPointer<ProfileSelectWindowController> _sheet;
};

}  // namespace app
