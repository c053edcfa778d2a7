/*
 * Presents a vector of profile rows, owned elsewhere, as a flat Qt table whose column identifiers
 * are the keys used to read and write the row fields. Views read the vector live through data(),
 * and edits go straight into it through setData(). Because the owner changes the vector without
 * telling the model, it must call reload() afterwards so that the views catch up.
 */
#include "library/ProfileListModel.h"

#include "common/VKRUtilities.h"
#include "views/ViewSupport.h"

#include <QApplication>
#include <QFont>

namespace {

// The built-in row: "Helvetica" one point below the system size, italic and bold.
QFont builtInRowFont() {
  QFont font = views::helvetica(12, true);
  const QFont system = QApplication::font();
  // pointSizeF() is -1 for a font sized in pixels, hence the fallback to 12; a system size of 10
  // points gives 9.
  font.setPointSizeF(system.pointSizeF() > 0 ? system.pointSizeF() - 1 : 12);
  font.setItalic(true);
  return font;
}

}  // namespace

// The vector is held by pointer and not copied, so it must outlive the model and stay at the same
// address.
ProfileListModel::ProfileListModel(std::vector<ProfileObject>* rows, QStringList columnIdentifiers,
                                   QObject* parent)
    : QAbstractTableModel(parent), _rows(rows), _columns(std::move(columnIdentifiers)) {}

void ProfileListModel::setHeadings(QStringList headings) {
  _headings = std::move(headings);
  Q_EMIT headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

void ProfileListModel::reload() {
  // As a table's reload keeps its selection: with the same number of rows only the texts
  // change (a slot filled or emptied stays selected); otherwise the rows are taken anew.
  const int rows = rowCount();
  // Ten slots with one newly filled are still ten rows, so dataChanged is enough; going from 3 to
  // 10 needs a reset. An empty list also takes the reset path, as it has no last row to name in
  // dataChanged.
  if (rows == _shownRows && rows > 0) {
    Q_EMIT dataChanged(index(0, 0), index(rows - 1, columnCount() - 1));
    return;
  }
  beginResetModel();
  _shownRows = rows;
  endResetModel();
}

int ProfileListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() || !_rows ? 0 : static_cast<int>(_rows->size());
}

int ProfileListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(_columns.size());
}

QVariant ProfileListModel::data(const QModelIndex& index, int role) const {
  // The row is checked against the vector's present size, because a view may still ask for an old
  // row after the vector shrank and before reload().
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const ProfileObject& row = (*_rows)[static_cast<std::size_t>(index.row())];
  const QString& column = _columns[index.column()];
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
      return row.valueForKey(column);
    case Qt::FontRole:
      if (_stylesBuiltIn && column == QLatin1String("_profileName") &&
          row._profileName == QLatin1String(VKRUtilities::kBuiltInProfileBaseName))
        return builtInRowFont();
      return {};
    default:
      return {};
  }
}

bool ProfileListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || role != Qt::EditRole || index.row() >= rowCount()) return false;
  ProfileObject& row = (*_rows)[static_cast<std::size_t>(index.row())];
  // A key the row refuses leaves the views unnotified and reports the edit as failed.
  if (!row.setValueForKey(_columns[index.column()], value.toString())) return false;
  Q_EMIT dataChanged(index, index);
  return true;
}

QVariant ProfileListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  return section < _headings.size() ? QVariant(_headings[section]) : QVariant();
}

Qt::ItemFlags ProfileListModel::flags(const QModelIndex& index) const {
  auto flags = QAbstractTableModel::flags(index);
  if (_editable && index.isValid()) flags |= Qt::ItemIsEditable;
  if (_draggable && index.isValid()) flags |= Qt::ItemIsDragEnabled;
  // The invalid index stands for the empty area of the view, so drops are offered on rows and not
  // beside them.
  if (_droppable && index.isValid()) flags |= Qt::ItemIsDropEnabled;
  return flags;
}
