// The meter polling against the simulated meter, over the serial link (its link in a test
// device folder) and the in-process HID backend, with the window's side recorded.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "HIDDriver.h"
#include "MeterSimulator.h"
#include "TempDir.h"
#include "USB/deviceDataStream.h"
#include "USB/usbSerialDriver.h"
#include "meterflows/MeterPoller.h"
#include "platform/HidManager.h"
#include "platform/RecordingAlert.h"
#include "PrivateBus.h"
#include "platform/qt/QtMainThread.h"
#include "platform/qt/QtSleepWatcher.h"

using namespace std::chrono_literals;
using app::MeterPoller;
using metersim::Link;
using testsupport::processEventsUntil;

namespace {

// Runs the meter polling against a simulated meter, plugged in as a serial link or an in-process
// HID device, and checks the traces its callbacks leave. The poller ticks at this interval, hands
// work on the meter to a worker and reports back through the Qt event loop, so tests keep
// processing events until the expected trace appears. A rig owns the chain from simulated meter
// through drivers and one shared stream to the three mediaData objects and the poller. It must let
// the worker finish before it takes the chain down.
constexpr auto kInterval = 20ms;

// Each call makes an image with its own cacheKey, which copies of it share, so tests can tell
// which picture was used by comparing keys instead of pixels.
QImage picture(Qt::GlobalColor colour) {
  QImage image(4, 4, QImage::Format_RGB32);
  image.fill(colour);
  return image;
}

// The window's side of the polling, as the poller drives it.
struct RecordedWindow {
  std::vector<std::string> events;
  std::vector<std::string> currentList;
  std::vector<int> unitData;
  std::string sheetText;
  qint64 sheetMeterImage = 0;
  bool transferEnabled = false;
  bool updateCheckWanted = true;
  int updateChecks = 0;
  int splashChecks = 0;
  std::vector<std::string> alerts;
};

// The device nodes' rights as the kernel would answer for a user without the access rule.
std::atomic<bool> gNoAccessRights{false};

struct PollerRig {
  explicit PollerRig(Link link, int meterID = 2)
      : link(link),
        meter(metersim::makeMeterState(meterID)),
        hid(manager, hidTiming()),
        serial(serialTiming()),
        stream(serial, hid, streamOptions(folder.path())) {
    formerMain = platform::MainThread::install(&mainThread);
    formerAlert = platform::Alert::install(&meterAlerts);
    hid.initHID();
    stream.setMediaData(&live);
    // The three objects share one stream. An unknown model takes at least 100 ms per
    // identification, long enough to stand out against the 50 ms a tick is allowed.
    for (mediaData* m : {&live, &backUp, &update}) {
      m->setDeviceConnection(&stream);
      m->setUnknownModelMinimumDuration(100ms);
    }
    images = {picture(Qt::white), picture(Qt::red), picture(Qt::green), picture(Qt::blue)};
    poller = std::make_unique<MeterPoller>(MeterPoller::Meters{live, backUp, update}, hooks(),
                                           images, MeterPoller::Options{kInterval});
    QObject::connect(poller.get(), &MeterPoller::probed, [this] { ++probes; });
    QObject::connect(poller.get(), &MeterPoller::automaticReadEnded,
                     [this](bool ok) { w.events.push_back(ok ? "read ok" : "read failed"); });
  }
  ~PollerRig() {
    if (poller) {
      // The timer stops first so that no new work is handed out, then events run until the worker
      // is idle. A worker still reading after this would use drivers and mediaData objects that
      // are about to be destroyed.
      poller->meterTimerStopRequest();
      bool idle = false;
      poller->whenWorkerIdle([&] { idle = true; });
      processEventsUntil([&] { return idle; });
      poller.reset();
    }
    // The driver is closed while the simulated device still exists, and the HID endpoint goes
    // before the HID driver is ended.
    live.driverClose();
    ports.clear();
    endpoint.reset();
    hid.termHID();
    platform::Alert::install(formerAlert);
    platform::MainThread::install(formerMain);
  }

