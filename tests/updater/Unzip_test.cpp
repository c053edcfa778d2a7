/*
 * Unpacks archives made for each case with updater::unZip and checks both the answer and what is
 * left in the download folder. The fixture gives each test a temporary folder and a signing key of
 * its own, so a bundle can be signed, zipped, unpacked and verified in one go. Most cases run the
 * system's unzip; one puts shell scripts in its place to produce failures on demand. The last test
 * exercises updater::runTool directly.
 */
#include "updater/Unzip.h"

#include "updater/BundleManifest.h"
#include "updater/ToolRun.h"

#include "FolderFiles.h"
#include "TempDir.h"
#include "TestBundles.h"

#include <gtest/gtest.h>

#include <fstream>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using vkr_test::ZipMember;

// The members are initialised in the order they are declared, so dir must stay ahead of downloads,
// which is built from it.
class UnzipTest : public ::testing::Test {
public:
  vkr_test::TempDir dir{"velmora-unzip"};
  fs::path downloads = dir / "Downloads";
  updater::UnzipOptions options{"/usr/bin/unzip", std::chrono::milliseconds(0), {}};
  updater::SigningKey key = updater::SigningKey::generate();

  void SetUp() override { fs::create_directories(downloads); }

  // A signed bundle made in a staging folder and zipped into Downloads/<stem>.zip.
  fs::path signedArchive(const std::string& name, const std::string& zipName) {
    // Staging lies outside Downloads and is removed at the end, so the exact folder listings in
    // the tests see the archive and nothing of its making.
    const auto staging = dir / "staging";
    fs::create_directories(staging);
    const auto root = vkr_test::makeBundle(staging, name);
    // Signing comes before the members are listed, so that the archive holds the bundle as signed.
    // An empty string means success.
    EXPECT_EQ(updater::signBundle(root, "5.02", key), "");
    const auto archive = downloads / zipName;
    vkr_test::writeZip(archive, vkr_test::zipMembersOf(root));
    fs::remove_all(staging);
    return archive;
  }
};

TEST_F(UnzipTest, BundleLandsBesideTheArchiveWhichGoesWithTheWorkFolder) {
  const auto archive = signedArchive("Velmora.app", "Velmora.zip");
  const auto result = updater::unZip(archive, downloads, options);
  ASSERT_TRUE(result.ok) << result.detail;
  EXPECT_EQ(result.bundle, downloads / "Velmora.app");
  // Comparing the whole set of names shows that the archive and the work folder are gone as well.
  EXPECT_EQ(vkr_test::folderNames(downloads), std::set<std::string>{"Velmora.app"});
  // Unzip keeps the modes the manifest recorded, so the unpacked bundle checks out.
  const auto check = updater::BundleVerifier({key.publicKey()}).verify(result.bundle, "5.02");
  EXPECT_TRUE(check.ok()) << check.detail;
}

TEST_F(UnzipTest, ReplacesAnEarlierUnpackedBundle) {
  // This file is in no archive. If the new bundle were merged into the old folder it would
  // survive, so its absence below proves a replacement.
  vkr_test::writeFile(downloads / "Velmora.app/stale", "old");
  const auto result =
      updater::unZip(signedArchive("Velmora.app", "Velmora.zip"), downloads, options);
  ASSERT_TRUE(result.ok) << result.detail;
  EXPECT_FALSE(fs::exists(downloads / "Velmora.app/stale"));
}

