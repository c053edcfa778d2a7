/*
 * Shows a SettingsTree to Qt views as two columns, name and value, and carries edits back into it.
 * Each index holds a raw pointer to its item, so an index is no longer usable once the tree drops
 * that item; after a rebuild, reload() must run before a view uses its old indexes. The delegate
 * fills an editor from EditRole and hands the result to setData(), which lets the tree check and
 * store it, announces the cells and then emits valueEdited. For a pop-up the value passed is a
 * position in the choices, otherwise it is text.
 */
#include "meterflows/SettingsTreeModel.h"

#include "meterflows/SettingsNumberText.h"
#include "FrameAngleFormatter.h"
#include "UserFillterFormatter.h"
#include "UserFillterValueFormatter.h"
#include "platform/Strings.h"

#include <QComboBox>
#include <QFont>
#include <QLineEdit>
#include <QLocale>

namespace app {

namespace {

QString qtext(const std::string& s) {
  return QString::fromStdString(s);
}

// Decides whether a value is shown with the locale's separator and minus sign. Other texts must
// stay as they are, since a "." or "-" in a filter name is no number sign.
bool isNumberRow(const SettingsItem& item) {
  if (!item.row) return false;
  const auto kind = item.row->directType.inputKind;
  return kind == kVKRFlexInputFrameRate || kind == kVKRFlexInputShutterAngle ||
         kind == kVKRFlexInputFilterCorrection;
}

// The filter-value formatter with the locale's decimal separator in place of its ".", so a
// correction is typed as it is shown ("-2,1" with a decimal comma).
class LocaleFillterValueFormatter : public VKRFormatter {
public:
  explicit LocaleFillterValueFormatter(QObject* parent) : VKRFormatter(parent), _inner(this) {}
  bool isPartialStringValid(const QString& partial) const override {
    QString plain = partial;
    const QString point = QLocale().decimalPoint();
    if (point != QStringLiteral(".")) {
      // Must come before the replacement, after which a typed "." and the locale's separator could
      // no longer be told apart.
      if (plain.contains(u'.')) return false;
      plain.replace(point, QStringLiteral("."));
    }
    return _inner.isPartialStringValid(plain);
  }

private:
  UserFillterValueFormatter _inner;
};

// The formatter of a value cell: frame rates and shutter angles, filter corrections, else
// filter names.
VKRFormatter* makeFormatter(const SettingsItem& item, const SettingsTreeModel& model,
                            QObject* owner) {
  if (item.valueFormatString) {
    auto* frame = new FrameAngleFormatter(owner);
    // Model type 3 also raises frameRateMaximum() from 9999.999 to 99999.999, one digit more, so
    // the length and the maximum have to be changed together.
    frame->setFormatLength(model.tree().meter().connectionModelType == 3
                               ? SettingsValueDelegate::kFrameAngleLengthQ905
                               : SettingsValueDelegate::kFrameAngleLength);
    frame->setDecimalPoint(QLocale().decimalPoint());
    return frame;
  }
  if (item.valueFormatString_Fill) return new LocaleFillterValueFormatter(owner);
  return new UserFillterFormatter(owner);
}

}  // namespace

// The model keeps a reference to the tree, so the tree must outlive it.
SettingsTreeModel::SettingsTreeModel(SettingsTree& tree, QObject* parent)
    : QAbstractItemModel(parent), _tree(tree) {}

void SettingsTreeModel::reload() {
  beginResetModel();
  endResetModel();
}

const std::vector<std::unique_ptr<SettingsItem>>& SettingsTreeModel::childrenOf(
    const SettingsItem* item) const {
  return item ? item->children : _tree.items();
}

SettingsItem* SettingsTreeModel::itemAt(const QModelIndex& index) const {
  return index.isValid() ? static_cast<SettingsItem*>(index.internalPointer()) : nullptr;
}

QModelIndex SettingsTreeModel::indexOf(const SettingsItem* item, int column) const {
  if (!item) return {};
  // createIndex() takes row_ on trust. It must equal the item's place among its siblings, or this
  // index would differ from the one index() gives for the same item.
  return createIndex(item->row_, column, const_cast<SettingsItem*>(item));
}

QModelIndex SettingsTreeModel::indexOfKey(const std::string& key, int column) const {
  return indexOf(_tree.getTargetItem(key), column);
}

QModelIndex SettingsTreeModel::index(int row, int column, const QModelIndex& parent) const {
  const auto& children = childrenOf(itemAt(parent));
  if (row < 0 || row >= static_cast<int>(children.size()) || column < 0 || column > 1) return {};
  return createIndex(row, column, children[static_cast<std::size_t>(row)].get());
}

QModelIndex SettingsTreeModel::parent(const QModelIndex& child) const {
  const SettingsItem* item = itemAt(child);
  // A parent is reported in the name column, in step with rowCount(), which gives children to that
  // column alone.
  return item && item->parent ? indexOf(item->parent, kNameColumn) : QModelIndex();
}

int SettingsTreeModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid() && parent.column() != kNameColumn) return 0;
  return static_cast<int>(childrenOf(itemAt(parent)).size());
}

