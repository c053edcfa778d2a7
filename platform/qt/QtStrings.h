// The strings table of a Qt program: an ID-based translation file (.qm) compiled by lrelease,
// looked up by message ID.
#pragma once

#include "platform/Strings.h"

#include <QString>
#include <QTranslator>

namespace platform {

class QtStrings final : public Strings {
public:
  // Loads the table from the file; answers false (and keeps no table) when it cannot.
  bool load(const QString& qmPath);
  bool isLoaded() const { return _loaded; }

  std::string text(std::string_view id) const override;
  QString qtext(std::string_view id) const;

private:
  QTranslator _translator;
  bool _loaded = false;
};

}  // namespace platform
