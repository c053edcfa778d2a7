// The README's road to a signed release, run as it stands there: the release build's signing
// program makes a throw-away key pair, a release build configured with it signs its three
// bundles, installs them and zips them. The Velupdate of that build trusts that public key
// alone (a release build takes no key from anywhere else): from a server of the test's own on
// 127.0.0.1 it installs the zipped bundles, and it refuses the same bundles signed by another
// key, or with one byte changed, leaving the installed ones as they were.
//
// The commands are the indented lines of the README's "Signed releases" section, run by the
// shell in a folder of the test's own, with these changes only: the source folder for ".",
// the test's build tree for "build/release", the test's folder for the private key's
// "/offline/", the test's number of build jobs for "$(nproc)", and the tests and benchmarks
// left out of the configured build (they are no part of the bundles).
#include "ProgramDriver.h"

#include "FolderFiles.h"
#include "LocalHttpServer.h"
#include "TempDir.h"
#include "platform/Preferences.h"
#include "suite/ConfigurationKeys.h"
#include "suite/SuitePaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const fs::path kSource = VELMORA_SOURCE_DIR;
// A tree of its own at a fixed place, so that a compiler cache serves a later run.
const fs::path kTree = fs::path(VELMORA_BINARY_DIR) / "tests/e2e/release-road";
const std::string kRelease = "5.02";
const std::string kReleaseDate = "20240131";
const std::vector<std::string> kBundles = {"Velmora", "Velflash", "Velupdate"};
// A whole release build of the three programs on a busy machine, compiled from nothing.
constexpr auto kBuildBound = 1800s;
// Velupdate's download, unpacking and check of the three release bundles.
constexpr auto kRunBound = 180s;

unsigned buildJobs() {
  return std::max(2u, std::thread::hardware_concurrency() / 2);
}

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

std::string quoted(const fs::path& path) {
  return "'" + path.string() + "'";
}

// The commands of the README's section: its indented lines, a line ending in "\" joined with
// the next.
std::vector<std::string> readmeCommands(const std::string& section) {
  const std::string readme = vkr_test::readFile(kSource / "README.md");
  const auto begin = readme.find("## " + section + "\n");
  if (begin == std::string::npos) return {};
  const auto end = readme.find("\n## ", begin + 1);
  std::istringstream lines(readme.substr(begin, end - begin));
  std::vector<std::string> commands;
  std::string line, command;
  while (std::getline(lines, line)) {
    if (!line.starts_with("    ")) continue;
    line.erase(0, line.find_first_not_of(' '));
    if (line.ends_with("\\")) {
      command += line.substr(0, line.size() - 1);
      continue;
    }
    commands.push_back(command + line);
    command.clear();
  }
  return commands;
}

std::string forThisTest(std::string command) {
  replaceAll(command, "-S .", "-S " + quoted(kSource));
  replaceAll(command, "build/release", quoted(kTree));
  replaceAll(command, "/offline/", "");
  replaceAll(command, "\"$(nproc)\"", std::to_string(buildJobs()));
  std::string options = "-DCMAKE_BUILD_TYPE=Release -DVELMORA_BUILD_TESTS=OFF -DVELMORA_BUILD_BENCH=OFF";
#ifdef VELMORA_COMPILER_LAUNCHER
  options += " -DCMAKE_CXX_COMPILER_LAUNCHER=" VELMORA_COMPILER_LAUNCHER
             " -DCMAKE_C_COMPILER_LAUNCHER=" VELMORA_COMPILER_LAUNCHER;
#endif
  replaceAll(command, "-DCMAKE_BUILD_TYPE=Release", options);
  return command;
}

// The compiler cache of the user who runs the tests, found before the test's own home
// replaces theirs: ccache looks for it under the home and the cache home.
std::string compilerCacheFolder() {
  if (const char* dir = std::getenv("CCACHE_DIR")) return dir;
  if (const char* cache = std::getenv("XDG_CACHE_HOME")) return fs::path(cache) / "ccache";
  if (const char* home = std::getenv("HOME")) return fs::path(home) / ".cache/ccache";
  return {};
}
const std::string kCompilerCache = compilerCacheFolder();

e2e::ToolResult shell(const fs::path& folder, const std::string& command,
                      std::chrono::seconds bound = 120s) {
  std::string line = "cd " + quoted(folder) + " && ";
  if (!kCompilerCache.empty()) line += "export CCACHE_DIR=" + quoted(fs::path(kCompilerCache)) + " && ";
  return e2e::runTool({"/bin/sh", "-c", line + command}, bound);
}

