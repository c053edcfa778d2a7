/*
 * Runs the bundle installer and the program lock on real folders in temporary places and checks
 * the names, contents and modes they leave on disk. The installer tests start from an old release
 * in one folder and a new one in another, told apart by a small "release" file in each bundle. A
 * step hook records the order of the work and can make one chosen step fail. The lock tests move
 * the lock folder by changing the environment, then compare what acquire and isHeld answer.
 */
#include "updater/BundleInstaller.h"

#include "platform/ProgramLock.h"

#include "FolderFiles.h"
#include "TempDir.h"
#include "TestBundles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// lstat reports on a link itself and not on its target. The mask drops the file type and keeps the
// permission, setuid, setgid and sticky bits, so a regular file's 0100644 gives 0644.
unsigned modeOf(const fs::path& path) {
  struct stat st {};
  ::lstat(path.c_str(), &st);
  return st.st_mode & 07777;
}

class BundleInstallerTest : public ::testing::Test {
public:
  vkr_test::TempDir dir{"velmora-install"};
  fs::path folder = dir / "Install";
  fs::path downloads = dir / "Downloads";
  // Filled by recordingHook in the order in which the installer reports its steps.
  std::vector<std::pair<updater::InstallStep, fs::path>> steps;

  void SetUp() override { makeReleases(); }
  // Apart from SetUp because the failure test calls it again before each case. It deletes both
  // folders first, so nothing from an earlier case is left.
  void makeReleases() {
    fs::remove_all(folder);
    fs::remove_all(downloads);
    // The installed release: each bundle marks itself as the old one.
    for (const char* name : {"Velmora.app", "Velupdate.app", "Velflash.app"}) {
      vkr_test::makeBundle(folder, name);
      vkr_test::writeFile(folder / name / "release", "old");
    }
    // Velflash.app is left out of the new release, so the tests can check that a bundle without a
    // successor stays as it was.
    for (const char* name : {"Velmora.app", "Velupdate.app"}) {
      vkr_test::makeBundle(downloads, name);
      vkr_test::writeFile(downloads / name / "release", "new");
    }
  }
  // The order counts: bundles are swapped in this order, and the progress callback gets an index
  // into this list.
  std::vector<fs::path> newBundles() const {
    return {downloads / "Velmora.app", downloads / "Velupdate.app"};
  }
  // Every step recorded; fails the first step of the kind at the item failAt.
  updater::BundleInstaller::StepHook recordingHook(updater::InstallStep failStep = {},
                                                   fs::path failAt = {}) {
    // Shared, because the hook may be copied and all copies must see the same flag. The failure
    // happens once; if the same step comes again for the same item, it goes through.
    auto failed = std::make_shared<bool>(false);
    return [this, failStep, failAt, failed](updater::InstallStep step,
                                            const fs::path& item) -> std::error_code {
      steps.emplace_back(step, item);
      // An empty failAt means that no step fails. The default failStep cannot say so, since its
      // zero value may be a real step. The step is recorded before this check, so the failing one
      // is in the list too.
      if (!failAt.empty() && step == failStep && item == failAt && !*failed) {
        *failed = true;
        return std::make_error_code(std::errc::io_error);
      }
      // An empty error code tells the installer to go on.
      return {};
    };
  }
  std::string releaseOf(const char* name) const {
    return vkr_test::readFile(folder / name / "release");
  }
};

