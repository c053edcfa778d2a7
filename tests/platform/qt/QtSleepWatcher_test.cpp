// Sleep and wake as logind and the screen saver report them, on private buses of the test's
// own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PrivateBus.h"
#include "platform/qt/QtSleepWatcher.h"

using platform::QtSleepWatcher;
using testsupport::PrivateBus;
using testsupport::processEventsUntil;

namespace {

// Turns the watcher's four signals into one list, so that a test can check their order across both
// buses. The connections name no receiver object and capture this, so they last as long as the
// watcher; no signal may be delivered once the recorder is gone.
struct Recorder {
  explicit Recorder(QtSleepWatcher& w) {
    QObject::connect(&w, &QtSleepWatcher::systemWillSleep, [this] { events.push_back("sleep"); });
    QObject::connect(&w, &QtSleepWatcher::systemDidWake, [this] { events.push_back("wake"); });
    QObject::connect(&w, &QtSleepWatcher::displayDidSleep,
                     [this] { events.push_back("display sleep"); });
    QObject::connect(&w, &QtSleepWatcher::displayDidWake,
                     [this] { events.push_back("display wake"); });
  }
  std::vector<std::string> events;
};

// Each test gets a system and a session bus of its own, with one connection on each playing the
// service that the watcher listens to.
class SleepWatcherTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(system.running()) << "dbus-daemon did not start";
    ASSERT_TRUE(session.running()) << "dbus-daemon did not start";
    logind = system.connect("logind");
    screenSaver = session.connect("screensaver");
    // Both names are owned before a test body makes its watcher, so the signals sent later come
    // from the owner it expects.
    ASSERT_TRUE(logind.registerService(QtSleepWatcher::kLogindService));
    ASSERT_TRUE(screenSaver.registerService(QtSleepWatcher::kScreenSaverService));
  }
  // PrepareForSleep carries true before the system sleeps and false once it is awake again, so one
  // signal gives both "sleep" and "wake".
  bool logindSays(bool sleeping) {
    return PrivateBus::emitBool(logind, QtSleepWatcher::kLogindPath,
                                QtSleepWatcher::kLogindInterface, "PrepareForSleep", sleeping);
  }
  bool screenSaverSays(bool active) {
    return PrivateBus::emitBool(screenSaver, QtSleepWatcher::kScreenSaverPath,
                                QtSleepWatcher::kScreenSaverInterface, "ActiveChanged", active);
  }

  // Declared before the connections, so that the buses are destroyed after them.
  PrivateBus system, session;
  // Placeholders until SetUp() assigns the real connections, as QDBusConnection has no default
  // constructor.
  QDBusConnection logind{QString()}, screenSaver{QString()};
};

}  // namespace

TEST_F(SleepWatcherTest, ReportsSystemAndDisplaySleepAndWakeInOrder) {
  QtSleepWatcher watcher(system.connect("watcher-system"), session.connect("watcher-session"));
  ASSERT_TRUE(watcher.watchingSystem());
  ASSERT_TRUE(watcher.watchingDisplay());
  Recorder r(watcher);

  ASSERT_TRUE(screenSaverSays(true));
  // Signals on two different buses have no order between them, so each one is waited for before
  // the next is sent.
  ASSERT_TRUE(processEventsUntil([&] { return r.events.size() == 1; }));
  ASSERT_TRUE(logindSays(true));
  ASSERT_TRUE(processEventsUntil([&] { return r.events.size() == 2; }));
  ASSERT_TRUE(logindSays(false));
  ASSERT_TRUE(processEventsUntil([&] { return r.events.size() == 3; }));
  ASSERT_TRUE(screenSaverSays(false));
  ASSERT_TRUE(processEventsUntil([&] { return r.events.size() == 4; }));
  EXPECT_EQ(r.events, (std::vector<std::string>{"display sleep", "sleep", "wake", "display wake"}));
}

TEST_F(SleepWatcherTest, TakesNoSignalFromAProgramThatDoesNotOwnTheServiceName) {
  QtSleepWatcher watcher(system.connect("watcher-system"), session.connect("watcher-session"));
  Recorder r(watcher);
  QDBusConnection stranger = system.connect("stranger");
  QDBusConnection strangerOnSession = session.connect("stranger-session");
  // The lookalikes carry false and the owners true. One that got through would be recorded as
  // "wake" or "display wake" and so could not pass for an owner's signal.
  ASSERT_TRUE(PrivateBus::emitBool(stranger, QtSleepWatcher::kLogindPath,
                                   QtSleepWatcher::kLogindInterface, "PrepareForSleep", false));
  ASSERT_TRUE(PrivateBus::emitBool(strangerOnSession, QtSleepWatcher::kScreenSaverPath,
                                   QtSleepWatcher::kScreenSaverInterface, "ActiveChanged", false));
  // The owners' signals, sent after the lookalikes, are the only ones that arrive.
  ASSERT_TRUE(logindSays(true));
  ASSERT_TRUE(screenSaverSays(true));
  // At least two, not exactly two: an extra event must not make the wait run out, but reach the
  // size check below.
  ASSERT_TRUE(processEventsUntil([&] { return r.events.size() >= 2; }));
  // One more round delivers what is already queued, so that a late third event is counted too.
  QCoreApplication::processEvents();
  EXPECT_EQ(r.events.size(), 2u);
  EXPECT_EQ(std::count(r.events.begin(), r.events.end(), "sleep"), 1);
  EXPECT_EQ(std::count(r.events.begin(), r.events.end(), "display sleep"), 1);
}

TEST(SleepWatcher, WithoutABusReportsNothing) {
  // No bus listens at this path, so both connections come back unconnected.
  QtSleepWatcher watcher(QDBusConnection::connectToBus("unix:path=/nonexistent/bus", "no-system"),
                         QDBusConnection::connectToBus("unix:path=/nonexistent/bus", "no-session"));
  EXPECT_FALSE(watcher.watchingSystem());
  EXPECT_FALSE(watcher.watchingDisplay());
  // connectToBus() keeps a connection under its name for the whole process until it is dropped
  // here.
  QDBusConnection::disconnectFromBus("no-system");
  QDBusConnection::disconnectFromBus("no-session");
}
