/*
 * Runs a sheet of five whole-number fields over a working copy of the levels, _values. The
 * constructor fills the copy from the preferences, and loadWindow builds and wires the widgets on
 * first demand. A finished edit goes through refusal, which compares it with the accepted
 * neighbours, while OK reads all fields again and judges them together in orderRefusal before
 * anything is written. The default button changes only the copy and the fields, so the preferences
 * stay as they are until OK.
 */
#include "wizard/ExposureRangeSettingWindowController.h"

#include "windowbase/HelpDocument.h"
#include "windowbase/WindowFrame.h"
#include "common/INTFormatter.h"
#include "common/cppstring_additions.h"
#include "platform/Alert.h"
#include "platform/Preferences.h"
#include "platform/qt/Dismissal.h"
#include "platform/qt/Localize.h"

#include "ui_ExposureRangeSettingWindow.h"

#include <QDialog>
#include <QLineEdit>

#include <cmath>

ExposureRangeSettingWindowController::ExposureRangeSettingWindowController(
    platform::Preferences* preferences, QWidget* sheetParent)
    : _preferences(preferences ? *preferences : platform::Preferences::shared()),
      _sheetParent(sheetParent) {
  for (int i = 0; i < kLevelCount; ++i)
    _values[i] = static_cast<float>(_preferences.doubleForKey(kLevelKeys[i]));
}

// The QPointer turns null when Qt deletes the dialog along with its parent, so the dialog is not
// deleted twice; deleting null does nothing.
ExposureRangeSettingWindowController::~ExposureRangeSettingWindowController() {
  // The sheet's window may have gone with the window it was begun on.
  delete _window.data();
}

void ExposureRangeSettingWindowController::loadWindow() {
  // Lets window() call this every time. If the dialog went with its parent, the pointer is null
  // again and a new dialog is built.
  if (_window) return;
  _window = new QDialog(_sheetParent);
  _ui = std::make_unique<Ui::ExposureRangeSettingWindow>();
  _ui->setupUi(_window.data());
  // awakeFromNib: digits only in the five fields, the stored levels, the texts.
  _formatter = new INTFormatter(this);
  for (int i = 0; i < kLevelCount; ++i) {
    QLineEdit* edit = field(static_cast<Level>(i));
    _formatter->attachTo(edit);
    connect(edit, &QLineEdit::editingFinished, this, [this, edit] { handleTextEditEnd(edit); });
  }
  showValues();
  platform::localize(_window.data());
  // The answer is not needed: without a usable stored frame the dialog keeps the size setupUi gave
  // it.
  app::retrieveWindowFrame(_preferences, kFrameKey, *_window);
  connect(_ui->_kDefaultSettingButton, &QPushButton::clicked, this,
          &ExposureRangeSettingWindowController::SetDefaultAction);
  connect(_ui->_kOKButton, &QPushButton::clicked, this,
          &ExposureRangeSettingWindowController::OKAction);
  connect(_ui->_kReturnButton, &QPushButton::clicked, this,
          &ExposureRangeSettingWindowController::CancelAction);
  // Escape and the close box are the sheet's Cancel: nothing is stored.
  platform::setDismissButton(*_window, _ui->_kReturnButton);
  connect(_ui->_helpButton, &QPushButton::clicked, this,
          &ExposureRangeSettingWindowController::showHelpPDF);
  // However the sheet ends (OK, Cancel, Escape), its frame is kept for the next opening.
  connect(_window.data(), &QDialog::finished, this,
          [this] { app::storeWindowFrame(_preferences, kFrameKey, *_window); });
}

QDialog* ExposureRangeSettingWindowController::window() {
  loadWindow();
  return _window.data();
}

// Null until loadWindow has built the widgets, and for kLevelCount, so code that writes through
// the result must run after loading.
QLineEdit* ExposureRangeSettingWindowController::field(Level level) const {
  if (!_ui) return nullptr;
  switch (level) {
    case kCPP:
      return _ui->_kClipPointPValueText;
    case kDRP:
      return _ui->_kDynamicRangePValueText;
    case kCenter:
      return _ui->_kCompensationValueText;
    case kDRM:
      return _ui->_kDynamicRangeMValueText;
    case kCPM:
      return _ui->_kClipPointMValueText;
    default:
      return nullptr;
  }
}

// Cuts toward zero instead of rounding: 117.9 shows as 117.
void ExposureRangeSettingWindowController::showIntegerPart(QLineEdit* edit, float value) {
  edit->setText(QString::number(static_cast<long long>(std::trunc(value))));
}