TEST_F(BundleInstallerTest, StagesEverythingThenSwapsEachBundleIn) {
  // The second argument is the updater's own bundle, which here lies inside the install folder and
  // is itself replaced.
  updater::BundleInstaller installer(folder, folder / "Velupdate.app", recordingHook());
  std::vector<std::size_t> placed;
  const auto result = installer.install(newBundles(), [&](std::size_t j) { placed.push_back(j); });
  ASSERT_TRUE(result.ok) << result.detail;
  EXPECT_EQ(releaseOf("Velmora.app"), "new");
  EXPECT_EQ(releaseOf("Velupdate.app"), "new");
  EXPECT_EQ(releaseOf("Velflash.app"), "old");  // not in the release: left alone
  EXPECT_EQ(placed, (std::vector<std::size_t>{0, 1}));
  // Nothing beside the bundles: no staged copy, no old bundle, no journal.
  EXPECT_EQ(vkr_test::folderNames(folder),
            (std::set<std::string>{"Velflash.app", "Velmora.app", "Velupdate.app"}));
  // The new bundles were moved, so the download folder is left empty.
  EXPECT_TRUE(vkr_test::folderNames(downloads).empty());
  // Both bundles were staged before the first one was swapped in.
  using Step = updater::InstallStep;
  // Copying is reported for single items inside a bundle, so those steps are left out to keep the
  // expected list independent of what a bundle contains.
  std::vector<std::pair<Step, fs::path>> outline;
  for (const auto& step : steps)
    if (step.first != Step::Copying) outline.push_back(step);
  // The journal comes before any staging, and Committed stands between the last Staged and the
  // first Swapping. Each new bundle waits as .newapp beside the old one until it takes over the
  // .app name.
  EXPECT_EQ(outline, (std::vector<std::pair<Step, fs::path>>{
                         {Step::JournalWritten, folder},
                         {Step::Staged, folder / "Velmora.newapp"},
                         {Step::Staged, folder / "Velupdate.newapp"},
                         {Step::Committed, folder},
                         {Step::Swapping, folder / "Velmora.app"},
                         {Step::Swapped, folder / "Velmora.app"},
                         {Step::Swapping, folder / "Velupdate.app"},
                         {Step::Swapped, folder / "Velupdate.app"},
                         {Step::OldRemoved, folder},
                     }));
}

TEST_F(BundleInstallerTest, OwnBundleOutsideTheInstallFolderIsMovedAsideAndRemoved) {
  // A second Velupdate.app outside the install folder plays the running updater. After the install
  // it must be gone from there, with no .oldapp left, while the new one stands in the install
  // folder.
  const auto running = vkr_test::makeBundle(dir / "Running", "Velupdate.app");
  updater::BundleInstaller installer(folder, running);
  ASSERT_TRUE(installer.install(newBundles()).ok);
  EXPECT_FALSE(fs::exists(dir / "Running/Velupdate.oldapp"));
  EXPECT_FALSE(fs::exists(running));
  EXPECT_TRUE(vkr_test::folderNames(dir / "Running").empty());
  EXPECT_EQ(releaseOf("Velupdate.app"), "new");
}

TEST_F(BundleInstallerTest, InstalledBundlesAreNeverWritableByOthers) {
  const auto bundle = downloads / "Velmora.app";
  ::chmod(bundle.c_str(), 0777);
  ::chmod((bundle / "Velmora").c_str(), 0700);
  ::chmod((bundle / "Resources/picture.png").c_str(), 0666);
  ::chmod((bundle / "Resources").c_str(), 0700);
  // The target folder does not exist yet, so the install has to create it.
  updater::BundleInstaller installer(dir / "Fresh", folder / "Velupdate.app");
  ASSERT_TRUE(installer.install({bundle}).ok);
  const auto installed = dir / "Fresh/Velmora.app";
  // Modes are set to fixed values and not just narrowed: the program goes from 0700 up to 0755,
  // the picture from 0666 down to 0644. Folders and the program get 0755, plain files 0644.
  EXPECT_EQ(modeOf(installed), 0755u);
  EXPECT_EQ(modeOf(installed / "Velmora"), 0755u);
  EXPECT_EQ(modeOf(installed / "Resources"), 0755u);
  EXPECT_EQ(modeOf(installed / "Resources/picture.png"), 0644u);
  EXPECT_EQ(modeOf(installed / "Resources/Velmora.qm"), 0644u);
}

