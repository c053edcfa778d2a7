// The table class of the main window's three profile lists. A right click selects the row
// under the pointer before the table's menu opens; the end of an edit of a name posts
// "RenameDidEndEditting" and leaves the row as it was (the main window renames the file
// and rebuilds the list); drags carry rows between our own two tables only.
#pragma once

#include "library/ProfileListModel.h"

#include <QAbstractItemDelegate>
#include <QTableView>

#include <functional>

class ProfileListTableView : public QTableView {
  Q_OBJECT
public:
  // The names the drag payload gives the two tables a drag may start from.
  static constexpr const char* kLibraryTableName = "_profileListView";
  static constexpr const char* kSelectedTableName = "_selectedProfileListView";
  // The private type of the drag payload; the system's name for it is
  // "VKRRowIndexesPboardType".
  static constexpr const char* kRowsMimeType = "application/x-vkr-row-indexes-pboard-type";

  explicit ProfileListTableView(QWidget* parent = nullptr);
  // The look of every profile list: whole rows selected, no editing by a click, no row
  // headings, rows as high as a line of text and a little air, the last column to the edge.
  static void applyListLook(QTableView& table);

  // The table's tag: 101 library, 102 selected slots (the only drop target), 103 current
  // slots.
  void setTag(int tag);
  int tag() const { return _tag; }
  void setProfileModel(ProfileListModel* model);
  ProfileListModel* profileModel() const { return _model; }

  // The text of the last name edit, read by the rename once the edit has ended, and the row
  // that edit was made on (-1 once it has been handled).
  QString editedText() const { return _editedText; }
  int editedRow() const { return _editedRow; }
  // Starts editing the name of the row (column 0) with its text selected.
  void editRow(int row);

  // The first selected row, or -1.
  int selectedRow() const;
  QList<int> selectedRows() const;

  // The drop: called with the payload's strings when a drag from one of our tables lands on
  // the row; the owner answers whether it took it.
  std::function<bool(const QStringList& payload, int row)> acceptDrop;
  // The payload of the rows, as the drag carries it.
  QStringList payloadForRows(const QList<int>& rows) const;

protected:
  void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void startDrag(Qt::DropActions supportedActions) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

private:
  bool acceptsDragFrom(const QObject* source, const QMimeData* data) const;
  int _tag = 0;
  ProfileListModel* _model = nullptr;
  QString _editedText;
  int _editedRow = -1;
  bool _editTaken = false;
};
