// Any bytes as a number text typed into the settings editor, in the C locale and in one with
// a decimal comma. A text that reads as a number is stored with "." and shown in the locale;
// what is shown must read back as what was stored, and every value check must answer
// without fault.
#include "meterflows/SettingsNumberText.h"
#include "meterflows/SettingsTree.h"

#include <QLocale>
#include <QString>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

namespace numbers = app::settingsnumbers;

void check(bool holds) {
  if (!holds) std::abort();
}

void roundTrip(double value, int digits, const QLocale& locale) {
  const std::string stored = numbers::storedNumber(value, digits);
  double plain = 0;
  const auto r = std::from_chars(stored.data(), stored.data() + stored.size(), plain);
  check(r.ec == std::errc() && r.ptr == stored.data() + stored.size());
  check(stored.find('.') == stored.size() - static_cast<std::size_t>(digits) - 1);
  const auto shown = numbers::readLocalNumber(numbers::displayNumber(stored, locale), locale);
  check(shown && *shown == plain);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QString typed =
      QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  static const QLocale kLocales[] = {QLocale::c(), QLocale(QLocale::German, QLocale::Germany)};
  static const app::SettingsTree kTrees[] = {
      [] {
        app::SettingsTree t(app::SettingsTree::Kind::User);
        app::MeterSettingsSnapshot m;
        m.meterID = 10;
        m.connectionModelType = 2;
        m.firmWareVersion = std::string("19");
        t.build(m.userTable(), m);
        return t;
      }(),
  };
  for (const QLocale& locale : kLocales) {
    QLocale::setDefault(locale);
    if (const auto value = numbers::readLocalNumber(typed, locale)) {
      check(!std::isnan(*value));
      if (std::fabs(*value) < 1e12)
        for (int digits :
             {numbers::kFrameRateFractionDigits, numbers::kFilterCorrectionFractionDigits})
          roundTrip(*value, digits, locale);
    }
    for (const auto& tree : kTrees)
      for (const char* rule : {"valueCheckFrameRate", "valueCheckShutterSA", "valueCheckFillName",
                               "valueCheckFillCorrect"})
        if (tree.callValueCheckMethod(rule, typed)) {
          const std::string stored = tree.ValueChangeMethod(rule, typed);
          check(std::string(rule) == "valueCheckFillName" || stored.find(',') == std::string::npos);
        }
  }
  QLocale::setDefault(QLocale::c());
  return 0;
}