TEST_F(BundleInstallerTest, AFailedStepLeavesTheWholeOldRelease) {
  using Step = updater::InstallStep;
  // The step to fail and the item it must be reported for. The item has the name used at that
  // stage: .partial while copying, .newapp once staged, .app when swapping.
  struct Case {
    const char* name;
    Step step;
    fs::path at;
  };
  // The cases run from a failure in the first copy to one after both new bundles are in place,
  // where both old ones must come back.
  const std::vector<Case> cases = {
      {"second bundle cannot swap in", Step::Swapping, folder / "Velupdate.app"},
      {"first bundle cannot swap in", Step::Swapping, folder / "Velmora.app"},
      {"second bundle swapped in, then a failure", Step::Swapped, folder / "Velupdate.app"},
      {"second bundle cannot be staged", Step::Staged, folder / "Velupdate.newapp"},
      {"the copy of the first bundle fails", Step::Copying, folder / "Velmora.partial/Velmora"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    makeReleases();
    updater::BundleInstaller installer(folder, folder / "Velupdate.app",
                                       recordingHook(c.step, c.at));
    const auto result = installer.install(newBundles());
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.detail, "");
    EXPECT_EQ(releaseOf("Velmora.app"), "old");
    EXPECT_EQ(releaseOf("Velupdate.app"), "old");
    // No .partial, .newapp or .oldapp bundle and no journal may be left after the failure.
    EXPECT_EQ(vkr_test::folderNames(folder),
              (std::set<std::string>{"Velflash.app", "Velmora.app", "Velupdate.app"}));
    // The new release is still where it was, ready for another try.
    EXPECT_EQ(vkr_test::readFile(downloads / "Velupdate.app/release"), "new");
  }
}

TEST_F(BundleInstallerTest, MovesAcrossFileSystemsByCopying) {
  struct stat a {
  }, b{};
  // A rename cannot cross file systems, so the test needs two of them. Different st_dev values
  // prove that; otherwise it is skipped.
  if (::stat("/dev/shm", &a) != 0 || ::stat(dir.path().c_str(), &b) != 0 || a.st_dev == b.st_dev)
    GTEST_SKIP() << "no second file system to move across";
  // The process id keeps test runs going on at the same time out of each other's folder.
  const fs::path source = fs::path("/dev/shm") / ("velmora-move-" + std::to_string(::getpid()));
  fs::remove_all(source);
  vkr_test::makeBundle(source, "Velmora.app");
  // moveItem returns an error that tests true on failure, so false means it worked.
  ASSERT_FALSE(updater::moveItem(source / "Velmora.app", dir / "Moved.app"));
  EXPECT_FALSE(fs::exists(source / "Velmora.app"));
  EXPECT_EQ(modeOf(dir / "Moved.app/Velmora"), 0755u);
  // The picture and the string table, both carried over by the copy.
  EXPECT_EQ(vkr_test::folderNames(dir / "Moved.app/Resources").size(), 2u);
  fs::remove_all(source);
}

TEST(ProgramLock, HeldForTheLifeOfTheHolderOnly) {
  vkr_test::TempXdgHome home;
  const std::string name = "VelmoraLockTest";
  EXPECT_FALSE(platform::ProgramLock::isHeld(name));  // never taken: no file
  {
    // The lock lasts as long as this object, so the end of the block releases it.
    auto lock = platform::ProgramLock::acquire(name);
    ASSERT_TRUE(lock);
    EXPECT_EQ(platform::ProgramLock::pathFor(name)->parent_path(), home.runtimeDir() / "BRIVANT");
    EXPECT_TRUE(platform::ProgramLock::isHeld(name));
    // Refused even within the same process, and the failed try must not disturb the first holder.
    EXPECT_FALSE(platform::ProgramLock::acquire(name));  // one holder at a time
    EXPECT_TRUE(platform::ProgramLock::isHeld(name));    // the test did not take it over
  }
  EXPECT_FALSE(platform::ProgramLock::isHeld(name));
  // Taken again after the release; this holder is a temporary and lets go at the end of the
  // statement.
  EXPECT_TRUE(platform::ProgramLock::acquire(name));
}

