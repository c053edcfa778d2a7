// The suite's own update, end to end with the built programs: the running Velmora.app checks a
// server of the test's own on 127.0.0.1, offers the newer release, and its update button hands
// over to Velupdate.app, which downloads the signed release, asks Velmora to quit, replaces
// the installed bundles and starts Velmora again, now the new release. And the same offer
// while Velmora cannot quit: Velupdate gives up, and nothing installed changes.
#include "ProgramDriver.h"

#include "ChildProcess.h"
#include "FolderFiles.h"
#include "LocalHttpServer.h"
#include "TempDir.h"
#include "TestBundles.h"
#include "platform/Preferences.h"
#include "platform/ProgramLock.h"
#include "suite/ConfigurationKeys.h"
#include "suite/SuitePaths.h"
#include "suite/TestHooks.h"
#include "updater/BundleManifest.h"

#include <gtest/gtest.h>

#include <csignal>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const fs::path kBuilt = fs::path(VELMORA_BINARY_DIR) / "bundles";
const std::string kNewRelease = "5.03";
const std::string kOlderRelease = "4.00";
const std::string kNewReleaseDate = "20240131";
using e2e::kStartBound;
using e2e::kVelmoraTitle;
const std::string kVelupdateTitle = "Velupdate";
// Velupdate's download, unpacking and check of the release (the sanitized Velmora alone is
// tens of megabytes), then its wait for Velmora.
constexpr auto kRunBound = 240s;

std::string zipOf(const fs::path& bundle) {
  const fs::path archive = bundle.parent_path() / (bundle.stem().string() + ".zip");
  vkr_test::writeZip(archive, vkr_test::zipMembersOf(bundle));
  return vkr_test::readFile(archive);
}

std::string domainString(const char* key) {
  return e2e::domainString(suite::kVelmoraDomain, key);
}

// The installed release of this build, a newer signed one on the server, and Velmora's
// domain pointing at the server with the application's update notice on.
struct UpdateRig {
  // archives: the server has the release's archives too (not needed for a refused release).
  explicit UpdateRig(bool archives = true) {
    const fs::path keyFile = home.home() / "trusted.pem";
    vkr_test::writeFile(keyFile, key.publicPem());
    ::setenv("VELUPDATE_TEST_TRUSTED_KEY", keyFile.c_str(), 1);
    ::unsetenv("QT_QPA_PLATFORM");

    fs::create_directories(install.folder);
    for (const auto* bundle : {"Velmora.app", "Velflash.app", "Velupdate.app"})
      fs::copy(kBuilt / bundle, install.folder / bundle, fs::copy_options::recursive);

    // The release: this build's Velmora and Velupdate, signed as the new release; the programs
    // take their release from the signed manifest.
    staging = home.home() / "staging";
    offer(kNewRelease, archives);
    fs::create_directories(home.home() / "Downloads");

    platform::Preferences velmora(suite::kVelmoraDomain);
    velmora.setPersistentDomain({{suite::keys::BaseURL, server.url()},
                                 {suite::keys::VkrUpdateNotificationSettings, true},
                                 {suite::keys::FirmwareUpdateNotificationSettings, false},
                                 {"ProfileLibrarySort", 2}},
                                suite::kVelmoraDomain);
    oldRelease = e2e::treeListing(install.folder);
  }
  ~UpdateRig() { ::unsetenv("VELUPDATE_TEST_TRUSTED_KEY"); }

  // The server offers this build's Velmora and Velupdate signed as the release.
  void offer(const std::string& release, bool archives) {
    fs::remove_all(staging);
    fs::create_directories(staging);
    for (const auto* bundle : {"Velmora.app", "Velupdate.app"}) {
      fs::copy(kBuilt / bundle, staging / bundle, fs::copy_options::recursive);
      EXPECT_EQ(updater::signBundle(staging / bundle, release, key), "");
    }
    server.serve("/ver_info/Velmora5/check_version.txt",
                 "APLM," + release + "," + kNewReleaseDate + "\n");
    if (!archives) return;
    server.serve("/ver_info/Velmora5/APLM/" + release + "/file_list.txt",
                 "release\nfiles/" + release +
                     "\n[Files]\n1,Velmora.zip\n2,Velupdate.zip\n[Status]\n");
    server.serve("/files/" + release + "/Velmora.zip", zipOf(staging / "Velmora.app"));
    server.serve("/files/" + release + "/Velupdate.zip", zipOf(staging / "Velupdate.app"));
  }

