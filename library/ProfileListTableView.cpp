/*
 * Runs a profile table whose tag decides its part: 101 reports name edits and starts drags, 102
 * starts and takes drags, and other tags do neither. An edit runs from editRow through the
 * delegate, which stores the typed text, to closeEditor, which posts the notification. A drag runs
 * from startDrag, which packs the selected rows into strings, through the enter and move checks to
 * dropEvent, which unpacks them and hands them to acceptDrop. The table itself changes no row in
 * either case.
 */
#include "library/ProfileListTableView.h"

#include "platform/NotificationCenter.h"

#include <QAbstractItemDelegate>
#include <QContextMenuEvent>
#include <QDataStream>
#include <QDrag>
#include <QDropEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QStyledItemDelegate>

namespace {

// The library table's name cell: the edited text is kept for the rename and never written
// into the row, which keeps showing the name the file has until the rename is done.
class RenameDelegate : public QStyledItemDelegate {
public:
  using Taken = std::function<void(const QString& text)>;
  RenameDelegate(ProfileListTableView* table, Taken taken)
      : QStyledItemDelegate(table), _taken(std::move(taken)) {}
  void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex&) const override {
    if (auto* line = qobject_cast<QLineEdit*>(editor)) _taken(line->text());
  }

private:
  Taken _taken;
};

QByteArray encodePayload(const QStringList& strings) {
  QByteArray bytes;
  QDataStream out(&bytes, QIODevice::WriteOnly);
  out << strings;
  return bytes;
}

QStringList decodePayload(const QByteArray& bytes) {
  QStringList strings;
  QDataStream in(bytes);
  in >> strings;
  // A payload that ends early or does not parse gives an empty list, never the strings read up to
  // that point.
  return in.status() == QDataStream::Ok ? strings : QStringList();
}

}  // namespace

ProfileListTableView::ProfileListTableView(QWidget* parent) : QTableView(parent) {
  applyListLook(*this);
  setDragDropMode(QAbstractItemView::NoDragDrop);
  setDropIndicatorShown(true);
}

void ProfileListTableView::applyListLook(QTableView& table) {
  table.setSelectionBehavior(QAbstractItemView::SelectRows);
  table.setEditTriggers(QAbstractItemView::NoEditTriggers);
  table.verticalHeader()->hide();
  table.verticalHeader()->setDefaultSectionSize(table.fontMetrics().height() + 6);
  table.horizontalHeader()->setStretchLastSection(true);
}

void ProfileListTableView::setTag(int tag) {
  _tag = tag;
  setDragEnabled(tag == 101 || tag == 102);
  setAcceptDrops(tag == 102);
  viewport()->setAcceptDrops(tag == 102);
  setDragDropMode(tag == 101   ? QAbstractItemView::DragOnly
                  : tag == 102 ? QAbstractItemView::DragDrop
                               : QAbstractItemView::NoDragDrop);
  // setProfileModel repeats this call, so tag and model may be set in either order and the model's
  // drag flags still match the tag.
  if (_model) _model->setDragDrop(tag == 101 || tag == 102, tag == 102);
  if (tag == 101) {
    setItemDelegate(new RenameDelegate(this, [this](const QString& text) {
      _editedText = text;
      _editTaken = true;
    }));
  }
}

void ProfileListTableView::setProfileModel(ProfileListModel* model) {
  _model = model;
  if (_model) _model->setDragDrop(_tag == 101 || _tag == 102, _tag == 102);
  setModel(model);
}

void ProfileListTableView::editRow(int row) {
  if (!_model || row < 0 || row >= _model->rowCount()) return;
  // Cleared before the editor opens, so text left from an earlier edit cannot count for this row.
  _editedText.clear();
  _editTaken = false;
  _editedRow = row;
  const QModelIndex index = _model->index(row, 0);
  setCurrentIndex(index);
  edit(index);
  if (auto* line = findChild<QLineEdit*>()) line->selectAll();
}

void ProfileListTableView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
  // Tab and Return end the edit where it is: the cursor does not move on to edit the next
  // row, so the row renamed is the row edited.
  const bool reverted = hint == QAbstractItemDelegate::RevertModelCache;
  // Tab in row 4 arrives as EditNextItem, which the base class would answer by opening another
  // editor; NoHint stops that, while a revert keeps its own hint.
  QTableView::closeEditor(editor, reverted ? hint : QAbstractItemDelegate::NoHint);
  if (_tag != 101 || _editedRow < 0) return;
  // The delegate commits before it asks for closing, so _editTaken is already set here when text
  // was delivered; an edit closed without a commit posts nothing.
  const bool taken = _editTaken && !reverted;
  _editTaken = false;
  // Escape cancels the edit: no rename is asked for.
  if (taken)
    platform::NotificationCenter::defaultCenter().postNotificationName("RenameDidEndEditting");
  // Cleared only after the post, so an observer that runs during it can still read editedRow().
  _editedRow = -1;
}

