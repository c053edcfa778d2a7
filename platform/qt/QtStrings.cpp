#include "platform/qt/QtStrings.h"

namespace platform {

bool QtStrings::load(const QString& qmPath) {
  _loaded = _translator.load(qmPath);
  return _loaded;
}

QString QtStrings::qtext(std::string_view id) const {
  const QByteArray key(id.data(), static_cast<qsizetype>(id.size()));
  // ID-based tables keep every text under the empty context with the ID as its source.
  QString text = _loaded ? _translator.translate("", key.constData()) : QString();
  return text.isEmpty() ? QString::fromUtf8(key) : text;
}

std::string QtStrings::text(std::string_view id) const {
  return qtext(id).toStdString();
}

}  // namespace platform