  // Velmora started from the install folder, up to its offer of the new release; the update
  // button is the sheet's first control that takes the focus (no meter: the firmware one is
  // off), and the space bar presses it.
  void startAndAcceptTheOffer() {
    auto start =
        e2e::startVelmoraUntilOffer(install.velmora / "Velmora", home.home() / "velmora.log");
    velmora = std::move(start.process);
    ASSERT_TRUE(start.sheet) << start.failure;
    ASSERT_TRUE(e2e::typeKeys(*start.sheet, {"space"}));
  }

  vkr_test::TempXdgHome home;
  vkr_test::LocalHttpServer server;
  updater::SigningKey key = updater::SigningKey::generate();
  suite::InstallPaths install = suite::InstallPaths::defaults();
  fs::path staging;
  std::string oldRelease;
  std::unique_ptr<vkr_test::ChildProcess> velmora;
};

TEST(AppUpdate, VelmoraHandsOverQuitsAndComesBackAsTheNewRelease) {
  UpdateRig rig;
  ASSERT_NO_FATAL_FAILURE(rig.startAndAcceptTheOffer());
  const auto velupdate = e2e::waitShown(kVelupdateTitle, kStartBound);
  ASSERT_TRUE(velupdate) << "Velupdate did not start";

  // Asked to quit, Velmora ends (and with it its life lock) ...
  EXPECT_EQ(rig.velmora->wait(kRunBound), 0) << vkr_test::readFile(rig.home.home() / "velmora.log");
  // ... is replaced, and is started again: the new release, which writes its own version and
  // build date into its domain at start, over the release date Velupdate wrote there. (The
  // first Velmora has ended, so its window is gone; the X server may give the new one the
  // same id.)
  const auto relaunched = e2e::waitShown(kVelmoraTitle, kStartBound);
  ASSERT_TRUE(relaunched) << "Velmora was not started again; "
                          << vkr_test::readFile(rig.home.home() / "velmora.log") << "\n"
                          << e2e::treeListing(rig.install.folder);
  EXPECT_TRUE(e2e::waitUntil([] {
    return domainString(suite::keys::VkrSoftwareUpdateDate) == VELMORA_BUILD_DATE;
  })) << domainString(suite::keys::VkrSoftwareUpdateDate);
  EXPECT_EQ(domainString(suite::keys::VkrSoftwareInstallVersion), kNewRelease);
  EXPECT_NE(vkr_test::readFile(rig.install.velmora / "_signature/manifest")
                .find("\nversion " + kNewRelease + "\n"),
            std::string::npos);
  // Nothing of the download is left in the download folder.
  EXPECT_TRUE(vkr_test::folderNames(rig.home.home() / "Downloads").empty());
  EXPECT_EQ(vkr_test::folderNames(rig.install.folder),
            (std::set<std::string>{"Velmora.app", "Velflash.app", "Velupdate.app"}));
  EXPECT_TRUE(platform::ProgramLock::isHeld(platform::kVelmoraLockName));

  // The relaunched Velmora is no child of ours: it is ended through its window.
  const auto pid = e2e::windowProcess(*relaunched);
  ASSERT_TRUE(pid);
  ASSERT_TRUE(e2e::closeWindow(*relaunched));
  EXPECT_TRUE(e2e::waitUntil([&] { return e2e::processEnded(*pid); }, 30s));
  if (const auto window = e2e::waitShown(kVelupdateTitle, 1s)) e2e::closeWindow(*window);
}

