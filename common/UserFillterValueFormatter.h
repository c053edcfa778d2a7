// Guards the value field of a user filter: a signed decimal of at most five characters with
// at most one fraction digit, such as "-1.5" or "12.5".
#pragma once

#include "VKRFormatter.h"

class UserFillterValueFormatter : public VKRFormatter {
public:
  explicit UserFillterValueFormatter(QObject* parent = nullptr) : VKRFormatter(parent) {}

  bool isPartialStringValid(const QString& partialString) const override;

  static constexpr qsizetype kMaxLength = 5;
};