// Without XDG_RUNTIME_DIR the lock folder is "BRIVANT-<uid>" in TMPDIR: made private when
// missing; a folder left there by another user, or open to others, is refused with a word on
// the console, and the lock then counts as held so that nothing is replaced under Velmora.
TEST(ProgramLock, AFolderOfAnotherUserOrOpenToOthersIsRefused) {
  vkr_test::TempXdgHome home;
  vkr_test::TempDir tmp("velmora-locktmp");
  const std::optional<std::string> runtime = home.runtimeDir().string();
  ::unsetenv("XDG_RUNTIME_DIR");
  // Copied into a string because setenv can invalidate the pointer that getenv returned. Empty
  // stands for not set, and the end of the test restores it that way.
  const std::string oldTmp = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
  ::setenv("TMPDIR", tmp.path().c_str(), 1);
  const fs::path folder = tmp / ("BRIVANT-" + std::to_string(::geteuid()));
  const std::string name = "VelmoraLockTest";
  // The nobody account plays the other user. Giving it a folder requires the right to change
  // owners, as root has.
  const passwd* nobody = ::getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);

  // Missing: made with mode 0700, and the lock works.
  {
    auto lock = platform::ProgramLock::acquire(name);
    ASSERT_TRUE(lock);
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_TRUE(platform::ProgramLock::isHeld(name));
  }
  // Removed so that the cases below make the folder themselves.
  fs::remove_all(folder);

  struct Case {
    const char* what;
    unsigned mode;
    bool nobodyOwns;
    bool link;
  } cases[] = {
      {"made by nobody, open to all", 0777, true, false},
      {"made by nobody, private", 0700, true, false},
      {"ours, open to others", 0777, false, false},
      {"ours, open to the group", 0750, false, false},
      {"a link to a private folder of ours", 0700, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(folder);
    // For the link case the real folder is made elsewhere and the lock folder's name only points
    // to it. It is private and ours, so only the link can be the reason for the refusal.
    const fs::path made = c.link ? tmp / "elsewhere" : folder;
    fs::remove_all(made);
    ASSERT_EQ(::mkdir(made.c_str(), 0700), 0);
    // mkdir's mode is cut by the umask, while chmod sets it exactly; with umask 022 a requested
    // 0777 would end as 0755.
    ASSERT_EQ(::chmod(made.c_str(), c.mode), 0);
    if (c.nobodyOwns) {
      ASSERT_EQ(::chown(made.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    }
    if (c.link) fs::create_directory_symlink(made, folder);
    testing::internal::CaptureStderr();
    const bool acquired = platform::ProgramLock::acquire(name).has_value();
    const bool held = platform::ProgramLock::isHeld(name);
    const std::string console = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(acquired);
    // Nobody holds the lock, yet it must read as held, so a caller that waits for it to be free
    // does not go ahead.
    EXPECT_TRUE(held);
    EXPECT_NE(console.find(folder.string()), std::string::npos) << console;
    EXPECT_NE(console.find("not a private folder"), std::string::npos) << console;
    // Nothing was put into the refused folder.
    EXPECT_TRUE(vkr_test::folderNames(made).empty());
    // remove_all deletes a link and not what it points to, so the folder behind it is removed
    // separately.
    fs::remove_all(folder);
    fs::remove_all(made);
  }

  ::setenv("XDG_RUNTIME_DIR", runtime->c_str(), 1);
  if (oldTmp.empty()) {
    ::unsetenv("TMPDIR");
  } else {
    ::setenv("TMPDIR", oldTmp.c_str(), 1);
  }
}

}  // namespace
