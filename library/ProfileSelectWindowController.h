// The sheet in which the user picks a library profile by name, to rename, delete or modify
// it. It only returns the name; in make mode it lists only profiles of one class.
#pragma once

#include "library/ProfileListSheet.h"

namespace Ui {
class ProfileSelectWindow;
}

class ProfileSelectWindowController : public ProfileListSheet {
  Q_OBJECT
public:
  explicit ProfileSelectWindowController(ProfileLibrary library, QWidget* parent = nullptr);
  ~ProfileSelectWindowController() override;

  void addDefault(bool add) { isAddDefault = add; }
  void addProfileMakeMode(bool on) { isProfileMakeMode = on; }
  void setProfileMakeMode(short profileClass) { profileMakeMode = profileClass; }
  void createProfileList();
  // The field's text as it stands (a typed name may name no listed profile).
  QString profileName() const;
  // The field's text when it names a listed profile (any letter case) that passes the name
  // rule: the listed name. None otherwise, so a typed path never reaches a file.
  std::optional<QString> pickedListedProfile() const;

  void doOK() override;

  bool isAddDefault = true;
  bool isProfileMakeMode = false;
  short profileMakeMode = 0;

private:
  std::unique_ptr<Ui::ProfileSelectWindow> _ui;
};
