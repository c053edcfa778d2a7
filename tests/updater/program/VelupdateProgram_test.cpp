// The built Velupdate.app from start to end: it reports to a stand-in for Velmora's server,
// downloads a signed release from a server of the test's own on 127.0.0.1, asks Velmora to
// quit (the stand-in gives up Velmora's lock), replaces the installed bundles, itself among
// them, writes the version keys and relaunches Velmora.
#include "platform/Preferences.h"
#include "platform/ProcChannel.h"
#include "platform/ProgramLock.h"
#include "suite/ConfigurationKeys.h"
#include "suite/SuitePaths.h"
#include "updater/BundleManifest.h"
#include "updater/ToolRun.h"

#include "FolderFiles.h"
#include "LocalHttpServer.h"
#include "TempDir.h"
#include "TestBundles.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <mutex>

#include <sys/stat.h>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;
using platform::ProcMessage;
using platform::ProcNotification;
using namespace std::chrono_literals;

// The path is fixed when the test is compiled, so it runs the bundle of its own build tree, which
// has to be built first.
const fs::path kBuiltVelupdate = fs::path(VELMORA_BINARY_DIR) / "bundles/Velupdate.app";

// A Velmora bundle whose program only notes, when started, which release it is.
fs::path scriptVelmora(const fs::path& folder, const std::string& release) {
  // The modes are set by hand after each write because the umask would otherwise decide them, and
  // the test checks the installed bundle for 0755.
  const fs::path bundle = folder / "Velmora.app";
  fs::create_directories(bundle / "Resources");
  ::chmod(bundle.c_str(), 0755);
  ::chmod((bundle / "Resources").c_str(), 0755);
  vkr_test::writeFile(bundle / "Resources/release", release);
  ::chmod((bundle / "Resources/release").c_str(), 0644);
  // The script finds its release file through its own path, so the same text works in the staging
  // and the install folder. It writes the note to HOME, where the test looks for it.
  vkr_test::writeFile(
      bundle / "Velmora",
      "#!/bin/sh\ncat \"$(dirname \"$0\")/Resources/release\" > \"$HOME/relaunched\"\n");
  ::chmod((bundle / "Velmora").c_str(), 0755);
  return bundle;
}

// Packs the bundle into an archive beside it (staging/Velmora.app becomes staging/Velmora.zip) and
// returns the archive's bytes. It takes the files as they are at the call, so a bundle has to be
// signed before.
std::string zipOf(const fs::path& bundle) {
  const fs::path archive = bundle.parent_path() / (bundle.stem().string() + ".zip");
  vkr_test::writeZip(archive, vkr_test::zipMembersOf(bundle));
  return vkr_test::readFile(archive);
}

// Checks the condition before the deadline in each round, so one that has come true counts even
// when the time is just over. The mutex is local and the condition variable is never notified: the
// wait is a plain 20 ms pause.
template <typename Pred>
bool waitFor(Pred pred, std::chrono::seconds bound = 240s) {
  std::mutex m;
  std::condition_variable cv;
  const auto deadline = std::chrono::steady_clock::now() + bound;
  std::unique_lock lock(m);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    cv.wait_for(lock, 20ms);  // polls files the other program writes
  }
  return true;
}

