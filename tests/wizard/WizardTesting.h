// What the wizard's window tests share: preferences in a temporary folder with the main
// window's registered defaults, a recording alert, the decimal-comma locale of Qt and of the C
// library for a test's length, and a few widget helpers.
#pragma once

#include "platform/Alert.h"
#include "platform/Preferences.h"
#include "platform/RecordingAlert.h"
#include "suite/ConfigurationKeys.h"

#include "DecimalCommaLocale.h"
#include "TempDir.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QLocale>
#include <QMetaObject>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace wizardtest {

// The user's locale of the Qt side (QLocale()) and of the C library, for a scope.
class UserLocale {
public:
  explicit UserLocale(bool decimalComma)
      : _saved(QLocale()), _c(std::make_unique<metertest::DecimalCommaLocale>(decimalComma)) {
    if (decimalComma) QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  }
  ~UserLocale() {
    _c.reset();
    QLocale::setDefault(_saved);
  }

private:
  QLocale _saved;
  std::unique_ptr<metertest::DecimalCommaLocale> _c;
};

class WizardFixture {
public:
  WizardFixture()
      : _preferences("Velmora", _dir.path() / "prefs"), _former(platform::Alert::install(&_alert)) {
    _preferences.registerDefaults(suite::registeredDefaults());
  }
  ~WizardFixture() { platform::Alert::install(_former); }

  std::vector<std::string> alertIds() const {
    std::vector<std::string> ids;
    for (const auto& r : _alert.requests()) ids.push_back(r.messageId);
    return ids;
  }
  std::string lastAlert() const {
    const auto all = _alert.requests();
    return all.empty() ? std::string() : all.back().messageId;
  }

  vkr_test::TempDir _dir{"velmora-wizard"};
  platform::Preferences _preferences;
  platform::RecordingAlert _alert;
  platform::Alert* _former;
};

// Types the text into the field as the user would end an edit: the text, then the end of
// editing the field reports when it loses the focus.
inline void endEditing(QLineEdit* field, const QString& text) {
  field->setText(text);
  QMetaObject::invokeMethod(field, "editingFinished");
}

inline void flushDeferredDeletes() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
}

}  // namespace wizardtest