TEST_F(UnzipTest, RefusedArchivesLeaveNothingBehind) {
  struct Case {
    const char* name;
    std::vector<ZipMember> members;
  };
  const std::vector<Case> cases = {
      // Unzip skips the "../" part with a warning on standard output and status 1.
      {"parent folder entry",
       {{"Velmora.app", ZipMember::Kind::Directory, 0755, ""},
        {"../escaped", ZipMember::Kind::File, 0644, "x"},
        {"Velmora.app/Velmora", ZipMember::Kind::File, 0755, "x"}}},
      // The absolute name is stripped with a warning on standard error.
      {"absolute entry",
       {{"Velmora.app/Velmora", ZipMember::Kind::File, 0755, "x"},
        {"/abs/escaped", ZipMember::Kind::File, 0644, "x"}}},
      {"no bundle of the archive's name", {{"Other.app/Other", ZipMember::Kind::File, 0755, "x"}}},
  };
  // Each round writes its archive under the same name and counts on the round before having left
  // Downloads empty.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    vkr_test::writeZip(downloads / "Velmora.zip", c.members);
    const auto result = updater::unZip(downloads / "Velmora.zip", downloads, options);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.detail, "");
    EXPECT_TRUE(vkr_test::folderNames(downloads).empty());
    // Where "../escaped" would land depends on the folder it is resolved from: from Downloads it
    // is the first path, from a folder directly inside Downloads the second.
    EXPECT_FALSE(fs::exists(dir / "escaped"));
    EXPECT_FALSE(fs::exists(downloads / "escaped"));
  }
  vkr_test::writeFile(downloads / "Velmora.zip", "not an archive");
  EXPECT_FALSE(updater::unZip(downloads / "Velmora.zip", downloads, options).ok);
}

