// The main window and the meter as the program runs them: the poller it creates finds a
// simulated meter in the window's device folder, reads it, and stops and restarts on the
// notifications; its start runs the driver housekeeping in the install folder.
#include "app/MainWindowController.h"

#include "MeterSimulator.h"
#include "PrivateBus.h"
#include "TempDir.h"
#include "platform/Alert.h"
#include "platform/Bundle.h"
#include "platform/HidManager.h"
#include "platform/MainThread.h"
#include "platform/NotificationCenter.h"
#include "platform/RecordingAlert.h"
#include "platform/qt/QtMainThread.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMainWindow>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using testsupport::processEventsUntil;

namespace {}  // namespace

TEST(MainWindowPolling, ReadsTheMeterItFindsAndObeysTheTimerRequests) {
  vkr_test::TempXdgHome home;
  vkr_test::TempDir bundle{"velmora-bundle"};
  vkr_test::TempDir devices{"velmora-dev"};
  platform::QtMainThread mainThread;
  platform::RecordingAlert alert;
  platform::InProcessHidManager hid;
  // The two installs hand back the previous main thread and alert, which are kept so the last
  // lines can put them back. The replacements are locals declared before the inner block, so they
  // outlive the controller made inside it.
  auto* formerMain = platform::MainThread::install(&mainThread);
  auto* formerAlert = platform::Alert::install(&alert);
  platform::Bundle::setMainFolder(bundle.path());
  std::filesystem::create_directories(bundle / "Resources");

  // The 2 given here is the connection meter ID expected from the backup data below.
  metersim::Meter meter(metersim::makeMeterState(2));
  {
    app::MainWindowController::Options options;
    options.stream.deviceFolder = devices.path();
    options.splashTime = 50ms;
    // A poll every 20 ms lets the test see the meter, the stop and the restart within a short
    // wait.
    options.polling.interval = 20ms;
    options.terminate = [] {};
    app::MainWindowController controller(hid, options);
    controller.setTransferEnableCheck([] { return true; });
    controller.awakeFromNib();
    auto* transfer = controller.window()->findChild<QPushButton*>("_transferButton");
    ASSERT_NE(transfer, nullptr);

    // The port appears only once the controller is awake, so the poller has to discover it. Being
    // declared after the controller, it is destroyed first, while the meter outlives both.
    metersim::SerialPort port(meter, devices / "cu.BRIVANT_Lightmeter-1");
    app::MeterPoller& poller = controller.meterPoller();
    // The test occupies the main thread, so timers and queued results advance only while events
    // are processed here. Both flags must hold before the data checks below mean anything, hence
    // ASSERT.
    ASSERT_TRUE(
        processEventsUntil([&] { return poller.loadToLightMeter() && poller.unitCheck(); }));
    EXPECT_TRUE(poller.loadComplete());
    EXPECT_EQ(controller.liveMediaData().getStructC_cameraInfo(1), "CAMERA 1");
    EXPECT_EQ(controller.backUpMediaData().getConnectionMeterID(), 2);
    EXPECT_TRUE(transfer->isEnabled());
    EXPECT_EQ(controller.meterPolling(), &poller);

    auto& center = platform::NotificationCenter::defaultCenter();
    center.postNotificationName("MeterTimerStopRequest");
    // No events are processed between the post and this check, so the timer must stop inside the
    // notification call itself. The open state may clear later, so that one is waited for.
    EXPECT_FALSE(poller.timerRunning());
    EXPECT_TRUE(processEventsUntil([&] { return !controller.liveMediaData().getOpenState(); }));
    center.postNotificationName("MeterTimerRestartRequest");
    EXPECT_TRUE(poller.timerRunning());
    // A restart must not leave a second timer beside the first, or the meter would be polled twice
    // per interval.
    EXPECT_EQ(poller.findChildren<QTimer*>().size(), 1);

    center.postNotificationName("MeterTimerStopRequest");
    bool idle = false;
    // Stopping the timer does not by itself end a read already under way. Waiting for the callback
    // keeps the port and controller from being destroyed under a busy worker, and keeps the
    // captured local alive until it has been set.
    poller.whenWorkerIdle([&] { idle = true; });
    ASSERT_TRUE(processEventsUntil([&] { return idle; }));
  }
  platform::Bundle::setMainFolder({});
  platform::Alert::install(formerAlert);
  platform::MainThread::install(formerMain);
}

TEST(MainWindowHousekeeping, TheStartRunsTheDriverHousekeepingInTheInstallFolder) {
  vkr_test::TempXdgHome home;
  vkr_test::TempDir bundle{"velmora-bundle"};
  vkr_test::TempDir install{"velmora-install"};
  platform::QtMainThread mainThread;
  auto* formerMain = platform::MainThread::install(&mainThread);
  platform::Bundle::setMainFolder(bundle.path());
  std::filesystem::create_directories(bundle / "Resources");
  std::filesystem::create_directories(install / "BRIVANT_Lightmeter_Uninstaller.app");
  platform::InProcessHidManager hid;
  {
    app::MainWindowController::Options options;
    options.housekeeping.folder = install.path();
    options.terminate = [] {};
    app::MainWindowController controller(hid, options);
    // Checked straight after construction, without awakeFromNib or any event processing, so the
    // constructor must finish this work itself. The .app folder had to exist beforehand;
    // afterwards a .pkg stands in its place.
    EXPECT_TRUE(std::filesystem::exists(install / "BRIVANT_Lightmeter_Uninstaller.pkg"));
    EXPECT_FALSE(std::filesystem::exists(install / "BRIVANT_Lightmeter_Uninstaller.app"));
  }
  platform::Bundle::setMainFolder({});
  platform::MainThread::install(formerMain);
}
