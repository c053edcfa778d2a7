// The README's "Trying Velmora without a meter" commands, as written, with three changes a
// test needs: the built program stands for the release build's, "/dev/" and "/tmp/" name
// folders of the test's own (other tests poll the real /dev), and "sudo" becomes the two
// variables sudo sets, naming a user that is not the one running the test where that can be
// (as root), so the hand-over is seen to happen.
#include "ChildProcess.h"
#include "FolderFiles.h"
#include "MeterSimulator.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto kBound = 30s;

std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The indented command lines of the README's section, in order.
std::vector<std::string> readmeCommands() {
  std::istringstream readme(readText(fs::path(VELMORA_SOURCE_DIR) / "README.md"));
  std::vector<std::string> commands;
  bool inSection = false;
  for (std::string line; std::getline(readme, line);) {
    if (line.starts_with("## ")) inSection = line == "## Trying Velmora without a meter";
    if (inSection && line.starts_with("    ")) commands.push_back(line.substr(4));
  }
  return commands;
}

std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

bool waitFor(const std::function<bool()>& condition) {
  const auto giveUp = std::chrono::steady_clock::now() + kBound;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > giveUp) return false;
    std::this_thread::sleep_for(20ms);  // looks at what another process makes
  }
  return true;
}

// "key rest" lines of a state file.
std::multimap<std::string, std::string> stateItems(const std::string& text) {
  std::multimap<std::string, std::string> items;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    const auto space = line.find(' ');
    items.emplace(line.substr(0, space), space == std::string::npos ? "" : line.substr(space + 1));
  }
  return items;
}

class ReadmeCommands : public ::testing::Test {
protected:
  // The command line as this test runs it.
  std::vector<std::string> translate(const std::string& line, bool* sudo) {
    std::vector<std::string> out;
    *sudo = false;
    for (std::string w : words(line)) {
      if (w == "sudo" && out.empty()) {
        *sudo = true;
        continue;
      }
      if (w == "build/release/tools/metersim/metersim") w = METERSIM_PATH;
      for (const auto& [from, to] : {std::pair{std::string("/dev/"), devices},
                                     std::pair{std::string("/tmp/"), tmp}})
        if (w.starts_with(from)) {
          w = (to / w.substr(from.size())).string();
          break;
        }
      out.push_back(w);
    }
    return out;
  }

  vkr_test::TempDir folder{"metersim-readme"};
  fs::path devices = folder / "dev";
  fs::path tmp = folder / "tmp";
  // Root can hand the terminal to another user; anyone else can only name themselves.
  uid_t user = ::geteuid() == 0 ? 65534 : ::getuid();
  gid_t group = ::geteuid() == 0 ? 65534 : ::getgid();
};

