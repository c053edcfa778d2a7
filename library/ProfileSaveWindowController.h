// The sheet that asks for a profile name, to save a new or changed profile or to rename one.
// It writes nothing itself: after OK its caller reads profileName() (and, for a rename,
// srcProfileName()) and does the work.
#pragma once

#include "library/ProfileListSheet.h"

namespace Ui {
class ProfileSaveWindow;
}

class ProfileSaveWindowController : public ProfileListSheet {
  Q_OBJECT
public:
  explicit ProfileSaveWindowController(ProfileLibrary library, QWidget* parent = nullptr);
  ~ProfileSaveWindowController() override;

  // Puts the name into the field and keeps it as the source name.
  void setProfileName(const QString& name);
  // The field's text without a trailing ".PPF" in any letter case.
  QString profileName() const;
  QString srcProfileName() const { return _srcProfireName; }
  void rename(bool isRenameMode) { isRename = isRenameMode; }
  // The library's names, no file read and no built-in row.
  void createProfileList();

  // Applies the name rules: ends the sheet, asks before an overwrite, or shows why the name
  // is refused and stays open.
  void doOK() override;

  bool isRename = false;
  QString _srcProfireName;

private:
  std::unique_ptr<Ui::ProfileSaveWindow> _ui;
};
