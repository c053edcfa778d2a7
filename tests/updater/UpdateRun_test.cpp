/*
 * Drives whole update runs on real bundle folders in a temporary home, with the download, the
 * alerts, the window and the ports to other processes replaced by recorders. The run works on a
 * thread of its own and posts blocks to the main thread, whose part the test plays by running them
 * from mainThread. A test sets its switches, calls makeRun and start, pumps the blocks until the
 * run settles, and then compares what was recorded with the files and preferences on disk. The
 * later tests stop or destroy the run at chosen moments instead.
 */
#include "updater/UpdateRun.h"

#include "platform/ManualMainThread.h"
#include "platform/Preferences.h"
#include "platform/RecordingAlert.h"
#include "suite/ConfigurationKeys.h"

#include "FakeDownloader.h"
#include "FolderFiles.h"
#include "TempDir.h"
#include "TestBundles.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace {

namespace fs = std::filesystem;
using platform::ProcMessage;
using platform::ProcNotification;
using namespace std::chrono_literals;

// The starting values differ from what a run sets, so a test can tell a text that was cleared to
// "" from one never touched, which stays "-". There is no lock, so the setters have to be called
// on the test's own thread.
class RecordingView : public updater::UpdateView {
public:
  std::vector<std::string> stages;
  std::string version = "-", date = "-";
  int minimum = -1, maximum = -1;
  std::vector<int> progress;
  bool cancelEnabled = true, finished = false;

  void setStageText(const std::string& id) override { stages.push_back(id); }
  void setVersionText(const std::string& v, const std::string& d) override {
    version = v;
    date = d;
  }
  void initProgress(int lo, int hi) override {
    minimum = lo;
    maximum = hi;
  }
  void setProgress(int value) override { progress.push_back(value); }
  void setCancelEnabled(bool enabled) override { cancelEnabled = enabled; }
  void showFinished() override { finished = true; }
};

class UpdateRunTest : public ::testing::Test {
public:
  // home stays first, since the paths and preferences below are built from it as the fixture is
  // constructed.
  vkr_test::TempXdgHome home;
  platform::ManualMainThread mainThread;
  platform::RecordingAlert alert;
  platform::MainThread* formerMain = nullptr;
  platform::Alert* formerAlert = nullptr;
  vkr_test::FakeDownloader downloader;
  RecordingView view;
  fs::path folder = home.home() / "Install";
  fs::path downloads = home.home() / "Downloads";
  platform::Preferences preferences{suite::kVelmoraDomain, home.configHome() / "BRIVANT"};

  // Ports: what the run sent, how often it looked for Velmora, what it launched.
  std::mutex mutex;
  // sent, checks and launched are written by the ports under the mutex, because the run may call
  // them from its worker.
  std::vector<ProcNotification> sent;
  int checks = 0;
  int goneAtCheck = 3;  // 0: never
  std::vector<fs::path> launched;
  bool quit = false;
  // The installation fails once, at the Swapping step of this bundle. An empty path means no
  // failure.
  fs::path failMoveTo;
  bool writeDuringMoves = false;

  void SetUp() override {
    // install hands back the former object, which TearDown puts in place again, so no pointer to
    // this fixture's members outlives the test.
    formerMain = platform::MainThread::install(&mainThread);
    formerAlert = platform::Alert::install(&alert);
    for (const char* name : {"Velmora.app", "Velupdate.app"}) {
      vkr_test::makeBundle(folder, name);
      // makeBundle writes the same bytes into both folders, so this marker file is what tells the
      // old release from the new one.
      vkr_test::writeFile(folder / name / "release", "old");
      vkr_test::makeBundle(downloads, name);
      vkr_test::writeFile(downloads / name / "release", "new");
      downloader.bundles.push_back(downloads / name);
    }
    // ProfileLibrarySort has nothing to do with updates; it is there to show that a run leaves
    // other keys alone.
    preferences.setPersistentDomain(
        {{suite::keys::VkrSoftwareInstallFolder, folder.string()},
         {suite::keys::VkrSoftwareFullPath, (folder / "Velmora.app").string()},
         {suite::keys::VkrSoftwareInstallVersion, "5.01"},
         {suite::keys::VkrSoftwareUpdateDate, "20231201"},
         {"ProfileLibrarySort", 2}},
        suite::kVelmoraDomain);
  }
  void TearDown() override {
    platform::MainThread::install(formerMain);
    platform::Alert::install(formerAlert);
  }

