/*
 * Checks where the suite's folders lie and how the profile library is created, with a temporary
 * home in place for each test. The paths follow the data home, which is read from the environment
 * at the call and falls back to .local/share under the home; ensureProfileFolders then builds the
 * two folder levels below it.
 */
#include "suite/SuitePaths.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;

TEST(SuitePaths, InstallFolderAndLibraryLieUnderTheDataHome) {
  vkr_test::TempXdgHome home;
  const auto paths = suite::InstallPaths::defaults();
  EXPECT_EQ(paths.folder, home.dataHome() / "BRIVANT" / "Velmora");
  EXPECT_EQ(paths.velmora, paths.folder / "Velmora.app");
  EXPECT_EQ(paths.velflash, paths.folder / "Velflash.app");
  EXPECT_EQ(paths.velupdate, paths.folder / "Velupdate.app");
  EXPECT_EQ(suite::profileLibraryFolder(), home.dataHome() / "BRIVANT" / "Profiles");
}

TEST(SuitePaths, DataHomeFallsBackToTheHomeWhenUnsetOrRelative) {
  vkr_test::TempXdgHome home;
  ::setenv("XDG_DATA_HOME", "relative/share", 1);
  EXPECT_EQ(suite::dataHome(), home.home() / ".local" / "share");
  ::unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(suite::dataHome(), home.home() / ".local" / "share");
}

TEST(SuitePaths, PlainFilesInPlaceOfTheFoldersAreReplacedByFolders) {
  // The two runs block different levels. A file in the place of Profiles has a neighbour,
  // keep.txt, that must survive the replacement.
  for (const bool vendorIsFile : {true, false}) {
    SCOPED_TRACE(vendorIsFile ? "BRIVANT is a file" : "Profiles is a file");
    vkr_test::TempXdgHome home;
    const fs::path vendor = home.dataHome() / "BRIVANT";
    if (vendorIsFile) {
      // The temporary stream closes at the end of the statement, so the file is complete before
      // the folders are made.
      std::ofstream(vendor) << "x";
    } else {
      fs::create_directories(vendor);
      std::ofstream(vendor / "Profiles") << "x";
      std::ofstream(vendor / "keep.txt") << "kept";
    }
    suite::ensureProfileFolders();
    EXPECT_TRUE(fs::is_directory(vendor));
    EXPECT_TRUE(fs::is_directory(vendor / "Profiles"));
    if (!vendorIsFile) {
      EXPECT_TRUE(fs::exists(vendor / "keep.txt"));
    }
  }
}

TEST(SuitePaths, ExistingLibraryIsLeftAsItIs) {
  vkr_test::TempXdgHome home;
  const fs::path library = suite::profileLibraryFolder();
  fs::create_directories(library);
  std::ofstream(library / "A.PPF") << "profile";
  suite::ensureProfileFolders();
  EXPECT_TRUE(fs::exists(library / "A.PPF"));
}