float ExposureRangeSettingWindowController::fieldValue(const QLineEdit* edit) {
  // Digits only (the formatter), so the plain reading is the user's number; empty reads 0.
  return cppstring_additions::plainFloatValue(edit->text());
}

void ExposureRangeSettingWindowController::showValues() {
  for (int i = 0; i < kLevelCount; ++i) showIntegerPart(field(static_cast<Level>(i)), _values[i]);
}

// A value equal to its neighbour is accepted. With the factory levels, 240 for kDRP passes, 250
// lies above kCPP's 245 and gives "08004", and 300 breaks both rules and gives "08003".
std::string ExposureRangeSettingWindowController::refusal(
    Level level, float v, const std::array<float, kLevelCount>& values) {
  bool refused = false;
  switch (level) {
    case kCPP:
      refused = v > kHighestLevel || v < values[kDRP];
      break;
    case kDRP:
      refused = v < values[kCenter] || v > values[kCPP];
      break;
    case kCenter:
      refused = v < values[kDRM] || v > values[kDRP];
      break;
    case kDRM:
      refused = v < values[kCPM] || v > values[kCenter];
      break;
    case kCPM:
      refused = v < kLowestLevel || v > values[kDRM];
      break;
    default:
      return {};
  }
  if (!refused) return {};
  return v < kLowestLevel || v > kHighestLevel ? "08003" : "08004";
}

std::string ExposureRangeSettingWindowController::orderRefusal(
    const std::array<float, kLevelCount>& v) {
  if (kLowestLevel <= v[kCPM] && v[kCPP] <= kHighestLevel && v[kDRP] <= v[kCPP] &&
      v[kCenter] <= v[kDRP] && v[kDRM] <= v[kCenter] && v[kCPM] <= v[kDRM])
    return {};
  // The range is looked at over all five first, so a single level of 300 gives "08003" even when
  // other levels are merely out of order.
  for (float level : v)
    if (level < kLowestLevel || level > kHighestLevel) return "08003";
  return "08004";
}

void ExposureRangeSettingWindowController::handleTextEditEnd(QLineEdit* edit) {
  int level = 0;
  while (level < kLevelCount && field(static_cast<Level>(level)) != edit) ++level;
  if (level == kLevelCount) return;
  const float v = fieldValue(edit);
  // Shows the number as it was read, so an empty field turns into 0 before it is judged.
  showIntegerPart(edit, v);
  // The neighbours are the accepted values, so the order of edits matters: from the factory levels
  // kDRP can go to 250 only after kCPP has been raised to at least 250.
  const std::string message = refusal(static_cast<Level>(level), v, _values);
  if (message.empty()) {
    _values[level] = v;
    return;
  }
  // The field shows its accepted value before the alert can take the focus away again.
  showIntegerPart(edit, _values[level]);
  platform::showAlert("20000", message, "00010");
}

// Replaces all five accepted values in one go; setting them one by one through refusal could fail
// on neighbours not yet replaced.
void ExposureRangeSettingWindowController::SetDefaultAction() {
  _values = kFactoryLevels;
  showValues();
}

void ExposureRangeSettingWindowController::OKAction() {
  std::array<float, kLevelCount> read{};
  for (int i = 0; i < kLevelCount; ++i) {
    QLineEdit* edit = field(static_cast<Level>(i));
    read[i] = fieldValue(edit);
    showIntegerPart(edit, read[i]);
  }
  const std::string message = orderRefusal(read);
  // A refusal leaves the sheet open, with _values and the preferences unchanged.
  if (!message.empty()) {
    platform::showAlert("20000", message, "00010");
    return;
  }
  // The levels as the fields now show them.
  for (int i = 0; i < kLevelCount; ++i) _values[i] = std::trunc(read[i]);
  // Stored as doubles, the type the constructor reads back with doubleForKey.
  _preferences.update([this](platform::Preferences::Dictionary& domain) {
    for (int i = 0; i < kLevelCount; ++i) domain[kLevelKeys[i]] = double(_values[i]);
  });
  _window->hide();
  // done() emits finished, which runs the handler from loadWindow that stores the frame; the
  // geometry can still be read after hide().
  _window->done(1);
}

void ExposureRangeSettingWindowController::CancelAction() {
  _window->hide();
  _window->done(0);
}

void ExposureRangeSettingWindowController::showHelpPDF() {
  showHelpDocument();
}
