/*
 * Runs the controller through whole boot and manual updates against a simulated meter, a local
 * HTTP server and a fake user interface. Nothing runs by itself on the main thread: workers queue
 * their blocks there, and a test decides when they run by pumping, draining or leaving them
 * queued. A run starts with init, awakeFromNib and a poll tick fired by hand; manual runs then
 * choose files and press Start. The outcome is read from the last view, the alerts, the reports,
 * the commands the meter received and the requests the server saw. Further tests cover the
 * hand-over keys, file names, version files and dates without a controller.
 */
#include "flasher/MainController.h"

#include <atomic>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <fstream>

#include "FlashRig.h"
#include "LocalHttpServer.h"
#include "TempDir.h"
#include "flasher/FWDownloader.h"
#include "platform/ManualMainThread.h"
#include "suite/ConfigurationKeys.h"

using namespace flashrig;
using flasher::FirmwarePaths;
using flasher::HandOver;
using flasher::MainController;
using platform::ProcMessage;
using platform::ProcNotification;

namespace {

// Keeps only the latest view but collects all alert ids, so a test can prove that exactly one
// alert, or none, came up. Terminating just sets a flag, which lets the test go on and look at the
// controller afterwards.
struct FakeUi : flasher::UiPort {
  void render(const flasher::ViewState& v) override { view = v; }
  void alert(const std::string& id) override {
    alerts.push_back(id);
    if (duringAlert) duringAlert();
  }
  void terminate() override { terminated = true; }
  flasher::ViewState view;
  std::vector<std::string> alerts;
  // Called from inside alert, where a real modal alert would be running its own event loop; a test
  // uses it to let the timer fire at that moment.
  std::function<void()> duringAlert;
  bool terminated = false;
};

// Firmware files live under Velmora3 while the version list is served under Velmora5, so both
// paths have to be right for a download to succeed.
const std::string kFirmFolder = "ver_info/Velmora3/firmware";

// The program line is the only part that varies, so the meter's transcript shows what kind of file
// was written.
std::string lineFile(const char* program) {
  return std::string("Q00001\r\n") + program + "\r\nS1AAAA0001\r\nS1AAAA0002\r\nQ000F1\r\n";
}

// Sets up a server that offers the main and radio firmware, and leaves the controller made but not
// started, so that a test can still change a reply or the meter's behaviour before init.
struct ControllerRig {
  explicit ControllerRig(std::int32_t meterID, HandOver h, bool plug = true)
      : meter(meterID),
        prefs(suite::kVelmoraDomain, tmp / "config"),
        server(prefs, suite::ConfigurationValues{}),
        handOver(std::move(h)) {
    // Without the plug there is no serial port to find, which gives the case of a meter that
    // cannot be identified.
    if (plug) meter.plugSerial();
    std::filesystem::create_directories(tmp / "downloads");
    // The downloader for the server files was built before these two settings are stored, so they
    // must be read when a fetch starts, not in its constructor.
    prefs.setObject(suite::keys::BaseURL, http.url());
    prefs.setObject(suite::keys::DownloadDirectory, (tmp / "downloads").string());
    http.serve("/ver_info/Velmora5/check_version.txt",
               "Q-314DR,30,20240517\nQ-612D_DR,41,20240517\nQ-905D,12,20240601\n"
               "Q-314DR_EL,30,20240517\n"
               "Q-314RFA,03.0106,20240517\nQ-314RFL,02.0202,20240517\n"
               "Q-314RFU,01.0001,20240517\n");
    // P0000F marks main firmware and P0003F the radio loader. The radio application and the loader
    // updater both use P0001F, so a transcript alone cannot tell those two apart.
    offer("Q-314DR", "30", "MS20300.dlf", "P0000F");
    offer("Q-314DR_EL", "30", "MS20EL30.dlf", "P0000F");
    offer("Q-612D_DR", "41", "MW20410.dlf", "P0000F");
    offer("Q-905D", "12", "MV20120.dlf", "P0000F");
    offer("Q-314RFA", "03.0106", "MS20RFA.dlf", "P0001F");
    offer("Q-314RFL", "02.0202", "MS20RFL.dlf", "P0003F");
    offer("Q-314RFU", "01.0001", "MS20RFU.dlf", "P0001F");
    // The callback looks at forward on each report, so a test may set it after the rig has been
    // built. The report is recorded first and then passed on.
    controller = std::make_unique<MainController>(
        meter.downloader, server, ui, mainThread,
        [this](const ProcNotification& n) {
          reports.push_back(n);
          if (forward) forward(n);
        },
        handOver);
  }
  void offer(const std::string& key, const std::string& version, const std::string& name,
             const char* program) {
    // For Q-612D_DR and 41 this gives ver_info/Velmora3/firmware/Q-612D_DR/41. The folder then
    // holds file_list.txt, which names MW20410.dlf, and the file itself.
    const std::string folder = kFirmFolder + "/" + key + "/" + version;
    http.serve("/" + folder + "/file_list.txt", "list\n" + folder + "\n[Files]\n1," + name + "\n");
    http.serve("/" + folder + "/" + name, lineFile(program));
  }
  // Runs the main thread's blocks until the condition holds.
  bool pumpUntil(const std::function<bool()>& done, Seconds limit = Seconds{20}) {
    const auto end = std::chrono::steady_clock::now() + limit;
    // The condition is tested before each block, so pumping stops right after the block that
    // fulfils it and later ones stay queued. The 10 ms wait in runNext keeps the loop from
    // spinning and lets the time limit be noticed when no block arrives.
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      mainThread.runNext(std::chrono::milliseconds(10));
    }
    return true;
  }
  // Both conditions are needed: a worker may be done while blocks it queued have not run, and an
  // empty queue says nothing about a worker still at work.
  bool tickAndSettle() {
    controller->polingTimerExpired();
    return pumpUntil([&] { return !controller->busy() && mainThread.pending() == 0; });
  }
  // Reduces the transcript to the order of writes: the three program modes and H00000, the command
  // that closes each successful run checked here.
  std::vector<std::string> programLines() const {
    std::vector<std::string> out;
    for (auto& c : meter.sent())
      if (c == "P0000F" || c == "P0001F" || c == "P0003F" || c == "H00000") out.push_back(c);
    return out;
  }
  std::string file(const std::string& name, const std::string& content) {
    return meter.file(name, content);
  }

