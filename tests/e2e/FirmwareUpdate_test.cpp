// The meter's firmware update, end to end with the built programs: the running Velmora.app
// reads the simulated meter over its pseudo-terminal, checks a server of the test's own on
// 127.0.0.1 and offers the newer firmware; its firmware button hands over to Velflash.app,
// which downloads the line file, writes it into the meter, reports back over the
// inter-process channel and is closed with OK; Velmora polls again and reads the version the
// restarted meter reports. And a meter that answers a line wrongly: Velflash says so and
// releases the meter, and once it is closed Velmora polls the meter again.
#include "ProgramDriver.h"

#include "FolderFiles.h"
#include "LocalHttpServer.h"
#include "MeterSimulator.h"
#include "TempDir.h"
#include "meterProtocol.h"
#include "platform/Preferences.h"
#include "suite/BuildInfo.h"
#include "suite/ConfigurationKeys.h"
#include "suite/HandOver.h"
#include "suite/SuitePaths.h"
#include "suite/TestHooks.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <csignal>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const fs::path kBuilt = fs::path(VELMORA_BINARY_DIR) / "bundles";
// A Q-612D/DR (a meter of the serial link) on firmware 17; the server has 18.
constexpr std::int32_t kMeterID = 2;
const std::string kListKey = "Q-612D_DR";
const std::string kNewFirmware = "18";
const std::string kNewFirmwareDate = "20250301";
const std::string kVelflashTitle = "Velflash (Q-612D/DR)";
const std::string kLineFileName = "Q612D_" + kNewFirmware + ".dlf";
const std::string kVersionFileName = "Q612D_" + kNewFirmware + ".ver";
// The line file's lines as the meter receives them: erase, program mode, data lines, a
// command echoed back, completion.
const std::vector<std::string> kLineFile = {"Q00001",     "P0000F", "S1100010AB", "S1100020CD",
                                            "S1100030EF", "Q12340", "Q000F1"};
// The second data line, counted as the meter counts a write's lines.
constexpr int kFaultyLine = 4;
// The download, the write with its fixed pauses (a second before the erase and some tenths
// around the erase and the completion) and the hand-back, in sanitized builds on a loaded
// machine.
constexpr auto kRunBound = 120s;

std::string linkName(int number) {
  return std::string(meterProtocol::kSerialDevicePrefix) + "-" + std::to_string(number);
}

// Velmora's domain pointing at the server with only the firmware notice on and Velflash at its
// built bundle; the meter on a pseudo-terminal in a device folder of the test's own, which
// both programs are told to list; the server's version list, file list, line file and version
// file.
struct FirmwareRig {
  FirmwareRig() : meter(metersim::makeMeterState(kMeterID)) {
    ::unsetenv("QT_QPA_PLATFORM");
    metersim::FirmwareBehaviour firmware;
    firmware.afterWrite["P0000F"] = {{"G00001", "00" + kNewFirmware}};
    meter.setFirmwareBehaviour(firmware);
    fs::create_directories(devices);
    port = std::make_unique<metersim::SerialPort>(meter, devices / linkName(1));
    fs::create_directories(downloads);

    std::string lineFile;
    for (const auto& line : kLineFile) lineFile += line + "\r\n";
    const std::string folder = "firmware/" + kListKey + "/" + kNewFirmware;
    server.serve("/ver_info/Velmora5/check_version.txt",
                 "APLM," + suite::buildVersion() + "," + suite::buildDate() + "\n" + kListKey +
                     "," + kNewFirmware + "," + kNewFirmwareDate + "\n");
    server.serve("/ver_info/Velmora3/firmware/" + kListKey + "/" + kNewFirmware + "/file_list.txt",
                 kListKey + " " + kNewFirmware + "\n" + folder + "\n[Files]\n1," + kLineFileName +
                     "\n2," + kVersionFileName + "\n[Status]\n");
    server.serve("/" + folder + "/" + kLineFileName, lineFile);
    server.serve("/" + folder + "/" + kVersionFileName,
                 kNewFirmware + "\n" + kListKey + "\n" + kNewFirmwareDate + "\n");

    platform::Preferences velmora(suite::kVelmoraDomain);
    velmora.setPersistentDomain(
        {{suite::keys::BaseURL, server.url()},
         {suite::keys::VkrUpdateNotificationSettings, false},
         {suite::keys::FirmwareUpdateNotificationSettings, true},
         {suite::keys::VkrFWDownloaderFullPath, (kBuilt / suite::kVelflashBundle).string()},
         {suite::keys::DownloadDirectory, downloads.string()}},
        suite::kVelmoraDomain);
  }

