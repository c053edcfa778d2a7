/*
 * Runs the release downloader against a local HTTP server, with preferences and a download folder
 * in a temporary home. A run reads the version list, takes the application release from it, reads
 * that release's file list, fetches the files, unpacks the archives and keeps the bundles whose
 * signature and version hold. The tests set preferences and server replies first, then create the
 * downloader and start it, and afterwards look at its result, the server's request log and what is
 * left on disk. The fixture's key signs the bundles and is the one key the downloader accepts.
 */
#include "updater/FileDownloader.h"

#include "platform/Preferences.h"
#include "suite/ConfigurationKeys.h"

#include "FolderFiles.h"
#include "LocalHttpServer.h"
#include "TestProxy.h"
#include "TempDir.h"
#include "TestBundles.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using vkr_test::LocalHttpServer;
using vkr_test::ZipMember;

// Does not follow links, and keeps the set-user-ID, set-group-ID and sticky bits as well as the
// permissions. A path that cannot be read gives 0, because st starts zeroed.
unsigned modeOf(const fs::path& path) {
  struct stat st {};
  ::lstat(path.c_str(), &st);
  return st.st_mode & 07777;
}

using vkr_test::treeOf;

// The order of the members matters: the two paths are derived from home, and the preferences
// object takes preferencesRoot.
class FileDownloaderTest : public ::testing::Test {
public:
  vkr_test::TempXdgHome home;
  LocalHttpServer server;
  updater::SigningKey key = updater::SigningKey::generate();
  fs::path downloads = home.home() / "Downloads";
  fs::path preferencesRoot = home.configHome() / "BRIVANT";
  platform::Preferences velmora{suite::kVelmoraDomain, preferencesRoot};
  // Ranges and values reported to the progress bar, in the order they arrive.
  std::vector<std::pair<int, int>> ranges;
  std::vector<int> values;

  void SetUp() override {
    fs::create_directories(downloads);
    // The installed release is 5.01 and the list below offers 5.02, so by default there is an
    // update to fetch. ProfileLibrarySort is there to show that settings the updater does not own
    // survive.
    velmora.setPersistentDomain({{suite::keys::BaseURL, server.url()},
                                 {suite::keys::DownloadDirectory, downloads.string()},
                                 {suite::keys::VkrSoftwareInstallVersion, "5.01"},
                                 {"ProfileLibrarySort", 2}},
                                suite::kVelmoraDomain);
    // A meter line first, an earlier APLM line, CR LF ends, a date with more than 8 characters.
    serveVersionList("Q-612D_DR,12,20230101\r\nAPLM,5.00,20230601\r\nAPLM,5.02,20240131xyz\r\n");
  }
  void serveVersionList(const std::string& text) {
    server.serve("/ver_info/Velmora5/check_version.txt", text);
  }
  // The second line names the server folder of the files, and the name is the second field of each
  // line between "[Files]" and "[Status]". The entry after "[Status]" must not be fetched. With
  // three names the list has 3 + 3 + 2 = 8 lines, a number the progress test relies on.
  void serveFileList(const std::vector<std::string>& names, const std::string& version = "5.02") {
    std::string text = "Velmora release\r\nfiles/" + version + "\r\n[Files]\r\n";
    for (const auto& name : names) text += "1," + name + ",x\r\n";
    text += "[Status]\r\nignored,after.zip\r\n";
    server.serve("/ver_info/Velmora5/APLM/" + version + "/file_list.txt", text);
  }
  // The zip of a bundle made by make(root) after it was built and signed for the version.
  std::string bundleZip(const std::string& name, const std::string& version = "5.02",
                        const std::function<void(const fs::path&)>& change = {},
                        const updater::SigningKey* signer = nullptr) {
    vkr_test::TempDir staging("velmora-staging");
    const auto root = vkr_test::makeBundle(staging.path(), name);
    // Without a signer the fixture's key is used, the one makeDownloader() accepts.
    EXPECT_EQ(updater::signBundle(root, version, signer ? *signer : key), "");
    auto members = vkr_test::zipMembersOf(root);
    // The change comes after signing, so the manifest no longer describes the tree; the members
    // are collected again to pack what was changed.
    if (change) {
      change(root);
      members = vkr_test::zipMembersOf(root);
    }
    // The archive is written beside the bundle, not inside it, so it does not become one of its
    // own members. It is returned as bytes because the staging folder belongs to this call.
    vkr_test::writeZip(staging / "a.zip", members);
    return vkr_test::readFile(staging / "a.zip");
  }
  // The address matches the "files/<version>" line written by serveFileList(); a different version
  // here would leave the listed file unserved.
  void serveFile(const std::string& name, const std::string& body,
                 const std::string& version = "5.02") {
    server.serve("/files/" + version + "/" + name, body);
  }
  // The callbacks hold a pointer to the fixture, so the downloader must not outlive the test. They
  // are attached before initialize(), so whatever is reported from then on is recorded.
  std::unique_ptr<updater::FileDownloader> makeDownloader() {
    updater::FileDownloader::Settings settings;
    settings.preferencesRoot = preferencesRoot;
    settings.downloadDirectory = downloads.string();
    settings.trustedKeys = {key.publicKey()};
    settings.unzip.settle = std::chrono::milliseconds(0);
    auto downloader = std::make_unique<updater::FileDownloader>(settings);
    downloader->setProgressBar({[this](int lo, int hi) { ranges.emplace_back(lo, hi); },
                                [this](int v) { values.push_back(v); }});
    downloader->initialize();
    return downloader;
  }
  // Targets in the order the server received them, so a comparison also checks the sequence of the
  // run.
  std::vector<std::string> requestedPaths() const {
    std::vector<std::string> paths;
    for (const auto& request : server.requests()) paths.push_back(request.target);
    return paths;
  }
};