  // Destroyed after everything below it, so blocks can still be queued while the controller and
  // its workers are going away.
  platform::ManualMainThread mainThread;
  vkr_test::TempDir tmp{"velflash-run"};
  FlashRig meter;
  vkr_test::LocalHttpServer http;
  platform::Preferences prefs;
  flasher::FWDownloader server;
  FakeUi ui;
  std::vector<ProcNotification> reports;
  std::function<void(const ProcNotification&)> forward;
  HandOver handOver;
  // Declared last so that it is destroyed first, while the downloader, the server, the user
  // interface and the main thread it works with still exist.
  std::unique_ptr<MainController> controller;
};

// An empty radio version means that none was handed over. The updater's version is not set at all;
// the whole radio chain is still written when the loader's version differs.
HandOver boot(int requested, std::string main, std::string app = "", std::string loader = "") {
  HandOver h;
  h.isVKRBoot = true;
  h.nRequestMeterID = requested;
  h.strNewVersion = std::move(main);
  h.strNewDate = "20240517";
  h.strRFfarmNewVersion = std::move(app);
  h.strRFloaderNewVersion = std::move(loader);
  return h;
}

// Two reports are equal only if both the message and its result match, so failures are not counted
// along with successes.
std::size_t count(const std::vector<ProcNotification>& reports, ProcNotification n) {
  return static_cast<std::size_t>(std::count(reports.begin(), reports.end(), n));
}

}  // namespace