int SettingsTreeModel::columnCount(const QModelIndex&) const {
  return 2;
}

QString SettingsTreeModel::displayValue(const SettingsItem& item) {
  if (item.item) {
    const auto& cell = *item.item;
    // A combo shows its value itself, because the user may have typed one that is not in the list.
    if (cell.combo)
      return isNumberRow(item) ? settingsnumbers::displayNumber(cell.value) : qtext(cell.value);
    // A pop-up shows the name paired with its value; a value that is not among the choices shows
    // as empty.
    for (std::size_t i = 0; i < cell.itemValues.size(); ++i)
      if (cell.itemValues[i] == cell.value) return qtext(cell.itemNames[i]);
    return {};
  }
  if (item.valueIsList || !item.value) return {};
  return isNumberRow(item) ? settingsnumbers::displayNumber(*item.value) : qtext(*item.value);
}

QVariant SettingsTreeModel::data(const QModelIndex& index, int role) const {
  const SettingsItem* item = itemAt(index);
  if (!item) return {};
  const bool value = index.column() == kValueColumn;
  switch (role) {
    case Qt::DisplayRole:
      return value ? displayValue(*item) : qtext(item->name);
    case Qt::EditRole:
      if (!value) return qtext(item->name);
      // A pop-up is edited by position, so its stored value is turned back into an index. The -1
      // for an unknown value leaves the box without a selection, and choose() refuses it if it
      // comes back.
      if (item->item && !item->item->combo) {
        const auto& values = item->item->itemValues;
        for (std::size_t i = 0; i < values.size(); ++i)
          if (values[i] == item->item->value) return static_cast<int>(i);
        return -1;
      }
      return displayValue(*item);
    case Qt::FontRole:
      if (item->notReadFromMeter) {
        QFont font;
        font.setItalic(true);
        return font;
      }
      return {};
    case Qt::ToolTipRole:
      if (item->notReadFromMeter) return qtext(platform::localizedString(kNotReadFromMeterID));
      return {};
    default:
      return {};
  }
}

bool SettingsTreeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  SettingsItem* item = itemAt(index);
  if (!item || role != Qt::EditRole || index.column() != kValueColumn || !item->isEnable)
    return false;
  // Groups and rows without a value match neither branch below and are refused.
  bool taken = false;
  if (item->item && !item->item->combo)
    taken = _tree.choose(*item, value.toInt());
  else if (!item->valueIsList && (item->item || item->value))
    taken = _tree.type(*item, value.toString());
  // A refused value shows the previous one again.
  emitChanged({});
  // Sent after the cell updates, and only when the tree has stored the value.
  if (taken) Q_EMIT valueEdited();
  return taken;
}

