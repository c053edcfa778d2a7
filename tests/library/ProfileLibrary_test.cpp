/*
 * Exercises the profile library, its file helpers and its trash on real files, in temporary
 * folders that the tests make for themselves, so no test depends on another. A test seeds the
 * folder with put, makes its calls, then often reads the disk back with get, because a right
 * return code says nothing about what happened to the bytes. Failures come back as errno values or
 * as an empty optional.
 */
#include "library/ProfileLibrary.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
// before the next line looks at it. The parent folder has to exist already.
void put(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A file that cannot be opened reads as an empty string, just like an empty file, so absence is
// checked with fs::exists instead.
std::string get(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> names(const std::vector<ProfileLibrary::Entry>& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries) out.push_back(e.name);
  return out;
}

}  // namespace

TEST(ProfileLibrary, ListsTheTwoExtensionSpellingsSortedIgnoringCase) {
  vkr_test::TempDir dir;
  for (const char* file :
       {"zeta.PPF", "Beta.ppf", "alpha.PPF", "mixed.Ppf", "other.txt",
        "ABCDEFGHIJKLMNOPQRSTUVWXYZ123456.PPF", "with,comma.PPF", "CAMERA_default.PPF", ".PPF"})
    put(dir / file, "x");
  fs::create_directory(dir / "folder.PPF");
  ProfileLibrary library(dir.path());
  // Three of the ten entries pass. Dropped are the mixed-case extension, the foreign one, the
  // 32-character name, the comma, the default profile's name in another case, the empty base name
  // and the folder. Plain byte order would put Beta before alpha.
  EXPECT_EQ(names(library.list()), (std::vector<std::string>{"alpha", "Beta", "zeta"}));
  EXPECT_EQ(library.list()[1].path, dir / "Beta.ppf");
}

TEST(ProfileLibrary, NamesThatDifferOnlyInCaseAreOneProfile) {
  vkr_test::TempDir dir;
  put(dir / "a.ppf", "lower");
  put(dir / "A.PPF", "upper");
  ProfileLibrary library(dir.path());
  const auto entries = library.list();
  // Which of the two files wins is left open; list and find must settle on the same one, whichever
  // case is asked for.
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(library.find("a"), entries[0].path);
  EXPECT_EQ(library.find("A"), entries[0].path);
}

TEST(ProfileLibrary, FindsTheRealFileWhateverTheCase) {
  vkr_test::TempDir dir;
  put(dir / "Portrait.ppf", "x");
  put(dir / "odd.Ppf", "x");
  ProfileLibrary library(dir.path());
  struct Case {
    const char* name;
    std::optional<fs::path> found;
  };
  // odd.Ppf is found although list leaves that spelling of the extension out, so a lookup accepts
  // more than the listing shows.
  const std::vector<Case> cases = {
      {"Portrait", dir / "Portrait.ppf"}, {"PORTRAIT", dir / "Portrait.ppf"},
      {"odd", dir / "odd.Ppf"},           {"missing", std::nullopt},
      {"../Portrait", std::nullopt},      {"", std::nullopt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(library.find(c.name), c.found);
  }
  // An existing profile keeps its spelling on disk, so saving portrait goes to Portrait.ppf rather
  // than adding a second file. A new name gets the upper-case extension.
  EXPECT_EQ(library.pathForWriting("portrait"), dir / "Portrait.ppf");
  EXPECT_EQ(library.pathForWriting("New"), dir / "New.PPF");
}

TEST(ProfileLibrary, NoFolderListsNothing) {
  vkr_test::TempDir dir;
  put(dir / "plain", "x");
  EXPECT_TRUE(ProfileLibrary(dir / "plain").list().empty());
  EXPECT_TRUE(ProfileLibrary(dir / "missing").list().empty());
}

TEST(ProfileLibrary, ExtensionsAreStrippedInAnyCase) {
  EXPECT_EQ(ProfileLibrary::withoutExtension("name.pPf"), "name");
  EXPECT_EQ(ProfileLibrary::withoutExtension("name"), "name");
  // std::filesystem takes .PPF as a stem without an extension; here it is an extension with
  // nothing before it.
  EXPECT_EQ(ProfileLibrary::withoutExtension(".PPF"), "");
  EXPECT_EQ(ProfileLibrary::baseNameOf("a.PPF"), "a");
  EXPECT_EQ(ProfileLibrary::baseNameOf("a.PPFX"), std::nullopt);
}

TEST(ProfileFiles, SameFileMeansSameInodeWhateverTheSpelling) {
  vkr_test::TempDir dir;
  put(dir / "a.PPF", "same bytes");
  put(dir / "b.PPF", "same bytes");
  fs::create_symlink(dir / "a.PPF", dir / "link.PPF");
  EXPECT_TRUE(profile_files::isSameFile(dir / "a.PPF", dir / "link.PPF"));
  EXPECT_TRUE(profile_files::isSameFile(dir / "a.PPF", fs::path(dir.path().string() + "//a.PPF")));
  // Equal bytes do not make one file: these two are separate inodes, which only the contents check
  // treats as equal.
  EXPECT_FALSE(profile_files::isSameFile(dir / "a.PPF", dir / "b.PPF"));
  EXPECT_TRUE(profile_files::haveEqualContents(dir / "a.PPF", dir / "b.PPF"));
  EXPECT_FALSE(profile_files::isSameFile(dir / "a.PPF", dir / "missing.PPF"));
}

TEST(ProfileFiles, CopyOntoItselfThroughAnotherSpellingKeepsTheOnlyCopy) {
  vkr_test::TempDir dir;
  put(dir / "a.PPF", "profile");
  fs::create_symlink(dir / "a.PPF", dir / "link.PPF");
  // Opening the target for writing first would truncate the very file being read, so sameness has
  // to be noticed before anything is written.
  EXPECT_EQ(profile_files::copyReplacing(dir / "link.PPF", dir / "a.PPF"), EINVAL);
  EXPECT_EQ(profile_files::copyReplacing(fs::path(dir.path().string() + "//a.PPF"), dir / "a.PPF"),
            EINVAL);
  EXPECT_EQ(get(dir / "a.PPF"), "profile");
}

TEST(ProfileFiles, CopyReplacesWholeOrLeavesTheTarget) {
  vkr_test::TempDir dir;
  put(dir / "src.PPF", "new");
  put(dir / "dst.PPF", "old");
  EXPECT_NE(profile_files::copyReplacing(dir / "missing.PPF", dir / "dst.PPF"), 0);
  EXPECT_EQ(get(dir / "dst.PPF"), "old");
  ::mkfifo((dir / "pipe.PPF").c_str(), 0600);
  // A plain open for reading blocks on a pipe that has no writer, so such a source has to be
  // refused, not read.
  EXPECT_EQ(profile_files::copyReplacing(dir / "pipe.PPF", dir / "dst.PPF"), EINVAL);
  EXPECT_EQ(profile_files::copyReplacing(dir / "src.PPF", dir / "dst.PPF"), 0);
  EXPECT_EQ(get(dir / "dst.PPF"), "new");
  EXPECT_EQ(profile_files::copyReplacing(dir / "src.PPF", dir / "fresh.PPF"), 0);
  EXPECT_EQ(get(dir / "fresh.PPF"), "new");
  std::size_t count = 0;
  // The four are src, dst, pipe and fresh. The iterator also returns dot files, so a hidden
  // temporary left by a copy would make it five.
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) ++count;
  EXPECT_EQ(count, 4u) << "nothing is left beside the targets";
}

