// Guards the name field of a user filter: ASCII letters, digits, "-", "." and blanks.
#pragma once

#include "VKRFormatter.h"

class UserFillterFormatter : public VKRFormatter {
public:
  explicit UserFillterFormatter(QObject* parent = nullptr) : VKRFormatter(parent) {}

  bool isPartialStringValid(const QString& partialString) const override;
};