TEST_F(FileDownloaderTest, DownloadsTheLastApplicationReleaseAndUnpacksItsCheckedBundles) {
  // The user's own things in the download folder, two of them named by the list.
  vkr_test::writeFile(downloads / "notes.txt", "the user's notes");
  // These names could collide with the download's own: a work folder, and a folder called like the
  // bundle.
  vkr_test::writeFile(downloads / "_work/thesis.pdf", "the user's thesis");
  vkr_test::writeFile(downloads / "Velmora.app/mine", "the user's");
  // Taken before the run and compared again once the download's own folder is left out.
  const auto before = treeOf(downloads);
  // The extension in capitals must be recognised as an archive too, while notes.txt is stored as
  // it is.
  serveFileList({"Velmora.zip", "notes.txt", "Velupdate.ZIP"});
  serveFile("Velmora.zip", bundleZip("Velmora.app"));
  serveFile("notes.txt", "release notes");
  serveFile("Velupdate.ZIP", bundleZip("Velupdate.app"));
  auto downloader = makeDownloader();
  ASSERT_TRUE(downloader->fileDownload());
  EXPECT_EQ(downloader->getFileVersion(), "5.02");
  // The served date "20240131xyz" is cut to its first eight characters.
  EXPECT_EQ(downloader->getUpdateDate(), "20240131");
  // Everything went into a new private folder of the download's own.
  const fs::path own = downloader->downloadFolder();
  EXPECT_EQ(own.parent_path(), downloads);
  // rfind() with position 0 can match just at the start, so this tests for a prefix.
  EXPECT_EQ(own.filename().string().rfind("Velupdate-", 0), 0u) << own;
  EXPECT_EQ(modeOf(own), 0700u);
  // Bundles alone are returned, in the order of the list; notes.txt is downloaded but is not one
  // of them.
  EXPECT_EQ(downloader->getFileList(),
            (std::vector<fs::path>{own / "Velmora.app", own / "Velupdate.app"}));
  // The archives themselves are gone once they are unpacked.
  EXPECT_EQ(vkr_test::folderNames(own),
            (std::set<std::string>{"Velmora.app", "Velupdate.app", "notes.txt"}));
  auto after = treeOf(downloads);
  // Drops the entries whose path begins with the new folder's name; what remains must equal the
  // earlier snapshot.
  std::erase_if(after, [&](const auto& entry) {
    return entry.first.rfind(own.filename().string(), 0) == 0;
  });
  EXPECT_EQ(after, before);
  EXPECT_EQ(
      requestedPaths(),
      (std::vector<std::string>{
          "/ver_info/Velmora5/check_version.txt", "/ver_info/Velmora5/APLM/5.02/file_list.txt",
          "/files/5.02/Velmora.zip", "/files/5.02/notes.txt", "/files/5.02/Velupdate.ZIP"}));
  // The bar counts the list's eight lines: each file's line, then all of them at "[Status]".
  EXPECT_EQ(ranges, (std::vector<std::pair<int, int>>{{0, 100}, {0, 8}}));
  // Lines are counted from 0: the three lines up to "[Files]" are 0 to 2, so the files stand at 3,
  // 4 and 5. The final 8 is the full count, which fills the bar.
  EXPECT_EQ(values, (std::vector<int>{3, 4, 5, 8}));
  // At the end of the run only the listed text file is kept.
  downloader->finish();
  // finish() removes the unpacked bundles but not the listed text file, and the private folder
  // stays because it still holds something.
  EXPECT_EQ(vkr_test::folderNames(own), (std::set<std::string>{"notes.txt"}));
  EXPECT_EQ(vkr_test::readFile(own / "notes.txt"), "release notes");
  EXPECT_EQ(vkr_test::readFile(downloads / "notes.txt"), "the user's notes");
}

