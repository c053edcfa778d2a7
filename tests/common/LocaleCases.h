// The two locales the common tests run their tables in: one with a decimal point and one
// with a decimal comma.
#pragma once

#include <QLocale>
#include <QString>

#include <array>

namespace common_test {

inline std::array<QLocale, 2> pointAndCommaLocales() {
  return {QLocale(QLocale::English, QLocale::UnitedStates),
          QLocale(QLocale::German, QLocale::Germany)};
}

// Cases are written with the decimal point; in a decimal-comma locale point and comma swap,
// so "1.5" is the locale's own separator and "1,5" the other one in both locales.
inline QString inLocale(const char* text, const QLocale& locale) {
  QString result = QString::fromUtf8(text);
  if (locale.decimalPoint() == QStringLiteral(",")) {
    for (QChar& c : result) {
      if (c == u'.')
        c = u',';
      else if (c == u',')
        c = u'.';
    }
  }
  return result;
}

// Makes a locale the default for the life of the object (QLocale() answers it).
class ScopedDefaultLocale {
public:
  explicit ScopedDefaultLocale(const QLocale& locale) : _previous(QLocale()) {
    QLocale::setDefault(locale);
  }
  ~ScopedDefaultLocale() { QLocale::setDefault(_previous); }
  ScopedDefaultLocale(const ScopedDefaultLocale&) = delete;
  ScopedDefaultLocale& operator=(const ScopedDefaultLocale&) = delete;

private:
  QLocale _previous;
};

}  // namespace common_test
