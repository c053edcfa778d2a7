// The export sheet: which library profiles to export, and as which file version (3 as they
// are, or 2 for older software).
#pragma once

#include "library/ProfileListSheet.h"

class QComboBox;

namespace Ui {
class ProfileSelectForExportWindow;
}

class ProfileSelectForExportWindowController : public ProfileListSheet {
  Q_OBJECT
public:
  explicit ProfileSelectForExportWindowController(ProfileLibrary library,
                                                  QWidget* parent = nullptr);
  ~ProfileSelectForExportWindowController() override;

  void addDefault(bool add) { isAddDefault = add; }
  // The version-3 list.
  void createProfileList();
  // The version pop-up's action: the list of the selected version, the field emptied.
  void version();
  int saveVersion() const;
  QString profileName() const;
  QComboBox* versionPopUp() const;

  void doOK() override;

  bool isAddDefault = true;
  int VirsionValue = 3;

private:
  void showList(int version);
  std::unique_ptr<Ui::ProfileSelectForExportWindow> _ui;
};