TEST_F(UnzipTest, FailsOnAnyStandardErrorTextAndOnAnyNonZeroStatus) {
  struct Case {
    const char* name;
    std::string script;
  };
  // Stand-ins for unzip that unpack the bundle and then complain one way or the other.
  const std::vector<Case> cases = {
      {"warning on standard error, status 0", "echo 'warning: odd' >&2; exit 0"},
      {"status 1, silent", "exit 1"},
      {"killed", "kill -9 $$"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto tool = dir / "fake-unzip";
    // The script answers the -Zt listing with harmless totals and status 0, so that unZip goes on
    // to the unpacking call, where the case's own complaint takes effect. By then Velmora.app
    // exists, so the empty folder expected below also shows that a partly done job is cleared
    // away.
    vkr_test::writeFile(tool,
                        "#!/bin/sh\n"
                        "if [ \"$1\" = -Zt ]; then\n"
                        "  echo '1 file, 1 bytes uncompressed, 1 bytes compressed:  0.0%'; exit 0\n"
                        "fi\n"
                        "mkdir -p Velmora.app\n" +
                            c.script + "\n");
    ::chmod(tool.c_str(), 0755);
    // The content does not matter, as the script never reads the archive.
    vkr_test::writeFile(downloads / "Velmora.zip", "x");
    const auto result =
        updater::unZip(downloads / "Velmora.zip", downloads, {tool, std::chrono::milliseconds(0), {}});
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(vkr_test::folderNames(downloads).empty());
  }
}

// The listing is read before anything is written: an archive over a limit is refused and
// removed, and nothing of it is unpacked.
TEST_F(UnzipTest, ArchivesOverALimitAreRefusedBeforeAnythingIsWritten) {
  // Four entries, the folder included, with 600 + 1 + 1 = 602 bytes of content. That fits 1000
  // bytes but not 500, and it meets the limit of 4 entries exactly, so a limit is the highest
  // value still allowed.
  std::vector<ZipMember> threeFiles = {{"Velmora.app", ZipMember::Kind::Directory, 0755, ""},
                                       {"Velmora.app/Velmora", ZipMember::Kind::File, 0755,
                                        std::string(600, 'x')},
                                       {"Velmora.app/a", ZipMember::Kind::File, 0644, "a"},
                                       {"Velmora.app/b", ZipMember::Kind::File, 0644, "b"}};
  struct Case {
    const char* name;
    updater::UnzipLimits limits;
    bool ok;
  } cases[] = {
      {"within every limit", {1000, 4, 100, 0}, true},
      {"more bytes than allowed", {500, 4, 100, 0}, false},
      {"more entries than allowed", {1000, 3, 100, 0}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The case that succeeds leaves Velmora.app behind, so every round starts from a new folder.
    fs::remove_all(downloads);
    fs::create_directories(downloads);
    vkr_test::writeZip(downloads / "Velmora.zip", threeFiles);
    auto limited = options;
    limited.limits = c.limits;
    const auto result = updater::unZip(downloads / "Velmora.zip", downloads, limited);
    EXPECT_EQ(result.ok, c.ok) << result.detail;
    // overLimit tells a refusal over a limit from other failures, which leave ok false too.
    EXPECT_EQ(result.overLimit, !c.ok);
    EXPECT_EQ(vkr_test::folderNames(downloads),
              c.ok ? std::set<std::string>{"Velmora.app"} : std::set<std::string>{});
  }

  // With the program's own limits: 64 MiB of zeros deflate to some 64 KiB, a ratio of about
  // a thousand.
  fs::remove_all(downloads);
  const auto staging = dir / "bomb" / "Velmora.app";
  fs::create_directories(staging);
  {
    // The inner block closes the stream before zip reads the file.
    std::ofstream zeros(staging / "zeros", std::ios::binary);
    const std::string block(1 << 20, '\0');
    for (int i = 0; i < 64; ++i) zeros << block;
  }
  fs::create_directories(downloads);
  // The real zip is needed here: writeZip stores data uncompressed, which could never give a high
  // ratio.
  const auto run = updater::runTool("/usr/bin/zip",
                                    {"-q", "-r", (downloads / "Velmora.zip").string(),
                                     "Velmora.app"},
                                    staging.parent_path());
  ASSERT_TRUE(run.endedCleanly()) << run.err;
  const auto result = updater::unZip(downloads / "Velmora.zip", downloads, options);
  EXPECT_FALSE(result.ok);
  EXPECT_TRUE(result.overLimit);
  // The text shows that the ratio was the reason for the refusal and not some other limit.
  EXPECT_NE(result.detail.find("times its own size"), std::string::npos) << result.detail;
  EXPECT_TRUE(vkr_test::folderNames(downloads).empty());
}

TEST_F(UnzipTest, AbsoluteLinkThatUnzipLetsThroughIsCaughtByTheManifestCheck) {
  const auto staging = dir / "staging";
  const auto root = vkr_test::makeBundle(staging, "Velmora.app");
  ASSERT_EQ(updater::signBundle(root, "5.02", key), "");
  auto members = vkr_test::zipMembersOf(root);
  // The link joins the list after signing, so the manifest knows nothing of it.
  members.push_back({"Velmora.app/Resources/etc", ZipMember::Kind::Symlink, 0777, "/etc"});
  vkr_test::writeZip(downloads / "Velmora.zip", members);
  const auto result = updater::unZip(downloads / "Velmora.zip", downloads, options);
  // The test needs unpacking to succeed, as otherwise there would be no bundle for the verifier to
  // reject.
  ASSERT_TRUE(result.ok) << "unzip now refuses such links itself: " << result.detail;
  const auto check = updater::BundleVerifier({key.publicKey()}).verify(result.bundle, "5.02");
  EXPECT_EQ(check.outcome, updater::BundleVerifier::Outcome::BadTree) << check.detail;
}

// Reading one stream to its end before the other would hang here: the program would block on the
// full second pipe and never close the first.
TEST(ToolRun, DrainsBothPipesOfAChattyProgram) {
  vkr_test::TempDir dir("velmora-toolrun");
  // Far more than a pipe holds, on both streams at once.
  const auto run = updater::runTool(
      "/bin/sh",
      {"-c", "i=0; while [ $i -lt 20000 ]; do echo out$i; echo err$i >&2; i=$((i+1)); done; pwd"},
      dir.path());
  ASSERT_TRUE(run.started) << run.error;
  EXPECT_EQ(run.exitStatus, 0);
  // The numbers 0 to 19999 have 88890 digits, and "out" with the line end adds 4 bytes to each of
  // 20000 lines: 168890 bytes, with the folder's name still to come.
  EXPECT_GT(run.out.size(), 150000u);
  EXPECT_GT(run.err.size(), 150000u);
  // The closing pwd shows that the program ran in the folder it was given.
  EXPECT_NE(run.out.find(dir.path().string() + "\n"), std::string::npos);
  // A program that does not exist is reported through started, not as an exit status.
  EXPECT_FALSE(updater::runTool(dir / "missing", {}, dir.path()).started);
}

}  // namespace