  // The ports capture this fixture, so a run must not outlive it. The short interval keeps even
  // ten failed checks to some milliseconds, and the run is already announced when it is returned.
  std::unique_ptr<updater::UpdateRun> makeRun() {
    updater::UpdateRunSettings settings;
    settings.shutdownChecks = 10;
    settings.shutdownCheckInterval = 1ms;
    settings.velmoraDomain = suite::kVelmoraDomain;
    settings.preferencesRoot = home.configHome() / "BRIVANT";
    settings.ownBundle = folder / "Velupdate.app";
    settings.defaultInstallFolder = home.home() / "DefaultInstall";
    updater::UpdateRunPorts ports;
    ports.send = [this](const ProcNotification& n) {
      std::lock_guard lock(mutex);
      sent.push_back(n);
    };
    ports.isVkrProcessTerminated = [this] {
      std::lock_guard lock(mutex);
      ++checks;
      // The count goes up before the comparison, so with goneAtCheck at 3 the answers are false,
      // false, true.
      return goneAtCheck != 0 && checks >= goneAtCheck;
    };
    ports.launch = [this](const fs::path& bundle) {
      std::lock_guard lock(mutex);
      launched.push_back(bundle);
      return true;
    };
    ports.quit = [this] { quit = true; };
    ports.installStep = [this](updater::InstallStep step,
                               const fs::path& item) -> std::error_code {
      // Velmora, on its way out, stores a setting while the bundles are moved.
      if (writeDuringMoves)
        platform::Preferences(suite::kVelmoraDomain, home.configHome() / "BRIVANT")
            .updatePersistentDomain(suite::kVelmoraDomain, [](auto& d) { d["SavedLate"] = 1; });
      if (step == updater::InstallStep::Swapping && !failMoveTo.empty() && item == failMoveTo) {
        // Cleared before the error is returned, so that later steps on the same bundle, such as
        // undoing the installation, are not failed as well.
        failMoveTo.clear();
        return std::make_error_code(std::errc::io_error);
      }
      return {};
    };
    auto run = std::make_unique<updater::UpdateRun>(settings, downloader, view, ports);
    run->announce();
    return run;
  }
  // Runs the main thread until the run has finished or quit.
  void runUntilSettled(updater::UpdateRun& run) {
    // A run that gets stuck ends the loop here, and the test then fails on its expectations
    // instead of hanging.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    // finished() alone is not enough, because the worker can be done while its changes to the
    // window still wait in the queue. A run that gives up calls quit and never shows the finished
    // window, hence the separate way out.
    while (!quit && !(run.finished() && mainThread.pending() == 0 && view.finished) &&
           std::chrono::steady_clock::now() < deadline)
      mainThread.runNext(10ms);
    mainThread.drain();
  }
  // Returns a copy made under the lock, as the worker may still be sending.
  std::vector<ProcNotification> sentSoFar() {
    std::lock_guard lock(mutex);
    return sent;
  }
  std::string release(const char* name) { return vkr_test::readFile(folder / name / "release"); }
};

const ProcNotification kStarted{ProcMessage::ResultClientExecute, true};
const ProcNotification kDownloaded{ProcMessage::ResultFileDownload, true};
const ProcNotification kDownloadFailed{ProcMessage::ResultFileDownload, false};
const ProcNotification kShutDown{ProcMessage::RequestShutDown, true};

