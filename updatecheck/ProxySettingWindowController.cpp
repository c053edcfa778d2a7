/*
 * Takes the proxy sheet from stored values to edited ones. The caller sets the values and then
 * calls loadWindow, which builds the dialog once, fills it through awakeFromNib and connects the
 * widgets last. From then on, ticking the box or changing the address or port leads to
 * refreshOkButton, which decides whether OK can be pressed. Edits stay in the widgets until
 * proxySettingOkAction copies them into the members; Cancel leaves the members as they were.
 */
#include "updatecheck/ProxySettingWindowController.h"

#include "INTFormatter.h"
#include "platform/qt/Dismissal.h"
#include "platform/qt/Localize.h"
#include "ui_ProxySettingWindow.h"

#include <QDialog>

#include <cstdio>

namespace app {

namespace {

// The tags the text-change check knows the two fields by.
constexpr int kAddressFieldTag = 101;
constexpr int kPortFieldTag = 102;

QString qt(const std::string& text) {
  return QString::fromStdString(text);
}

}  // namespace

ProxySettingWindowController::ProxySettingWindowController(QWidget* parentWindow, QObject* parent)
    : QObject(parent), _parentWindow(parentWindow) {}

ProxySettingWindowController::~ProxySettingWindowController() {
  delete _window;
}

void ProxySettingWindowController::loadWindow() {
  // A second call keeps the dialog and what was typed in it, so values set after the first call do
  // not reach the fields.
  if (_window) return;
  _window = new QDialog(_parentWindow);
  _ui = std::make_unique<Ui::ProxySettingWindow>();
  _ui->setupUi(_window);
  _ui->_addressField->setProperty("tag", kAddressFieldTag);
  _ui->_portField->setProperty("tag", kPortFieldTag);
  platform::localize(_window);
  // The fields are filled before the signals are connected, so filling them runs no handler;
  // awakeFromNib therefore calls the check box action itself.
  awakeFromNib();

  connect(_ui->_proxyCheckBox, &QCheckBox::toggled, this, [this] { proxySettingCheckBoxAction(); });
  for (QLineEdit* field : {_ui->_addressField, _ui->_portField}) {
    connect(field, &QLineEdit::textChanged, this, [this, field] { controlTextDidChange(field); });
  }
  connect(_ui->_okButton, &QPushButton::clicked, this, [this] { proxySettingOkAction(); });
  connect(_ui->_cancelButton, &QPushButton::clicked, this, [this] { proxySettingCancelAction(); });
  // Escape and the close button are Cancel.
  platform::setDismissButton(*_window, _ui->_cancelButton);
}

void ProxySettingWindowController::awakeFromNib() {
  _portFormatter = new INTFormatter(_window.data());
  _portFormatter->setMinValue(kMinPort);
  _portFormatter->setMaxValue(kMaxPort);
  // Both limits are needed: 99999 fits the five digits but lies above 65535.
  _portFormatter->setMaxLength(kPortDigits);
  _portFormatter->attachTo(_ui->_portField);

  _ui->_proxyCheckBox->setChecked(_isProxySettings);
  _ui->_addressField->setText(qt(_address));
  // A stored port outside the range is shown as none, as the field could not hold it.
  _ui->_portField->setText(_port >= kMinPort && _port <= kMaxPort ? QString::number(_port)
                                                                  : QString());
  _ui->_userNameField->setText(qt(_userName));
  _ui->_passwordField->setText(qt(_password));
  // The fields and OK follow the box, as when it is clicked.
  proxySettingCheckBoxAction();
}

void ProxySettingWindowController::enableFields(bool enabled) {
  for (QLineEdit* field :
       {_ui->_addressField, _ui->_portField, _ui->_userNameField, _ui->_passwordField})
    field->setEnabled(enabled);
}

void ProxySettingWindowController::refreshOkButton() {
  if (_ui->_proxyCheckBox->isChecked()) {
    InputAddressCheck();
  } else {
    // The address check may have disabled OK while the box was on, so it has to be enabled again
    // here.
    _ui->_okButton->setEnabled(true);
  }
}

void ProxySettingWindowController::proxySettingCheckBoxAction() {
  enableFields(_ui->_proxyCheckBox->isChecked());
  refreshOkButton();
}

void ProxySettingWindowController::controlTextDidChange(QObject* control) {
  // A null control, or one without the property, gives tag 0, which matches neither field.
  const int tag = control ? control->property("tag").toInt() : 0;
  if (tag == kAddressFieldTag || tag == kPortFieldTag) refreshOkButton();
}

void ProxySettingWindowController::InputAddressCheck() {
  const QString address = _ui->_addressField->text();
  const QString port = _ui->_portField->text();
  const bool result = !address.isEmpty() && !port.isEmpty();
  _ui->_okButton->setEnabled(result);
  std::fprintf(stderr, "OK btn check[address='%s' port='%s' result=%d]\n",
               address.toUtf8().constData(), port.toUtf8().constData(), result ? 1 : 0);
}

void ProxySettingWindowController::proxySettingOkAction() {
  _isProxySettings = _ui->_proxyCheckBox->isChecked();
  _address = _ui->_addressField->text().toStdString();
  bool ok = false;
  const int port = _ui->_portField->text().toInt(&ok);
  // "8080" is stored as 8080; an empty field fails to parse and "70000" is out of range, so both
  // become kNoPort.
  _port = ok && port >= kMinPort && port <= kMaxPort ? static_cast<std::uint32_t>(port) : kNoPort;
  _userName = _ui->_userNameField->text().toStdString();
  _password = _ui->_passwordField->text().toStdString();
  _window->hide();
  // The members are stored by now, so whoever reacts to the dialog's finished signal already reads
  // the new values.
  _window->done(1);
}

void ProxySettingWindowController::proxySettingCancelAction() {
  _window->hide();
  _window->done(0);
}

}  // namespace app