TEST(VelupdateProgram, InstallsASignedReleaseAndRelaunchesVelmora) {
  ASSERT_TRUE(fs::exists(kBuiltVelupdate / "Velupdate")) << kBuiltVelupdate;
  vkr_test::TempXdgHome home;
  vkr_test::LocalHttpServer server;
  // One key pair serves both sides: the private half signs the staged bundles, and Velupdate gets
  // the public half as a file named in its environment.
  const auto key = updater::SigningKey::generate();
  const fs::path keyFile = home.home() / "trusted.pem";
  vkr_test::writeFile(keyFile, key.publicPem());
  ::setenv("VELUPDATE_TEST_TRUSTED_KEY", keyFile.c_str(), 1);

  // The release 5.02: the built Velupdate and a new Velmora, signed and zipped.
  const fs::path staging = home.home() / "staging";
  fs::create_directories(staging);
  fs::copy(kBuiltVelupdate, staging / "Velupdate.app", fs::copy_options::recursive);
  // Only the staged copy gets this file, before it is signed. The installed copy is the plain
  // build, so reading "new" there later shows that Velupdate replaced its own bundle.
  vkr_test::writeFile(staging / "Velupdate.app/Resources/release", "new");
  ::chmod((staging / "Velupdate.app/Resources/release").c_str(), 0644);
  scriptVelmora(staging, "new");
  for (const char* name : {"Velmora.app", "Velupdate.app"})
    ASSERT_EQ(updater::signBundle(staging / name, "5.02", key), "");
  server.serve("/ver_info/Velmora5/check_version.txt", "APLM,5.01,20231201\nAPLM,5.02,20240131\n");
  // The second line names the folder of the files: with 1,Velmora.zip it leads to
  // /files/5.02/Velmora.zip, served below.
  server.serve("/ver_info/Velmora5/APLM/5.02/file_list.txt",
               "release\nfiles/5.02\n[Files]\n1,Velmora.zip\n2,Velupdate.zip\n[Status]\n");
  server.serve("/files/5.02/Velmora.zip", zipOf(staging / "Velmora.app"));
  server.serve("/files/5.02/Velupdate.zip", zipOf(staging / "Velupdate.app"));

  fs::create_directories(home.home() / "Downloads");
  // The installed release 5.01, Velupdate run from it.
  const auto install = suite::InstallPaths::defaults();
  fs::create_directories(install.folder);
  fs::copy(kBuiltVelupdate, install.velupdate, fs::copy_options::recursive);
  scriptVelmora(install.folder, "old");
  platform::Preferences velmora(suite::kVelmoraDomain);
  // ProfileLibrarySort is a key the update has no part in; the test reads it back at the end to
  // see that writing the version keys keeps the others.
  velmora.setPersistentDomain({{suite::keys::BaseURL, server.url()},
                               {suite::keys::VkrSoftwareInstallVersion, "5.01"},
                               {"ProfileLibrarySort", 2}},
                              suite::kVelmoraDomain);

  // Velmora: its lock and its server; it quits (gives up the lock) when asked.
  auto lock = platform::ProgramLock::acquire(platform::kVelmoraLockName);
  ASSERT_TRUE(lock);
  // Guards the received messages, which the channel's callback appends. The lock, this mutex and
  // the vector are declared before the channel, so they outlive the callback that refers to them.
  std::mutex mutex;
  std::vector<ProcNotification> received;
  platform::ProcChannelServer channel([&](const ProcNotification& n) {
    std::lock_guard guard(mutex);
    received.push_back(n);
    if (n.message == ProcMessage::RequestShutDown) lock.reset();
  });
  ASSERT_EQ(channel.start(), platform::ProcChannelServer::Start::Listening);

  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  pid_t pid = -1;
  // The child takes its environment at launch, so the key file and the offscreen platform are set
  // before this call. The channel listens already, or the first report could be lost.
  ASSERT_TRUE(updater::launchDetached(install.velupdate / "Velupdate", {}, &pid));
  int status = 0;
  bool ended = false;
  const bool relaunched = waitFor([&] {
    // Once the child is reaped, waitpid must not be called for it again: it would fail, as there
    // is no such child any more. Watching for the end also spares a failed run the full 240 s.
    ended = ended || ::waitpid(pid, &status, WNOHANG) == pid;
    return ended || fs::exists(home.home() / "relaunched");
  });
  // The window waits for OK once the run is over.
  if (!ended) {
    ::kill(pid, SIGTERM);
    ::waitpid(pid, &status, 0);
  }
  ASSERT_TRUE(relaunched && fs::exists(home.home() / "relaunched")) << "Velupdate ended early";

  EXPECT_EQ(vkr_test::readFile(home.home() / "relaunched"), "new");
  EXPECT_EQ(vkr_test::readFile(install.velupdate / "Resources/release"), "new");
  // An exact match of the names, so a backup or a half-written bundle left behind fails here.
  EXPECT_EQ(vkr_test::folderNames(install.folder),
            (std::set<std::string>{"Velmora.app", "Velupdate.app"}));
  struct stat st {};
  ASSERT_EQ(::stat(install.velmora.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0755u);
  const auto domain = velmora.persistentDomainForName(suite::kVelmoraDomain);
  EXPECT_EQ(domain.at(suite::keys::VkrSoftwareInstallVersion), "5.02");
  EXPECT_EQ(domain.at(suite::keys::VkrSoftwareUpdateDate), "20240131");
  EXPECT_EQ(domain.at("ProfileLibrarySort"), 2);
  std::lock_guard guard(mutex);
  // The order counts too. ResultFileUpdate is absent because nobody presses OK in this run.
  EXPECT_EQ(received, (std::vector<ProcNotification>{{ProcMessage::ResultClientExecute, true},
                                                     {ProcMessage::ResultFileDownload, true},
                                                     {ProcMessage::RequestShutDown, true}}));
  ::unsetenv("VELUPDATE_TEST_TRUSTED_KEY");
}

}  // namespace