// With nothing to keep, finish() removes the private folder as well. The user's archive has the
// same name as the downloaded one and must be neither overwritten nor deleted.
TEST_F(FileDownloaderTest, AFinishedRunOfBundlesOnlyLeavesNothing) {
  vkr_test::writeFile(downloads / "Velmora.zip", "the user's own archive");
  serveFileList({"Velmora.zip"});
  serveFile("Velmora.zip", bundleZip("Velmora.app"));
  auto downloader = makeDownloader();
  ASSERT_TRUE(downloader->fileDownload());
  downloader->finish();
  EXPECT_EQ(vkr_test::folderNames(downloads), (std::set<std::string>{"Velmora.zip"}));
  EXPECT_EQ(vkr_test::readFile(downloads / "Velmora.zip"), "the user's own archive");
}

TEST_F(FileDownloaderTest, WithTheProxyOnEveryRequestGoesThroughItWithItsLogin) {
  vkr_test::TestProxy proxy(vkr_test::TestProxy::Login{"meter", "s3cret"});
  velmora.update([&](auto& d) {
    d[suite::keys::ProxyEnableSettings] = "1";
    d[suite::keys::ProxyAddressSettings] = "127.0.0.1";
    d[suite::keys::ProxyPortSettings] = std::to_string(proxy.port());
    d[suite::keys::ProxyUserNameSettings] = "meter";
    d[suite::keys::ProxyPasswordSettings] = "s3cret";
  });
  serveFileList({"Velmora.zip"});
  serveFile("Velmora.zip", bundleZip("Velmora.app"));
  // The capture covers both creation and run, and ends before the first assertion so that its text
  // can be shown if the run failed.
  testing::internal::CaptureStderr();
  auto downloader = makeDownloader();
  const bool ok = downloader->fileDownload();
  const std::string console = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(ok) << console;
  const auto requests = server.requests();
  // The version list, the file list and the archive.
  ASSERT_EQ(requests.size(), 3u);
  for (const auto& request : requests) {
    SCOPED_TRACE(request.target);
    // A proxy adds the Via header to what it passes on, so its presence shows that the request did
    // not go to the server directly.
    EXPECT_NE(request.headers.count("via"), 0u);
    EXPECT_EQ(request.target.find("meter"), std::string::npos);
  }
  EXPECT_EQ(console.find("s3cret"), std::string::npos);
  // With the colon this looks for the login written as "user:password"; the user name alone is not
  // checked.
  EXPECT_EQ(console.find("meter:"), std::string::npos);
}