std::string tail(const std::string& text, std::size_t n = 4000) {
  return text.size() > n ? text.substr(text.size() - n) : text;
}

// Copies of the built bundles, zipped as the README zips them.
void zipBundles(const fs::path& folder) {
  for (const auto& name : kBundles) {
    const auto zipped = shell(folder, "zip -qr " + name + ".zip " + name + ".app");
    ASSERT_EQ(zipped.status, 0) << zipped.output;
  }
}

void copyBuiltBundles(const fs::path& folder) {
  fs::create_directories(folder);
  for (const auto& name : kBundles)
    fs::copy(kTree / "bundles" / (name + ".app"), folder / (name + ".app"),
             fs::copy_options::recursive);
}

// A Velmora that only notes that it was started again.
fs::path relaunchMarker(const fs::path& home) {
  const fs::path bundle = home / "relaunch/Velmora.app";
  fs::create_directories(bundle);
  vkr_test::writeFile(bundle / "Velmora", "#!/bin/sh\ntouch \"$HOME/relaunched\"\n");
  ::chmod((bundle / "Velmora").c_str(), 0755);
  return bundle;
}

struct Timer {
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  double seconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
};

TEST(ReleaseRoad, TheReadmesSignedReleaseInstallsAndOnlyItsOwnSignatureCounts) {
  vkr_test::TempXdgHome home;
  const fs::path work = home.home() / "release";
  fs::create_directories(work);
  const auto install = suite::InstallPaths::defaults();

  // ---- the README's commands
  const auto commands = readmeCommands("Signed releases");
  ASSERT_EQ(commands.size(), 6u) << "the README's release commands changed";
  std::error_code ec;
  fs::remove_all(kTree, ec);
  Timer whole;
  for (const auto& readmeCommand : commands) {
    const std::string command = forThisTest(readmeCommand);
    Timer step;
    const auto result = shell(work, command, kBuildBound);
    std::fprintf(stderr, "%.0f s: %s\n", step.seconds(), readmeCommand.c_str());
    ASSERT_EQ(result.status, 0) << command << "\n" << tail(result.output);
  }
  std::fprintf(stderr, "the README's release road: %.0f s with %u build jobs\n", whole.seconds(),
               buildJobs());
  RecordProperty("release_road_seconds", static_cast<int>(whole.seconds()));

  // Built signed, installed as built, and accepted by the check the README gives.
  for (const auto& name : kBundles) {
    EXPECT_TRUE(fs::exists(kTree / "bundles" / (name + ".app/_signature/manifest.sig"))) << name;
    EXPECT_EQ(e2e::treeListing(install.folder / (name + ".app")),
              e2e::treeListing(kTree / "bundles" / (name + ".app")))
        << name;
  }
  const auto bundlesign = (kTree / "tools/bundlesign/bundlesign").string();
  const auto verified = e2e::runTool({bundlesign, "verify", "--pubkey",
                                      (work / "release-public.pem").string(), "--version",
                                      kRelease, install.velmora.string(), install.velflash.string(),
                                      install.velupdate.string()});
  EXPECT_EQ(verified.status, 0) << verified.output;

  // ---- the same bundles signed by another key, and with one byte changed
  const fs::path foreign = work / "foreign", changed = work / "changed";
  copyBuiltBundles(foreign);
  const auto otherKey = e2e::runTool({bundlesign, "keygen", (work / "other-private.pem").string(),
                                      (work / "other-public.pem").string()});
  ASSERT_EQ(otherKey.status, 0) << otherKey.output;
  std::vector<std::string> resign = {bundlesign, "sign", "--key",
                                     (work / "other-private.pem").string(), "--version", kRelease};
  for (const auto& name : kBundles) resign.push_back((foreign / (name + ".app")).string());
  const auto resigned = e2e::runTool(resign);
  ASSERT_EQ(resigned.status, 0) << resigned.output;
  ASSERT_NO_FATAL_FAILURE(zipBundles(foreign));
  copyBuiltBundles(changed);
  {
    const fs::path program = changed / "Velmora.app/Velmora";
    std::fstream file(program, std::ios::in | std::ios::out | std::ios::binary);
    file.seekg(static_cast<std::streamoff>(fs::file_size(program) / 2));
    const char byte = static_cast<char>(file.get());
    file.seekp(static_cast<std::streamoff>(fs::file_size(program) / 2));
    file.put(static_cast<char>(byte ^ 0x01));
  }
  ASSERT_NO_FATAL_FAILURE(zipBundles(changed));

  // ---- the server, Velmora's settings, and the installed release marked as the old one
  vkr_test::LocalHttpServer server;
  server.serve("/ver_info/Velmora5/check_version.txt",
               "APLM," + kRelease + "," + kReleaseDate + "\n");
  const auto offer = [&](const std::string& variant, const fs::path& zips) {
    server.serve("/ver_info/Velmora5/APLM/" + kRelease + "/file_list.txt",
                 "release\nfiles/" + variant +
                     "\n[Files]\n1,Velmora.zip\n2,Velflash.zip\n3,Velupdate.zip\n[Status]\n");
    for (const auto& name : kBundles)
      server.serve("/files/" + variant + "/" + name + ".zip",
                   vkr_test::readFile(zips / (name + ".zip")));
  };
  fs::create_directories(home.home() / "Downloads");
  const fs::path relaunch = relaunchMarker(home.home());
  platform::Preferences velmora(suite::kVelmoraDomain);
  velmora.setPersistentDomain({{suite::keys::BaseURL, server.url()},
                               {suite::keys::VkrSoftwareInstallVersion, "5.01"},
                               {suite::keys::VkrSoftwareFullPath, relaunch.string()}},
                              suite::kVelmoraDomain);
  vkr_test::writeFile(install.velmora / "Resources/installed-before", "5.01\n");
  ::chmod((install.velmora / "Resources/installed-before").c_str(), 0644);
  const std::string before = e2e::treeListing(install.folder);

  const auto startVelupdate = [&](const std::string& log) {
    vkr_test::ChildProcess::Options options;
    options.unsetEnv = {"QT_QPA_PLATFORM"};
    options.output = home.home() / log;
    return std::make_unique<vkr_test::ChildProcess>(
        std::vector<std::string>{(install.velupdate / "Velupdate").string()}, options);
  };

  // Refused: alert "40101", closed with Return; nothing installed changes, nothing unpacked
  // stays.
  for (const auto& [variant, zips] : {std::pair{"foreign", foreign}, std::pair{"changed", changed}}) {
    SCOPED_TRACE(variant);
    offer(variant, zips);
    auto velupdate = startVelupdate(std::string(variant) + ".log");
    const auto log = [&] { return vkr_test::readFile(home.home() / (std::string(variant) + ".log")); };
    const auto window = e2e::waitShown("Velupdate", e2e::kStartBound);
    ASSERT_TRUE(window) << "Velupdate did not start; " << log();
    const auto alert = e2e::waitAlertOf(velupdate->pid(), kRunBound, {*window});
    ASSERT_TRUE(alert) << "no refusal; " << log();
    EXPECT_NE(log().find("Velmora.app refused"), std::string::npos) << log();
    EXPECT_EQ(e2e::treeListing(install.folder), before);
    EXPECT_FALSE(fs::exists(home.home() / "Downloads/Velmora.app"));
    EXPECT_FALSE(fs::exists(home.home() / "relaunched"));
    ASSERT_TRUE(e2e::typeKeys(*alert, {"Return"}));
    EXPECT_EQ(velupdate->wait(60s), 0) << log();
    EXPECT_EQ(e2e::domainString(suite::kVelmoraDomain, suite::keys::VkrSoftwareInstallVersion),
              "5.01");
  }

  // Installed: the three bundles as built, the version written, Velmora started again.
  offer("release", kTree);
  auto velupdate = startVelupdate("release.log");
  const auto log = [&] { return vkr_test::readFile(home.home() / "release.log"); };
  const auto window = e2e::waitShown("Velupdate", e2e::kStartBound);
  ASSERT_TRUE(window) << "Velupdate did not start; " << log();
  ASSERT_TRUE(e2e::waitUntil([&] { return fs::exists(home.home() / "relaunched"); }, kRunBound))
      << "Velmora was not started again; " << log();
  EXPECT_EQ(e2e::domainString(suite::kVelmoraDomain, suite::keys::VkrSoftwareInstallVersion),
            kRelease);
  EXPECT_EQ(e2e::domainString(suite::kVelmoraDomain, suite::keys::VkrSoftwareUpdateDate),
            kReleaseDate);
  EXPECT_EQ(vkr_test::folderNames(install.folder),
            (std::set<std::string>{"Velmora.app", "Velflash.app", "Velupdate.app"}));
  for (const auto& name : kBundles)
    EXPECT_EQ(e2e::treeListing(install.folder / (name + ".app")),
              e2e::treeListing(kTree / "bundles" / (name + ".app")))
        << name;
  ASSERT_TRUE(e2e::closeWindow(*window));
  EXPECT_EQ(velupdate->wait(60s), 0) << log();
  fs::remove_all(kTree, ec);
}

}  // namespace
