/*
 * Finds the text field that has the keyboard focus and calls its own cut, copy or paste.
 * runEditCommand() casts what focusedTextField() returns to one of three widget types, which the
 * template run() treats alike.
 */
#include "platform/qt/EditCommands.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace platform {

namespace {

template <typename Field>
void run(Field& field, EditCommand command) {
  switch (command) {
    case EditCommand::Cut:
      field.cut();
      return;
    case EditCommand::Copy:
      field.copy();
      return;
    case EditCommand::Paste:
      field.paste();
      return;
  }
}

}  // namespace

QWidget* focusedTextField() {
  QWidget* focus = QApplication::focusWidget();
  if (!focus) return nullptr;
  if (qobject_cast<QLineEdit*>(focus) || qobject_cast<QTextEdit*>(focus) ||
      qobject_cast<QPlainTextEdit*>(focus))
    return focus;
  // lineEdit() is null for a combo box that is not editable, which counts as no text field.
  if (auto* combo = qobject_cast<QComboBox*>(focus)) return combo->lineEdit();
  // QAbstractSpinBox::lineEdit() is protected, so the field is looked up as a direct child.
  if (auto* spin = qobject_cast<QAbstractSpinBox*>(focus))
    return spin->findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly);
  return nullptr;
}

bool runEditCommand(EditCommand command) {
  QWidget* field = focusedTextField();
  if (auto* line = qobject_cast<QLineEdit*>(field)) {
    run(*line, command);
  } else if (auto* text = qobject_cast<QTextEdit*>(field)) {
    run(*text, command);
  } else if (auto* plain = qobject_cast<QPlainTextEdit*>(field)) {
    run(*plain, command);
  } else {
    return false;
  }
  return true;
}

}  // namespace platform
