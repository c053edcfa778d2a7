/*
 * Runs a sheet that pairs a name field with a list of profiles. attach() wires the widgets and
 * must come before the other methods that use them. After that, selecting rows writes their names
 * into the field, typing changes the field directly, and both paths end in controlTextDidChange(),
 * which decides whether OK can be pressed.
 */
#include "library/ProfileListSheet.h"

#include "windowbase/HelpDocument.h"
#include "library/ProfileListTableView.h"
#include "platform/Strings.h"
#include "platform/qt/Dismissal.h"
#include "platform/qt/Localize.h"

#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

ProfileListSheet::ProfileListSheet(ProfileLibrary library, QWidget* parent)
    : QDialog(parent), _library(std::move(library)) {
  setWindowModality(Qt::WindowModal);
}

void ProfileListSheet::attach(QLineEdit* name, QTableView* list, QLabel* information,
                              QPushButton* ok, QPushButton* cancelButton, QPushButton* help) {
  _profileNameTF = name;
  _profileList = list;
  _informationTF = information;
  _okButton = ok;
  platform::localize(this);
  // The model points at the member vector, which setRows() refills in place, so the pointer stays
  // good for the sheet's life.
  _model = new ProfileListModel(&_profileArray, {QStringLiteral("_profileName")}, this);
  _model->setHeadings({QString::fromStdString(platform::localizedString("07102"))});
  _profileList->setModel(_model);
  ProfileListTableView::applyListLook(*_profileList);
  _profileList->setSelectionMode(QAbstractItemView::SingleSelection);
  // This has to follow setModel(), which gives the view a new selection model; a connection made
  // earlier would not hear the new one.
  connect(_profileList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this] { tableViewSelectionDidChange(); });
  // textEdited fires for the user's typing and not for setText(), so names filled in from the list
  // do not come back through here.
  connect(_profileNameTF, &QLineEdit::textEdited, this, [this] { controlTextDidChange(); });
  connect(_okButton, &QPushButton::clicked, this, [this] { doOK(); });
  connect(cancelButton, &QPushButton::clicked, this, [this] { cancel(); });
  // Dismissing the sheet is its Cancel.
  platform::setDismissButton(*this, cancelButton);
  if (help) connect(help, &QPushButton::clicked, this, [this] { showHelpPDF(); });
  _okButton->setDefault(true);
  _profileNameTF->setFocus();
  controlTextDidChange();
}

void ProfileListSheet::setInformationText(const QString& text) {
  _informationTF->setText(text);
}

void ProfileListSheet::setAllowsMultipleSelectionOnTableView(bool allows) {
  // attach() sets single selection, so a sheet that wants several rows calls this afterwards.
  _profileList->setSelectionMode(allows ? QAbstractItemView::ExtendedSelection
                                        : QAbstractItemView::SingleSelection);
}

void ProfileListSheet::setRows(std::vector<ProfileObject> rows) {
  _profileArray = std::move(rows);
  _model->reload();
}

std::vector<ProfileObject> ProfileListSheet::selectedProfiles() const {
  std::vector<ProfileObject> selected;
  auto indexes = _profileList->selectionModel()->selectedRows();
  // selectedRows() promises no order, so the rows are sorted to give the profiles as the list
  // shows them.
  std::sort(indexes.begin(), indexes.end(),
            [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
  for (const auto& index : indexes)
    if (index.row() < static_cast<int>(_profileArray.size()))
      selected.push_back(_profileArray[static_cast<std::size_t>(index.row())]);
  return selected;
}

void ProfileListSheet::controlTextDidChange() {
  // Just emptiness counts here: a single space is enough to enable OK.
  _okButton->setEnabled(!_profileNameTF->text().isEmpty());
}

void ProfileListSheet::tableViewSelectionDidChange() {
  const auto selected = selectedProfiles();
  if (selected.size() == 1) {
    _profileNameTF->setText(selected.front()._profileName);
  } else if (selected.size() > 1) {
    QString names;
    // Rows A and B give "A" "B" with the quotes included and a space after the last one.
    for (const auto& row : selected) names += QLatin1Char('"') + row._profileName + "\" ";
    // With nothing selected the typed text stays, unless the sheet is set to empty its field.
    _profileNameTF->setText(names);
  } else if (_emptiesField) {
    _profileNameTF->clear();
  }
  // setText() and clear() do not emit textEdited, so the OK button is brought up to date by hand.
  controlTextDidChange();
}

void ProfileListSheet::cancel() {
  done(platform::kCancelCode);
}

void ProfileListSheet::showHelpPDF() {
  showHelpDocument();
}
