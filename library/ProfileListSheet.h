// What the three profile-name sheets share: an instruction line, a name field that OK needs,
// the list of library profiles (names only) whose selection fills the field, Cancel and help.
// Each sheet is a window-modal dialog over its caller's window; finished(int) is its end, with
// 1 for OK and 0 for Cancel.
#pragma once

#include "library/ProfileLibrary.h"
#include "library/ProfileListModel.h"
#include "library/ProfileObject.h"

#include <QDialog>

#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

class ProfileListSheet : public QDialog {
  Q_OBJECT
public:
  void setInformationText(const QString& text);
  void setAllowsMultipleSelectionOnTableView(bool allows);
  // The selected rows in row order; empty when none.
  std::vector<ProfileObject> selectedProfiles() const;

  // OK is enabled exactly while the name field is not empty.
  void controlTextDidChange();
  // One selected row puts its name into the field; several put each name in double quotes
  // followed by a blank; none empties the field where the sheet says so.
  void tableViewSelectionDidChange();
  void cancel();
  void showHelpPDF();

  QLineEdit* nameField() const { return _profileNameTF; }
  QTableView* profileTable() const { return _profileList; }
  QPushButton* okButton() const { return _okButton; }
  const std::vector<ProfileObject>& rows() const { return _profileArray; }

protected:
  ProfileListSheet(ProfileLibrary library, QWidget* parent);
  // Takes the loaded interface's widgets, localises them and connects the common actions.
  void attach(QLineEdit* name, QTableView* list, QLabel* information, QPushButton* ok,
              QPushButton* cancel, QPushButton* help);
  void setRows(std::vector<ProfileObject> rows);
  void setEmptiesFieldWithoutSelection(bool empties) { _emptiesField = empties; }
  virtual void doOK() = 0;

  ProfileLibrary _library;
  std::vector<ProfileObject> _profileArray;
  QLineEdit* _profileNameTF = nullptr;
  QTableView* _profileList = nullptr;
  QLabel* _informationTF = nullptr;
  QPushButton* _okButton = nullptr;

private:
  ProfileListModel* _model = nullptr;
  bool _emptiesField = true;
};