  static HIDDriver::Timing hidTiming() {
    HIDDriver::Timing t;
    t.receiveTimeout = 0.5s;
    t.openSettle = 0.0s;
    return t;
  }
  static usbSerialDriver::Timing serialTiming() {
    usbSerialDriver::Timing t;
    t.receiveTimeout = 0.5s;
    return t;
  }
  static deviceDataStream::Options streamOptions(const std::filesystem::path& folder) {
    deviceDataStream::Options o;
    // Serial links are looked for in the temporary folder, so meters attached to the machine are
    // not seen.
    o.deviceFolder = folder;
    // Reads the flag anew at each call, so a test can grant access while the meter stays plugged
    // in.
    o.mayOpen = [](const std::string&) { return !gNoAccessRights.load(); };
    o.timing.busyRetryInterval = 0.01s;
    o.timing.radioPause = 0.01s;
    o.timing.radioPollInterval = 0.01s;
    o.timing.radioSettledLimit = 0.05s;
    o.timing.lateReplyGrace = 0.2s;
    return o;
  }

  MeterPoller::Window hooks() {
    MeterPoller::Window h;
    h.transferButtonEnableCheck = [] { return true; };
    h.setTransferButtonEnabled = [this](bool on) { w.transferEnabled = on; };
    h.createSelectedProfileList = [this] { w.events.push_back("selected list"); };
    h.createCurrentProfileList = [this] { w.events.push_back("current list"); };
    h.emptyMeterLists = [this] {
      w.currentList.clear();
      w.events.push_back("lists emptied");
    };
    h.disableSlotControls = [this] { w.events.push_back("slot controls off"); };
    h.makeCurrentUnitData = [this](int id) { w.unitData.push_back(id); };
    h.beginReadSheet = [this](const QImage& meterImage, const QImage&, const std::string& id) {
      w.sheetText = id;
      w.sheetMeterImage = meterImage.cacheKey();
      w.events.push_back("sheet");
    };
    h.endReadSheet = [this] { w.events.push_back("sheet ended"); };
    h.showReadResult = [this] {
      w.currentList.clear();
      // Model type 1 is listed with three slots, other types with ten. A slot without a name
      // becomes a question mark, so it shows up as a difference from the expected list.
      const int slotCount = live.getConnectionModelType() == 1 ? 3 : 10;
      for (int slot = 1; slot <= slotCount; ++slot)
        w.currentList.push_back(live.getStructC_cameraInfo(slot).value_or("?"));
    };
    h.alert = [this](const mediaData::AlertDictionary& a) { w.alerts.push_back(a.at("message")); };
    h.accessDenied = [this](bool denied) {
      w.events.push_back(denied ? "access denied" : "access granted");
    };
    h.updateCheckWanted = [this] { return w.updateCheckWanted; };
    h.startUpdateCheck = [this] {
      ++w.updateChecks;
      w.events.push_back("update check");
    };
    h.closeSplashIfDue = [this] { ++w.splashChecks; };
    // On the worker: what the read of settings and names sees of the polling state.
    h.readToExpmeterFunction = [this] {
      // Runs on the worker while the test reads the flag on the main thread, hence the atomic. It
      // starts as true, so a later false proves that the read took place and found polling paused.
      readSawPollingOn = poller->unitCheck();
      // The result is kept before the driver is closed, so the meter is released after a failed
      // read too.
      const bool ok = live.loadBasicData();
      live.driverClose();
      return ok;
    };
    return h;
  }

  std::filesystem::path linkPath(int n = 1) const {
    return folder.path() / ("cu.BRIVANT_Lightmeter-" + std::to_string(n));
  }
  void plug() {
    if (link == Link::Hid)
      endpoint = std::make_unique<metersim::HidEndpoint>(meter, manager);
    else
      ports.push_back(std::make_unique<metersim::SerialPort>(meter, linkPath()));
  }
  // Clears both kinds, whichever the link uses, since a port or endpoint exists for as long as its
  // object does.
  void unplug() {
    endpoint.reset();
    ports.clear();
  }
  // Waits for n more probes to have been handled.
  bool waitProbes(int n) {
    // Counts from the present, so with 4 probes handled and n = 3 it waits for 7. A probe already
    // under way counts as the first, so one more probe may still show the state before a change.
    const int until = probes + n;
    return processEventsUntil([&] { return probes >= until; });
  }
  bool has(const std::string& event) const {
    return std::find(w.events.begin(), w.events.end(), event) != w.events.end();
  }
  std::size_t indexOf(const std::string& event) const {
    return static_cast<std::size_t>(std::find(w.events.begin(), w.events.end(), event) -
                                    w.events.begin());
  }