int ProfileListTableView::selectedRow() const {
  const auto rows = selectedRows();
  return rows.isEmpty() ? -1 : rows.front();
}

QList<int> ProfileListTableView::selectedRows() const {
  QList<int> rows;
  if (!selectionModel()) return rows;
  for (const auto& index : selectionModel()->selectedRows()) rows << index.row();
  // The selection model gives its rows in no set order; sorted, a selection of 5 and then 2 yields
  // 2, 5, and selectedRow returns 2.
  std::sort(rows.begin(), rows.end());
  return rows;
}

// Builds the table's name followed by number, name and path for each row, so two rows make 1 + 2 *
// 3 = 7 strings. A model must be set unless the list of rows is empty.
QStringList ProfileListTableView::payloadForRows(const QList<int>& rows) const {
  QStringList payload{QString::fromLatin1(_tag == 101 ? kLibraryTableName : kSelectedTableName)};
  for (int row : rows) {
    const auto index = [&](const char* key) {
      const int column = _model->columnIdentifiers().indexOf(QLatin1String(key));
      return column >= 0 ? _model->index(row, column) : QModelIndex();
    };
    const QModelIndex nameIndex = index("_profileName");
    payload << _model->data(index("_profileNo"), Qt::DisplayRole).toString()
            << _model->data(nameIndex, Qt::DisplayRole).toString()
            << _model->data(index("_profilePath"), Qt::DisplayRole).toString();
  }
  return payload;
}

void ProfileListTableView::contextMenuEvent(QContextMenuEvent* event) {
  const int row = rowAt(event->pos().y());
  // Below the last row rowAt gives -1; the selection then stays as it is and the menu still opens.
  if (row >= 0) selectRow(row);
  if (actions().isEmpty()) return;
  QMenu menu(this);
  menu.addActions(actions());
  menu.exec(event->globalPos());
}

void ProfileListTableView::startDrag(Qt::DropActions) {
  if ((_tag != 101 && _tag != 102) || !_model) return;
  const auto rows = selectedRows();
  if (rows.isEmpty()) return;
  auto* data = new QMimeData;
  data->setData(QString::fromLatin1(kRowsMimeType), encodePayload(payloadForRows(rows)));
  auto* drag = new QDrag(this);
  drag->setMimeData(data);
  // The result is ignored: the base class would remove moved rows from the model, while here they
  // stay for the owner to change.
  drag->exec(Qt::MoveAction);
}

bool ProfileListTableView::acceptsDragFrom(const QObject* source, const QMimeData* data) const {
  // Only our own library and selected-slot tables: a drag from another program, or from any
  // other widget, carries nothing the slots may take.
  const auto* table = qobject_cast<const ProfileListTableView*>(source);
  // The window check also refuses a matching table in another window, and the format check refuses
  // a drag without our payload.
  return _tag == 102 && table && (table->tag() == 101 || table->tag() == 102) &&
         table->window() == window() && data && data->hasFormat(QString::fromLatin1(kRowsMimeType));
}

void ProfileListTableView::dragEnterEvent(QDragEnterEvent* event) {
  if (acceptsDragFrom(event->source(), event->mimeData())) {
    event->setDropAction(Qt::MoveAction);
    event->accept();
  } else {
    event->ignore();
  }
}

void ProfileListTableView::dragMoveEvent(QDragMoveEvent* event) {
  // Always onto a row itself, never between rows.
  if (acceptsDragFrom(event->source(), event->mimeData()) &&
      rowAt(event->position().toPoint().y()) >= 0) {
    event->setDropAction(Qt::MoveAction);
    event->accept();
  } else {
    event->ignore();
  }
}

void ProfileListTableView::dropEvent(QDropEvent* event) {
  const int row = rowAt(event->position().toPoint().y());
  // Checked again at the drop, before the payload is decoded; calling acceptDrop while it is unset
  // would throw.
  if (!acceptsDragFrom(event->source(), event->mimeData()) || row < 0 || !acceptDrop) {
    event->ignore();
    return;
  }
  const QStringList payload =
      decodePayload(event->mimeData()->data(QString::fromLatin1(kRowsMimeType)));
  if (acceptDrop(payload, row)) {
    event->setDropAction(Qt::MoveAction);
    event->accept();
  } else {
    event->ignore();
  }
}