TEST_F(ReadmeCommands, RunAsWrittenTheyServeTheMeterDumpItsStateAndUnplugIt) {
  fs::create_directories(devices);
  fs::create_directories(tmp);
  const auto commands = readmeCommands();
  ASSERT_EQ(commands.size(), 3u) << "the README's commands changed; this test runs them all";

  // 1. --help: every model with its meter ID, and every fault it can inject.
  bool sudo = false;
  auto help = translate(commands[0], &sudo);
  ASSERT_EQ(help.back(), "--help");
  vkr_test::ChildProcess::Options helpOptions;
  helpOptions.output = folder / "help.txt";
  {
    vkr_test::ChildProcess shown(help, helpOptions);
    ASSERT_EQ(shown.wait(kBound), 0);
  }
  const std::string helpText = readText(helpOptions.output);
  for (const char* model : {"2    Q-612D/DR", "3    Q-612CINE", "10   Q-314D ", "11   Q-314DR ",
                            "12   Q-314DR-EL", "13   Q-314DR-PX", "20   Q-905D"})
    EXPECT_NE(helpText.find(model), std::string::npos) << model << "\n" << helpText;
  for (const char* fault :
       {"no-reply", "wrong-letter", "short-reply", "garbage", "unplug", "slow-reply"})
    EXPECT_NE(helpText.find("  " + std::string(fault) + " "), std::string::npos) << fault;
  EXPECT_NE(helpText.find("--meter-id ID       the model to simulate (default 2)"),
            std::string::npos);
  EXPECT_FALSE(fs::exists("--help"));
  EXPECT_TRUE(vkr_test::folderNames(devices).empty());

  // 2. The meter, as root, handed to the user who ran sudo.
  auto serve = translate(commands[1], &sudo);
  ASSERT_TRUE(sudo);
  const fs::path link = serve.back();
  const fs::path stateFile = serve[serve.size() - 2];
  ASSERT_EQ(link, devices / "cu.BRIVANT_Lightmeter");
  ASSERT_EQ(stateFile, tmp / "meter-state.txt");
  vkr_test::ChildProcess::Options serveOptions;
  serveOptions.output = folder / "serve.txt";
  serveOptions.setEnv = {{"SUDO_UID", std::to_string(user)}, {"SUDO_GID", std::to_string(group)}};
  vkr_test::ChildProcess meter(serve, serveOptions);
  ASSERT_TRUE(waitFor([&] { return fs::is_symlink(link); })) << readText(serveOptions.output);
  const fs::path terminal = fs::read_symlink(link);
  struct stat st {};
  ASSERT_EQ(::stat(terminal.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, user);
  EXPECT_EQ(st.st_gid, group);
  EXPECT_TRUE(st.st_mode & S_IRUSR && st.st_mode & S_IWUSR);
  ASSERT_EQ(::lstat(link.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, user);
  EXPECT_FALSE(fs::exists(stateFile));

  // 3. SIGUSR1 to its process: the committed state of a fresh Q-612D/DR.
  const auto signalLine = words(commands[2]);
  ASSERT_EQ(signalLine.at(0), "sudo");
  ASSERT_EQ(signalLine.at(1), "kill");
  ASSERT_EQ(signalLine.at(2), "-USR1");
  ASSERT_EQ(::kill(meter.pid(), SIGUSR1), 0);
  ASSERT_TRUE(waitFor([&] { return fs::exists(stateFile); }));
  const auto items = stateItems(readText(stateFile));
  EXPECT_EQ(items.find("meter-id")->second, "2");
  EXPECT_EQ(items.find("setting-name")->second, "METER SET 2");
  EXPECT_EQ(items.count("slot-name"), 10u);
  EXPECT_EQ(items.find("slot-name")->second, "1 CAMERA 1");
  ASSERT_EQ(items.count("slot-data"), 10u);
  const auto data = items.find("slot-data")->second;
  const auto bytes = metersim::sampleSlotData(2, 1);
  ASSERT_EQ(data.size(), 2 + 2 * bytes.size());
  char first[3];
  std::snprintf(first, sizeof first, "%02x", bytes[0]);
  EXPECT_EQ(data.substr(2, 2), first);
  EXPECT_EQ(items.find("commits")->second, "0");
  ASSERT_EQ(::stat(stateFile.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, user);

  // 4. Ctrl-C: the link goes with the meter, and the state is written once more.
  fs::remove(stateFile);
  ASSERT_EQ(::kill(meter.pid(), SIGINT), 0);
  EXPECT_EQ(meter.wait(kBound), 0);
  EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
  EXPECT_TRUE(fs::exists(stateFile));
}

TEST_F(ReadmeCommands, SigtermUnplugsAndWrongArgumentsMakeNoLink) {
  fs::create_directories(devices);
  const fs::path link = devices / "cu.BRIVANT_Lightmeter";
  {
    vkr_test::ChildProcess meter({METERSIM_PATH, "--meter-id", "20", link.string()});
    ASSERT_TRUE(waitFor([&] { return fs::is_symlink(link); }));
    ASSERT_EQ(::kill(meter.pid(), SIGTERM), 0);
    EXPECT_EQ(meter.wait(kBound), 0);
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
  }
  for (const std::vector<std::string>& wrong :
       {std::vector<std::string>{METERSIM_PATH, "--meter-id", "4", link.string()},
        {METERSIM_PATH, "--meter-id", link.string()},
        {METERSIM_PATH, "--fault", "sneeze", link.string()},
        {METERSIM_PATH, "--colour", link.string()},
        {METERSIM_PATH}}) {
    SCOPED_TRACE(wrong.size() > 1 ? wrong[1] : "no arguments");
    vkr_test::ChildProcess refused(wrong);
    EXPECT_EQ(refused.wait(kBound), 2);
    EXPECT_TRUE(vkr_test::folderNames(devices).empty());
  }
}

}  // namespace