  // The order of declaration matters: the meter and the manager come before the endpoint, ports
  // and drivers that are given them, the stream after its drivers and the poller last.
  Link link;
  vkr_test::TempDir folder{"vkr-poller"};
  metersim::Meter meter;
  platform::InProcessHidManager manager;
  std::unique_ptr<metersim::HidEndpoint> endpoint;
  std::vector<std::unique_ptr<metersim::SerialPort>> ports;
  HIDDriver hid;
  usbSerialDriver serial;
  deviceDataStream stream;
  mediaData live, backUp, update;
  platform::QtMainThread mainThread;
  platform::RecordingAlert meterAlerts;
  platform::MainThread* formerMain = nullptr;
  platform::Alert* formerAlert = nullptr;
  MeterPoller::Images images;
  RecordedWindow w;
  int probes = 0;
  std::atomic<bool> readSawPollingOn{true};
  std::unique_ptr<MeterPoller> poller;
};

struct LinkCase {
  Link link;
  int meterID;
  std::vector<std::string> names;
  int imageIndex;  // into q612, q314, q905
};

class PollerEndToEnd : public ::testing::TestWithParam<LinkCase> {};

}  // namespace

TEST_P(PollerEndToEnd, AMeterIsReadWhenItAppearsAndItsListsEmptyWhenItGoes) {
  const LinkCase& c = GetParam();
  PollerRig rig(c.link, c.meterID);
  rig.poller->start();
  ASSERT_TRUE(rig.waitProbes(1));
  EXPECT_TRUE(rig.has("slot controls off"));  // no meter at start
  EXPECT_EQ(rig.w.updateChecks, 1);           // and the update check at once

  rig.plug();
  ASSERT_TRUE(processEventsUntil([&] { return rig.has("read ok") || rig.has("read failed"); }));
  ASSERT_TRUE(rig.has("read ok"));
  EXPECT_FALSE(rig.readSawPollingOn);  // paused for the worker while it reads
  EXPECT_EQ(rig.w.sheetText, "07003");
  const QImage* families[] = {&rig.images.q612, &rig.images.q314, &rig.images.q905};
  EXPECT_EQ(rig.w.sheetMeterImage, families[c.imageIndex]->cacheKey());
  EXPECT_LT(rig.indexOf("current list"), rig.indexOf("sheet"));
  EXPECT_LT(rig.indexOf("sheet"), rig.indexOf("sheet ended"));
  EXPECT_EQ(rig.w.currentList, c.names);
  EXPECT_EQ(rig.w.unitData.back(), c.meterID);
  EXPECT_TRUE(rig.w.transferEnabled);
  EXPECT_TRUE(rig.poller->loadToLightMeter());
  EXPECT_TRUE(rig.poller->loadComplete());
  for (const mediaData* copy : {&rig.backUp, &rig.update}) {
    EXPECT_EQ(copy->getConnectionMeterID(), c.meterID);
    EXPECT_EQ(copy->getFirmWareVersion(), rig.live.getFirmWareVersion());
  }
  // Read once: later probes leave the meter's names alone.
  ASSERT_TRUE(rig.waitProbes(3));
  EXPECT_EQ(std::count(rig.w.events.begin(), rig.w.events.end(), "sheet"), 1);
  EXPECT_EQ(rig.w.updateChecks, 1);

  rig.unplug();
  ASSERT_TRUE(processEventsUntil([&] { return rig.has("lists emptied"); }));
  EXPECT_TRUE(rig.w.currentList.empty());
  // An ID of -1 means that no meter is attached.
  EXPECT_EQ(rig.w.unitData.back(), -1);
  EXPECT_FALSE(rig.poller->loadToLightMeter());
  EXPECT_EQ(rig.update.getConnectionMeterID(), -1);
  EXPECT_FALSE(rig.backUp.getOpenState());
  EXPECT_FALSE(rig.live.getFirmWareVersion());
  // The slot controls go off one probe later.
  const auto off = std::count(rig.w.events.begin(), rig.w.events.end(), "slot controls off");
  // Exactly one more is expected, so the count taken before is compared and not mere presence: the
  // event has been in the list since the start.
  ASSERT_TRUE(rig.waitProbes(1));
  EXPECT_EQ(std::count(rig.w.events.begin(), rig.w.events.end(), "slot controls off"), off + 1);

  // The next meter seen is read again.
  rig.plug();
  // The first read's result is still in the list, so only a count of two shows the second read.
  ASSERT_TRUE(processEventsUntil(
      [&] { return std::count(rig.w.events.begin(), rig.w.events.end(), "read ok") == 2; }));
}