TEST_F(UpdateRunTest, InstallsWritesOnlyTheVersionKeysRelaunchesAndReportsOk) {
  writeDuringMoves = true;
  auto run = makeRun();
  run->start();
  runUntilSettled(*run);
  ASSERT_TRUE(run->finished());
  EXPECT_EQ(downloader.initialized, 1);
  // The whole lists of stages and progress values are compared, repeats included, so one call too
  // many or too few fails the test.
  EXPECT_EQ(view.stages, (std::vector<std::string>{"40004", "40005", "40005", "40008"}));
  EXPECT_EQ(view.version, "5.02");
  EXPECT_EQ(view.date, "20240131");
  EXPECT_FALSE(view.cancelEnabled);
  EXPECT_TRUE(view.finished);
  // Velmora gone at the third check: the wait ends there and the bar shows 2.
  EXPECT_EQ(checks, 3);
  EXPECT_EQ(view.maximum, 4);
  EXPECT_EQ(view.progress, (std::vector<int>{1, 2, 2, 3, 4}));
  EXPECT_EQ(release("Velmora.app"), "new");
  EXPECT_EQ(release("Velupdate.app"), "new");
  EXPECT_FALSE(fs::exists(folder / "Velupdate.oldapp"));
  EXPECT_EQ(launched, (std::vector<fs::path>{folder / "Velmora.app"}));

  // Two keys changed by the run, one left from SetUp and one stored during the moves must all be
  // there together.
  const auto domain = preferences.persistentDomainForName(suite::kVelmoraDomain);
  EXPECT_EQ(domain.at(suite::keys::VkrSoftwareInstallVersion), "5.02");
  EXPECT_EQ(domain.at(suite::keys::VkrSoftwareUpdateDate), "20240131");
  EXPECT_EQ(domain.at("ProfileLibrarySort"), 2);
  EXPECT_EQ(domain.at("SavedLate"), 1);
  EXPECT_TRUE(alert.requests().empty());

  // The result of the update is sent only on this click, after the window has shown the end.
  run->onOkClick();
  EXPECT_TRUE(quit);
  EXPECT_EQ(sentSoFar(),
            (std::vector<ProcNotification>{
                kStarted, kDownloaded, kShutDown, {ProcMessage::ResultFileUpdate, true}}));
}

TEST_F(UpdateRunTest, VelmoraThatNeverQuitsGetsExactlyTenChecksAndNothingChanges) {
  goneAtCheck = 0;
  auto run = makeRun();
  run->start();
  runUntilSettled(*run);
  EXPECT_TRUE(quit);
  // Ten is shutdownChecks from makeRun: the run stops asking after the last one.
  EXPECT_EQ(checks, 10);
  ASSERT_EQ(alert.requests().size(), 1u);
  EXPECT_EQ(alert.requests()[0].messageId, "40100");
  // The download itself succeeded and was reported so. Giving up on Velmora is then reported as a
  // failed ResultFileDownload, and no ResultFileUpdate follows.
  EXPECT_EQ(sentSoFar(),
            (std::vector<ProcNotification>{kStarted, kDownloaded, kShutDown, kDownloadFailed}));
  EXPECT_EQ(release("Velmora.app"), "old");
  EXPECT_EQ(release("Velupdate.app"), "old");
  EXPECT_TRUE(launched.empty());
  EXPECT_EQ(preferences.persistentDomainForName(suite::kVelmoraDomain)
                .at(suite::keys::VkrSoftwareInstallVersion),
            "5.01");
}

TEST_F(UpdateRunTest, FailedDownloadOrEmptyReleaseAlertsReportsNoAndQuits) {
  // The flag doubles as the downloader's result: the first round fails with bundles listed, the
  // second succeeds with an empty list.
  for (const bool emptyList : {false, true}) {
    SCOPED_TRACE(emptyList ? "empty release" : "download failed");
    quit = false;
    // No lock is needed, as the run of the round before was destroyed with its round.
    sent.clear();
    downloader.result = emptyList;
    if (emptyList) downloader.bundles.clear();
    auto run = makeRun();
    run->start();
    runUntilSettled(*run);
    EXPECT_TRUE(quit);
    // The alerts of both rounds pile up in the recorder, so the last one is the one to look at.
    EXPECT_EQ(alert.requests().back().messageId, "40101");
    EXPECT_EQ(alert.requests().back().titleId, "");
    EXPECT_EQ(sentSoFar(), (std::vector<ProcNotification>{kStarted, kDownloadFailed}));
    // Velmora is neither asked to quit nor looked for when there is nothing to install.
    EXPECT_EQ(checks, 0);
  }
  EXPECT_EQ(release("Velmora.app"), "old");
}

