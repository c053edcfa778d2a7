// The outline of one settings tree: a Qt item model over a SettingsTree with a label column
// and a value column, and the value column's delegate, which edits a pop-up row with a
// pop-up menu, an editable choice row with an editable combo box and a value row with a line
// edit guarded by the row's input formatter. Numbers are shown and typed in the user's
// locale; the tree keeps them locale-free.
#pragma once

#include "meterflows/SettingsTree.h"

#include <QAbstractItemModel>
#include <QStyledItemDelegate>

namespace app {

class SettingsTreeModel : public QAbstractItemModel {
  Q_OBJECT

public:
  static constexpr int kNameColumn = 0;
  static constexpr int kValueColumn = 1;
  // Tooltip of a row whose value the meter's data did not hold.
  static constexpr const char* kNotReadFromMeterID = "07091";
  // Column headings.
  static constexpr const char* kNameHeadingID = "01417";
  static constexpr const char* kValueHeadingID = "01418";

  explicit SettingsTreeModel(SettingsTree& tree, QObject* parent = nullptr);

  SettingsTree& tree() const { return _tree; }
  // The tree was rebuilt or reset: everything is shown again.
  void reload();

  SettingsItem* itemAt(const QModelIndex& index) const;
  QModelIndex indexOf(const SettingsItem* item, int column = kValueColumn) const;
  QModelIndex indexOfKey(const std::string& key, int column = kValueColumn) const;
  // The value as the user reads it (the pop-up's title, a number in the locale).
  static QString displayValue(const SettingsItem& item);

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  // Value column: an int (the pop-up's choice) or the typed text. A value that fails the
  // row's check is not taken, and answers false.
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

Q_SIGNALS:
  // An edit was taken (the tab's save button comes on).
  void valueEdited();

private:
  void emitChanged(const QModelIndex& parent);
  const std::vector<std::unique_ptr<SettingsItem>>& childrenOf(const SettingsItem* item) const;

  SettingsTree& _tree;
};

class SettingsValueDelegate : public QStyledItemDelegate {
  Q_OBJECT

public:
  // Characters a frame rate or shutter angle may have while typed: 9 on the Q-905, else 8.
  static constexpr int kFrameAngleLengthQ905 = 9;
  static constexpr int kFrameAngleLength = 8;

  using QStyledItemDelegate::QStyledItemDelegate;

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model,
                    const QModelIndex& index) const override;
};

}  // namespace app
