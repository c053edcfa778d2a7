/*
 * Ties the formatters' text rules to Qt's line edits, either directly through attachTo or in table
 * cells through the delegate. Keystrokes go through validate to isPartialStringValid; finished
 * edits go through getObjectValue, whose result replaces the field's text or is stored in the
 * model.
 */
#include "VKRFormatter.h"

#include <QLineEdit>
#include <QPointer>

bool VKRFormatter::getObjectValue(QString* objectValue, const QString& string) const {
  if (objectValue) *objectValue = string;
  return true;
}

QValidator::State VKRFormatter::validate(QString& input, int& /*pos*/) const {
  return isPartialStringValid(input) ? Acceptable : Invalid;
}

void VKRFormatter::fixup(QString& input) const {
  QString committed;
  if (getObjectValue(&committed, input)) input = committed;
}

void VKRFormatter::attachTo(QLineEdit* field) {
  if (!field) return;
  field->setValidator(this);
  QPointer<VKRFormatter> formatter(this);
  // Qt's line edit calls fixup only for text that is not Acceptable, so accepted text has to be
  // normalised here.
  QObject::connect(field, &QLineEdit::editingFinished, field, [field, formatter] {
    // The connection lasts as long as the field, which may outlive the formatter or be given
    // another validator; then this formatter must not touch the text.
    if (!formatter || field->validator() != formatter) return;
    QString committed;
    if (formatter->getObjectValue(&committed, field->text()) && committed != field->text())
      field->setText(committed);
  });
}

QWidget* VKRFormatterDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& /*option*/,
                                            const QModelIndex& /*index*/) const {
  auto* editor = new QLineEdit(parent);
  editor->setFrame(false);
  if (_formatter) editor->setValidator(_formatter);
  return editor;
}

void VKRFormatterDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  auto* field = qobject_cast<QLineEdit*>(editor);
  if (!field) return QStyledItemDelegate::setEditorData(editor, index);
  const QString value = index.data(Qt::EditRole).toString();
  field->setText(_formatter ? _formatter->editingStringForObjectValue(value) : value);
}

void VKRFormatterDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                        const QModelIndex& index) const {
  auto* field = qobject_cast<QLineEdit*>(editor);
  if (!field) return QStyledItemDelegate::setModelData(editor, model, index);
  QString value = field->text();
  // A refused commit returns before setData, so the model keeps its old value.
  if (_formatter && !_formatter->getObjectValue(&value, field->text())) return;
  model->setData(index, value, Qt::EditRole);
}