  // Velflash is no child of ours: one left by a failed test must not meet the next.
  ~FirmwareRig() {
    if (velflashPid && !e2e::processEnded(*velflashPid)) ::kill(*velflashPid, SIGKILL);
  }

  // Velmora up to its offer; the firmware button is the sheet's first control that takes the
  // focus, and the space bar presses it. Then Velflash's window, once it knows the meter.
  void startAndAcceptTheOffer() {
    auto start = e2e::startVelmoraUntilOffer(kBuilt / suite::kVelmoraBundle / "Velmora",
                                             home.home() / "velmora.log",
                                             {{suite::kTestDeviceFolderVariable, devices.string()},
                                              {suite::kTestAlertLogVariable, alertLog.string()}});
    velmora = std::move(start.process);
    ASSERT_TRUE(start.sheet) << start.failure << log()
                             << "\nthe meter received: " << transcriptText();
    ASSERT_TRUE(e2e::typeKeys(*start.sheet, {"space"}));
    velflash = e2e::waitRetitled(kVelflashTitle, e2e::kStartBound);
    ASSERT_TRUE(velflash) << "Velflash did not start; " << log();
    velflashPid = e2e::windowProcess(*velflash);
    ASSERT_TRUE(velflashPid);
  }

  // Asks again until Velflash has ended: a request that comes while the write run finishes
  // its display is not taken.
  bool endVelflash(const std::function<bool()>& ask) {
    return e2e::waitUntil(
        [&] {
          if (e2e::processEnded(*velflashPid)) return true;
          ask();
          return e2e::waitUntil([&] { return e2e::processEnded(*velflashPid); }, 3s);
        },
        kRunBound);
  }

  // The commands the meter received from one index of its transcript up to another.
  std::vector<std::string> receivedBetween(std::size_t from, std::size_t to) const {
    const auto all = meter.transcript();
    to = std::min(to, all.size());
    from = std::min(from, to);
    return {all.begin() + static_cast<std::ptrdiff_t>(from),
            all.begin() + static_cast<std::ptrdiff_t>(to)};
  }
  // The write as the meter saw it: the firmware commands from the first erase on, the polls
  // of the erase and the completion left out.
  std::vector<std::string> writeLines() const {
    const auto all = meter.transcript();
    std::vector<std::string> lines;
    auto it = std::find(all.begin(), all.end(), kLineFile.front());
    for (; it != all.end(); ++it) {
      if ((*it)[0] == 'G' || *it == "[" || *it == "Q00000") continue;
      lines.push_back(*it);
      if (*it == "H00000") break;
    }
    return lines;
  }
  bool received(const std::string& command, std::size_t from) const {
    return meter.waitForCommand(command, from, metersim::Duration(0)).has_value();
  }
  std::size_t requestsFor(const std::string& path) const {
    const auto all = server.requests();
    return static_cast<std::size_t>(std::count_if(
        all.begin(), all.end(), [&](const auto& request) { return request.target == path; }));
  }
  // The meter's commands for a failure message, the latest ones only.
  std::string transcriptText() const {
    const auto all = meter.transcript();
    std::string text = std::to_string(all.size()) + " commands, the latest:";
    for (std::size_t i = all.size() > 40 ? all.size() - 40 : 0; i < all.size(); ++i)
      text += " " + all[i];
    return text;
  }
  // Velmora's output and the alerts the programs showed, for a failure message.
  std::string log() const {
    std::string text = vkr_test::readFile(home.home() / "velmora.log") +
                       "\nalerts: " + vkr_test::readFile(alertLog) + "\nrequests:";
    for (const auto& request : server.requests()) text += " " + request.target;
    return text;
  }

  vkr_test::TempXdgHome home;
  const fs::path devices = home.home() / "dev";
  const fs::path downloads = home.home() / "Downloads";
  const fs::path alertLog = home.home() / "alerts.log";
  vkr_test::LocalHttpServer server;
  metersim::Meter meter;
  std::unique_ptr<metersim::SerialPort> port;
  std::unique_ptr<vkr_test::ChildProcess> velmora;
  std::optional<e2e::Window> velflash;
  std::optional<pid_t> velflashPid;
};