TEST_F(UpdateRunTest, FailedSecondMoveShowsTheFailureKeepsTheOldReleaseAndStillRelaunches) {
  // SetUp lists Velmora.app first, so the failure hits the second bundle. That both read "old"
  // below shows the first was put back too.
  failMoveTo = folder / "Velupdate.app";
  auto run = makeRun();
  run->start();
  runUntilSettled(*run);
  ASSERT_TRUE(run->finished());
  EXPECT_EQ(view.stages.back(), "40102");
  // Empty and not "-": the run clears the version text on failure.
  EXPECT_EQ(view.version, "");
  EXPECT_EQ(release("Velmora.app"), "old");
  EXPECT_EQ(release("Velupdate.app"), "old");
  EXPECT_EQ(launched, (std::vector<fs::path>{folder / "Velmora.app"}));
  const auto domain = preferences.persistentDomainForName(suite::kVelmoraDomain);
  EXPECT_EQ(domain.at(suite::keys::VkrSoftwareInstallVersion), "5.01");
  EXPECT_EQ(domain.at(suite::keys::VkrSoftwareUpdateDate), "20231201");
  // Closing the window with Cancel after a failed installation reports false.
  run->onCancelClick();
  EXPECT_EQ(sentSoFar().back(), (ProcNotification{ProcMessage::ResultFileUpdate, false}));
}

TEST_F(UpdateRunTest, MissingInstallFolderKeyInstallsIntoTheDefaultFolder) {
  preferences.updatePersistentDomain(suite::kVelmoraDomain, [](auto& d) {
    d.erase(suite::keys::VkrSoftwareInstallFolder);
    d.erase(suite::keys::VkrSoftwareFullPath);
  });
  auto run = makeRun();
  run->start();
  runUntilSettled(*run);
  ASSERT_TRUE(run->finished());
  // SetUp does not create this folder, so the run has to. With the full path missing as well,
  // Velmora is launched from here.
  const auto fallback = home.home() / "DefaultInstall";
  EXPECT_EQ(vkr_test::readFile(fallback / "Velmora.app/release"), "new");
  EXPECT_EQ(launched, (std::vector<fs::path>{fallback / "Velmora.app"}));
}

TEST_F(UpdateRunTest, CancelDuringTheDownloadReportsNoAndQuitsAtOnce) {
  downloader.blockUntilCancelled = true;
  auto run = makeRun();
  run->start();
  mainThread.runNext(10s);  // initialize
  // The click must come while the download is under way, so the test waits until the downloader
  // has been entered.
  ASSERT_TRUE(downloader.waitForDownload());
  run->onCancelClick();
  // Checked before any further block is run: the click itself quits, without waiting for the
  // worker.
  EXPECT_TRUE(quit);
  run.reset();  // the worker ends without touching the window or the files
  mainThread.drain();
  // The cancelled download adds no failed ResultFileDownload of its own.
  EXPECT_EQ(sentSoFar(),
            (std::vector<ProcNotification>{kStarted, {ProcMessage::ResultFileUpdate, false}}));
  EXPECT_TRUE(alert.requests().empty());
  EXPECT_EQ(release("Velmora.app"), "old");
}

TEST_F(UpdateRunTest, ARunThatGoesWhileItsWorkerWaitsForTheMainThreadLetsItGo) {
  auto run = makeRun();
  run->start();
  ASSERT_TRUE(mainThread.waitForPending(1, 10s));  // the worker waits for initialize
  run.reset();  // without the release this joins a worker that waits for this thread
  mainThread.drain();
  // The block still queued when the run went was run by drain but did nothing.
  EXPECT_EQ(downloader.initialized, 0);
  EXPECT_TRUE(view.stages.empty());
}

TEST_F(UpdateRunTest, ChangesStillOnTheirWayWhenTheRunGoesAreDropped) {
  auto run = makeRun();
  run->start();
  ASSERT_TRUE(mainThread.runNext(10s));  // initialize
  // The rest of the run hands the window its changes without waiting for them.
  for (std::size_t blocks = 1; !run->finished(); ++blocks)
    ASSERT_TRUE(mainThread.waitForPending(blocks, 10s));
  // Makes sure there is something left to drop, as otherwise the checks below would pass without
  // proving anything.
  ASSERT_GT(mainThread.pending(), 0u);
  run.reset();
  // Each change would read the freed run here (AddressSanitizer).
  mainThread.drain();
  // This one stage came with the initialize block, the only one run while the run was alive.
  EXPECT_EQ(view.stages, std::vector<std::string>{"40004"});
  EXPECT_FALSE(view.finished);
  EXPECT_TRUE(view.progress.empty());
}

}  // namespace