// One meter ID for each of the three pictures: 2 has three slots on the serial link, 11 and 20
// have ten over HID.
INSTANTIATE_TEST_SUITE_P(
    Links, PollerEndToEnd,
    ::testing::Values(LinkCase{Link::Serial, 2, {"CAMERA 1", "CAMERA 2", "CAMERA 3"}, 0},
                      LinkCase{Link::Hid,
                               11,
                               {"CAMERA 1", "CAMERA 2", "CAMERA 3", "CAMERA 4", "CAMERA 5",
                                "CAMERA 6", "CAMERA 7", "CAMERA 8", "CAMERA 9", "CAMERA 10"},
                               1},
                      LinkCase{Link::Hid,
                               20,
                               {"CAMERA 1", "CAMERA 2", "CAMERA 3", "CAMERA 4", "CAMERA 5",
                                "CAMERA 6", "CAMERA 7", "CAMERA 8", "CAMERA 9", "CAMERA 10"},
                               2}),
    [](const auto& info) {
      // Gives Serial2, Hid11 and Hid20. GoogleTest needs these names to be unique and made of
      // letters, digits and underscores.
      return std::string(info.param.link == Link::Hid ? "Hid" : "Serial") +
             std::to_string(info.param.meterID);
    });

TEST(MeterPoller, AnUnknownModelIsLookedAtOnceUntilItIsUnpluggedAndTheTickNeverWaits) {
  PollerRig rig(Link::Serial, 99);
  rig.plug();
  rig.poller->start();
  // The tick only hands the identification (two of at least 100 ms each) to the worker.
  const auto before = std::chrono::steady_clock::now();
  // Called directly so that one tick can be timed. Two identifications of 100 ms on this thread
  // would take at least 200 ms, well over the 50 ms allowed.
  rig.poller->deviceCheckTimer();
  EXPECT_LT(std::chrono::steady_clock::now() - before, 50ms);
  ASSERT_TRUE(processEventsUntil([&] { return rig.meterAlerts.requests().size() == 1; }));
  ASSERT_TRUE(rig.waitProbes(1));
  const auto commands = rig.meter.transcript().size();
  ASSERT_TRUE(rig.waitProbes(5));
  EXPECT_EQ(rig.meterAlerts.requests().size(), 1u);
  EXPECT_EQ(rig.meterAlerts.requests()[0].messageId, "20005");
  EXPECT_EQ(rig.meter.transcript().size(), commands);  // not asked again
  EXPECT_FALSE(rig.has("sheet"));

  rig.unplug();
  // The poller has to see the meter gone before it returns; the first of the two probes may have
  // begun before the unplugging.
  ASSERT_TRUE(rig.waitProbes(2));
  rig.plug();
  ASSERT_TRUE(processEventsUntil([&] { return rig.meterAlerts.requests().size() == 2; }));
}

TEST(MeterPoller, AMeterWithoutAccessRightsIsNamedOnceAndReadWhenTheRightsComeWithoutAReplug) {
  PollerRig rig(Link::Serial);
  gNoAccessRights = true;
  rig.plug();
  rig.poller->start();
  ASSERT_TRUE(rig.waitProbes(5));
  // Its own message, once; nothing sent to the meter, no read, no cable alert.
  EXPECT_EQ(rig.w.alerts, std::vector<std::string>{"07064"});
  EXPECT_TRUE(rig.meterAlerts.requests().empty());
  EXPECT_TRUE(rig.meter.transcript().empty());
  EXPECT_TRUE(rig.has("access denied"));
  EXPECT_FALSE(rig.has("sheet"));
  // The rule is installed: the next look reads the meter, still plugged in as it was.
  gNoAccessRights = false;
  ASSERT_TRUE(processEventsUntil([&] { return rig.has("read ok"); }));
  EXPECT_TRUE(rig.has("access granted"));
  EXPECT_LT(rig.indexOf("access granted"), rig.indexOf("sheet"));
  EXPECT_EQ(rig.w.alerts, std::vector<std::string>{"07064"});
}

