// The meter road of a user, end to end with the built Velmora.app under a real X server,
// driven only by the pointer and the keyboard from outside (xdotool): the simulated meter
// (the tools/metersim program, as the README starts it) on a pseudo-terminal in a device
// folder of the test's own; a profile made in the wizard's simple mode from a folder of
// rendered photographs of a camera of known response, saved into the library and checked
// against that response; the profile dragged with the pointer into slot 1;
// Transfer, confirmed and its result page closed by clicks; what the meter then holds is read
// from the simulator's own dump of its state, never from the program's report; a backup read
// and saved through the save panel, a factory reset and the backup restored through the open
// panel, each checked against the dumped state and the written file; the one-profile window's
// graph page printed to a PDF file; and Ctrl+Q typed in that window, which ends the program.
// Where the widgets are comes from the map the test build keeps (suite::testWidgetMap).
#include "ProgramDriver.h"
#include "RoadShots.h"

#include "FolderFiles.h"
#include "ProfileFollowsCamera.h"
#include "SlotLayout.h"
#include "TempDir.h"
#include "VKRLib_Brivant.h"
#include "VKRLib_BrivantPatchParameter.h"
#include "meterflows/MeterTransferFlows.h"
#include "common/VKRUtilities.h"
#include "mediaData.h"
#include "platform/Preferences.h"
#include "suite/ConfigurationKeys.h"
#include "suite/SuitePaths.h"
#include "suite/TestHooks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <map>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const fs::path kBuilt = fs::path(VELMORA_BINARY_DIR) / "bundles";
// A Q-612D/DR, the simulator's own default: three slots over the serial link.
constexpr int kMeterID = 2;
const std::string kProfile = "Road";
// The one-profile window's title.
const std::string kViewerTitle = "Profile Viewer";
// How far from its left edge a radio button's round box lies.
constexpr int kRadioBoxInset = 6;
// Steps of the pointer between the press and the release of a drag.
constexpr int kDragSteps = 6;
// A meter read or written over the pseudo-terminal in a sanitized build on a loaded machine.
constexpr auto kMeterBound = 120s;
// How long a click into a field, or the keys typed into it, may take to show before they are
// given again.
constexpr auto kFieldBound = 20s;

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
  std::string text;
  int cx() const { return x + w / 2; }
  int cy() const { return y + h / 2; }
};

// The widget map as the program last wrote it.
std::map<std::string, Rect> readMap(const fs::path& file) {
  std::map<std::string, Rect> map;
  std::istringstream in(vkr_test::readFile(file));
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string name;
    Rect r;
    if (!(fields >> name >> r.x >> r.y >> r.w >> r.h)) continue;
    std::getline(fields >> std::ws, r.text);
    map[name] = r;
  }
  return map;
}

// The meter's dumped state, "key rest" lines.
std::multimap<std::string, std::string> readState(const fs::path& file) {
  std::multimap<std::string, std::string> items;
  std::istringstream in(vkr_test::readFile(file));
  for (std::string line; std::getline(in, line);) {
    const auto space = line.find(' ');
    if (space != std::string::npos) items.emplace(line.substr(0, space), line.substr(space + 1));
  }
  return items;
}

std::string slotItem(const std::multimap<std::string, std::string>& state, const char* key,
                     int slot) {
  const std::string prefix = std::to_string(slot) + " ";
  auto [from, to] = state.equal_range(key);
  for (auto it = from; it != to; ++it)
    if (it->second.starts_with(prefix)) return it->second.substr(prefix.size());
  return {};
}

std::vector<std::uint8_t> bytesOfHex(const std::string& hex) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

// A block's value in tenths of EV as the meter stores it: empty is 0; "OFF" is none.
std::optional<int> blockTenths(const mediaData::ISOValueBlock& block, const char* key) {
  const std::string& text = block.at(key);
  if (text == "OFF") return std::nullopt;
  if (text.empty()) return 0;
  return static_cast<int>(std::lround(std::stod(text) * 10));
}

