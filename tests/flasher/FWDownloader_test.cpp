/*
 * Runs FWDownloader against a local HTTP server and checks what it requests, stores and reports. A
 * download reads the version list, takes the version from the last usable line of the device's
 * key, fetches that version's file_list.txt and then the files named under "[Files]". They go into
 * a new private folder below the download directory, where just the "dlf" file is kept and its
 * path returned. Each test sets the server's replies and the preferences on a ServerRig before it
 * asks the rig for a downloader. The number and order of requests show how far a download got.
 */
#include "flasher/FWDownloader.h"

#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>

#include "FolderFiles.h"
#include "LocalHttpServer.h"
#include "TempDir.h"
#include "deviceProgressIndicator.h"
#include "TestProxy.h"
#include "suite/ConfigurationKeys.h"

using flasher::FWDownloader;
using vkr_test::LocalHttpServer;
using vkr_test::readFile;

namespace {

// Has no leading slash because the file lists carry it in this form as their second line; request
// paths put one in front. The 1.27 at its end must match the version the rig's list leads to.
const char* kFolder = "ver_info/Velmora3/firmware/Q-314DR/1.27";

// Server, preferences and folders for one download. Members are built in the order they are
// declared, so tmp has to stay above prefs, whose constructor already uses a path inside it.
struct ServerRig {
  ServerRig() : prefs(suite::kVelmoraDomain, tmp / "config") {
    std::filesystem::create_directories(tmp / "downloads");
    prefs.setObject(suite::keys::BaseURL, server.url());
    prefs.setObject(suite::keys::DownloadDirectory, (tmp / "downloads").string());
    // Differs from the preference on purpose: files turning up in "elsewhere" would mean that the
    // default had won over the stored setting.
    values.downloadDirectory = (tmp / "elsewhere").string();
    // The key appears twice, with another device between, and the two lines end differently. The
    // later one, 1.27, is the one to be used.
    server.serve("/ver_info/Velmora5/check_version.txt",
                 "Q-314DR,1.10,20240101\nAPLM,5.02,20240301\nQ-314DR,1.27,20240517\r\n");
  }
  FWDownloader downloader() {
    FWDownloader d(prefs, values);
    d.initialize();
    return d;
  }
  void fileList(const std::string& body) {
    server.serve(std::string("/ver_info/Velmora3/firmware/Q-314DR/1.27/file_list.txt"), body);
  }
  // Paths in the order they were requested. One entry means the download stopped after the version
  // list, two that it also asked for the file list.
  std::vector<std::string> targets() const {
    std::vector<std::string> out;
    for (auto& r : server.requests()) out.push_back(r.target);
    return out;
  }
  std::filesystem::path downloads() const { return tmp / "downloads"; }

  vkr_test::TempDir tmp{"velflash-fw"};
  LocalHttpServer server;
  platform::Preferences prefs;
  suite::ConfigurationValues values;
};

// Keeps ranges and values as whole numbers so that they can be compared exactly; the other calls
// are ignored.
struct RecordingBar final : deviceProgressIndicator {
  void progressSetMinMax(double lo, double hi) override {
    ranges.emplace_back(static_cast<int>(lo), static_cast<int>(hi));
  }
  void progressSetMaximum(double) override {}
  void progressSetValue(double v) override { values.push_back(static_cast<int>(v)); }
  void progressSetDeterminate(bool) override {}
  std::vector<std::pair<int, int>> ranges;
  std::vector<int> values;
};

}  // namespace

