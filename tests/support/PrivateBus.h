// A D-Bus message bus of the test's own: a dbus-daemon started for the test and ended with it,
// and connections to it under names of the test's choice, so that tests can play logind or the
// screen saver without touching the machine's buses.
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QString>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>

#include <functional>
#include <vector>

namespace testsupport {

class PrivateBus {
public:
  PrivateBus() {
    _daemon.setProgram("dbus-daemon");
    _daemon.setArguments({"--session", "--nofork", "--nopidfile", "--print-address=1"});
    _daemon.start();
    if (!_daemon.waitForStarted(10000)) return;
    QDeadlineTimer limit(10000);
    while (!_daemon.canReadLine() && !limit.hasExpired()) _daemon.waitForReadyRead(100);
    _address = QString::fromUtf8(_daemon.readLine()).trimmed();
  }
  ~PrivateBus() {
    for (const QString& name : _names) QDBusConnection::disconnectFromBus(name);
    _daemon.terminate();
    if (!_daemon.waitForFinished(5000)) {
      _daemon.kill();
      _daemon.waitForFinished(5000);
    }
  }
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;

  bool running() const { return !_address.isEmpty(); }
  const QString& address() const { return _address; }

  // A connection of its own to this bus; the name must be unique in the process.
  QDBusConnection connect(const QString& name) {
    _names.push_back(name);
    return QDBusConnection::connectToBus(_address, name);
  }

  // Sends a signal with one boolean argument from the connection, and returns once the bus
  // has taken it (a round trip to the bus after it), so that signals sent one after the
  // other from different connections arrive in that order.
  static bool emitBool(QDBusConnection& from, const char* path, const char* interface,
                       const char* name, bool value) {
    QDBusMessage signal = QDBusMessage::createSignal(path, interface, name);
    signal << value;
    if (!from.send(signal)) return false;
    const QDBusMessage ping = QDBusMessage::createMethodCall(
        "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetId");
    return from.call(ping, QDBus::Block, 10000).type() == QDBusMessage::ReplyMessage;
  }

private:
  QProcess _daemon;
  QString _address;
  std::vector<QString> _names;
};

// Runs the event loop until the condition holds; false after the limit, which only a hang
// reaches.
inline bool processEventsUntil(const std::function<bool()>& done, int limitMs = 20000) {
  QDeadlineTimer limit(limitMs);
  while (!done()) {
    if (limit.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

}  // namespace testsupport