TEST(FirmwareUpdate, VelmoraHandsOverAndReadsTheWrittenFirmware) {
  FirmwareRig rig;
  ASSERT_NO_FATAL_FAILURE(rig.startAndAcceptTheOffer());

  // Velflash downloads the line file and writes it whole; the meter ends the session.
  ASSERT_TRUE(e2e::waitUntil(
      [&] {
        const auto lines = rig.writeLines();
        return !lines.empty() && lines.back() == "H00000";
      },
      kRunBound))
      << rig.log();
  std::vector<std::string> expected = kLineFile;
  expected.push_back("H00000");
  EXPECT_EQ(rig.writeLines(), expected);
  EXPECT_EQ(rig.meter.completedWrites(), 1);
  EXPECT_EQ(rig.meter.state().identification.at("G00001"), "00" + kNewFirmware);
  EXPECT_EQ(rig.requestsFor("/firmware/" + kListKey + "/" + kNewFirmware + "/" + kLineFileName),
            1u);

  // On its new firmware the meter starts again: it leaves the bus and comes back under the
  // next device number.
  rig.port.reset();
  rig.port = std::make_unique<metersim::SerialPort>(rig.meter, rig.devices / linkName(2));
  const std::size_t restarted = rig.meter.transcript().size();

  // OK is the window's one control left; Velflash reports the end of the update and quits.
  ASSERT_TRUE(rig.endVelflash([&] {
    return e2e::typeKeys(*rig.velflash, {"Tab", "space"});
  })) << "Velflash did not end; "
      << rig.log();

  // Velmora polls again, finds the restarted meter and reads its version anew.
  EXPECT_TRUE(e2e::waitUntil([&] { return rig.received("G00001", restarted); }, kRunBound))
      << "no version read after the update; " << rig.log();
  // Velflash took its hand-over and left nothing behind in the download folder.
  EXPECT_EQ(e2e::domainString(suite::kVelflashDomain, suite::kBootModeKey), "");
  EXPECT_TRUE(vkr_test::folderNames(rig.downloads).empty());
  EXPECT_FALSE(fs::exists(rig.alertLog)) << vkr_test::readFile(rig.alertLog);
}

TEST(FirmwareUpdate, AWrongReplyEndsWithTheWritersMessageAndVelmoraPollsAgain) {
  FirmwareRig rig;
  rig.meter.injectLineFault(metersim::LineFault::WrongReply, kFaultyLine);
  ASSERT_NO_FATAL_FAILURE(rig.startAndAcceptTheOffer());

  // The writer's failure alert, after the end command that releases the meter.
  const auto alert = e2e::waitAlertOf(*rig.velflashPid, kRunBound, {*rig.velflash});
  ASSERT_TRUE(alert) << "no alert; " << rig.log();
  EXPECT_EQ(vkr_test::readFile(rig.alertLog), "50107\n") << rig.log();
  const std::vector<std::string> expected = {kLineFile[0], kLineFile[1], kLineFile[2], kLineFile[3],
                                             "H00000"};
  EXPECT_EQ(rig.writeLines(), expected);
  EXPECT_EQ(rig.meter.completedWrites(), 0);
  const std::size_t released = rig.meter.transcript().size();
  ASSERT_TRUE(e2e::closeWindow(*alert));

  // Closed by its window, Velflash reports the update as failed and quits, having sent the
  // meter nothing more (Velmora's polling, resumed by the report, may have begun meanwhile) ...
  ASSERT_TRUE(rig.endVelflash([&] { return e2e::closeWindow(*rig.velflash); }))
      << "Velflash did not end; " << rig.log();
  const std::size_t closed = rig.meter.transcript().size();
  const auto meanwhile = rig.receivedBetween(released, closed);
  EXPECT_EQ(std::count_if(meanwhile.begin(), meanwhile.end(),
                          [](const std::string& c) { return c[0] != 'G' && c != "["; }),
            0);
  // ... and Velmora, its polling resumed, opens the meter again and identifies it.
  EXPECT_TRUE(e2e::waitUntil([&] { return rig.received("G00000", closed); }, kRunBound))
      << "Velmora did not poll again; " << rig.log();
  EXPECT_TRUE(vkr_test::folderNames(rig.downloads).empty());
}

}  // namespace