// Covers the whole tree, because an edit can enable or disable other rows through linkages. A
// dataChanged range lies under one parent, so each group of siblings gets its own signal: three
// top rows are announced together as rows 0 to 2, then the children of each.
void SettingsTreeModel::emitChanged(const QModelIndex& parent) {
  const int rows = rowCount(parent);
  if (rows == 0) return;
  Q_EMIT dataChanged(index(0, kNameColumn, parent), index(rows - 1, kValueColumn, parent));
  for (int r = 0; r < rows; ++r) emitChanged(index(r, kNameColumn, parent));
}

Qt::ItemFlags SettingsTreeModel::flags(const QModelIndex& index) const {
  const SettingsItem* item = itemAt(index);
  if (!item) return Qt::NoItemFlags;
  if (index.column() == kNameColumn) return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  // Only the value cell of a disabled item is greyed out; its name was handled above and stays
  // enabled.
  if (!item->isEnable) return Qt::ItemIsSelectable;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (item->item || (!item->valueIsList && item->value && item->row &&
                     item->row->directType.inputKind != kVKRFlexInputGroup))
    f |= Qt::ItemIsEditable;
  return f;
}

QVariant SettingsTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  return qtext(
      platform::localizedString(section == kNameColumn ? kNameHeadingID : kValueHeadingID));
}

// --- delegate ---

QWidget* SettingsValueDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                             const QModelIndex& index) const {
  // The cast gives null when the view works on another model, such as a proxy, and Qt's default
  // editor is used then.
  const auto* model = qobject_cast<const SettingsTreeModel*>(index.model());
  SettingsItem* item = model ? model->itemAt(index) : nullptr;
  if (!item || index.column() != SettingsTreeModel::kValueColumn)
    return QStyledItemDelegate::createEditor(parent, option, index);
  if (item->item) {
    auto* box = new QComboBox(parent);
    // The names go in unsorted, in the order of the choices, so the box's index can be passed
    // straight to choose().
    for (const auto& name : item->item->itemNames) box->addItem(qtext(name));
    box->setEditable(item->item->combo);
    // lineEdit() is null until the box is editable, so the formatter can be attached only after
    // setEditable().
    if (item->item->combo && item->valueFormatString)
      makeFormatter(*item, *model, box)->attachTo(box->lineEdit());
    if (!item->item->combo) {
      // A pop-up cell takes the choice as soon as it is made.
      connect(box, &QComboBox::activated, this, [this, box] {
        // The activated signal comes from the user's choice and not from setCurrentIndex(), so
        // filling the editor does not commit it. The commit must come first, while the editor
        // still holds the choice. The casts are needed because createEditor() is const and the
        // signals are not.
        Q_EMIT const_cast<SettingsValueDelegate*>(this)->commitData(box);
        Q_EMIT const_cast<SettingsValueDelegate*>(this)->closeEditor(box);
      });
    }
    return box;
  }
  auto* field = new QLineEdit(parent);
  field->setFrame(false);
  makeFormatter(*item, *model, field)->attachTo(field);
  return field;
}

void SettingsValueDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  if (auto* box = qobject_cast<QComboBox*>(editor)) {
    const QVariant v = index.data(Qt::EditRole);
    // Matches what data() returns for EditRole: text for a combo, a position for a pop-up.
    if (box->isEditable())
      box->setEditText(v.toString());
    else
      box->setCurrentIndex(v.toInt());
    return;
  }
  if (auto* field = qobject_cast<QLineEdit*>(editor)) {
    field->setText(index.data(Qt::EditRole).toString());
    return;
  }
  QStyledItemDelegate::setEditorData(editor, index);
}

void SettingsValueDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                         const QModelIndex& index) const {
  if (auto* box = qobject_cast<QComboBox*>(editor)) {
    if (box->isEditable())
      model->setData(index, box->currentText(), Qt::EditRole);
    else
      model->setData(index, box->currentIndex(), Qt::EditRole);
    return;
  }
  if (auto* field = qobject_cast<QLineEdit*>(editor)) {
    // The formatter only follows the typing; whether the complete text is accepted is decided by
    // the tree in setData(), and a refused text brings the previous value back.
    model->setData(index, field->text(), Qt::EditRole);
    return;
  }
  QStyledItemDelegate::setModelData(editor, model, index);
}

}  // namespace app
