// An installation killed (SIGKILL) at every step it goes through, each in a process of its
// own: at each boundary between steps and inside the copy of a large bundle. Whatever the
// moment, the recovery the next program start runs leaves the install folder holding one whole
// release, the old one or the new one, every bundle of it runnable, and nothing beside it.
#include "updater/BundleInstaller.h"

#include "suite/InstallJournal.h"
#include "updater/ToolRun.h"

#include "FolderFiles.h"
#include "TempDir.h"
#include "TestBundles.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <map>
#include <set>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The picture of the new Velmora is large, so that its copy takes many blocks.
constexpr std::size_t kLargeFileBytes = 5u << 20;
const std::vector<std::string> kReleaseBundles = {"Velmora.app", "Velupdate.app"};

using vkr_test::treeOf;

// A bundle whose executable is a script that says its release.
void makeRunnableBundle(const fs::path& folder, const std::string& name, const std::string& release,
                        std::size_t pictureBytes = 4096) {
  const fs::path root = vkr_test::makeBundle(folder, name, pictureBytes);
  const fs::path exe = root / fs::path(name).stem();
  vkr_test::writeFile(exe, "#!/bin/sh\necho " + release + "\n");
  ::chmod(exe.c_str(), 0755);
}

class InstallKillTest : public ::testing::Test {
public:
  vkr_test::TempDir dir{"velmora-kill"};
  fs::path folder = dir / "Install";
  fs::path downloads = dir / "Downloads";
  std::map<std::string, std::map<std::string, std::string>> oldTrees, newTrees;

  void SetUp() override {
    fs::create_directories(dir / "old");
    fs::create_directories(dir / "new");
    for (const char* name : {"Velmora.app", "Velupdate.app", "Velflash.app"})
      makeRunnableBundle(dir / "old", name, "old");
    makeRunnableBundle(dir / "new", "Velmora.app", "new", kLargeFileBytes);
    makeRunnableBundle(dir / "new", "Velupdate.app", "new");
    for (const auto& name : kReleaseBundles) {
      oldTrees[name] = treeOf(dir / "old" / name);
      newTrees[name] = treeOf(dir / "new" / name);
    }
    oldTrees["Velflash.app"] = treeOf(dir / "old/Velflash.app");
  }
  // The installed old release and the downloaded new one, afresh.
  void reset() {
    fs::remove_all(folder);
    fs::remove_all(downloads);
    fs::copy(dir / "old", folder, fs::copy_options::recursive);
    fs::copy(dir / "new", downloads, fs::copy_options::recursive);
  }
  std::vector<fs::path> newBundles() const {
    return {downloads / "Velmora.app", downloads / "Velupdate.app"};
  }
  // Installs in a child process that is killed at its step number `killAt` (counting from 1);
  // answers how the child ended: true when it was killed.
  bool installKilledAt(int killAt) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      int count = 0;
      updater::BundleInstaller installer(folder, folder / "Velupdate.app",
                                         [&](updater::InstallStep, const fs::path&) {
                                           if (++count == killAt) ::kill(::getpid(), SIGKILL);
                                           return std::error_code();
                                         });
      const bool ok = installer.install(newBundles()).ok;
      ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  }
  // "old" or "new" when the folder holds exactly that whole release, runnable; else a
  // description of what is wrong.
  std::string releaseInFolder() {
    const std::set<std::string> names = vkr_test::folderNames(folder);
    if (names != std::set<std::string>{"Velflash.app", "Velmora.app", "Velupdate.app"})
      return "the folder holds " + std::to_string(names.size()) + " entries";
    if (treeOf(folder / "Velflash.app") != oldTrees["Velflash.app"]) return "Velflash changed";
    std::set<std::string> releases;
    for (const auto& name : kReleaseBundles) {
      const auto tree = treeOf(folder / name);
      const std::string release = tree == oldTrees[name]   ? "old"
                                  : tree == newTrees[name] ? "new"
                                                           : name + " is mixed or incomplete";
      const auto run = updater::runTool(folder / name / fs::path(name).stem(), {}, folder);
      if (!run.endedCleanly() || run.out != release + "\n") return name + " does not run";
      releases.insert(release);
    }
    if (releases.size() != 1) return "old and new bundles side by side";
    return *releases.begin();
  }
};

