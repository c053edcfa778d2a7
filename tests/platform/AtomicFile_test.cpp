/*
 * Checks that a file is either replaced completely or left as it was. Each test works in its own
 * temporary folder, calls writeFileAtomically() and then looks at the content, the mode and the
 * names in the folder. The folder listing matters as much as the content, because the write goes
 * through a temporary file that must be gone after success and after failure. A failed result
 * names the step that failed and, where the test can predict it, the system error.
 */
#include "platform/AtomicFile.h"

#include "FolderFiles.h"
#include "FullDisk.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using platform::AtomicFileOptions;
using platform::AtomicFileResult;
using platform::writeFileAtomically;
using Step = AtomicFileResult::Step;

using vkr_test::folderNames;
using vkr_test::readFile;
using vkr_test::writeFile;

// The mask keeps the permission bits with set-id and sticky bits and drops the file type. If
// stat() fails, the zeroed struct gives mode 0.
mode_t modeOf(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0);
  return st.st_mode & 07777;
}

class AtomicFileTest : public ::testing::Test {
protected:
  vkr_test::TempDir dir{"atomicfile"};
  // Declared after dir because its initialiser uses it.
  fs::path target = dir / "target.csv";
};

TEST_F(AtomicFileTest, ANewFileHoldsTheBytesWithTheNewFileModeAndNothingBesideIt) {
  const struct {
    const char* what;
    AtomicFileOptions options;
    mode_t mode;
  } cases[] = {
      {"default", {}, 0644},
      {"private", {0600, false}, 0600},
      {"kept, but nothing to keep", {0640, true}, 0640},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case must start without a file, or the mode of the previous case could be kept.
    fs::remove(target);
    // The length is given because the text contains a NUL, where the plain constructor would stop.
    // The 25 bytes also include a CR LF that must not be translated.
    const std::string bytes("line\r\nwith a NUL \0 inside", 25);
    const AtomicFileResult result = writeFileAtomically(target, bytes, c.options);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.message(), "");
    EXPECT_EQ(readFile(target), bytes);
    EXPECT_EQ(modeOf(target), c.mode);
    EXPECT_EQ(folderNames(dir.path()), std::set<std::string>{"target.csv"});
  }
}

TEST_F(AtomicFileTest, AReplacedFileKeepsItsPermissionsAndOwnerUnlessToldOtherwise) {
  writeFile(target, "old");
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  ASSERT_TRUE(writeFileAtomically(target, "new"));
  EXPECT_EQ(readFile(target), "new");
  // The old mode 0640 wins over the default 0644 for new files. With the second option false, as
  // below, the requested 0600 applies instead.
  EXPECT_EQ(modeOf(target), 0640u);

  ASSERT_TRUE(writeFileAtomically(target, "private", {0600, false}));
  EXPECT_EQ(readFile(target), "private");
  EXPECT_EQ(modeOf(target), 0600u);

  // Only a privileged process can give a file to another owner.
  if (::geteuid() != 0) return;
  ASSERT_EQ(::chown(target.c_str(), 4321, 4322), 0);
  ASSERT_TRUE(writeFileAtomically(target, "owned"));
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 4321u);
  EXPECT_EQ(st.st_gid, 4322u);
}

TEST_F(AtomicFileTest, AFullDiskLeavesTheOldFileAsItWasAndNoTemporary) {
  // 64 KiB is far above the 4096 bytes allowed below, so the write fails partway and not at the
  // start.
  const std::string bytes(64 * 1024, 'x');
  for (bool existing : {true, false}) {
    SCOPED_TRACE(existing ? "replacing" : "new");
    fs::remove(target);
    if (existing) writeFile(target, "the old content\r\n");
    AtomicFileResult result;
    {
      // Limited to this block, so that the setup above and the checks below run without it.
      vkr_test::FullDisk full(4096);
      result = writeFileAtomically(target, bytes);
    }
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(result.failedStep, Step::Write);
    EXPECT_EQ(result.error, EFBIG);
    EXPECT_NE(result.message(), "");
    if (existing) {
      EXPECT_EQ(readFile(target), "the old content\r\n");
      EXPECT_EQ(folderNames(dir.path()), std::set<std::string>{"target.csv"});
    } else {
      EXPECT_TRUE(folderNames(dir.path()).empty());
    }
  }
}

// The new file has to be put in place beside the real file. Renaming onto the link's own path
// would turn the link into a plain file and leave the real one old.
TEST_F(AtomicFileTest, AWriteThroughALinkReplacesTheFileItNames) {
  fs::create_directory(dir / "real");
  writeFile(dir / "real" / "file.csv", "old");
  ASSERT_EQ(::chmod((dir / "real" / "file.csv").c_str(), 0600), 0);
  // A relative link names its file from the link's own folder.
  fs::create_symlink("real/file.csv", target);
  ASSERT_TRUE(writeFileAtomically(target, "new"));
  EXPECT_TRUE(fs::is_symlink(target));
  EXPECT_EQ(fs::read_symlink(target), "real/file.csv");
  EXPECT_EQ(readFile(dir / "real" / "file.csv"), "new");
  EXPECT_EQ(modeOf(dir / "real" / "file.csv"), 0600u);
  EXPECT_EQ(folderNames(dir.path()), (std::set<std::string>{"real", "target.csv"}));
  EXPECT_EQ(folderNames(dir / "real"), std::set<std::string>{"file.csv"});
}

// In the second case the temporary file can be written and only the rename fails, because a file
// cannot replace a folder. The last check shows that the temporary is removed then too.
TEST_F(AtomicFileTest, APlaceThatCannotTakeTheFileFailsWithTheStepAndLeavesItAlone) {
  fs::create_directories(dir / "taken.csv" / "inside");
  const struct {
    const char* what;
    fs::path path;
    Step step;
    int error;
  } cases[] = {
      {"missing folder", dir / "missing" / "b.csv", Step::CreateTemporary, ENOENT},
      {"a folder of that name", dir / "taken.csv", Step::Rename, EISDIR},
      {"a folder that takes no files", "/proc/b.csv", Step::CreateTemporary, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const AtomicFileResult result = writeFileAtomically(c.path, "bytes");
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(result.failedStep, c.step);
    // An expected error of 0 means the code is not compared, only the failed step.
    if (c.error != 0) {
      EXPECT_EQ(result.error, c.error);
    }
    EXPECT_NE(result.message(), "");
  }
  EXPECT_TRUE(fs::is_directory(dir / "taken.csv" / "inside"));
  EXPECT_EQ(folderNames(dir.path()), std::set<std::string>{"taken.csv"});
}

}  // namespace
