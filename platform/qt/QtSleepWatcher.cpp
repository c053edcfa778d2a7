/*
 * Turns two D-Bus signals into four Qt signals, one pair for the system and one for the display.
 * The constructors subscribe through watch(), the private slots translate the boolean that
 * arrives, and the destructor undoes the subscriptions that succeeded.
 */
#include "QtSleepWatcher.h"

namespace platform {

QtSleepWatcher::QtSleepWatcher(QObject* parent)
    : QtSleepWatcher(QDBusConnection::systemBus(), QDBusConnection::sessionBus(), parent) {}

QtSleepWatcher::QtSleepWatcher(const QDBusConnection& systemBus, const QDBusConnection& sessionBus,
                               QObject* parent)
    : QObject(parent), _system(systemBus), _session(sessionBus) {
  watch();
}

QtSleepWatcher::~QtSleepWatcher() {
  // These arguments have to equal those given in watch(), since disconnect() finds the
  // subscription by them.
  if (_watchingSystem)
    _system.disconnect(kLogindService, kLogindPath, kLogindInterface, "PrepareForSleep", this,
                       SLOT(prepareForSleep(bool)));
  if (_watchingDisplay)
    _session.disconnect(kScreenSaverService, kScreenSaverPath, kScreenSaverInterface,
                        "ActiveChanged", this, SLOT(screenSaverActiveChanged(bool)));
}

void QtSleepWatcher::watch() {
  // The two buses are independent: a failure on this one leaves its flag false, and the other is
  // still tried.
  _watchingSystem = _system.isConnected() &&
                    _system.connect(kLogindService, kLogindPath, kLogindInterface,
                                    "PrepareForSleep", this, SLOT(prepareForSleep(bool)));
  _watchingDisplay = _session.isConnected() &&
                     _session.connect(kScreenSaverService, kScreenSaverPath, kScreenSaverInterface,
                                      "ActiveChanged", this, SLOT(screenSaverActiveChanged(bool)));
}

void QtSleepWatcher::prepareForSleep(bool start) {
  if (start)
    Q_EMIT systemWillSleep();
  else
    Q_EMIT systemDidWake();
}

void QtSleepWatcher::screenSaverActiveChanged(bool active) {
  if (active)
    Q_EMIT displayDidSleep();
  else
    Q_EMIT displayDidWake();
}

}  // namespace platform
