// The proxy sheet: whether the update server is reached through a proxy, and its address,
// port, user name and password. It is made anew for each Detail click of the notification
// sheet, receives the five values, and hands them back only when closed with OK (return code
// 1; Cancel 0). With Use proxy on, OK stays disabled until address and port are both filled;
// the port takes only 1 to 65535.
#pragma once

#include <QDialog>
#include <QObject>
#include <QPointer>

#include <cstdint>
#include <memory>
#include <string>

class QWidget;
class INTFormatter;

namespace Ui {
class ProxySettingWindow;
}

namespace app {

class ProxySettingWindowController : public QObject {
  Q_OBJECT

public:
  // A stored port of all bits set stands for no port, shown as an empty field.
  static constexpr std::uint32_t kNoPort = 4294967295u;
  static constexpr int kMinPort = 1;
  static constexpr int kMaxPort = 65535;
  static constexpr int kPortDigits = 5;

  // The sheet is begun on the parent window (the notification sheet).
  explicit ProxySettingWindowController(QWidget* parentWindow, QObject* parent = nullptr);
  ~ProxySettingWindowController() override;

  bool IsProxySettings() const { return _isProxySettings; }
  void setIsProxySettings(bool value) { _isProxySettings = value; }
  const std::string& Address() const { return _address; }
  void setAddress(const std::string& value) { _address = value; }
  std::uint32_t Port() const { return _port; }
  void setPort(std::uint32_t value) { _port = value; }
  const std::string& UserName() const { return _userName; }
  void setUserName(const std::string& value) { _userName = value; }
  const std::string& Password() const { return _password; }
  void setPassword(const std::string& value) { _password = value; }

  // Loads the interface and shows the values (awakeFromNib).
  void loadWindow();
  QDialog* window() const { return _window; }

  void proxySettingCheckBoxAction();
  void controlTextDidChange(QObject* control);
  // Enables OK exactly when address and port are both filled; says so on the console.
  void InputAddressCheck();
  void proxySettingOkAction();
  void proxySettingCancelAction();

  // The widgets, for tests and the window pictures.
  const Ui::ProxySettingWindow& ui() const { return *_ui; }

private:
  void awakeFromNib();
  void enableFields(bool enabled);
  // With Use proxy on, the address check; off, OK enabled.
  void refreshOkButton();

  QWidget* _parentWindow;
  // Deleted with this controller unless its parent window took it along first.
  QPointer<QDialog> _window;
  std::unique_ptr<Ui::ProxySettingWindow> _ui;
  INTFormatter* _portFormatter = nullptr;

  bool _isProxySettings = false;
  std::string _address;
  std::uint32_t _port = kNoPort;
  std::string _userName;
  std::string _password;
};

}  // namespace app
