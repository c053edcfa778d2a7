/*
 * Runs the proxy password through a real secret service on a bus of the test's own. Tests in this
 * process share one keyring and empty it before each test; cases that need another bus, or none,
 * run the credential tool as a child and read the Result from its exit status. Passwords that came
 * from the preferences are followed from the file into the store, and the last test follows a
 * stored one through a proxy login. Several tests also capture stderr, so that a password printed
 * there is noticed.
 */
#include "platform/CredentialStore.h"

#include "platform/Preferences.h"
#include "suite/ConfigurationKeys.h"
#include "updater/FileDownloader.h"

#include "ChildProcess.h"
#include "LocalHttpServer.h"
#include "TestProxy.h"
#include "TempDir.h"
#include "TestSecretService.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace {

using platform::CredentialStore;
using Result = CredentialStore::Result;
using vkr_test::TestSecretService;

constexpr auto kBound = std::chrono::seconds(60);

// One keyring for this process: libsecret keeps the bus it first reached for the process's
// life, so every in-process test talks to this one.
TestSecretService& keyring() {
  // Started at the first call and kept until the process ends, in line with the connection
  // libsecret keeps.
  static TestSecretService service(TestSecretService::Kind::WithKeyring);
  // Runs once, after the service above is up, because its address is needed. It has to come before
  // the first call into libsecret: a change of the variable after that would no longer move the
  // connection.
  static const bool pointed = [] {
    ::setenv("DBUS_SESSION_BUS_ADDRESS", service.busAddress().c_str(), 1);
    ::unsetenv("DISPLAY");
    return true;
  }();
  (void)pointed;
  return service;
}

class CredentialStoreTest : public testing::Test {
protected:
  void SetUp() override {
    keyring();
    // The keyring outlives the single test, so what the previous one stored is removed here.
    // Removing gives Ok when there is nothing to remove, which lets the first test pass too.
    ASSERT_EQ(CredentialStore::removeProxyPassword(), Result::Ok);
  }
};