TEST(AppUpdate, AVelmoraThatDoesNotQuitKeepsItsRelease) {
  UpdateRig rig;
  ASSERT_NO_FATAL_FAILURE(rig.startAndAcceptTheOffer());
  const auto velupdate = e2e::waitShown(kVelupdateTitle, kStartBound);
  ASSERT_TRUE(velupdate) << "Velupdate did not start";
  const auto velupdatePid = e2e::windowProcess(*velupdate);
  ASSERT_TRUE(velupdatePid);
  // Velmora hangs: it keeps its life lock and never takes the shutdown request. It goes on
  // however the test ends, so that it can take the test's end signal.
  ASSERT_EQ(::kill(rig.velmora->pid(), SIGSTOP), 0);
  const std::unique_ptr<pid_t, void (*)(pid_t*)> resume(new pid_t(rig.velmora->pid()),
                                                        [](pid_t* pid) {
                                                          ::kill(*pid, SIGCONT);
                                                          delete pid;
                                                        });

  // Velupdate gives up with its alert (it has no title); once it is closed, Velupdate ends.
  const auto alert = e2e::waitAlertOf(*velupdatePid, kRunBound, {*velupdate});
  ASSERT_TRUE(alert) << "no alert";
  EXPECT_TRUE(platform::ProgramLock::isHeld(platform::kVelmoraLockName));
  EXPECT_EQ(e2e::treeListing(rig.install.folder), rig.oldRelease);
  ASSERT_TRUE(e2e::closeWindow(*alert));
  EXPECT_TRUE(e2e::waitUntil([&] { return e2e::processEnded(*velupdatePid); }, 30s));

  EXPECT_EQ(e2e::treeListing(rig.install.folder), rig.oldRelease);
  EXPECT_NE(domainString(suite::keys::VkrSoftwareInstallVersion), kNewRelease);
}

// Signed 5.03 installed and Velmora started from it: Velmora records 5.03 (the release its
// signed manifest names, not the build's project version), offers nothing while the server
// has 5.03, and a signed 4.00 that the server then offers is refused by Velupdate with its own
// message; nothing installed changes.
TEST(AppUpdate, AnOlderSignedReleaseIsRefusedOnceTheNewerOneIsInstalled) {
  UpdateRig rig(false);
  for (const auto* bundle : {"Velmora.app", "Velupdate.app"}) {
    fs::remove_all(rig.install.folder / bundle);
    fs::copy(rig.staging / bundle, rig.install.folder / bundle, fs::copy_options::recursive);
  }
  const std::string installed = e2e::treeListing(rig.install.folder);
  const fs::path alertLog = rig.home.home() / "alerts.log";

  vkr_test::ChildProcess::Options options;
  options.output = rig.home.home() / "velmora.log";
  vkr_test::ChildProcess velmora({(rig.install.velmora / "Velmora").string()}, options);
  const auto window = e2e::waitShown(kVelmoraTitle, kStartBound);
  ASSERT_TRUE(window) << vkr_test::readFile(options.output);
  EXPECT_TRUE(e2e::waitUntil(
      [] { return domainString(suite::keys::VkrSoftwareUpdateDate) == VELMORA_BUILD_DATE; }));
  EXPECT_EQ(domainString(suite::keys::VkrSoftwareInstallVersion), kNewRelease);
  // Its automatic check reads the list, which has the installed release: no offer. (An offer
  // comes within a second or two of the list's arrival; the wait is a bound on its absence.)
  ASSERT_TRUE(e2e::waitUntil([&] {
    for (const auto& request : rig.server.requests())
      if (request.target == "/ver_info/Velmora5/check_version.txt") return true;
    return false;
  }));
  EXPECT_FALSE(e2e::waitShown(e2e::kUpdateSheetTitle, 10s)) << "5.03 offered over itself";
  ASSERT_TRUE(e2e::closeWindow(*window));
  EXPECT_EQ(velmora.wait(60s), 0);

  // The server now has a signed 4.00; Velupdate, started as Velmora starts it, refuses it.
  rig.offer(kOlderRelease, true);
  vkr_test::ChildProcess::Options updateOptions;
  updateOptions.output = rig.home.home() / "velupdate.log";
  updateOptions.setEnv = {{suite::kTestAlertLogVariable, alertLog.string()}};
  vkr_test::ChildProcess velupdate({(rig.install.velupdate / "Velupdate").string()},
                                   updateOptions);
  const auto updateWindow = e2e::waitShown(kVelupdateTitle, kStartBound);
  ASSERT_TRUE(updateWindow) << vkr_test::readFile(updateOptions.output);
  const auto alert = e2e::waitAlertOf(velupdate.pid(), kRunBound, {*updateWindow});
  ASSERT_TRUE(alert) << vkr_test::readFile(updateOptions.output);
  EXPECT_EQ(vkr_test::readFile(alertLog), "40108\n");
  ASSERT_TRUE(e2e::closeWindow(*alert));
  EXPECT_TRUE(velupdate.wait(60s).has_value());
  EXPECT_EQ(e2e::treeListing(rig.install.folder), installed);
  EXPECT_EQ(domainString(suite::keys::VkrSoftwareInstallVersion), kNewRelease);
  EXPECT_TRUE(vkr_test::folderNames(rig.home.home() / "Downloads").empty());
}

}  // namespace