TEST_F(InstallKillTest, AKillAtAnyStepLeavesOneWholeReleaseOnceRecovered) {
  // The steps of one whole installation, counted.
  reset();
  int total = 0;
  int copyingInLargeFile = 0;
  {
    updater::BundleInstaller installer(folder, folder / "Velupdate.app",
                                       [&](updater::InstallStep step, const fs::path& item) {
                                         ++total;
                                         if (step == updater::InstallStep::Copying &&
                                             item.filename() == "picture.png" &&
                                             item.parent_path().parent_path().filename() ==
                                                 "Velmora.partial")
                                           ++copyingInLargeFile;
                                         return std::error_code();
                                       });
    ASSERT_TRUE(installer.install(newBundles()).ok);
    ASSERT_EQ(releaseInFolder(), "new");
  }
  // Inside the copy of the large file there are several moments to be killed at.
  ASSERT_GE(copyingInLargeFile, 5);
  std::printf("killing the installation at each of its %d steps (%d inside the large file)\n",
              total, copyingInLargeFile);

  std::map<std::string, int> outcomes;
  for (int killAt = 1; killAt <= total; ++killAt) {
    SCOPED_TRACE("killed at step " + std::to_string(killAt) + " of " + std::to_string(total));
    reset();
    ASSERT_TRUE(installKilledAt(killAt));
    // What the next start of Velupdate or Velmora does first.
    std::string detail;
    const auto recovery = suite::recoverInstall(folder, &detail);
    EXPECT_NE(recovery, suite::Recovery::Failed) << detail;
    const std::string release = releaseInFolder();
    EXPECT_TRUE(release == "old" || release == "new") << release;
    ++outcomes[release];
    // Recovered: no journal; and a second start finds nothing left to do.
    EXPECT_FALSE(fs::exists(folder / suite::kInstallJournalFile));
    EXPECT_EQ(suite::recoverInstall(folder), suite::Recovery::Nothing);
  }
  // Killed before the commit the old release is back; after it, the new one is finished.
  EXPECT_GT(outcomes["old"], 0);
  EXPECT_GT(outcomes["new"], 0);
  EXPECT_EQ(outcomes["old"] + outcomes["new"], total);
}

TEST_F(InstallKillTest, AnInstallationUnderWayIsNotRecoveredByAnotherProgram) {
  reset();
  updater::BundleInstaller installer(
      folder, folder / "Velupdate.app", [&](updater::InstallStep step, const fs::path&) {
        // Velmora started in the middle of the swaps: the folder is locked, so it leaves the
        // half-done installation alone.
        if (step == updater::InstallStep::Swapped) {
          EXPECT_FALSE(suite::lockInstallFolder(folder));
          EXPECT_TRUE(fs::exists(folder / suite::kInstallJournalFile));
        }
        return std::error_code();
      });
  ASSERT_TRUE(installer.install(newBundles()).ok);
  EXPECT_EQ(releaseInFolder(), "new");
}

// Where a file system has no RENAME_EXCHANGE, the exchange is three renames; a cut between
// them is settled by the recovery as well, in either phase.
TEST_F(InstallKillTest, AnExchangeOfThreeRenamesCutShortIsSettled) {
  struct Case {
    const char* what;
    suite::InstallJournal::Phase phase;
    int renamesDone;  // of the swap of Velmora.app: target to .swap, staged to target
    const char* release;
  } cases[] = {
      {"finishing, cut after the first rename", suite::InstallJournal::Phase::Swapping, 1, "new"},
      {"finishing, cut after the second rename", suite::InstallJournal::Phase::Swapping, 2, "new"},
      {"undoing, cut after the first rename", suite::InstallJournal::Phase::Staging, 1, "old"},
      {"undoing, cut after the second rename", suite::InstallJournal::Phase::Staging, 2, "old"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    reset();
    suite::InstallJournal journal;
    journal.phase = c.phase;
    for (const auto& name : kReleaseBundles) {
      const fs::path staged = suite::besideBundle(folder, name, suite::kStagedExtension);
      fs::copy(downloads / name, staged, fs::copy_options::recursive);
      struct stat st {};
      ASSERT_EQ(::lstat(staged.c_str(), &st), 0);
      journal.bundles.push_back({name, static_cast<std::uint64_t>(st.st_ino)});
    }
    ASSERT_FALSE(journal.write(folder));
    const fs::path target = folder / "Velmora.app";
    const fs::path staged = suite::besideBundle(folder, "Velmora.app", suite::kStagedExtension);
    fs::rename(target, staged.string() + suite::kSwapExtension);
    if (c.renamesDone >= 2) fs::rename(staged, target);
    EXPECT_NE(suite::recoverInstall(folder), suite::Recovery::Failed);
    EXPECT_EQ(releaseInFolder(), c.release);
  }
}

TEST(InstallJournal, EncodesAndRefusesWhatIsNoJournal) {
  suite::InstallJournal journal;
  journal.phase = suite::InstallJournal::Phase::Swapping;
  journal.bundles = {{"Velmora.app", 12345}, {"Velupdate.app", 7}};
  const auto decoded = suite::InstallJournal::decode(journal.encode());
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->phase, journal.phase);
  ASSERT_EQ(decoded->bundles.size(), 2u);
  EXPECT_EQ(decoded->bundles[1].name, "Velupdate.app");
  EXPECT_EQ(decoded->bundles[0].inode, 12345u);
  for (const char* text : {"", "VKR-INSTALL 1\n", "VKR-INSTALL 1\ndone\n",
                           "VKR-INSTALL 1\nstaging\nbundle 1 ../Velmora.app\n",
                           "VKR-INSTALL 1\nstaging\nbundle 1 Velmora\n",
                           "VKR-INSTALL 1\nstaging\nbundle 1 .app\n",
                           "VKR-INSTALL 1\nstaging\nbundle x Velmora.app\n",
                           "VKR-INSTALL 1\nstaging\nbundle 1 Velmora.app extra\n"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(suite::InstallJournal::decode(text));
  }
}

}  // namespace