TEST(MeterPoller, ALinkLeftBehindByAGoneMeterIsNoMeter) {
  PollerRig rig(Link::Serial);
  const std::filesystem::path gone = rig.folder.path() / "gone-terminal";
  // The target is never created, so the link has a meter's name but leads nowhere.
  std::filesystem::create_symlink(gone, rig.linkPath());
  rig.poller->start();
  ASSERT_TRUE(rig.waitProbes(10));
  EXPECT_TRUE(rig.w.alerts.empty());
  EXPECT_TRUE(rig.meterAlerts.requests().empty());
  EXPECT_TRUE(rig.has("slot controls off"));
  EXPECT_FALSE(rig.has("sheet"));
  EXPECT_FALSE(rig.poller->meterAttached());
}

// Each dismissal of the warning is followed by the next look, which warns again while two
// meters stay attached; with one left the warnings stop.
TEST(MeterPoller, TwoMetersAreWarnedOfAgainAfterEveryDismissal) {
  PollerRig rig(Link::Serial, 2);
  rig.plug();
  // A second link name for the same simulated meter makes two attached meters for the poller.
  auto second = std::make_unique<metersim::SerialPort>(rig.meter, rig.linkPath(2));
  rig.poller->start();
  // The recorded alert returns at once, which counts as its dismissal, so the warnings pile up
  // with no key pressed.
  ASSERT_TRUE(processEventsUntil([&] { return rig.w.alerts.size() >= 3; }));
  for (const std::string& id : rig.w.alerts) EXPECT_EQ(id, "07027");
  second.reset();
  // A look that finds one meter ends the warnings.
  ASSERT_TRUE(rig.waitProbes(3));
  // Taken after three probes, since a look that began before the second port went may still have
  // warned.
  const std::size_t warned = rig.w.alerts.size();
  ASSERT_TRUE(rig.waitProbes(3));
  EXPECT_EQ(rig.w.alerts.size(), warned);
}

TEST(MeterPoller, BothUpdateSwitchesOffMakeNoCheckInThisRun) {
  PollerRig rig(Link::Serial);
  rig.w.updateCheckWanted = false;
  rig.poller->start();
  ASSERT_TRUE(rig.waitProbes(2));
  // The switch comes on too late: whether to check is decided once per run. autoUpdateCheckExec
  // being true below therefore says that the decision was made, not that a check ran.
  rig.w.updateCheckWanted = true;
  ASSERT_TRUE(rig.waitProbes(2));
  EXPECT_EQ(rig.w.updateChecks, 0);
  EXPECT_TRUE(rig.poller->autoUpdateCheckExec());
}

namespace {
// A worker body that runs until the test lets it end.
struct Latch {
  std::mutex m;
  std::condition_variable cv;
  // Read and written under the mutex. Since the waiter tests it before sleeping, a release that
  // comes before the wait is not lost, and a wake-up without a release does not end the wait.
  bool open = false;
  void release() {
    std::lock_guard l(m);
    open = true;
    cv.notify_all();
  }
  void wait() {
    std::unique_lock l(m);
    cv.wait(l, [&] { return open; });
  }
};
}  // namespace