// The saved profile: of the step target, with one element, which follows the camera.
void expectFollowsTheCamera(const fs::path& file) {
  VKRLib_PathSpecA path(file.string().c_str());
  VKRLib_BrivantPatchParameter profile;
  ASSERT_EQ(VKRLib_Brivant::ReadPatchParamFile(&path, &profile), 0);
  EXPECT_EQ(profile.GetPatchType(), e2e::kRoadTarget);
  int count = 0;
  profile.GetElementCount(&count);
  EXPECT_EQ(count, 1);
  vkr_test::expectProfileFollowsCamera(profile, e2e::kRoadIso, 0, e2e::kRoadCamera,
                                       static_cast<int>(std::size(e2e::kRoadBracket)));
}

struct RoadRig {
  RoadRig() {
    ::unsetenv("QT_QPA_PLATFORM");
    fs::create_directories(devices);
    suite::ensureProfileFolders();
    EXPECT_TRUE(e2e::writeRoadShots(shots));
    platform::Preferences velmora(suite::kVelmoraDomain);
    velmora.setPersistentDomain(
        {{suite::keys::BaseURL, "http://127.0.0.1:9/"},
         {suite::keys::VkrUpdateNotificationSettings, false},
         {suite::keys::FirmwareUpdateNotificationSettings, false}},
        suite::kVelmoraDomain);
    // The simulator as the README starts it, its link in the test's device folder.
    vkr_test::ChildProcess::Options options;
    options.output = home.home() / "metersim.log";
    meter = std::make_unique<vkr_test::ChildProcess>(
        std::vector<std::string>{METERSIM_PATH, "--state-file", stateFile.string(), link.string()},
        options);
  }
  fs::path library() const { return suite::profileLibraryFolder() / (kProfile + ".PPF"); }

