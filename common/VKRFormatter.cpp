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
  QObject::connect(field, &QLineEdit::editingFinished, field, [field, formatter] {
    if (!formatter || field->validator() != formatter) return;
    QString committed;
    if (formatter->getObjectValue(&committed, field->text()) && committed != field->text())
      field->setText(committed);
  });
}