TEST_F(FileDownloaderTest, InitializeAddsOnlyMissingKeysAndKeepsTheRest) {
  velmora.removeObjectForKey(suite::keys::BaseURL);
  // The downloader is discarded at once; what counts is what its initialize() wrote to the
  // preferences.
  makeDownloader();
  const auto domain = velmora.persistentDomainForName(suite::kVelmoraDomain);
  // Two addresses are filled in, one removed just above and one that SetUp() never stored. The
  // values that were present keep theirs, and BootMode appears as an empty string.
  EXPECT_EQ(domain.at(suite::keys::BaseURL), suite::kDefaultBaseURL);
  EXPECT_EQ(domain.at(suite::keys::VersionConfirmURL), suite::kDefaultVersionConfirmURL);
  EXPECT_EQ(domain.at(suite::keys::DownloadDirectory), downloads.string());
  EXPECT_EQ(domain.at(suite::keys::VkrSoftwareInstallVersion), "5.01");
  EXPECT_EQ(domain.at("ProfileLibrarySort"), 2);
  EXPECT_EQ(domain.at("BootMode"), "");
}

TEST_F(FileDownloaderTest, RefusedReleasesEndInNoAndLeaveNoBundle) {
  const auto otherKey = updater::SigningKey::generate();
  struct Case {
    const char* name;
    // Replaces the 404 reply that the loop sets up for the archive. The case of the missing file
    // does nothing and so keeps that reply.
    std::function<void(FileDownloaderTest&)> serve;
  };
  const std::vector<Case> cases = {
      {"unsigned bundle",
       [](auto& t) {
         // Packed by hand, since bundleZip() always signs.
         vkr_test::TempDir staging("velmora-staging");
         const auto root = vkr_test::makeBundle(staging.path(), "Velmora.app");
         vkr_test::writeZip(staging / "a.zip", vkr_test::zipMembersOf(root));
         t.serveFile("Velmora.zip", vkr_test::readFile(staging / "a.zip"));
       }},
      {"another signer",
       [&](auto& t) {
         t.serveFile("Velmora.zip", t.bundleZip("Velmora.app", "5.02", {}, &otherKey));
       }},
      {"older signed release under the new version",
       [](auto& t) { t.serveFile("Velmora.zip", t.bundleZip("Velmora.app", "5.00")); }},
      {"bundle under another archive name",
       [](auto& t) {
         vkr_test::TempDir staging("velmora-staging");
         const auto root = vkr_test::makeBundle(staging.path(), "Velflash.app");
         // Signed as Velflash.app and then renamed, so the archive and the folder in it agree on
         // Velmora.app while the signed manifest names another bundle.
         updater::signBundle(root, "5.02", t.key);
         fs::rename(root, staging / "Velmora.app");
         vkr_test::writeZip(staging / "a.zip", vkr_test::zipMembersOf(staging / "Velmora.app"));
         t.serveFile("Velmora.zip", vkr_test::readFile(staging / "a.zip"));
       }},
      {"extra file",
       [](auto& t) {
         t.serveFile("Velmora.zip", t.bundleZip("Velmora.app", "5.02", [](const fs::path& r) {
           vkr_test::writeFile(r / "Resources/planted.so", "x");
         }));
       }},
      {"absolute link",
       [](auto& t) {
         t.serveFile("Velmora.zip", t.bundleZip("Velmora.app", "5.02", [](const fs::path& r) {
           fs::create_directory_symlink("/etc", r / "Resources/etc");
         }));
       }},
      // (A setuid bit never arrives: unzip drops it without -K.)
      {"file writable by others",
       [](auto& t) {
         t.serveFile("Velmora.zip", t.bundleZip("Velmora.app", "5.02", [](const fs::path& r) {
           ::chmod((r / "Resources/picture.png").c_str(), 0666);
         }));
       }},
      {"file missing on the server", [](auto&) {}},
      {"error status with a body",
       [](auto& t) {
         // The status decides; the body sent with it must not be taken for an archive.
         t.server.serve("/files/5.02/Velmora.zip", LocalHttpServer::Reply::withStatus(500, "oops"));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts each case with an empty folder, so the checks below cannot see remains of an earlier
    // one.
    fs::remove_all(downloads);
    fs::create_directories(downloads);
    serveFileList({"Velmora.zip"});
    server.serve("/files/5.02/Velmora.zip", LocalHttpServer::Reply::withStatus(404, ""));
    c.serve(*this);
    auto downloader = makeDownloader();
    EXPECT_FALSE(downloader->fileDownload());
    // A refused bundle must not be offered to the caller, even though the lists themselves were
    // read.
    EXPECT_TRUE(downloader->getFileList().empty());
    EXPECT_FALSE(fs::exists(downloads / "Velmora.app"));
    EXPECT_FALSE(fs::exists(downloads / "_work"));
  }
}

TEST_F(FileDownloaderTest, ListsThatCannotBeTrustedStopTheRunBeforeAnyFile) {
  struct Case {
    const char* name;
    std::string versionList;
    std::vector<std::string> files;
  };
  const std::vector<Case> cases = {
      {"older than the installed release", "APLM,5.00,20230601\n", {"Velmora.zip"}},
      {"no application line", "Q-314DR,12_01.258,20240101\n", {"Velmora.zip"}},
      {"file name with a folder", "APLM,5.02,20240131\n", {"../Velmora.zip"}},
      {"hidden path in a name", "APLM,5.02,20240131\n", {"sub/Velmora.zip"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    serveVersionList(c.versionList);
    serveFileList(c.files);
    serveFile("Velmora.zip", bundleZip("Velmora.app"));
    // The server's log grows over all the cases, so just the requests from this index on belong to
    // the current run.
    const auto before = server.requests().size();
    auto downloader = makeDownloader();
    EXPECT_FALSE(downloader->fileDownload());
    const auto requests = server.requests();
    for (auto i = before; i < requests.size(); ++i)
      EXPECT_EQ(requests[i].target.find("/files/"), std::string::npos) << requests[i].target;
    // Not even the private folder may remain when the lists are refused.
    EXPECT_TRUE(vkr_test::folderNames(downloads).empty());
  }
  // The version list itself answered with an error status.
  server.serve("/ver_info/Velmora5/check_version.txt",
               LocalHttpServer::Reply::withStatus(503, "APLM,5.02,20240131\n"));
  EXPECT_FALSE(makeDownloader()->fileDownload());
}

// The release number is put in place of <VERSION> and the space in the preference becomes %20. The
// served list has plain LF line ends and no files, which is accepted as an empty release.
TEST_F(FileDownloaderTest, FileListAddressIsEscapedAsAWhole) {
  velmora.setObject(suite::keys::DownloadListAppURL, "ver info/APLM/<VERSION>/file_list.txt");
  server.serve("/ver%20info/APLM/5.02/file_list.txt", "x\nfiles/5.02\n[Files]\n[Status]\n");
  auto downloader = makeDownloader();
  EXPECT_TRUE(downloader->fileDownload());  // an empty release downloads, and the run stops later
  EXPECT_TRUE(downloader->getFileList().empty());
  EXPECT_EQ(requestedPaths().back(), "/ver%20info/APLM/5.02/file_list.txt");
  // An existing escape such as %41 is left alone rather than turned into %2541, while the space
  // and the control character 0x7F are escaped.
  EXPECT_EQ(updater::escapeURL("http://h/a b/c%41\x7f"), "http://h/a%20b/c%41%7F");
}

// Each refusal is named for what it is, not taken for network trouble; and what the server
// sends reaches the console only with its control characters escaped.
TEST_F(FileDownloaderTest, EachRefusalGetsTheMessageOfItsCause) {
  LocalHttpServer elsewhere;
  // A usable version list, so a downloader that followed the redirect would get an answer here and
  // leave a trace in this server's log.
  elsewhere.serve("/ver_info/Velmora5/check_version.txt", "APLM,5.02,20240131\n");
  // The proxy expects "right", while the preferences written in the loop send "wrong".
  vkr_test::TestProxy proxy(vkr_test::TestProxy::Login{"meter", "right"});
  updater::SigningKey otherKey = updater::SigningKey::generate();
  const std::string list = "/ver_info/Velmora5/check_version.txt";
  struct Case {
    const char* name;
    // Runs after the loop has restored a working setup, so a case has to break one thing only.
    std::function<void()> serve;
    bool proxyWithWrongPassword;
    const char* messageId;
  };
  const std::vector<Case> cases = {
      {"signed by another signer",
       [&] { serveFile("Velmora.zip", bundleZip("Velmora.app", "5.02", {}, &otherKey)); }, false,
       "40103"},
      {"wrong proxy password", [] {}, true, "40104"},
      {"redirect to another server",
       [&] { server.serve(list, LocalHttpServer::Reply::redirect(302, elsewhere.url(list))); },
       false, "40105"},
      {"server error", [&] { server.serve(list, LocalHttpServer::Reply::withStatus(500, "")); },
       false, "40106"},
      {"older than the installed release",
       [&] {
         // Newer than the 5.02 on offer, which makes the offered release the older one.
         velmora.setObject(suite::keys::VkrSoftwareInstallVersion, "5.03");
       },
       false, "40108"},
      {"no server", [&] { velmora.setObject(suite::keys::BaseURL, "http://127.0.0.1:1"); },
       false, "40101"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Puts back what earlier cases changed: the server address, the installed version, both lists
    // and the archive. Without this a case could fail for the reason of the one before it and get
    // the wrong message.
    velmora.setObject(suite::keys::BaseURL, server.url());
    velmora.setObject(suite::keys::VkrSoftwareInstallVersion, "5.01");
    serveVersionList("APLM,5.02,20240131\n");
    serveFileList({"Velmora.zip"});
    serveFile("Velmora.zip", bundleZip("Velmora.app"));
    // The proxy's address and login are written every time; the enable setting alone decides
    // whether they are used.
    velmora.update([&](auto& d) {
      d[suite::keys::ProxyEnableSettings] = c.proxyWithWrongPassword ? "1" : "0";
      d[suite::keys::ProxyAddressSettings] = "127.0.0.1";
      d[suite::keys::ProxyPortSettings] = std::to_string(proxy.port());
      d[suite::keys::ProxyUserNameSettings] = "meter";
      d[suite::keys::ProxyPasswordSettings] = "wrong";
    });
    // Must come after the working setup, which would overwrite it, and before the downloader is
    // created.
    c.serve();
    auto downloader = makeDownloader();
    EXPECT_FALSE(downloader->fileDownload());
    EXPECT_EQ(downloader->failureMessageId(), c.messageId);
    EXPECT_TRUE(vkr_test::folderNames(downloads).empty());
  }
  // The redirect was refused without contacting the other server.
  EXPECT_TRUE(elsewhere.requests().empty());

  // Escape sequences and other control bytes of the server's text.
  velmora.setObject(suite::keys::BaseURL, server.url());
  velmora.setObject(suite::keys::ProxyEnableSettings, "0");
  // The literal is split before "A" because A is a hexadecimal digit and would otherwise be read
  // as part of the \x9b escape.
  serveVersionList("APLM,5.02,20240131\n\x1b]0;owned\x07\x1b[2J\rforged\x9b\xc2\x9b" "A\n");
  serveFileList({"Velmora.zip"});
  server.serve("/files/5.02/Velmora.zip", LocalHttpServer::Reply::withStatus(404, ""));
  testing::internal::CaptureStderr();
  EXPECT_FALSE(makeDownloader()->fileDownload());
  const std::string console = testing::internal::GetCapturedStderr();
  // 0x9B is included because it is a control character too, in the range above 0x7F.
  for (char control : {'\x1b', '\x07', '\r', '\x9b'})
    EXPECT_EQ(console.find(control), std::string::npos) << static_cast<int>(control);
  // Each control byte appears as a backslash, x and two hexadecimal digits, so the carriage return
  // becomes \x0d. The pair C2 9B, the UTF-8 form of the same control character, is escaped byte by
  // byte, and printable text in between stays readable.
  EXPECT_NE(console.find("\\x1b]0;owned\\x07\\x1b[2J\\x0dforged\\x9b\\xc2\\x9bA"),
            std::string::npos)
      << console;
}

}  // namespace