TEST(ProfileFiles, MovesNeverReplaceATakenName) {
  vkr_test::TempDir dir;
  put(dir / "a.PPF", "a");
  put(dir / "b.PPF", "b");
  // A plain POSIX rename would silently replace b.PPF, hence the check of both contents after the
  // refusal.
  EXPECT_EQ(profile_files::moveNoReplace(dir / "a.PPF", dir / "b.PPF"), EEXIST);
  EXPECT_EQ(get(dir / "a.PPF"), "a");
  EXPECT_EQ(get(dir / "b.PPF"), "b");
  EXPECT_EQ(profile_files::moveNoReplace(dir / "a.PPF", dir / "c.PPF"), 0);
  EXPECT_FALSE(fs::exists(dir / "a.PPF"));
  EXPECT_EQ(get(dir / "c.PPF"), "a");
}

TEST(ProfileFiles, TemporaryNameIsTheFirstFreeOne) {
  vkr_test::TempDir dir;
  put(dir / ".Profire-0.PPF", "taken");
  put(dir / "a.PPF", "a");
  EXPECT_EQ(profile_files::moveToTemporaryName(dir / "a.PPF"), dir / ".Profire-1.PPF");
  EXPECT_EQ(get(dir / ".Profire-0.PPF"), "taken");
  EXPECT_EQ(profile_files::moveToTemporaryName(dir / "gone.PPF"), std::nullopt);
}

TEST(ProfileTrash, DeletedProfileTakesTheFirstFreeNumberedName) {
  vkr_test::TempDir dir;
  const fs::path trash = dir / "Trash";
  fs::create_directories(trash / "files");
  for (const char* taken : {"N.PPF", "N-1.PPF", "N-2.PPF"}) put(trash / "files" / taken, "old");
  fs::create_directory(dir / "lib");
  put(dir / "lib" / "N.PPF", "profile");
  ProfileTrash bin(trash);
  int error = 0;
  // N, N-1 and N-2 are taken, so the counter reaches 3 and goes before the extension. The test
  // made only the files folder, so info has to come from the move itself.
  EXPECT_EQ(bin.moveToTrash(dir / "lib" / "N.PPF", "N", &error), trash / "files" / "N-3.PPF");
  EXPECT_EQ(error, 0);
  EXPECT_EQ(get(trash / "files" / "N-3.PPF"), "profile");
  EXPECT_FALSE(fs::exists(dir / "lib" / "N.PPF"));
  const std::string record = get(trash / "info" / "N-3.PPF.trashinfo");
  EXPECT_NE(record.find("[Trash Info]\nPath=" + (dir / "lib" / "N.PPF").string()),
            std::string::npos);
  // The date changes from run to run, so only its presence is checked.
  EXPECT_NE(record.find("DeletionDate="), std::string::npos);
}

TEST(ProfileTrash, AFailedMoveLeavesNoRecordAndSaysWhy) {
  vkr_test::TempDir dir;
  ProfileTrash bin(dir / "Trash");
  int error = 0;
  EXPECT_EQ(bin.moveToTrash(dir / "missing.PPF", "missing", &error), std::nullopt);
  EXPECT_EQ(error, ENOENT);
  // A record without its file would describe something the trash does not hold.
  EXPECT_FALSE(fs::exists(dir / "Trash" / "info" / "missing.PPF.trashinfo"));
}