  void start() {
    ASSERT_TRUE(e2e::waitUntil([&] { return fs::is_symlink(link); }))
        << vkr_test::readFile(home.home() / "metersim.log");
    vkr_test::ChildProcess::Options options;
    options.output = home.home() / "velmora.log";
    options.setEnv = {{suite::kTestDeviceFolderVariable, devices.string()},
                      {suite::kTestAlertLogVariable, alertLog.string()},
                      {suite::kTestWidgetMapVariable, widgetMap.string()}};
    velmora = std::make_unique<vkr_test::ChildProcess>(
        std::vector<std::string>{(kBuilt / suite::kVelmoraBundle / "Velmora").string()}, options);
    window = e2e::waitShown(e2e::kVelmoraTitle, e2e::kStartBound);
    ASSERT_TRUE(window) << log();
  }
  // Waits until the map shows the widget (with the text, when one is given).
  std::optional<Rect> waitFor(const std::string& name, const std::string& text = {},
                              std::chrono::seconds bound = kMeterBound) {
    std::optional<Rect> found;
    e2e::waitUntil(
        [&] {
          const auto map = readMap(widgetMap);
          const auto it = map.find(name);
          if (it == map.end() || (!text.empty() && it->second.text != text)) return false;
          found = it->second;
          return true;
        },
        bound);
    return found;
  }
  // The library row that shows the name.
  std::optional<Rect> libraryRow(const std::string& name) {
    std::optional<Rect> found;
    e2e::waitUntil([&] {
      for (const auto& [key, rect] : readMap(widgetMap))
        if (key.starts_with("_profileList#") && rect.text == name) {
          found = rect;
          return true;
        }
      return false;
    });
    return found;
  }
  bool waitGone(const std::string& name) {
    return e2e::waitUntil([&] { return !readMap(widgetMap).contains(name); }, kMeterBound);
  }
  // Clicks the widget once the map shows it (with the text, when one is given).
  bool clickWhen(const std::string& name, const std::string& text) {
    const auto r = waitFor(name, text);
    return r && click(*r);
  }
  bool clickWhenShown(const std::string& name) { return clickWhen(name, {}); }
  // A radio button is clicked on its round box at its left: a stretched button takes clicks
  // only on its box and label.
  bool clickRadio(const std::string& name) {
    auto r = waitFor(name);
    if (!r) return false;
    r->x += kRadioBoxInset - r->w / 2;
    return click(*r);
  }
  // A menu command: its menu opened in the bar, then its entry.
  bool chooseMenu(const std::string& menu, const std::string& item) {
    return e2e::waitUntil([&] {
      if (!clickWhenShown(menu)) return false;
      const auto entry = waitFor(item, "on", 3s);
      return entry && click(*entry);
    }, 60s);
  }
  // Keys to the window that has the keyboard (the program gives it to its newest window).
  bool keys(const std::vector<std::string>& names) {
    std::vector<std::string> a{"key", "--delay", "100"};
    a.insert(a.end(), names.begin(), names.end());
    return xdotool(a);
  }
  // The field's text replaced, as a hand does on a busy screen: the field clicked again until
  // it has the keyboard, and typed into again until it shows the whole text.
  bool typeInto(const std::string& field, const std::string& text) {
    return e2e::waitUntil(
        [&] {
          return clickWhenShown(field) && waitFor(field + ".focus", {}, kFieldBound) &&
                 keys({"ctrl+a"}) && xdotool({"type", "--delay", "20", text}) &&
                 waitFor(field + ".text", text, kFieldBound);
        },
        kMeterBound);
  }
  // The file panel: the path in its name field, then Return.
  bool answerFilePanel(const fs::path& path, const std::string& field = "fileNameEdit") {
    return typeInto(field, path.string()) && keys({"Return"});
  }
  // Closes the result page of the meter flow that has just run.
  bool closeResultPage() {
    return clickWhenShown("_sheetCloseButton") && waitGone("_sheetCloseButton");
  }
  bool xdotool(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), VELMORA_XDOTOOL);
    return e2e::runTool(arguments).status == 0;
  }
  bool click(const Rect& r) {
    return xdotool({"mousemove", "--sync", std::to_string(r.cx()), std::to_string(r.cy()), "click",
                    "1"});
  }
  bool drag(const Rect& from, const Rect& to) {
    std::vector<std::string> a{"mousemove", "--sync", std::to_string(from.cx()),
                               std::to_string(from.cy()), "mousedown", "1"};
    for (int step = 1; step <= kDragSteps; ++step) {
      // Pacing of the hand: each motion reaches the program as its own event.
      a.insert(a.end(), {"sleep", "0.1", "mousemove", "--sync",
                         std::to_string(from.cx() + (to.cx() - from.cx()) * step / kDragSteps),
                         std::to_string(from.cy() + (to.cy() - from.cy()) * step / kDragSteps)});
    }
    a.insert(a.end(), {"sleep", "0.2", "mouseup", "1"});
    return xdotool(a);
  }
  // The meter's committed state, dumped by the simulator on SIGUSR1.
  std::multimap<std::string, std::string> dumpMeter() {
    fs::remove(stateFile);
    EXPECT_EQ(::kill(meter->pid(), SIGUSR1), 0);
    EXPECT_TRUE(e2e::waitUntil([&] { return fs::exists(stateFile); }));
    return readState(stateFile);
  }
  std::string log() const {
    return vkr_test::readFile(home.home() / "velmora.log") +
           "\nalerts: " + vkr_test::readFile(alertLog) + "\nmap:\n" + vkr_test::readFile(widgetMap);
  }

  vkr_test::TempXdgHome home;
  const fs::path devices = home.home() / "dev";
  const fs::path link = devices / "cu.BRIVANT_Lightmeter";
  const fs::path stateFile = home.home() / "meter-state.txt";
  const fs::path alertLog = home.home() / "alerts.log";
  const fs::path widgetMap = home.home() / "widgets.txt";
  const fs::path shots = home.home() / "Pictures" / "bracket";
  std::unique_ptr<vkr_test::ChildProcess> meter;
  std::unique_ptr<vkr_test::ChildProcess> velmora;
  std::optional<e2e::Window> window;
};

