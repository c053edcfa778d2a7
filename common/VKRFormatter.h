// The common ground of the input formatters that guard number and name fields while the
// user types. A formatter is a validator: every keystroke is checked on the whole text as it
// would be after it, and a refused keystroke leaves the field as it was. The object value of
// a field is always its text; committing an edit stores the text, normalised where the
// formatter does so, and the window reads the number from the field itself.
#pragma once

#include <QPointer>
#include <QString>
#include <QStyledItemDelegate>
#include <QValidator>

class QLineEdit;

class VKRFormatter : public QValidator {
public:
  explicit VKRFormatter(QObject* parent = nullptr) : QValidator(parent) {}

  // The text shown for an object value: the value itself.
  virtual QString stringForObjectValue(const QString& objectValue) const { return objectValue; }
  // The text an edit starts from: the value itself.
  virtual QString editingStringForObjectValue(const QString& objectValue) const {
    return objectValue;
  }
  // Commit of an edit: stores the object value for the text and answers true.
  virtual bool getObjectValue(QString* objectValue, const QString& string) const;
  // One keystroke: true keeps the edit, false refuses it.
  virtual bool isPartialStringValid(const QString& partialString) const = 0;

  // The validator's answer: acceptable or invalid, nothing in between, so that the field
  // commits whenever the text passed its last keystroke.
  State validate(QString& input, int& pos) const override;
  // The committed form of the text.
  void fixup(QString& input) const override;

  // Guards the field's keystrokes with this formatter and, when an edit ends (return or
  // leaving the field), replaces the field's text by its committed form. The field does not
  // own the formatter; give the formatter a parent that outlives the field's use of it.
  void attachTo(QLineEdit* field);
};

// Puts a formatter on the cells of a table column: the cell's editor is a line edit guarded
// by the formatter, and the committed form of its text goes into the model.
class VKRFormatterDelegate : public QStyledItemDelegate {
public:
  // The formatter is not owned; a delegate whose formatter is gone edits without a guard.
  explicit VKRFormatterDelegate(VKRFormatter* formatter, QObject* parent = nullptr)
      : QStyledItemDelegate(parent), _formatter(formatter) {}

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model,
                    const QModelIndex& index) const override;

private:
  QPointer<VKRFormatter> _formatter;
};