TEST(MeterPoller, PollingResumesOnlyWhenNoReasonToPauseIsLeft) {
  struct Step {
    const char* what;
    bool unitCheckAfter;
  };
  PollerRig rig(Link::Serial);
  rig.poller->start();
  // Shared, and copied into the worker's function, so the worker keeps its own latch alive when
  // the variable is given a new one.
  auto latch = std::make_shared<Latch>();
  bool workerDone = false;
  std::map<std::string, std::function<void()>> actions = {
      {"display sleep", [&] { rig.poller->macOSXDisplaySleepNotification(); }},
      {"display wake", [&] { rig.poller->macOSXDisplayWakeNotification(); }},
      {"system sleep", [&] { rig.poller->macOSXSleepNotification(); }},
      {"system wake", [&] { rig.poller->macOSXWakeNotification(); }},
      {"worker starts",
       [&] {
         // The flag and the latch are renewed for each start; a latch left open by the former
         // worker would let the new one end at once.
         workerDone = false;
         latch = std::make_shared<Latch>();
         rig.poller->runWorker([latch] { latch->wait(); }, [&] { workerDone = true; });
       }},
      {"worker ends",
       [&] {
         latch->release();
         // Completion is reported through the event loop, so unitCheck is looked at only after the
         // callback has run. ASSERT here leaves the lambda, not the test.
         ASSERT_TRUE(processEventsUntil([&] { return workerDone; }));
       }},
  };
  // The system wakes at the third step, but polling stays off until the display wakes at the
  // fourth, because each reason to pause counts by itself.
  const std::vector<Step> steps = {// The display sleeps, then the system; the system wakes first.
                                   {"display sleep", false},
                                   {"system sleep", false},
                                   {"system wake", false},
                                   {"display wake", true},
                                   // A wake while a worker runs does not resume polling.
                                   {"worker starts", false},
                                   {"system sleep", false},
                                   {"system wake", false},
                                   {"worker ends", true},
                                   // A worker that ends during sleep does not resume it either.
                                   {"worker starts", false},
                                   {"display sleep", false},
                                   {"worker ends", false},
                                   {"display wake", true}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    actions.at(s.what)();
    EXPECT_EQ(rig.poller->unitCheck(), s.unitCheckAfter);
  }
  EXPECT_FALSE(rig.poller->sleepStatusSystem());
  EXPECT_FALSE(rig.poller->sleepStatusDisplay());
}

TEST(MeterPoller, SleepReleasesTheMeterAndTheSplashIsStillLookedAt) {
  PollerRig rig(Link::Serial);
  rig.plug();
  rig.poller->start();
  ASSERT_TRUE(processEventsUntil([&] { return rig.has("read ok"); }));
  // The read closed the driver when it ended, so the connection is opened again to give sleep
  // something to release.
  ASSERT_TRUE(rig.live.checkConnection());  // the meter open again
  ASSERT_TRUE(rig.live.getOpenState());
  rig.poller->macOSXSleepNotification();
  // Released at once, or as soon as a tick's look at the meter still out has come back.
  ASSERT_TRUE(processEventsUntil([&] { return !rig.live.getOpenState(); }));
  QCoreApplication::processEvents();
  EXPECT_FALSE(rig.serial.getOpenStauts());
  EXPECT_FALSE(rig.backUp.getOpenState());
  EXPECT_FALSE(rig.update.getOpenState());
  // Probes must stand still while at least five more splash checks come, which shows that the
  // timer goes on ticking and only the look at the meter is left out.
  const int probes = rig.probes;
  const int splash = rig.w.splashChecks;
  ASSERT_TRUE(processEventsUntil([&] { return rig.w.splashChecks >= splash + 5; }));
  QCoreApplication::processEvents();
  EXPECT_EQ(rig.probes, probes);
}

TEST(MeterPoller, StopRequestStopsEveryTickAndARestartLeavesExactlyOneTimer) {
  PollerRig rig(Link::Serial);
  rig.poller->start();
  ASSERT_TRUE(rig.waitProbes(1));
  rig.poller->meterTimerStopRequest();
  EXPECT_FALSE(rig.poller->timerRunning());
  const auto ticks = rig.poller->ticks();
  // Five intervals of 20 ms, 100 ms in all. Events are processed meanwhile, since a timer still
  // running could not fire without them.
  QDeadlineTimer pause(5 * kInterval.count());
  while (!pause.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  EXPECT_EQ(rig.poller->ticks(), ticks);

  rig.poller->meterTimerRestartRequest();
  rig.poller->meterTimerRestartRequest();
  EXPECT_EQ(rig.poller->findChildren<QTimer*>().size(), 1);
  EXPECT_TRUE(rig.poller->timerRunning());
  ASSERT_TRUE(rig.waitProbes(2));
}

TEST(MeterPoller, PollingResumesWhenTheUtilityEndsWithoutReporting) {
  PollerRig rig(Link::Serial);
  rig.poller->start();
  QProcess utility;
  // With no arguments cat reads its standard input until it is closed, so the process lives
  // exactly as long as the test wants.
  utility.start("cat", {});
  ASSERT_TRUE(utility.waitForStarted(10000));
  rig.poller->meterTimerStopRequest();
  rig.poller->watchUtility(utility.processId());
  EXPECT_FALSE(rig.poller->timerRunning());
  utility.closeWriteChannel();  // the utility ends, and no report comes
  ASSERT_TRUE(processEventsUntil([&] { return rig.poller->timerRunning(); }));
  EXPECT_TRUE(rig.poller->unitCheck());
  ASSERT_TRUE(rig.waitProbes(1));
  utility.waitForFinished(10000);
}

TEST(MeterPoller, TheMeterPictureFollowsTheModelType) {
  PollerRig rig(Link::Serial);
  // No meter (-1) and an unknown model (99) fall back to the picture of the first family. The
  // poller is not started here; the picture is worked out from live's ID at each call.
  const struct {
    int meterID;
    const QImage* image;
  } cases[] = {{-1, &rig.images.q612}, {2, &rig.images.q612},  {3, &rig.images.q612},
               {10, &rig.images.q314}, {13, &rig.images.q314}, {20, &rig.images.q905},
               {99, &rig.images.q612}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.meterID);
    rig.live.setConnectionMeterID(c.meterID);
    EXPECT_EQ(rig.poller->getMeterImage().cacheKey(), c.image->cacheKey());
  }
}

