// System and display sleep and wake, as the desktop reports them on D-Bus: systemd-logind's
// PrepareForSleep on the system bus (true before the system sleeps, false after it woke) and
// the screen saver's ActiveChanged on the session bus (true when the screens go dark, false
// when they come back). Without a bus, or without the service on it, nothing is reported,
// and whoever listens goes on as if the machine never slept.
//
// The signals are taken only from the owner of the service's well-known name, so another
// program on the bus cannot pause the listener by sending lookalikes.
#pragma once

#include <QObject>
#include <QtDBus/QDBusConnection>

namespace platform {

class QtSleepWatcher : public QObject {
  Q_OBJECT
public:
  static constexpr const char* kLogindService = "org.freedesktop.login1";
  static constexpr const char* kLogindPath = "/org/freedesktop/login1";
  static constexpr const char* kLogindInterface = "org.freedesktop.login1.Manager";
  static constexpr const char* kScreenSaverService = "org.freedesktop.ScreenSaver";
  static constexpr const char* kScreenSaverPath = "/org/freedesktop/ScreenSaver";
  static constexpr const char* kScreenSaverInterface = "org.freedesktop.ScreenSaver";

  // Watches the process's system and session buses.
  explicit QtSleepWatcher(QObject* parent = nullptr);
  // Watches the given buses (tests hand in private ones).
  QtSleepWatcher(const QDBusConnection& systemBus, const QDBusConnection& sessionBus,
                 QObject* parent = nullptr);
  ~QtSleepWatcher() override;

  // Whether the system (display) signals can reach us at all.
  bool watchingSystem() const { return _watchingSystem; }
  bool watchingDisplay() const { return _watchingDisplay; }

Q_SIGNALS:
  void systemWillSleep();
  void systemDidWake();
  void displayDidSleep();
  void displayDidWake();

private Q_SLOTS:
  void prepareForSleep(bool start);
  void screenSaverActiveChanged(bool active);

private:
  void watch();

  QDBusConnection _system;
  QDBusConnection _session;
  bool _watchingSystem = false;
  bool _watchingDisplay = false;
};

}  // namespace platform