TEST(MeterRoad, DragTransferBackupResetRestorePrintAndCtrlQFromAProfileWindow) {
  RoadRig rig;
  ASSERT_NO_FATAL_FAILURE(rig.start());

  // The meter is read: its slots are listed and the hint to connect one is gone.
  ASSERT_TRUE(rig.waitFor("_selectedProfileList#0")) << rig.log();
  ASSERT_TRUE(e2e::waitUntil([&] { return !readMap(rig.widgetMap).contains("_errMessage"); },
                             kMeterBound))
      << rig.log();

  // The profile made as a user makes it: Create, the simple mode, the 25-patch target, the
  // camera page as it stands (ISO 100), the folder typed into the folder panel, the three
  // shots checked, their corner marks found by the search as each is shown, then Save under
  // the name.
  ASSERT_TRUE(rig.clickWhenShown("_creatProfileButton")) << rig.log();
  ASSERT_TRUE(rig.clickWhenShown("_simpleModeButton")) << rig.log();
  ASSERT_TRUE(rig.clickRadio("_targetProfile2RadioButton")) << rig.log();
  ASSERT_TRUE(rig.clickWhenShown("_nextOperationButton")) << rig.log();
  ASSERT_TRUE(rig.waitFor("_isoSpeedPB")) << rig.log();
  ASSERT_TRUE(rig.clickWhenShown("_nextOperationButton")) << rig.log();
  ASSERT_TRUE(rig.answerFilePanel(rig.shots)) << rig.log();
  const std::string strip = "_targetThumbnailView@";
  for (std::size_t i = 0; i < std::size(e2e::kRoadBracket); ++i) {
    ASSERT_TRUE(rig.clickWhenShown(strip + e2e::roadShotName(i))) << rig.log();
    ASSERT_TRUE(rig.waitFor(strip + e2e::roadShotName(i), "checked", 30s)) << rig.log();
  }
  ASSERT_TRUE(rig.clickWhen("_nextOperationButton", "on")) << rig.log();
  // Step 5 shows its light box; the strip now holds only the checked shots, placed anew.
  ASSERT_TRUE(rig.waitFor("_LighitBox")) << rig.log();
  for (std::size_t i = 0; i < std::size(e2e::kRoadBracket); ++i)
    ASSERT_TRUE(rig.clickWhenShown(strip + e2e::roadShotName(i) + ".picture")) << rig.log();
  ASSERT_TRUE(rig.clickWhen("_nextOperationButton", "on")) << rig.log();
  ASSERT_TRUE(rig.clickWhenShown("_saveButton")) << rig.log();
  ASSERT_TRUE(rig.typeInto("_profileNameTF", kProfile)) << rig.log();
  ASSERT_TRUE(rig.clickWhenShown("_okButton")) << rig.log();
  ASSERT_TRUE(e2e::waitUntil([&] { return fs::exists(rig.library()); }, kMeterBound))
      << rig.log();
  ASSERT_NO_FATAL_FAILURE(expectFollowsTheCamera(rig.library()));

  const auto row = rig.libraryRow(kProfile);
  ASSERT_TRUE(row) << rig.log();
  const auto slot1 = rig.waitFor("_selectedProfileList#0");
  ASSERT_TRUE(rig.drag(*row, *slot1));
  ASSERT_TRUE(rig.waitFor("_selectedProfileList#0", kProfile, 30s)) << rig.log();

  // Transfer, once the poller has seen the slot filled; OK on the question; the result page's
  // close button.
  const auto transfer = rig.waitFor("_transferButton");
  ASSERT_TRUE(transfer);
  const auto before = rig.dumpMeter();
  std::optional<Rect> ok;
  ASSERT_TRUE(e2e::waitUntil([&] {
    rig.click(*transfer);
    return (ok = rig.waitFor("_confirmOKButton", {}, 2s)).has_value();
  })) << rig.log();
  ASSERT_TRUE(rig.click(*ok));
  const auto close = rig.waitFor("_sheetCloseButton");
  ASSERT_TRUE(close) << rig.log();
  ASSERT_TRUE(rig.click(*close));

  // What the meter holds: slot 1 named after the profile, its bytes the profile's blocks as
  // the transfer's own conversion makes them (rounded for the Q-612 family), the other slots
  // as they were, and one commit.
  const auto after = rig.dumpMeter();
  EXPECT_EQ(slotItem(after, "slot-name", 1), kProfile);
  for (int slot : {2, 3}) {
    EXPECT_EQ(slotItem(after, "slot-name", slot), slotItem(before, "slot-name", slot));
    EXPECT_EQ(slotItem(after, "slot-data", slot), slotItem(before, "slot-data", slot));
  }
  EXPECT_EQ(after.find("commits")->second, "1");
  mediaData expected;
  expected.setConnectionMeterID(kMeterID);
  expected.createAllData(mediaData::defaultValueTexts());
  VKRLib_BrivantPatchParameter profile;
  VKRLib_PathSpecA spec;
  VKRUtilities::islYPathSpec(&spec, QString::fromStdString(rig.library().string()));
  ASSERT_EQ(VKRLib_Brivant::ReadPatchParamFile(&spec, &profile), 0);
  app::setProfileToSlot(expected, 1, profile);
  expected.AllRoundValue(1);
  const auto bytes = bytesOfHex(slotItem(after, "slot-data", 1));
  int compared = 0;
  for (int section = 0; section < 4; ++section) {
    const auto held = vkr_test::decodeSection(bytes, kMeterID, section);
    const auto blocks = expected.getCM_Section(1, section);
    ASSERT_TRUE(blocks);
    ASSERT_EQ(blocks->size(), held.size());
    for (std::size_t i = 0; i < held.size(); ++i) {
      SCOPED_TRACE("section " + std::to_string(section) + " ISO " + (*blocks)[i].at("0"));
      const auto& b = (*blocks)[i];
      const std::pair<const char*, int> fields[] = {{"1", held[i].centre}, {"2", held[i].below},
                                                    {"3", held[i].drm},    {"4", held[i].drp},
                                                    {"5", held[i].above}};
      for (const auto& [key, value] : fields)
        if (const auto want = blockTenths(b, key)) {
          EXPECT_EQ(value, *want) << "key " << key;
          ++compared;
        }
    }
  }
  EXPECT_GT(compared, 0);
  ASSERT_TRUE(rig.waitGone("_sheetCloseButton"));

  // Backup: read the meter, then the save panel; accepted as proposed, the file lands in the
  // home folder (this account has no Documents folder, and none is made).
  ASSERT_TRUE(rig.chooseMenu("_kOptionMenu@bar", "_kReadBackupMenuItem")) << rig.log();
  ASSERT_TRUE(rig.closeResultPage()) << rig.log();
  ASSERT_TRUE(rig.waitFor("fileNameEdit")) << rig.log();
  ASSERT_TRUE(rig.keys({"Return"}));
  const fs::path backup = rig.home.home() / "METER SET 2.csv";
  ASSERT_TRUE(e2e::waitUntil([&] { return fs::exists(backup); })) << rig.log();
  EXPECT_FALSE(fs::exists(rig.home.home() / "Documents"));
  const auto backedUp = rig.dumpMeter();
  // The file holds what the meter holds: the slot names, and the profile's values.
  const std::string file = vkr_test::readFile(backup);
  EXPECT_NE(file.find(kProfile), std::string::npos);
  EXPECT_NE(file.find(slotItem(backedUp, "slot-name", 2)), std::string::npos);

  // Factory reset, confirmed: the meter's slots change.
  ASSERT_TRUE(rig.chooseMenu("_kOptionMenu@bar", "_kResetMenuItem")) << rig.log();
  ASSERT_TRUE(rig.clickWhenShown("_confirmOKButton")) << rig.log();
  ASSERT_TRUE(rig.closeResultPage()) << rig.log();
  const auto reset = rig.dumpMeter();
  EXPECT_NE(slotItem(reset, "slot-data", 1), slotItem(backedUp, "slot-data", 1));
  EXPECT_NE(slotItem(reset, "slot-name", 1), kProfile);

  // Restore from the file: the meter holds again what the backup holds.
  ASSERT_TRUE(rig.chooseMenu("_kOptionMenu@bar", "_kTranceferBackupMenuItem")) << rig.log();
  ASSERT_TRUE(rig.answerFilePanel(backup)) << rig.log();
  ASSERT_TRUE(rig.closeResultPage()) << rig.log();
  const auto restored = rig.dumpMeter();
  EXPECT_EQ(restored.find("setting-name")->second, backedUp.find("setting-name")->second);
  for (int slot = 1; slot <= 3; ++slot) {
    SCOPED_TRACE(slot);
    EXPECT_EQ(slotItem(restored, "slot-name", slot), slotItem(backedUp, "slot-name", slot));
    const auto want = bytesOfHex(slotItem(backedUp, "slot-data", slot));
    const auto have = bytesOfHex(slotItem(restored, "slot-data", slot));
    for (int section = 0; section < 4; ++section)
      EXPECT_EQ(vkr_test::decodeSection(have, kMeterID, section),
                vkr_test::decodeSection(want, kMeterID, section))
          << "section " << section;
  }
  EXPECT_FALSE(fs::exists(rig.alertLog)) << vkr_test::readFile(rig.alertLog);

  // The one-profile window opened by its button and sheet; Ctrl+Q there ends the program,
  // the main window hidden meanwhile.
  ASSERT_TRUE(rig.clickWhenShown("_viewProfileButton"));
  ASSERT_TRUE(rig.clickWhenShown("_singleModeButton")) << rig.log();
  ASSERT_TRUE(rig.waitFor("_profileTabView")) << rig.log();
  ASSERT_TRUE(rig.waitGone("_profileList"));
  // The profile chosen in its pop-up ("-----", the built-in profile, then the library's),
  // its graph page printed to a PDF file through the print dialog's file field.
  ASSERT_TRUE(rig.clickWhenShown("_profilePopUpButton"));
  ASSERT_TRUE(rig.keys({"Down", "Down", "Return"}));
  ASSERT_TRUE(rig.clickWhenShown("_printButton"));
  const fs::path pdf = rig.home.home() / "road-page.pdf";
  ASSERT_TRUE(rig.answerFilePanel(pdf, "filename")) << rig.log();
  ASSERT_TRUE(e2e::waitUntil([&] { return fs::exists(pdf) && fs::file_size(pdf) > 0; }))
      << rig.log();
  ASSERT_TRUE(rig.waitGone("filename"));
  const auto text = e2e::runTool({VELMORA_PDFTOTEXT, pdf.string(), "-"});
  ASSERT_EQ(text.status, 0);
  for (const char* shown : {"Profile", "Continuous light", "Incident light", "Delta EV"})
    EXPECT_NE(text.output.find(shown), std::string::npos) << shown << "\n" << text.output;
  EXPECT_NE(text.output.find("\n" + kProfile + "\n"), std::string::npos) << text.output;

  // The closed print dialog leaves the keyboard nowhere (no window manager hands it back):
  // the one-profile window is given it, then Ctrl+Q.
  const auto viewer = e2e::waitShown(kViewerTitle, 30s);
  ASSERT_TRUE(viewer) << rig.log();
  ASSERT_TRUE(e2e::typeKeys(*viewer, {"ctrl+q"}));
  EXPECT_EQ(rig.velmora->wait(60s), 0) << rig.log();
}

}  // namespace