TEST(HandOverKeys, AreReadOnceAndBlanked) {
  vkr_test::TempDir tmp("velflash-handover");
  platform::Preferences prefs(suite::kVelflashDomain, tmp.path());
  const struct {
    const char* boot;
    const char* target;
    bool isBoot;
    // -1 stands for no known meter. The spelling counts: -Q314DR_EL gives 12, but the same name
    // with a hyphen before EL gives -1, as does an empty target.
    int id;
  } cases[] = {{"-vkrboot", "-Q314DR_EL", true, 12},
               {"-vkrboot", "-Q314DR-EL", true, -1},
               {"", "-Q905D", false, 20},
               {"-vkrboot", "", true, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    prefs.setObject("BootMode", std::string(c.boot));
    prefs.setObject("TargetMeter", std::string(c.target));
    prefs.setObject("NewVersion", std::string("30"));
    // A key outside the hand-over, set to show that the blanking leaves other preferences alone.
    prefs.setObject("KeptKey", std::string("kept"));
    const auto h = flasher::readHandOver(prefs);
    EXPECT_EQ(h.isVKRBoot, c.isBoot);
    EXPECT_EQ(h.nRequestMeterID, c.id);
    EXPECT_EQ(h.strNewVersion, "30");
    for (const char* key : {"BootMode", "TargetMeter", "NewVersion", "NewDate", "RFfarmNewVersion",
                            "RFloaderNewVersion", "RFloaderUpdaterNewVersion"})
      EXPECT_EQ(prefs.stringForKey(key), "") << key;
    EXPECT_EQ(prefs.stringForKey("KeptKey"), "kept");
    // The second read finds blank keys, so a later start by hand would not be taken for another
    // boot run.
    EXPECT_FALSE(flasher::readHandOver(prefs).isVKRBoot);
  }
}

TEST(BootRun, AQ314DRWithAnotherLoaderWritesTheWholeRadioChainThenTheMain) {
  // The simulated meter holds 17, 03.0105 and 02.0201, as the test of the fully current meter
  // shows. All three requested versions differ, and the loader's difference is what brings in the
  // updater too, making four files.
  ControllerRig rig(11, boot(11, "30", "03.0106", "02.0202"));
  rig.controller->init();
  rig.controller->awakeFromNib();
  EXPECT_EQ(rig.ui.view.mainLabel.id, "50011");
  EXPECT_TRUE(rig.ui.view.floating);
  EXPECT_EQ(rig.ui.view.picture, 2);
  rig.controller->polingTimerExpired();
  ASSERT_TRUE(rig.pumpUntil([&] { return rig.ui.view.ok.visible; }));
  EXPECT_TRUE(rig.ui.alerts.empty());
  EXPECT_FALSE(rig.controller->polingTimerActive());
  // The radio files go in before the main firmware, and H00000 comes once after the last file, not
  // after each one.
  EXPECT_EQ(rig.programLines(),
            (std::vector<std::string>{"P0001F", "P0003F", "P0001F", "P0000F", "H00000"}));
  EXPECT_EQ(rig.meter.meter.completedWrites(), 4);
  EXPECT_EQ(rig.reports.front(), (ProcNotification{ProcMessage::ResultClientExecute, true}));
  // There is one successful download report per file: main, application, loader and updater.
  EXPECT_EQ(count(rig.reports, {ProcMessage::ResultFileDownload, true}), 4u);
  EXPECT_TRUE(std::filesystem::is_empty(rig.tmp / "downloads"));
  EXPECT_EQ(rig.ui.view.mainLabel, (flasher::Text{"50015", {"Q-314DR"}}));
  // The radio release is hexadecimal in the hand-over and decimal on the label: in 03.0106 the
  // 0106 is 256 + 6 = 262, which gives 03.262 after the main version 30.
  EXPECT_EQ(rig.ui.view.versionLabel, (flasher::Text{"50017", {"30_03.262", "2024/05/17"}}));
  EXPECT_FALSE(rig.ui.view.cancel.visible);
  // The finished run stays on screen until OK is clicked; the click ends the program and leaves
  // the success report as the last one.
  rig.controller->onOkClick();
  EXPECT_TRUE(rig.ui.terminated);
  EXPECT_EQ(rig.reports.back(), (ProcNotification{ProcMessage::ResultFirmDownload, true}));
}

// The controller goes (Velflash quits) while its poll worker hands over its result.
TEST(ControllerLifetime, APollResultStillOnItsWayIsDropped) {
  ControllerRig rig(11, HandOver{});
  rig.controller->init();
  rig.controller->awakeFromNib();
  rig.controller->polingTimerExpired();
  // Waits until the worker's block is queued but does not run it, so the controller is destroyed
  // exactly between the handing over and the delivery.
  ASSERT_TRUE(rig.mainThread.waitForPending(1, std::chrono::seconds(30)));
  rig.controller.reset();
  // The result would reach the freed controller here (AddressSanitizer) and show the model.
  rig.mainThread.drain();
  // The star is the title from before any meter was identified; the model's name here would mean
  // that the dropped result had still been shown.
  EXPECT_EQ(rig.ui.view.title, (flasher::Text{"50000", {"*"}}));
}

// The controller goes while a download worker waits for the main thread: it lets the worker
// go instead of waiting for it forever.
TEST(ControllerLifetime, AWorkerWaitingForTheMainThreadIsLetGo) {
  ControllerRig rig(11, boot(11, "30", "03.0106", "02.0202"));
  rig.controller->init();
  rig.controller->awakeFromNib();
  rig.controller->polingTimerExpired();
  // The poll's result, then the download worker's first wait for the main thread.
  ASSERT_TRUE(rig.mainThread.runNext(std::chrono::seconds(30)));
  ASSERT_TRUE(rig.mainThread.waitForPending(1, std::chrono::seconds(30)));
  // The destructor runs on the thread the worker is waiting for, so it has to release the worker
  // before it can wait for its end.
  rig.controller.reset();
  rig.mainThread.drain();
  // The worker's first wait for the main thread comes before its first request, so a run dropped
  // there has asked the server for nothing.
  EXPECT_TRUE(rig.http.requests().empty());
  EXPECT_TRUE(rig.ui.alerts.empty());
}

TEST(BootRun, AQ905DWithItsRadioModuleWritesOnlyTheMain) {
  auto state = metersim::makeMeterState(20);
  ControllerRig rig(20, boot(20, "12"));
  rig.controller->init();
  rig.controller->awakeFromNib();
  rig.controller->polingTimerExpired();
  ASSERT_TRUE(rig.pumpUntil([&] { return rig.ui.view.ok.visible; }));
  EXPECT_EQ(rig.programLines(), (std::vector<std::string>{"P0000F", "H00000"}));
  // The radio part appears as stars beside the main version 12, where a known radio version would
  // appear as digits.
  EXPECT_EQ(rig.ui.view.versionLabel, (flasher::Text{"50017", {"12_**.***", "2024/05/17"}}));
  EXPECT_EQ(rig.ui.view.mainLabel, (flasher::Text{"50015", {"Q-905D"}}));
}

TEST(BootRun, AWriteThatFailsShowsTheFailureAlone) {
  ControllerRig rig(2, boot(2, "41"));
  metersim::FirmwareBehaviour fw;
  // Makes the failure happen in the meter after a complete download, so the alert and the label
  // come from the writing stage.
  fw.eraseFails = true;
  rig.meter.meter.setFirmwareBehaviour(fw);
  rig.controller->init();
  rig.controller->awakeFromNib();
  rig.controller->polingTimerExpired();
  // A failed write leaves the window up with its OK button, unlike a failed download, which ends
  // the program.
  ASSERT_TRUE(rig.pumpUntil([&] { return rig.ui.view.ok.visible; }));
  EXPECT_EQ(rig.ui.alerts, std::vector<std::string>{"50107"});
  EXPECT_EQ(rig.ui.view.mainLabel, (flasher::Text{"50101", {"Q-612D/DR"}}));
  EXPECT_EQ(rig.ui.view.versionLabel, flasher::Text{});
}

// In the second case neither side is known: an unidentified meter and an unknown request must not
// pass as a match. Both cases have to end before the first request to the server.
TEST(BootRun, AnotherOrUnknownMeterStopsBeforeAnyDownload) {
  const struct {
    const char* what;
    std::int32_t connected;
    int requested;
    bool plugged;
  } cases[] = {{"Q-314D asked, Q-612D/DR here", 2, 10, true}, {"neither known", 2, -1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ControllerRig rig(c.connected, boot(c.requested, "41"), c.plugged);
    rig.controller->init();
    rig.controller->awakeFromNib();
    rig.controller->polingTimerExpired();
    ASSERT_TRUE(rig.pumpUntil([&] { return rig.ui.terminated; }));
    EXPECT_EQ(rig.ui.alerts, std::vector<std::string>{"50103"});
    EXPECT_EQ(rig.reports.back(), (ProcNotification{ProcMessage::ResultFileDownload, false}));
    EXPECT_TRUE(rig.http.requests().empty());
  }
}

TEST(BootRun, AFailedDownloadStopsWithItsAlert) {
  ControllerRig rig(2, boot(2, "41"));
  // Replaces the reply that the rig had set for this path. The version list and the file list
  // still arrive, so the run fails on the firmware file itself.
  rig.http.serve("/ver_info/Velmora3/firmware/Q-612D_DR/41/MW20410.dlf",
                 vkr_test::LocalHttpServer::Reply::withStatus(404, "gone"));
  rig.controller->init();
  rig.controller->awakeFromNib();
  rig.controller->polingTimerExpired();
  ASSERT_TRUE(rig.pumpUntil([&] { return rig.ui.terminated; }));
  // The server's error is named as such.
  EXPECT_EQ(rig.ui.alerts, std::vector<std::string>{"50127"});
  EXPECT_EQ(rig.reports.back(), (ProcNotification{ProcMessage::ResultFileDownload, false}));
  EXPECT_TRUE(rig.programLines().empty());
  // Nothing of the failed download is left.
  EXPECT_TRUE(std::filesystem::is_empty(rig.tmp / "downloads"));
}

TEST(BootRun, AFullyCurrentQ314DRStartsNothing) {
  // These are the versions the simulated Q-314DR already holds, so none of the three parts needs a
  // download.
  ControllerRig rig(11, boot(11, "17", "03.0105", "02.0201"));
  rig.controller->init();
  rig.controller->awakeFromNib();
  ASSERT_TRUE(rig.tickAndSettle());
  EXPECT_FALSE(rig.controller->busy());
  EXPECT_TRUE(rig.http.requests().empty());
  // Only the report of the start has gone out. Nothing ends the program by itself here: Cancel
  // stays usable, and clicking it reports the failure.
  EXPECT_EQ(rig.reports.size(), 1u);
  EXPECT_TRUE(rig.ui.view.cancel.visible);
  EXPECT_TRUE(rig.ui.view.cancel.enabled);
  rig.controller->onCancelClick();
  EXPECT_EQ(rig.reports.back(), (ProcNotification{ProcMessage::ResultFirmDownload, false}));
}

TEST(BootRun, ClosingTheWindowReportsTheFailure) {
  for (bool isBoot : {true, false}) {
    SCOPED_TRACE(isBoot);
    // Both passes use the same versions and differ only in the boot flag, which alone decides
    // whether closing sends a report.
    HandOver h = boot(11, "17", "03.0105", "02.0201");
    h.isVKRBoot = isBoot;
    ControllerRig rig(11, h);
    rig.controller->init();
    rig.controller->awakeFromNib();
    rig.controller->windowShouldClose();
    EXPECT_TRUE(rig.ui.terminated);
    if (isBoot)
      EXPECT_EQ(rig.reports.back(), (ProcNotification{ProcMessage::ResultFirmDownload, false}));
    else
      EXPECT_TRUE(rig.reports.empty());
  }
}

// Closing the window while the firmware is being fetched ends the run: the one report of the
// close, no alert after the window has gone, nothing written.
TEST(BootRun, ClosingDuringTheDownloadEndsTheRunWithoutAnotherWord) {
  ControllerRig rig(2, boot(2, "41"));
  std::atomic<bool> quitting{false};
  rig.server.setCancel(&quitting);
  // The reply takes two minutes while pumpUntil gives up after 20 seconds, so the run cannot
  // settle in time by waiting for this answer.
  rig.http.serve("/ver_info/Velmora5/check_version.txt",
                 vkr_test::LocalHttpServer::Reply::slow("Q-612D_DR,41,20240517\n",
                                                        std::chrono::minutes(2)));
  rig.controller->init();
  rig.controller->awakeFromNib();
  rig.controller->polingTimerExpired();
  ASSERT_TRUE(rig.controller->busy());
  rig.controller->windowShouldClose();
  EXPECT_TRUE(rig.ui.terminated);
  // As the program does once its window has gone: the running request is cut short.
  quitting = true;
  ASSERT_TRUE(rig.pumpUntil([&] { return !rig.controller->busy(); }));
  EXPECT_TRUE(rig.ui.alerts.empty());
  // Comparing the whole list rules out a second failure report from the worker after the one that
  // the close has sent.
  EXPECT_EQ(rig.reports, (std::vector<ProcNotification>{{ProcMessage::ResultClientExecute, true},
                                                        {ProcMessage::ResultFirmDownload, false}}));
  EXPECT_TRUE(rig.programLines().empty());
}

TEST(ManualRun, AQ314DRWithRadioFilesAndAMainWithoutVersionFileEndsWithShutDown) {
  ControllerRig rig(11, HandOver{});
  rig.controller->init();
  rig.controller->awakeFromNib();
  ASSERT_TRUE(rig.tickAndSettle());
  // The paths are in the order main, application, loader, updater. The main file gets no version
  // file on purpose.
  const FirmwarePaths files{
      rig.file("MS20300.dlf", lineFile("P0000F")), rig.file("MS20RFA.dlf", lineFile("P0001F")),
      rig.file("MS20RFL.dlf", lineFile("P0003F")), rig.file("MS20RFU.dlf", lineFile("P0001F"))};
  rig.controller->onSetupClick();
  // The sheet is answered in two steps: this call checks the combination and says whether it is
  // accepted, then onSetupDialogDidClosed tells the controller that the sheet has gone. Start
  // comes after both.
  ASSERT_TRUE(rig.controller->onSetupOkClick(files));
  rig.controller->onSetupDialogDidClosed(1);
  rig.controller->onStartClick();
  EXPECT_EQ(rig.ui.view.mainLabel.id, "50014");
  ASSERT_TRUE(rig.pumpUntil([&] { return rig.ui.view.mainLabel.id == "50015"; }));
  // P0000F is missing because a main file without a version file is left out on this meter when
  // radio files are chosen; only the three radio files are written before H00000.
  EXPECT_EQ(rig.programLines(), (std::vector<std::string>{"P0001F", "P0003F", "P0001F", "H00000"}));
  EXPECT_FALSE(rig.ui.view.setup.enabled);
  EXPECT_FALSE(rig.ui.view.start.enabled);
  EXPECT_TRUE(rig.ui.view.quit.enabled);
  // After a success the poll stays off and Quit is what remains; after a failed write it is
  // switched on again for another try.
  EXPECT_FALSE(rig.controller->polingTimerEnabled());
  // No companion file gave a version: no version text (and no date of no date).
  EXPECT_EQ(rig.ui.view.versionLabel, flasher::Text{});
  // Nothing downloaded is deleted in manual mode.
  EXPECT_TRUE(std::filesystem::exists(files.main));
}

TEST(ManualRun, AQ314DRELWithRadioFilesWritesOnlyTheMain) {
  ControllerRig rig(12, HandOver{});
  rig.controller->init();
  rig.controller->awakeFromNib();
  ASSERT_TRUE(rig.tickAndSettle());
  const auto main = rig.file("MS20300.dlf", lineFile("P0000F"));
  // Version files with CRLF line ends are read just like those with plain line feeds elsewhere in
  // these tests.
  rig.file("MS20300.ver", "30\r\n\r\n20240517\r\n");
  ASSERT_TRUE(
      rig.controller->onSetupOkClick({main, rig.file("MS20RFA.dlf", lineFile("P0001F")), "", ""}));
  rig.controller->onSetupDialogDidClosed(1);
  rig.controller->onStartClick();
  ASSERT_TRUE(rig.pumpUntil([&] { return rig.ui.view.mainLabel.id == "50015"; }));
  // The chosen radio application is accepted by the sheet but not written to this meter, and the
  // label accordingly shows 30 without a radio part.
  EXPECT_EQ(rig.programLines(), (std::vector<std::string>{"P0000F", "H00000"}));
  EXPECT_EQ(rig.ui.view.versionLabel, (flasher::Text{"50017", {"30", "2024/05/17"}}));
}

TEST(ManualRun, AFailedWriteShowsTheWritersErrorAndThePollRunsAgain) {
  ControllerRig rig(2, HandOver{});
  rig.controller->init();
  rig.controller->awakeFromNib();
  ASSERT_TRUE(rig.tickAndSettle());
  metersim::FirmwareBehaviour fw;
  fw.eraseFails = true;
  rig.meter.meter.setFirmwareBehaviour(fw);
  ASSERT_TRUE(
      rig.controller->onSetupOkClick({rig.file("MW20410.dlf", lineFile("P0000F")), "", "", ""}));
  rig.file("MW20410.ver", "41\r\n\r\n20240517\r\n");
  rig.controller->onSetupDialogDidClosed(1);
  rig.controller->onStartClick();
  ASSERT_TRUE(rig.pumpUntil([&] { return rig.ui.view.mainLabel.id == "50101"; }));
  // Two different texts tell of the failure: the alert carries the writer's own reason, here the
  // erase, and the main label says which meter's update failed.
  EXPECT_EQ(rig.ui.alerts, std::vector<std::string>{"50107"});
  EXPECT_EQ(rig.ui.view.mainLabel.args, std::vector<std::string>{"Q-612D/DR"});
  // The failure text stands alone: the new version is not in the meter.
  EXPECT_EQ(rig.ui.view.versionLabel, flasher::Text{});
  EXPECT_TRUE(rig.controller->polingTimerEnabled());
}

TEST(ManualRun, NoPollStartsWhileAnAlertIsUp) {
  ControllerRig rig(2, HandOver{});
  rig.controller->init();
  rig.controller->awakeFromNib();
  ASSERT_TRUE(rig.tickAndSettle());
  // A file that does not fit the meter: Start alerts "50103"; the timer fires inside the
  // alert's modal loop.
  ASSERT_TRUE(
      rig.controller->onSetupOkClick({rig.file("MS20300.dlf", lineFile("P0000F")), "", "", ""}));
  rig.controller->onSetupDialogDidClosed(1);
  // Starts as true so that the test also fails if the alert never comes and the block below is not
  // run.
  bool startedInside = true;
  rig.ui.duringAlert = [&] {
    rig.controller->polingTimerExpired();
    startedInside = rig.controller->busy();
  };
  // The alert is raised inside this call, so the nested tick has already happened when it returns
  // and no pumping is needed.
  rig.controller->onStartClick();
  EXPECT_EQ(rig.ui.alerts, std::vector<std::string>{"50103"});
  EXPECT_FALSE(startedInside);
  EXPECT_TRUE(rig.controller->polingTimerEnabled());
}

TEST(ManualRun, TheVersionLabelShowsTheCompanionFiles) {
  ControllerRig rig(11, HandOver{});
  rig.controller->init();
  rig.controller->awakeFromNib();
  ASSERT_TRUE(rig.tickAndSettle());
  EXPECT_EQ(rig.ui.view.title, (flasher::Text{"50000", {"Q-314DR"}}));
  // Without a version file the label stays empty although the meter is identified.
  EXPECT_EQ(rig.ui.view.versionLabel, flasher::Text{});
  const auto main = rig.file("MS20300.dlf", lineFile("P0000F"));
  rig.file("MS20300.ver", "30\n\n20240517\n");
  const auto app = rig.file("MS20RFA.dlf", lineFile("P0001F"));
  // A radio version file uses its second line, which is empty in a main one: class 03, release
  // 0106, then the date.
  rig.file("MS20RFA.ver", "03\n0106\n20240518\n");
  ASSERT_TRUE(rig.controller->onSetupOkClick({main, app, "", ""}));
  rig.controller->onSetupDialogDidClosed(1);
  // The label takes up the chosen files with the next completed poll, which also supplies the
  // version in the meter.
  ASSERT_TRUE(rig.tickAndSettle());
  // Current version first, then the new one: hexadecimal 0105 is 261 and 0106 is 262. The date is
  // the main file's 17 May, not the application's 18 May.
  EXPECT_EQ(rig.ui.view.versionLabel,
            (flasher::Text{"50016", {"17_03.261", "30_03.262", "2024/05/17"}}));
}

// Main and application may be chosen alone or together. Loader and updater are accepted only as a
// pair, and only with the application: main with that pair but no application is refused.
TEST(ManualSetup, AcceptsTheCombinationsOfTheSheet) {
  const struct {
    FirmwarePaths p;
    bool ok;
  } cases[] = {{{"m", "", "", ""}, true},    {{"m", "a", "", ""}, true},
               {{"", "a", "", ""}, true},    {{"m", "a", "l", "u"}, true},
               {{"m", "a", "l", ""}, false}, {{"m", "a", "", "u"}, false},
               {{"m", "", "l", "u"}, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.p.main + c.p.application + c.p.loader + c.p.loaderUpdater);
    EXPECT_EQ(flasher::setupCombinationAccepted(c.p), c.ok);
  }
}

// An empty result means that the files fit; otherwise it is the id of the alert to show.
// Lower-case names pass, a loader name ending in A instead of L does not. On a radio model a main
// file of another name is refused only when it has a new version. No main file at all, or no
// model, is refused for the meters tried here.
TEST(ManualSetup, ChecksTheFileNamesAgainstTheMeter) {
  const struct {
    const char* model;
    bool radio;
    FirmwarePaths p;
    const char* newVersion;
    const char* result;
  } cases[] = {
      {"Q-314DR",
       true,
       {"/f/ms20x.dlf", "/f/ms20xa.dlf", "/f/ms20xl.dlf", "/f/ms20xu.dlf"},
       "30",
       ""},
      {"Q-314DR",
       true,
       {"/f/MS20X.dlf", "/f/MS20XA.dlf", "/f/MS20XA.dlf", "/f/MS20XU.dlf"},
       "",
       "50103"},
      {"Q-314DR", true, {"/f/other.dlf", "", "", ""}, "", ""},
      {"Q-314DR", true, {"/f/other.dlf", "", "", ""}, "30", "50103"},
      {"Q-612CINE", false, {"/f/mw736402x.dlf", "", "", ""}, "", ""},
      {"Q-612CINE", false, {"/f/MW7364.dlf", "", "", ""}, "", "50103"},
      {"Q-612D/DR", false, {"", "", "", ""}, "", "50103"},
      {"Q-905D", false, {"/f/MV20.dlf", "", "", ""}, "", ""},
      {"", false, {"/f/MW20.dlf", "", "", ""}, "", "50103"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.model) + " " + c.p.main + " " + c.p.loader);
    EXPECT_EQ(flasher::checkModelFor(c.model, c.radio, c.p, c.newVersion), c.result);
  }
}

TEST(ManualSetup, VersionFilesAndDates) {
  vkr_test::TempDir tmp("velflash-ver");
  std::ofstream(tmp / "A.ver") << "30\n\n20240517\n";
  std::ofstream(tmp / "B.ver") << "30\n20240517\n";
  // No .dlf file exists in this folder: only the name is used, with its extension exchanged for
  // .ver.
  const auto a = flasher::readMainVersionFile((tmp / "A.dlf").string());
  EXPECT_EQ(a.version, "30");
  EXPECT_EQ(a.date, "20240517");
  EXPECT_TRUE(a.hasVersion);
  // Without the empty second line the date moves up to line two, and the file counts as having no
  // version.
  EXPECT_FALSE(flasher::readMainVersionFile((tmp / "B.dlf").string()).hasVersion);
  EXPECT_EQ(flasher::readMainVersionFile((tmp / "none.dlf").string()).version, "");
  // Only a real date of eight digits is reformatted. A text that is too short, 30 February or a
  // letter among the digits comes back unchanged, and an empty text gives 1970/01/01.
  for (auto [in, out] : {std::pair<std::string, std::string>{"", "1970/01/01"},
                         {"20240517", "2024/05/17"},
                         {"2024051", "2024051"},
                         {"20240230", "20240230"},
                         {"2024x517", "2024x517"}})
    EXPECT_EQ(flasher::getVDate(in, flasher::plainDate), out) << in;
  // A start beyond the end gives an empty text instead of an exception, and a length that is too
  // large is cut to what is there: from position 3 of 03.01 only 01 is left.
  EXPECT_EQ(flasher::cut("03", 3, 4), "");
  EXPECT_EQ(flasher::cut("03.01", 3, 4), "01");
}

TEST(EndToEnd, ABootRunReportsToVelmoraOverTheChannel) {
  // Velmora's side: the channel's server in a private folder of the test's own.
  vkr_test::TempDir runtime("velflash-ipc");
  std::filesystem::permissions(runtime.path(), std::filesystem::perms::owner_all);
  std::mutex lock;
  std::condition_variable arrived;
  std::vector<ProcNotification> received;
  // Reports may arrive on another thread than the test's, so the list is only touched under the
  // lock, and each arrival wakes the wait further down.
  platform::ProcChannelServer velmora([&](const ProcNotification& n) {
    std::lock_guard guard(lock);
    received.push_back(n);
    arrived.notify_all();
  });
  ASSERT_EQ(velmora.start(runtime.path()), platform::ProcChannelServer::Start::Listening);

  ControllerRig rig(12, boot(12, "30"));
  metersim::FirmwareBehaviour fw;
  // Once the main firmware has been written, the simulated meter answers G00001 with 0030, which
  // the version query at the end reads as 30.
  fw.afterWrite["P0000F"] = {{"G00001", "0030"}};
  rig.meter.meter.setFirmwareBehaviour(fw);
  rig.forward = [&](const ProcNotification& n) { platform::sendProcMessage(n, runtime.path()); };
  rig.controller->init();
  rig.controller->awakeFromNib();
  rig.controller->polingTimerExpired();
  ASSERT_TRUE(rig.pumpUntil([&] { return rig.ui.view.ok.visible; }));
  EXPECT_EQ(rig.ui.view.mainLabel, (flasher::Text{"50015", {"Q-314DR-EL"}}));
  rig.controller->onOkClick();
  ASSERT_TRUE(rig.ui.terminated);

  // Waiting releases the lock, so the server's callback can still add to the list. The condition
  // looks at the size, so reports that came in before the wait count too.
  std::unique_lock guard(lock);
  ASSERT_TRUE(
      arrived.wait_for(guard, std::chrono::seconds(10), [&] { return received.size() >= 3; }));
  EXPECT_EQ(received, (std::vector<ProcNotification>{{ProcMessage::ResultClientExecute, true},
                                                     {ProcMessage::ResultFileDownload, true},
                                                     {ProcMessage::ResultFirmDownload, true}}));
  // The meter link is free again and the meter reports its new version.
  std::string model, version, rfClass, rfRelease;
  // The link has to be found again before the version can be asked for, which works only if the
  // run has let go of it.
  ASSERT_TRUE(rig.meter.downloader.driverCheck());
  ASSERT_TRUE(rig.meter.downloader.getCurrentVersion(model, version, rfClass, rfRelease));
  EXPECT_EQ(version, "30");
  EXPECT_TRUE(std::filesystem::is_empty(rig.tmp / "downloads"));
}
