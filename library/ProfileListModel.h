// A table model over a list of ProfileObject rows: each column shows the row's field named by
// the column's identifier ("_profileNo", "_profileName", "_profilePath"), and an edit stores
// into that field. The rows live in the owning controller; the model only presents them.
#pragma once

#include "library/ProfileObject.h"

#include <QAbstractTableModel>
#include <QStringList>

#include <vector>

class ProfileListModel : public QAbstractTableModel {
  Q_OBJECT
public:
  // Column identifiers double as the heading message IDs' keys: headings are given apart.
  ProfileListModel(std::vector<ProfileObject>* rows, QStringList columnIdentifiers,
                   QObject* parent = nullptr);

  void setHeadings(QStringList headings);
  // Whether the built-in profile's row is shown in italic bold (the main window's library).
  void setStylesBuiltInRow(bool styled) { _stylesBuiltIn = styled; }
  void setEditable(bool editable) { _editable = editable; }
  // Whether rows may be dragged away (Qt starts a drag only from items that say so) and
  // whether rows take drops.
  void setDragDrop(bool draggable, bool droppable) {
    _draggable = draggable;
    _droppable = droppable;
  }
  // Call after the rows changed as a whole.
  void reload();
  const QStringList& columnIdentifiers() const { return _columns; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
  std::vector<ProfileObject>* _rows;
  QStringList _columns;
  QStringList _headings;
  bool _stylesBuiltIn = false;
  bool _editable = false;
  int _shownRows = 0;  // the rows the views were last told of
  bool _draggable = false;
  bool _droppable = false;
};