std::string fileText(const std::filesystem::path& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The tool in a process whose session bus is the given address, or none at all.
int runTool(std::vector<std::string> arguments, const std::optional<std::string>& bus,
            const std::string& input = "") {
  arguments.insert(arguments.begin(), VKR_CREDENTIAL_TOOL_PATH);
  vkr_test::ChildProcess::Options options;
  // The child would otherwise inherit the address that keyring() put into this process's
  // environment. It is set again only when a bus is given, so nullopt really means no session bus.
  options.unsetEnv = {"DISPLAY", "DBUS_SESSION_BUS_ADDRESS"};
  if (bus) options.setEnv = {{"DBUS_SESSION_BUS_ADDRESS", *bus}};
  options.input = input;
  // -1 stands for a child that gave no exit status within the bound. No Result has that value, so
  // the caller's comparison fails instead of taking it for an answer.
  return vkr_test::ChildProcess(std::move(arguments), options).wait(kBound).value_or(-1);
}

TEST_F(CredentialStoreTest, StoresLooksUpReplacesAndRemovesTheProxyPassword) {
  EXPECT_EQ(CredentialStore::lookupProxyPassword().result, Result::NotFound);
  // Capturing spans both stores and the lookup, the calls that handle a password here.
  testing::internal::CaptureStderr();
  EXPECT_EQ(CredentialStore::storeProxyPassword("first-Pw"), Result::Ok);
  EXPECT_EQ(CredentialStore::storeProxyPassword("second-Pw"), Result::Ok);
  const CredentialStore::Lookup lookup = CredentialStore::lookupProxyPassword();
  const std::string console = testing::internal::GetCapturedStderr();
  EXPECT_EQ(lookup.result, Result::Ok);
  EXPECT_EQ(lookup.password, "second-Pw");
  // Both passwords end in "-Pw", so one search finds either of them.
  EXPECT_EQ(console.find("-Pw"), std::string::npos);

  EXPECT_EQ(CredentialStore::storeProxyPassword(""), Result::Ok);  // an empty one is stored too
  EXPECT_EQ(CredentialStore::lookupProxyPassword().password, "");
  EXPECT_EQ(CredentialStore::removeProxyPassword(), Result::Ok);
  EXPECT_EQ(CredentialStore::lookupProxyPassword().result, Result::NotFound);
  // A second removal is Ok as well, the rule SetUp() depends on.
  EXPECT_EQ(CredentialStore::removeProxyPassword(), Result::Ok);
}

TEST_F(CredentialStoreTest, AnotherProgramOfTheSuiteReadsTheSameItem) {
  ASSERT_EQ(CredentialStore::storeProxyPassword("shared-Pw"), Result::Ok);
  // The tool prints nothing, so this direction shows only that the item is found. The password
  // itself is compared the other way round, when the tool stores and this process looks up.
  EXPECT_EQ(runTool({"lookup"}, keyring().busAddress()), static_cast<int>(Result::Ok));
  ASSERT_EQ(runTool({"store"}, keyring().busAddress(), "from-the-tool"),
            static_cast<int>(Result::Ok));
  EXPECT_EQ(CredentialStore::lookupProxyPassword().password, "from-the-tool");
}

TEST_F(CredentialStoreTest, ALegacyPasswordIsMovedIntoTheStoreAtFirstRead) {
  vkr_test::TempDir dir;
  platform::Preferences velmora("velmora", dir.path());
  ASSERT_TRUE(velmora.setObject("ProxyPasswordSettings", "legacy-Pw"));
  ASSERT_TRUE(velmora.setObject("ProxyUserNameSettings", "user"));

  testing::internal::CaptureStderr();
  // The store is empty here, so the answer can come only from the preferences. The same call must
  // also store the password and delete its key, while the user name next to it stays.
  const CredentialStore::Lookup lookup = CredentialStore::readProxyPassword(velmora);
  const std::string console = testing::internal::GetCapturedStderr();
  EXPECT_EQ(lookup.result, Result::Ok);
  EXPECT_EQ(lookup.password, "legacy-Pw");
  EXPECT_FALSE(velmora.objectForKey("ProxyPasswordSettings"));
  EXPECT_EQ(velmora.stringForKey("ProxyUserNameSettings"), "user");
  // The file on disk is searched too, since the key could be gone from the object while its text
  // is still in the file.
  EXPECT_EQ(fileText(velmora.pathForDomain("velmora")).find("legacy-Pw"), std::string::npos);
  EXPECT_EQ(console.find("legacy-Pw"), std::string::npos);
  EXPECT_EQ(CredentialStore::lookupProxyPassword().password, "legacy-Pw");

  // The store wins over a value that turns up in the preferences later.
  ASSERT_TRUE(velmora.setObject("ProxyPasswordSettings", "stale"));
  EXPECT_EQ(CredentialStore::readProxyPassword(velmora).password, "legacy-Pw");
}

TEST(CredentialStoreWithoutService, NothingIsStoredAndTheCallerIsTold) {
  // A bus with no secret service on it. Together with no bus at all, these are the two ways to
  // have no service, and both must give NoService rather than NotFound or Failed, so that a caller
  // can tell them from an empty store.
  TestSecretService busOnly(TestSecretService::Kind::BusOnly);
  for (const std::optional<std::string>& bus :
       {std::optional<std::string>(), std::optional(busOnly.busAddress())}) {
    SCOPED_TRACE(bus.value_or("no session bus"));
    EXPECT_EQ(runTool({"store"}, bus, "pw"), static_cast<int>(Result::NoService));
    EXPECT_EQ(runTool({"lookup"}, bus), static_cast<int>(Result::NoService));
  }
}

TEST(CredentialStoreWithoutService, ALegacyPasswordStaysWhereItIs) {
  vkr_test::TempDir dir;
  {
    // The inner scope ends this object before the tool opens the same folder; the one made
    // afterwards reads what the tool left behind.
    platform::Preferences velmora("velmora", dir.path());
    ASSERT_TRUE(velmora.setObject("ProxyPasswordSettings", "legacy-Pw"));
  }
  // Without a bus the password cannot be moved. Deleting the key all the same would lose the only
  // copy, so it has to survive the failed read.
  EXPECT_EQ(runTool({"read", dir.path().string(), "velmora"}, std::nullopt),
            static_cast<int>(Result::NoService));
  platform::Preferences velmora("velmora", dir.path());
  EXPECT_EQ(velmora.stringForKey("ProxyPasswordSettings"), "legacy-Pw");
}

TEST_F(CredentialStoreTest, TheUtilitiesDownloadThroughTheProxyWithTheStoresPassword) {
  // The password only in the store, as Velmora leaves it once it has moved an old one.
  ASSERT_EQ(CredentialStore::storeProxyPassword("store-Pw"), Result::Ok);
  // The proxy lets only this login through, and the preferences below hold the user name but no
  // password. A request that reaches the server therefore shows that the password came from the
  // store.
  vkr_test::TestProxy proxy(vkr_test::TestProxy::Login{"meter", "store-Pw"});
  vkr_test::LocalHttpServer server;
  server.serve("/ver_info/Velmora5/check_version.txt", "APLM,5.01,20240131\r\n");
  vkr_test::TempDir dir;
  platform::Preferences velmora(suite::kVelmoraDomain, dir.path());
  ASSERT_TRUE(
      velmora.setPersistentDomain({{suite::keys::BaseURL, server.url()},
                                   {suite::keys::DownloadDirectory, dir.path().string()},
                                   {suite::keys::VkrSoftwareInstallVersion, "5.01"},
                                   {suite::keys::ProxyEnableSettings, "1"},
                                   {suite::keys::ProxyAddressSettings, "127.0.0.1"},
                                   {suite::keys::ProxyPortSettings, std::to_string(proxy.port())},
                                   {suite::keys::ProxyUserNameSettings, "meter"}},
                                  suite::kVelmoraDomain));

  updater::FileDownloader::Settings settings;
  // Points the downloader at the folder where the preferences above were written.
  settings.preferencesRoot = dir.path();
  updater::FileDownloader downloader(settings);
  downloader.initialize();
  testing::internal::CaptureStderr();
  downloader.fileDownload();  // the server has no release to give; what counts is the way
  const std::string console = testing::internal::GetCapturedStderr();
  const auto requests = server.requests();
  ASSERT_FALSE(requests.empty()) << console;  // a proxy refusing the login lets nothing through
  // A proxy adds a Via header to what it forwards, so a request without one would have gone to the
  // server directly.
  for (const auto& request : requests) EXPECT_NE(request.headers.count("via"), 0u);
  EXPECT_EQ(console.find("store-Pw"), std::string::npos);
}

}  // namespace