TEST(MeterPoller, FollowsSleepAndWakeFromTheBuses) {
  testsupport::PrivateBus system, session;
  ASSERT_TRUE(system.running() && session.running());
  QDBusConnection logind = system.connect("poller-logind");
  QDBusConnection saver = session.connect("poller-saver");
  // The services take their names before the watcher is built, on private buses, so sleep signals
  // of the desktop running the test cannot interfere.
  ASSERT_TRUE(logind.registerService(platform::QtSleepWatcher::kLogindService));
  ASSERT_TRUE(saver.registerService(platform::QtSleepWatcher::kScreenSaverService));
  platform::QtSleepWatcher watcher(system.connect("poller-system"),
                                   session.connect("poller-session"));
  // Declared after the watcher, so the poller that follows it is destroyed first.
  PollerRig rig(Link::Serial);
  rig.poller->followSleep(watcher);
  rig.poller->start();
  auto say = [](QDBusConnection& from, const char* path, const char* interface, const char* name,
                bool value) {
    return testsupport::PrivateBus::emitBool(from, path, interface, name, value);
  };
  using W = platform::QtSleepWatcher;
  // Each signal is waited for before the next is sent, because the two buses give no common order
  // of arrival.
  ASSERT_TRUE(say(saver, W::kScreenSaverPath, W::kScreenSaverInterface, "ActiveChanged", true));
  ASSERT_TRUE(processEventsUntil([&] { return rig.poller->sleepStatusDisplay(); }));
  ASSERT_TRUE(say(logind, W::kLogindPath, W::kLogindInterface, "PrepareForSleep", true));
  ASSERT_TRUE(processEventsUntil([&] { return rig.poller->sleepStatusSystem(); }));
  ASSERT_TRUE(say(logind, W::kLogindPath, W::kLogindInterface, "PrepareForSleep", false));
  ASSERT_TRUE(processEventsUntil([&] { return !rig.poller->sleepStatusSystem(); }));
  EXPECT_FALSE(rig.poller->unitCheck());  // the display still sleeps
  ASSERT_TRUE(say(saver, W::kScreenSaverPath, W::kScreenSaverInterface, "ActiveChanged", false));
  ASSERT_TRUE(processEventsUntil([&] { return rig.poller->unitCheck(); }));
}

// A read whose names read fails still hands its result over, so that the slot controls
// follow it (off) and the backup copy is marked closed.
TEST(MeterPoller, AFailedNamesReadHandsItsResultOver) {
  PollerRig rig(Link::Serial, 2);
  int results = 0;
  // Replaces two of the rig's hooks before start, so no tick or worker is using them yet.
  rig.poller->window().showReadResult = [&] { ++results; };
  rig.poller->window().readToExpmeterFunction = [] { return false; };
  rig.plug();
  rig.poller->start();
  // The sheet ends after a failed read as well, so its end marks the moment to check the result.
  ASSERT_TRUE(processEventsUntil([&] { return rig.has("sheet ended"); }));
  EXPECT_FALSE(rig.poller->loadComplete());
  EXPECT_EQ(results, 1);
}