// A last line without a version field is passed over, and the line before it counts. A last line
// whose version is empty or holds a path is still the last one: the download fails and does not
// fall back to the earlier 1.27.
TEST(FWDownloader, TakesTheLastLineOfTheKeyThatHasAVersion) {
  const std::string list = std::string("/") + kFolder + "/file_list.txt";
  const struct {
    const char* what;
    const char* versions;
    bool fetched;  // the 1.27 file list
  } cases[] = {
      {"two fields are enough", "Q-314DR,1.10,20240101\nQ-314DR,1.27\n", true},
      {"a key alone is no line of it", "Q-314DR,1.27,20240517\nQ-314DR\n", true},
      {"other fields are not read", "Q-314DR,1.27,no date,\x01\n", true},
      {"an unusable last version is not put into an address",
       "Q-314DR,1.27,20240517\nQ-314DR,../../1.27\n", false},
      {"nor an empty one", "Q-314DR,1.27,20240517\nQ-314DR,,20240601\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ServerRig rig;
    rig.server.serve("/ver_info/Velmora5/check_version.txt", c.versions);
    // No files follow "[Files]", so a successful run makes exactly two requests.
    rig.fileList(std::string("x\n") + kFolder + "\n[Files]\n");
    auto d = rig.downloader();
    std::string path;
    EXPECT_EQ(d.downLoader(3, path), c.fetched);
    EXPECT_EQ(rig.targets().size(), c.fetched ? 2u : 1u);
    if (c.fetched) EXPECT_EQ(rig.targets().back(), list);
  }
}

TEST(FWDownloader, TheBarCountsTheFileListsLines) {
  const struct {
    const char* what;
    const char* list;
    std::pair<int, int> range;
    std::vector<int> values;
  } cases[] = {
      // 0..100 while the lists are read; then each file's line before it is fetched, and
      // the line that ended the list.
      {"ended by [Status]", "x\n%s\n[Files]\n1,MS20127.dlf\n\n2,notes.txt\n[Status]\n4,a\n",
       {0, 8}, {0, 0, 3, 5, 6}},
      {"ended by its last line", "x\n%s\n[Files]\n1,MS20127.dlf\n", {0, 4}, {0, 0, 3, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ServerRig rig;
    char list[256];
    // Each list in the table holds exactly one %s, which takes the folder.
    std::snprintf(list, sizeof list, c.list, kFolder);
    rig.fileList(list);
    rig.server.serve(std::string("/") + kFolder + "/MS20127.dlf", "P0000F\n");
    rig.server.serve(std::string("/") + kFolder + "/notes.txt", "notes");
    RecordingBar bar;
    auto d = rig.downloader();
    d.setProgressBar(&bar);
    std::string path;
    ASSERT_TRUE(d.downLoader(3, path));
    EXPECT_EQ(bar.ranges, (std::vector<std::pair<int, int>>{{0, 100}, c.range}));
    EXPECT_EQ(bar.values, c.values);
  }
}

TEST(FWDownloader, FetchesTheListedFilesAndKeepsOnlyTheLineFile) {
  ServerRig rig;
  // Lines end in CR LF here. A CR left on a line would become part of the file name and of the
  // requested address, and the targets compared at the end would differ.
  rig.fileList(std::string("Firmware\r\n") + kFolder +
               "\r\n[Files]\r\n1,MS20127.dlf,x\r\n2,MS20127.ver\r\n3,NOTES.DLF\r\n[Status]\r\n"
               "4,after.dlf\r\n");
  const std::string folder = std::string("/") + kFolder + "/";
  rig.server.serve(folder + "MS20127.dlf", "P0000F\r\nQ000F1\r\n");
  rig.server.serve(folder + "MS20127.ver", "1.27\r\n\r\n20240517\r\n");
  rig.server.serve(folder + "NOTES.DLF", "notes");
  auto d = rig.downloader();
  std::string path;
  // The user's own files of the listed names stay as they are.
  vkr_test::writeFile(rig.downloads() / "NOTES.DLF", "the user's notes");
  vkr_test::writeFile(rig.downloads() / "MS20127.dlf", "the user's copy");
  ASSERT_TRUE(d.downLoader(3, path));
  // Everything went into a new private folder of the download's own.
  const std::filesystem::path own = std::filesystem::path(path).parent_path();
  EXPECT_EQ(own.parent_path(), rig.downloads());
  // rfind with start 0 can match only at the beginning, so this tests for the prefix.
  EXPECT_EQ(own.filename().string().rfind("Velflash-", 0), 0u) << own;
  EXPECT_EQ(path, (own / "MS20127.dlf").string());
  EXPECT_EQ(readFile(path), "P0000F\r\nQ000F1\r\n");
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // The mask covers the set-id and sticky bits as well, so the comparison fails on any bit beyond
  // read and write for the owner.
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  ASSERT_EQ(::stat(own.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  // Only the line file stays: the exact extension "dlf" counts.
  EXPECT_EQ(vkr_test::folderNames(own), std::set<std::string>{"MS20127.dlf"});
  EXPECT_EQ(vkr_test::folderNames(rig.downloads()),
            (std::set<std::string>{"MS20127.dlf", "NOTES.DLF", own.filename().string()}));
  EXPECT_EQ(readFile(rig.downloads() / "NOTES.DLF"), "the user's notes");
  EXPECT_EQ(readFile(rig.downloads() / "MS20127.dlf"), "the user's copy");
  // The later line of the key gives the version; nothing after "[Status]" is fetched.
  EXPECT_EQ(rig.targets(),
            (std::vector<std::string>{"/ver_info/Velmora5/check_version.txt",
                                      folder + "file_list.txt", folder + "MS20127.dlf",
                                      folder + "MS20127.ver", folder + "NOTES.DLF"}));
}

TEST(FWDownloader, FailsWithoutStoringAnythingBut2xxBodies) {
  const struct {
    const char* what;
    int listStatus;
    int fileStatus;
  } cases[] = {{"file list is an error page", 500, 200}, {"file is an error page", 200, 404}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ServerRig rig;
    // The error reply carries a well-formed list, so the status alone has to stop the download.
    rig.server.serve(std::string("/ver_info/Velmora3/firmware/Q-314DR/1.27/file_list.txt"),
                     LocalHttpServer::Reply::withStatus(
                         c.listStatus, std::string("x\n") + kFolder + "\n[Files]\n1,MS20.dlf\n"));
    rig.server.serve(std::string("/") + kFolder + "/MS20.dlf",
                     LocalHttpServer::Reply::withStatus(c.fileStatus, "<html>Not here</html>"));
    auto d = rig.downloader();
    // A failed download must clear the caller's path, or an older file could be taken for the new
    // one. The check on the folder shows that the private folder is removed too.
    std::string path = "old";
    EXPECT_FALSE(d.downLoader(3, path));
    EXPECT_EQ(path, "");
    EXPECT_TRUE(std::filesystem::is_empty(rig.downloads()));
  }
}

// Each refusal is named for what it is, not taken for network trouble (the real tinyproxy
// refuses the wrong password).
TEST(FWDownloader, EachFailureGetsTheMessageOfItsCause) {
  // Stands for the foreign server of the redirect case. It lives through all cases, so the check
  // after the loop can show that the redirect was not followed.
  LocalHttpServer elsewhere;
  vkr_test::TestProxy proxy(vkr_test::TestProxy::Login{"meter", "right"});
  const std::string list = "/ver_info/Velmora3/firmware/Q-314DR/1.27/file_list.txt";
  const struct {
    const char* what;
    int proxyPort;  // 0: no proxy
    LocalHttpServer::Reply listReply;
    const char* messageId;
  } cases[] = {
      {"wrong proxy password", proxy.port(), LocalHttpServer::Reply::withStatus(200, ""), "50125"},
      {"redirect to another server", 0,
       LocalHttpServer::Reply::redirect(302, elsewhere.url(list)), "50126"},
      {"server error", 0, LocalHttpServer::Reply::withStatus(502, "bad gateway"), "50127"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ServerRig rig;
    rig.server.serve(list, c.listReply);
    if (c.proxyPort != 0) {
      // The address, port and user name come from the preferences; the password is supplied by the
      // callback below instead.
      rig.prefs.setObject(suite::keys::ProxyEnableSettings, "1");
      rig.prefs.setObject(suite::keys::ProxyAddressSettings, "127.0.0.1");
      rig.prefs.setObject(suite::keys::ProxyPortSettings, std::to_string(c.proxyPort));
      rig.prefs.setObject(suite::keys::ProxyUserNameSettings, "meter");
    }
    auto d = rig.downloader();
    d.setProxyPassword([] { return std::string("wrong"); });
    std::string path;
    EXPECT_FALSE(d.downLoader(3, path));
    EXPECT_EQ(d.failureMessageId(), c.messageId);
    EXPECT_TRUE(std::filesystem::is_empty(rig.downloads()));
  }
  EXPECT_TRUE(elsewhere.requests().empty());
  // No server at all: the network's message.
  ServerRig rig;
  rig.prefs.setObject(suite::keys::BaseURL, "http://127.0.0.1:1");
  auto d = rig.downloader();
  std::string path;
  EXPECT_FALSE(d.downLoader(3, path));
  EXPECT_EQ(d.failureMessageId(), "50100");
}

// The folder is expected on the second line, which this list lacks. Both lists are fetched, and
// then the download ends.
TEST(FWDownloader, AFileListOfOneLineIsAFailedDownload) {
  ServerRig rig;
  rig.fileList("[Files]\n");
  auto d = rig.downloader();
  std::string path;
  EXPECT_FALSE(d.downLoader(3, path));
  EXPECT_EQ(rig.targets().size(), 2u);
}

TEST(FWDownloader, OnlyPlainFileNamesAreFetched) {
  ServerRig rig;
  rig.fileList(std::string("x\n") + kFolder +
               "\n[Files]\n1,../escape.dlf\n2,..\n3,a/b.dlf\n4,\n5,MS20.dlf\n");
  rig.server.serve(std::string("/") + kFolder + "/MS20.dlf", "P0000F\n");
  auto d = rig.downloader();
  std::string path;
  ASSERT_TRUE(d.downLoader(3, path));
  EXPECT_EQ(std::filesystem::path(path).filename(), "MS20.dlf");
  EXPECT_FALSE(std::filesystem::exists(rig.tmp / "escape.dlf"));
  // The version list, the file list and MS20.dlf. The names with a path, the ".." and the empty
  // one are skipped without a request and without failing the download.
  EXPECT_EQ(rig.targets().size(), 3u);
}

// Both groups end the same way: the version list is fetched, no usable line is found for the mode,
// and nothing more is requested.
TEST(FWDownloader, KindsWithoutAKeyAndKeysMissingFromTheList) {
  for (int mode : {7, 8, 11, 13, 17, -1, 12}) {
    SCOPED_TRACE(mode);
    ServerRig rig;  // the list has no "Q-905D"
    auto d = rig.downloader();
    std::string path;
    EXPECT_FALSE(d.downLoader(mode, path));
    EXPECT_EQ(rig.targets().size(), 1u);
  }
}

TEST(FWDownloader, AListWithoutALineFileGivesAnEmptyPath) {
  ServerRig rig;
  rig.fileList(std::string("x\n") + kFolder + "\n[Files]\n1,readme.txt\n");
  rig.server.serve(std::string("/") + kFolder + "/readme.txt", "hello");
  auto d = rig.downloader();
  std::string path = "old";
  // True with an empty path is a valid outcome, so a caller has to check the path as well as the
  // result. The text file is fetched and then removed along with its folder.
  ASSERT_TRUE(d.downLoader(3, path));
  EXPECT_EQ(path, "");
  EXPECT_TRUE(std::filesystem::is_empty(rig.downloads()));
}

TEST(FWDownloader, InitializeFillsOnlyMissingKeys) {
  ServerRig rig;
  // The returned object is dropped; what counts is what initialize wrote into the rig's
  // preferences. The base address and directory were set beforehand and must stay, while the
  // missing list address gets its default.
  rig.downloader();
  EXPECT_EQ(rig.prefs.stringForKey(suite::keys::BaseURL), rig.server.url());
  EXPECT_EQ(rig.prefs.stringForKey(suite::keys::DownloadListFirmURL),
            suite::kDefaultDownloadListFirmURL);
  EXPECT_EQ(rig.prefs.stringForKey(suite::keys::DownloadDirectory), rig.downloads().string());
  EXPECT_EQ(rig.prefs.stringForKey("BootMode"), "");
}
