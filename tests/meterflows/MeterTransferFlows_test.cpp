// The meter flows of the main window: the conversion of a profile into the meter's values,
// the backup file names, and every flow driven through the window's real buttons and menu
// items against the simulated meter, over the serial link and the in-process HID backend.
// What the meter holds is read from the simulator's own state with the slot layout decoded
// here, never through our encoder.
#include "meterflows/BackUpDataSource.h"
#include "app/MainWindowController.h"
#include "meterflows/MeterTransferFlows.h"

#include "MeterSimulator.h"
#include "fileData.h"
#include "PrivateBus.h"
#include "ResetFiles.h"
#include "SlotLayout.h"
#include "QuestionKeys.h"
#include "TempDir.h"
#include "TestProfiles.h"
#include "platform/Alert.h"
#include "platform/Bundle.h"
#include "platform/HidManager.h"
#include "platform/MainThread.h"
#include "platform/Preferences.h"
#include "platform/RecordingAlert.h"
#include "platform/qt/QtMainThread.h"
#include "suite/SuitePaths.h"
#include "views/PrintPreviewWindowController.h"

#include <QAction>
#include <QDialog>
#include <QMainWindow>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>

using namespace std::chrono_literals;
using metersim::Link;
using testsupport::processEventsUntil;
namespace fs = std::filesystem;

namespace {

// ----- the conversion -----

TEST(MeterValueBlock, EveryKeyComesFromTheSameRoundedValues) {
  // Each row gives the four limits in stops and the texts expected for keys "2" to "5". Both
  // limits are rounded to tenths first and only then subtracted. In the first row CPM -3.0 and DRM
  // -2.35 become -3.0 and -2.3, so the allowance is -0.7; above, 3.0 less 2.4 gives 0.6. Halves
  // round upwards, which is why -2.35 gives -2.3 but 2.35 gives 2.4. The last row pins that a zero
  // difference reads "0.0" without a minus sign.
  struct Case {
    double cpm, drm, drp, cpp;
    const char *below, *drmText, *drpText, *above;
  };
  const Case cases[] = {
      // The allowance below DRM and DRM itself add up to the CPM rounded, not to a tenth off.
      {-3.0, -2.35, 2.35, 3.0, "-0.7", "-2.3", "2.4", "0.6"},
      {-3.46, -2.04, 2.04, 3.46, "-1.5", "-2.0", "2.0", "1.5"},
      {-3.5, -2.5, 2.5, 3.5, "-1.0", "-2.5", "2.5", "1.0"},
      {-2.0, -2.0, 0.0, 0.04, "0.0", "-2.0", "0.0", "0.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.drm);
    // The keys run ISO, centre, allowance below DRM, DRM, DRP, allowance above DRP. The centre
    // 0.25 is a tie as well and goes up to 0.3.
    const auto block = app::meterValueBlock("100", 0.25, c.cpm, c.drm, c.drp, c.cpp);
    EXPECT_EQ(block.at("0"), "100");
    EXPECT_EQ(block.at("1"), "0.3");
    EXPECT_EQ(block.at("2"), c.below);
    EXPECT_EQ(block.at("3"), c.drmText);
    EXPECT_EQ(block.at("4"), c.drpText);
    EXPECT_EQ(block.at("5"), c.above);
  }
  // A blank block still carries all six keys: the ISO keeps its text and the five values are empty
  // strings, so a reader can look up a key without testing for it.
  EXPECT_EQ(app::blankValueBlock("50"),
            (mediaData::ISOValueBlock{
                {"0", "50"}, {"1", ""}, {"2", ""}, {"3", ""}, {"4", ""}, {"5", ""}}));
}

TEST(BackupFileName, TheProposedNameStaysAPlainFileInTheChosenFolder) {
  // Without a setting name the meter ID picks the default name, and an ID of -1 falls back to
  // "Untitled.csv". With one, the name must come out as a single path component.
  struct Case {
    int meterID;
    std::string setting;
    std::string proposed;
  };
  // Colon and slash turn into a dash and leading dots are dropped, so "../etc/passwd" becomes
  // "-etc-passwd.csv" and cannot climb out of the folder. "..." has nothing left and falls back to
  // "Untitled.csv". The extension test is case-sensitive: "kept.csv" stays as it is, while "a.CSV"
  // gets a second ending.
  const Case cases[] = {{2, "", "Q612_DEFAULT.csv"},     {10, "", "Q314_DEFAULT.csv"},
                        {20, "", "Q905_DEFAULT.csv"},    {-1, "", "Untitled.csv"},
                        {2, "Studio:A", "Studio-A.csv"}, {2, "../etc/passwd", "-etc-passwd.csv"},
                        {2, ".hidden", "hidden.csv"},    {2, "...", "Untitled.csv"},
                        {2, "kept.csv", "kept.csv"},     {2, "a.CSV", "a.CSV.csv"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    mediaData image;
    image.setConnectionMeterID(c.meterID);
    // An empty setting in the table means the field is left unset, not that an empty text is
    // stored.
    if (!c.setting.empty()) image.setStructB_cameraInfo(c.setting);
    EXPECT_EQ(app::proposedBackupFileName(image), c.proposed);
  }
  // The limit is 31 bytes for the name as passed in, whatever its ending; 32 is already refused.
  EXPECT_TRUE(app::backupFileNameIsAcceptable(std::string(31, 'n')));
  EXPECT_FALSE(app::backupFileNameIsAcceptable(std::string(32, 'n')));
  // The check works on plain printable ASCII: the two UTF-8 bytes of the accented letter, the tab
  // and the DEL byte each make a name unacceptable.
  EXPECT_FALSE(app::backupFileNameIsAcceptable("Caf\xC3\xA9"));
  EXPECT_FALSE(app::backupFileNameIsAcceptable("tab\there"));
  EXPECT_FALSE(app::backupFileNameIsAcceptable("del\x7F"));
}

TEST(BackupFolder, TheSavePanelOpensInAnExistingFolderGivenAbsolutelyAndNothingIsMade) {
  vkr_test::TempDir home("velmora-home");
  const fs::path documents = home / "Documents";
  const fs::path kept = home / "Backups";
  fs::create_directories(kept);
  // The folder kept from last time, whether a Documents folder exists, and the folder that must be
  // offered.
  struct Case {
    std::optional<std::string> kept;
    bool documentsThere;
    fs::path offered;
  };
  // The order of choice is the kept folder if it exists, then Documents if it exists, then home. A
  // kept value that is missing, empty, relative or points to a folder that has gone counts as no
  // choice, so the search goes on to the next candidate.
  const Case cases[] = {
      {kept.string(), true, kept},
      {kept.string(), false, kept},
      {(home / "Gone").string(), true, documents},
      {std::string(), true, documents},
      {std::nullopt, true, documents},
      {std::nullopt, false, home.path()},
      {"relative/folder", false, home.path()},
      {(home / "Gone").string(), false, home.path()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kept.value_or("(none)") + (c.documentsThere ? " with Documents" : ""));
    // The rows share one home folder, so Documents is made or removed anew for each row; otherwise
    // a row would inherit the state the previous one left.
    if (c.documentsThere)
      fs::create_directories(documents);
    else
      fs::remove_all(documents);
    const fs::path offered = app::backupFolderToOffer(c.kept, documents, home.path());
    EXPECT_EQ(offered, c.offered);
    EXPECT_TRUE(offered.is_absolute());
    // Asking for a folder must have no effect on the disk: neither a missing Documents nor the
    // vanished kept folder may have been created by the call.
    EXPECT_EQ(fs::exists(documents), c.documentsThere);
    EXPECT_FALSE(fs::exists(home / "Gone"));
  }
}

TEST(ProfileSend, AnImageWithoutTheSettingNameIsNotSentAndTheUserIsTold) {
  platform::RecordingAlert alerts;
  // install returns the handler that was active before, which goes back in at the end so that
  // later tests do not report to this local object.
  platform::Alert* former = platform::Alert::install(&alerts);
  // The image has a meter ID, default values and a name for slot 1, but setStructB_cameraInfo is
  // never called. That alone must make the send return false, with exactly one alert.
  mediaData live;
  live.setConnectionMeterID(10);
  live.createAllData(mediaData::defaultValueTexts());
  live.setStructC_cameraInfo(1, "Studio A");
  EXPECT_FALSE(app::MeterTransferFlows::sendProfileToExpMeter(live, {true}));
  ASSERT_EQ(alerts.requests().size(), 1u);
  EXPECT_EQ(alerts.requests()[0].messageId, "07060");
  platform::Alert::install(former);
}

// ----- the meter's slot layout, decoded from the simulator's bytes -----

using vkr_test::decodeSection;
using vkr_test::MeterValues;

// Everything a slot's values and names say, for comparing two meter states.
std::vector<std::vector<MeterValues>> meterContents(const metersim::MeterState& s, int slots) {
  // The result is flat, slot first: section s of slot n (both from 0) is at n * 4 + s. Comparing
  // decoded values instead of raw bytes leaves out bytes the layout gives no meaning to.
  std::vector<std::vector<MeterValues>> all;
  for (int slot = 0; slot < slots; ++slot)
    for (int section = 0; section < 4; ++section)
      all.push_back(decodeSection(s.slotData[slot], s.meterID, section));
  return all;
}

// The file panels, answering as scripted.
struct ScriptedPanels : BackUpFilePanels {
  // Each call takes the answer at the front of its queue. A stored nullopt and an empty queue both
  // stand for a cancelled panel, so a test that scripts nothing never gets a file.
  std::deque<std::optional<std::string>> opens, saves;
  std::vector<std::string> proposed;
  std::optional<std::string> runOpenPanel(
      const std::string&, const std::string&,
      const std::function<bool(const std::string&)>& isValidFilename) override {
    if (opens.empty()) return std::nullopt;
    auto answer = opens.front();
    opens.pop_front();
    // The scripted name goes through the flow's own filter, as a real panel would do; a name it
    // rejects ends like a cancel.
    if (answer && !isValidFilename(*answer)) return std::nullopt;
    return answer;
  }
  std::optional<std::string> runSavePanel(const std::string&,
                                          const std::string& proposedName) override {
    // The proposal is recorded before the queue is looked at, so the length of this list is the
    // number of times the save panel was shown, cancelled ones included.
    proposed.push_back(proposedName);
    if (saves.empty()) return std::nullopt;
    auto answer = saves.front();
    saves.pop_front();
    return answer;
  }
};

struct FlowCase {
  Link link;
  int meterID;
};

// A whole main window with its poller, the simulated meter plugged in and read.
struct FlowRig {
  explicit FlowRig(FlowCase c)
      : c(c),
        meter(metersim::makeMeterState(c.meterID)),
        prefs("test.velmora", home.home() / "prefs") {
    // The main-thread and alert hooks are process-wide and go in before the controller is built,
    // so that whatever it posts or reports from the start reaches this rig. The destructor puts
    // the former ones back.
    formerMain = platform::MainThread::install(&mainThread);
    formerAlert = platform::Alert::install(&alerts);
    platform::Bundle::setMainFolder(bundle.path());
    fs::create_directories(bundle / "Resources");
    // The reset files must lie in the bundle's Resources before a reset is asked for; the reset of
    // meter 2 is checked against their values.
    for (int type = 1; type <= 3; ++type)
      reset_files::writeResetFile((bundle / "Resources").string(), type);
    suite::ensureProfileFolders();

    app::MainWindowController::Options options;
    // Serial devices are looked for in a temporary folder, the same one in which the simulated
    // port is created below, and not among the machine's own devices.
    options.stream.deviceFolder = devices.path();
    options.splashTime = 10ms;
    options.polling.interval = 20ms;
    // Quitting is replaced by a no-op, since a real one would end the test process.
    options.terminate = [] {};
    options.transfer.panels = &panels;
    options.transfer.preferences = &prefs;
    options.transfer.documentsFolder = documents.path();
    controller = std::make_unique<app::MainWindowController>(hid, options);
    controller->awakeFromNib();
    // Tests compare this counter before and after an action to learn that a flow has finished,
    // even if its sheet was visible for a short time only.
    QObject::connect(&controller->transferFlows(), &app::MeterTransferFlows::flowEnded,
                     [this] { ++flowsEnded; });
    // The meter is attached only after the window is awake, so the poller meets it as a newly
    // connected device and runs the automatic read.
    if (c.link == Link::Hid)
      endpoint = std::make_unique<metersim::HidEndpoint>(meter, hid);
    else
      port = std::make_unique<metersim::SerialPort>(meter, devices / "cu.BRIVANT_Lightmeter-1");
    app::MeterPoller& poller = controller->meterPoller();
    // The outcome is kept in a field because a constructor cannot use gtest's fatal assertions;
    // each test asserts it first. Ready means the meter is attached and checked, the read is
    // complete and the progress sheet has gone again.
    read = processEventsUntil([&] {
      return poller.loadToLightMeter() && poller.unitCheck() && poller.loadComplete() &&
             !sheet()->isVisible();
    });
  }
  ~FlowRig() {
    // Teardown order matters. The timer is stopped first so that no new work starts, then the
    // running work is waited for, as the worker must not outlive the controller it serves. Only
    // then do the controller, the simulated connection and the process-wide hooks go.
    auto& poller = controller->meterPoller();
    poller.meterTimerStopRequest();
    bool idle = false;
    // The callback writes to a local variable, so the wait below has to follow in this same scope.
    poller.whenWorkerIdle([&] { idle = true; });
    processEventsUntil([&] { return idle; });
    controller.reset();
    port.reset();
    endpoint.reset();
    platform::Bundle::setMainFolder({});
    platform::Alert::install(formerAlert);
    platform::MainThread::install(formerMain);
  }

  // Meters 2 and 3 have three slots; every other ID counts as ten.
  int slots() const { return c.meterID == 2 || c.meterID == 3 ? 3 : 10; }
  app::ReadToExpmeterSheet* sheet() const { return controller->transferFlows().progressSheet(); }
  QDialog* confirm() const { return controller->transferFlows().confirmSheet(); }
  QStackedWidget* pages() const { return sheet()->findChild<QStackedWidget*>("_changeView"); }
  // The menu state is refreshed first, because a disabled QAction ignores trigger() and the test
  // would then wait for a flow that never began. A failed assertion in this helper leaves only the
  // helper, not the calling test.
  void trigger(const char* item) {
    QAction* action = controller->menuItem(item);
    controller->refreshMenuItems();
    ASSERT_TRUE(action->isEnabled()) << item;
    action->trigger();
  }
  // The button is found by its object name and clicked with a mouse event, so its enabled state
  // and its signal connections are part of what is tested.
  void press(QDialog* dialog, const char* button) {
    auto* b = dialog->findChild<QPushButton*>(button);
    ASSERT_NE(b, nullptr) << button;
    QTest::mouseClick(b, Qt::LeftButton);
  }
  // Waits for the result page, closes it (by its button or Esc) and waits for the flow's end.
  void closeResultPage(bool byEscape = false) {
    // The count is taken before the sheet is closed, so the wait at the end can only be met by
    // this flow's end and not by an earlier one. Page 1 of the stacked widget is the result page.
    const int ended = flowsEnded;
    ASSERT_TRUE(processEventsUntil([&] {
      return sheet()->isVisible() && pages()->currentIndex() == 1;
    })) << "alerts "
        << alerts.requests().size() << " last "
        << (alerts.requests().empty() ? "" : alerts.requests().back().messageId) << " sheet "
        << sheet()->isVisible() << " confirm " << confirm()->isVisible() << " last commands "
        << [&] {
             // Evaluated only when the assertion fails. Trailing "G0000" commands are skipped to
             // find the last command of interest, then up to 12 commands before that point and 3
             // after it are shown, each cut to 12 characters. With 50 commands of which the last
             // 10 are "G0000", end is 40 and the entries 28 to 42 are printed.
             const auto t = meter.transcript();
             std::string tail;
             std::size_t end = t.size();
             while (end > 0 && t[end - 1].starts_with("G0000")) --end;
             for (std::size_t i = end > 12 ? end - 12 : 0; i < end + 3 && i < t.size(); ++i)
               tail += t[i].substr(0, 12) + " ";
             return tail;
           }();
    if (byEscape)
      QTest::keyClick(sheet(), Qt::Key_Escape);
    else
      QTest::mouseClick(sheet()->closeButton(), Qt::LeftButton);
    ASSERT_TRUE(processEventsUntil([&] { return flowsEnded > ended; }));
  }
  // This has a side effect, as it refreshes the menu items so that the enabled state it reads is
  // current. After a fault or a confirmation it is polled and not asked once, because the poller
  // needs time to recognise the meter again.
  bool windowUsable() {
    controller->refreshMenuItems();
    return !sheet()->isVisible() && controller->readBackupReady() &&
           controller->menuItem("_kReadBackupMenuItem")->isEnabled() &&
           controller->meterPoller().unitCheck();
  }
  // The names come from the window's own list, where index 0 is the meter's slot 1.
  std::vector<std::string> currentNames() {
    std::vector<std::string> names;
    for (const auto& row : controller->library().currentProfileArray())
      names.push_back(row._profileName.toStdString());
    return names;
  }
  // The profile file is written into the library folder first and then dropped on the row under
  // the same name, as a drag from the profile list would do. Rows count from 0, so row 2 fills
  // slot 3.
  void putProfile(int row, const std::string& name, const vkr_test::TestProfileSpec& spec) {
    ASSERT_TRUE(vkr_test::writeTestProfile(suite::profileLibraryFolder() / (name + ".PPF"), spec));
    controller->library().acceptDrop({"_profileListView", "", QString::fromStdString(name), ""},
                                     row);
  }

  FlowCase c;
  // Members are built in the order they are declared: the temporary home comes before the
  // preferences, whose path lies inside it. The thread, alert, HID and meter objects stand above
  // the controller and the endpoints that use them and so outlive them.
  vkr_test::TempXdgHome home;
  vkr_test::TempDir bundle{"velmora-bundle"};
  vkr_test::TempDir devices{"velmora-dev"};
  vkr_test::TempDir documents{"velmora-docs"};
  platform::QtMainThread mainThread;
  platform::RecordingAlert alerts;
  platform::InProcessHidManager hid;
  metersim::Meter meter;
  platform::Preferences prefs;
  ScriptedPanels panels;
  platform::MainThread* formerMain = nullptr;
  platform::Alert* formerAlert = nullptr;
  std::unique_ptr<app::MainWindowController> controller;
  std::unique_ptr<metersim::SerialPort> port;
  std::unique_ptr<metersim::HidEndpoint> endpoint;
  int flowsEnded = 0;
  bool read = false;
};

class MeterFlows : public ::testing::TestWithParam<FlowCase> {};

// gtest allows only letters, digits and underscores in these names, so the parts are joined
// directly, as in "Serial2" or "Hid10".
std::string caseName(const ::testing::TestParamInfo<FlowCase>& info) {
  return std::string(info.param.link == Link::Hid ? "Hid" : "Serial") +
         std::to_string(info.param.meterID);
}

}  // namespace

TEST_P(MeterFlows, ProfilesAreSentAsTheirRoundedValuesAndTheNamesComeBack) {
  FlowRig rig(GetParam());
  ASSERT_TRUE(rig.read);
  auto* transfer = rig.controller->window()->findChild<QPushButton*>("_transferButton");
  // Nothing in the slots: no question.
  rig.controller->refreshTransferButton();
  EXPECT_FALSE(transfer->isEnabled());
  // The action is called past the disabled button, to show that the flow itself also refuses to
  // start when there is nothing to send.
  rig.controller->transferFlows().transmitsToExpmeterAction();
  EXPECT_FALSE(rig.confirm()->isVisible());

  // In tenths, the first profile must arrive as below -7, DRM -23, DRP 22 and above 9. The second,
  // whose CPM -3.46 rounds to -3.5, must arrive as below -15, DRM -20, DRP 20 and above 10.
  vkr_test::TestProfileSpec first;
  first.cpm = -3.0, first.drm = -2.35, first.drp = 2.2, first.cpp = 3.14;
  vkr_test::TestProfileSpec second;
  second.cpm = -3.46, second.drm = -2.04, second.drp = 2.0, second.cpp = 3.0;
  rig.putProfile(0, "Studio A", first);
  rig.putProfile(2, "Outdoor", second);
  // A slot whose file has gone is emptied with its alert; the others are sent.
  rig.putProfile(1, "Gone", first);
  // The file is removed after the drop, so the slot is still assigned when the transfer begins and
  // the loss is noticed only while sending.
  fs::remove(suite::profileLibraryFolder() / "Gone.PPF");
  rig.controller->refreshTransferButton();
  ASSERT_TRUE(transfer->isEnabled());
  // The reference for two checks: a cancelled question changes no slot, and slot 2, whose file has
  // gone, keeps its old name and data in the meter.
  const metersim::MeterState before = rig.meter.state();

  QTest::mouseClick(transfer, Qt::LeftButton);
  ASSERT_TRUE(rig.confirm()->isVisible());
  rig.press(rig.confirm(), "_confirmCancelButton");
  EXPECT_EQ(rig.meter.state().slotData, before.slotData);
  QTest::mouseClick(transfer, Qt::LeftButton);
  rig.press(rig.confirm(), "_confirmOKButton");
  // The missing file is reported as soon as OK is pressed, before the result page is waited for.
  ASSERT_FALSE(rig.alerts.requests().empty());
  EXPECT_EQ(rig.alerts.requests().back().messageId, "10015");
  rig.closeResultPage();

  const metersim::MeterState after = rig.meter.state();
  EXPECT_EQ(after.slotNameText(1), "Studio A");
  EXPECT_EQ(after.slotNameText(2), before.slotNameText(2));
  EXPECT_EQ(after.slotNameText(3), "Outdoor");
  EXPECT_EQ(after.slotData[1], before.slotData[1]);
  // A decoded section has one entry per ISO in the order of this list, so one index serves for
  // both.
  const auto isos = *rig.controller->liveMediaData().getISODataArray();
  for (int section = 0; section < 4; ++section) {
    const auto one = decodeSection(after.slotData[0], GetParam().meterID, section);
    const auto three = decodeSection(after.slotData[2], GetParam().meterID, section);
    for (std::size_t i = 0; i < isos.size(); ++i) {
      if (isos[i] != "100" && isos[i] != "400") continue;
      SCOPED_TRACE("section " + std::to_string(section) + " ISO " + isos[i]);
      // The test profiles hold continuous light only; what the engine makes of flash is its
      // own business.
      if (section == mediaData::IncidenceFlash || section == mediaData::reflectionFlash) continue;
      // -3.0 / -2.35 / 2.2 / 3.14: DRM -2.3 and the CPM -3.0 exactly.
      EXPECT_EQ(one[i].drm, -23);
      // The meter stores the outer limits relative to the inner ones. The sum -23 + -7 gives back
      // the CPM of -30, and 22 + 9 gives 31, the 3.14 rounded to tenths. Had the unrounded
      // differences been rounded instead, the sums could be a tenth off.
      EXPECT_EQ(one[i].drm + one[i].below, -30);
      EXPECT_EQ(one[i].drp, 22);
      EXPECT_EQ(one[i].drp + one[i].above, 31);
      EXPECT_EQ(three[i].below, -15);
      EXPECT_EQ(three[i].drm, -20);
      EXPECT_EQ(three[i].drp + three[i].above, 30);
    }
  }
  const auto names = rig.currentNames();
  // A fatal check, since the lines below index into the list.
  ASSERT_GE(names.size(), 3u);
  EXPECT_EQ(names[0], "Studio A");
  EXPECT_EQ(names[2], "Outdoor");
  EXPECT_TRUE(rig.windowUsable());
}

TEST_P(MeterFlows, ABackupWrittenAndRestoredGivesTheMeterBack) {
  FlowRig rig(GetParam());
  ASSERT_TRUE(rig.read);
  const int slots = rig.slots();
  // A name a backup file cannot hold as it is: the backup is written all the same.
  metersim::MeterState named = rig.meter.state();
  // The comma is what a CSV field cannot hold as it stands. Index 1 is slot 2, the number the
  // alert's text must end with.
  named.slotNames[1] = metersim::MeterState::makeText("Studio, A");
  rig.meter.setState(named);
  const metersim::MeterState first = rig.meter.state();

  const std::string backup = (rig.documents / "meter backup.csv").string();
  // The first answer has a file name of 44 characters, over the limit of 31, so the panel must
  // come up a second time, and the second answer is then taken.
  rig.panels.saves = {std::string((rig.documents / std::string(40, 'x')).string() + ".csv"),
                      backup};
  rig.trigger("_kReadBackupMenuItem");
  rig.closeResultPage();
  ASSERT_TRUE(fs::exists(backup));
  // The over-long name was refused with its alert and the panel came again.
  EXPECT_EQ(rig.panels.proposed.size(), 2u);
  EXPECT_EQ(rig.alerts.requests().front().messageId, "20007");
  // The user is told which slot's name the backup holds changed.
  ASSERT_EQ(rig.alerts.requests().size(), 2u);
  EXPECT_EQ(rig.alerts.requests().back().messageId, "07061");
  ASSERT_TRUE(rig.alerts.requests().back().messageText);
  EXPECT_TRUE(rig.alerts.requests().back().messageText->ends_with(" 2"));
  EXPECT_EQ(fs::path(rig.panels.proposed[0]).filename(),
            "METER SET " + std::to_string(GetParam().meterID) + ".csv");
  // What is remembered for next time is the folder, not the path of the file.
  EXPECT_EQ(rig.prefs.stringForKey("BackUpProfilePath"), rig.documents.path().string());

  // The meter changes.
  metersim::MeterState changed = first;
  // The first and the last slot get other values, so the restore has to write the whole range and
  // not just its beginning.
  changed.slotNames[0] = metersim::MeterState::makeText("CHANGED");
  changed.slotData[0] = metersim::sampleSlotData(GetParam().meterID, 7);
  changed.slotData[slots - 1] = metersim::sampleSlotData(GetParam().meterID, 2);
  rig.meter.setState(changed);
  // If the change did not show in the decoded contents, the comparison after the restore would
  // pass without proving anything.
  ASSERT_NE(meterContents(rig.meter.state(), slots), meterContents(first, slots));

  // A file that does not read changes nothing and says so.
  const std::string broken = (rig.documents / "broken.csv").string();
  // The file is judged before anything is sent: the alert comes at once, the progress sheet never
  // opens and the meter keeps its changed contents.
  std::ofstream(broken) << "not a backup\r\n";
  rig.panels.opens = {broken};
  rig.trigger("_kTranceferBackupMenuItem");
  EXPECT_EQ(rig.alerts.requests().back().messageId, "07062");
  EXPECT_FALSE(rig.sheet()->isVisible());
  EXPECT_EQ(meterContents(rig.meter.state(), slots), meterContents(changed, slots));

  rig.panels.opens = {backup};
  rig.trigger("_kTranceferBackupMenuItem");
  rig.closeResultPage();
  // The slot values and names as they were when the backup was read (the setting name is not
  // part of a backup).
  const metersim::MeterState restored = rig.meter.state();
  EXPECT_EQ(meterContents(restored, slots), meterContents(first, slots));
  // Slot 2 does not return as "Studio, A" but under the default name "CAMERA_02", which the backup
  // holds in its place; the other names come back unchanged.
  for (int slot = 1; slot <= slots; ++slot)
    EXPECT_EQ(restored.slotNameText(slot), slot == 2 ? "CAMERA_02" : first.slotNameText(slot));
  EXPECT_EQ(rig.currentNames()[0], first.slotNameText(1));

  EXPECT_TRUE(rig.windowUsable());
}

TEST_P(MeterFlows, AResetGivesTheFactorySet) {
  FlowRig rig(GetParam());
  ASSERT_TRUE(rig.read);
  // Cancel leaves the meter alone, OK puts the factory set in.
  rig.trigger("_kResetMenuItem");
  ASSERT_TRUE(rig.confirm()->isVisible());
  rig.press(rig.confirm(), "_confirmCancelButton");
  EXPECT_EQ(rig.meter.state().resetCount, 0);
  rig.trigger("_kResetMenuItem");
  rig.press(rig.confirm(), "_confirmOKButton");
  // Esc does not end the sheet while the meter works; on the result page it ends the flow as
  // the close button does.
  QTest::keyClick(rig.sheet(), Qt::Key_Escape);
  // This is checked before the result page is waited for, while the exchange is still running;
  // closeResultPage then sends the same key again, and there it must work.
  EXPECT_TRUE(rig.sheet()->isVisible());
  rig.closeResultPage(true);
  const metersim::MeterState reset = rig.meter.state();
  // Meter 2 is reset by writing the reset file's values into its slots, so the simulator's own
  // reset counter stays at 0. The other families are told to reset themselves, which raises the
  // counter to 1. Values are in tenths in the order centre, below, DRM, DRP, above.
  if (GetParam().meterID == 2) {
    // The reset file's values: centre 0, DRM -2.5 with -1.0 below, DRP +2.5 with +1.0 above.
    for (int slot = 0; slot < 3; ++slot)
      for (int section = 0; section < 4; ++section)
        for (const MeterValues& v : decodeSection(reset.slotData[slot], 2, section))
          EXPECT_EQ(v, (MeterValues{0, -10, -25, 25, 10}));
    EXPECT_EQ(reset.slotNameText(1), "CAMERA_01");
    EXPECT_EQ(reset.resetCount, 0);
  } else {
    EXPECT_EQ(reset.resetCount, 1);
    EXPECT_EQ(reset.slotData[0], metersim::factorySlotData(1));
    EXPECT_EQ(rig.currentNames()[0], metersim::factorySlotName(1));
  }
  EXPECT_TRUE(rig.windowUsable());
}

// The meter flows' confirmation answered on the shown sheet: Return is its OK (the meter is
// reset), Escape and the close box are its Cancel (the meter is left alone); the window stays
// usable either way.
TEST(MeterFlowConfirmation, ReturnEscapeAndTheCloseBox) {
  struct Row {
    vkr_test::Key key;
    int resets;
  };
  // All rows use one rig and the meter's reset counter adds up, so Return has to come last: 0, 0,
  // then 1.
  const Row rows[] = {
      {vkr_test::Key::Escape, 0}, {vkr_test::Key::CloseBox, 0}, {vkr_test::Key::Return, 1}};
  FlowRig rig({Link::Hid, 10});
  ASSERT_TRUE(rig.read);
  for (const Row& row : rows) {
    SCOPED_TRACE(vkr_test::nameOf(row.key));
    rig.trigger("_kResetMenuItem");
    ASSERT_TRUE(rig.confirm()->isVisible());
    vkr_test::press(*rig.confirm(), row.key);
    EXPECT_FALSE(rig.confirm()->isVisible());
    // Only OK starts a flow; after a cancel there is no result page to wait for.
    if (row.resets > 0) rig.closeResultPage();
    EXPECT_EQ(rig.meter.state().resetCount, row.resets);
    EXPECT_TRUE(processEventsUntil([&] { return rig.windowUsable(); }));
  }
  EXPECT_TRUE(rig.alerts.requests().empty());
}

// The transfer's confirmation by key: Escape and the close box are its Cancel (the meter keeps
// its slots), Return its OK (the slot's profile reaches the meter and its name comes back).
TEST(MeterFlowConfirmation, TheTransfersReturnEscapeAndTheCloseBox) {
  FlowRig rig({Link::Hid, 10});
  ASSERT_TRUE(rig.read);
  vkr_test::TestProfileSpec spec;
  spec.cpm = -3.0, spec.drm = -2.35, spec.drp = 2.2, spec.cpp = 3.14;
  rig.putProfile(0, "Studio A", spec);
  rig.controller->refreshTransferButton();
  auto* transfer = rig.controller->window()->findChild<QPushButton*>("_transferButton");
  ASSERT_TRUE(transfer->isEnabled());
  const metersim::MeterState before = rig.meter.state();
  // Makes sure the name checked after Return was really brought by the transfer and was not there
  // from the start.
  ASSERT_NE(before.slotNameText(1), "Studio A");
  // The two cancelling keys come first because they are compared with the state before; Return
  // changes the meter and must be last.
  for (const vkr_test::Key key :
       {vkr_test::Key::Escape, vkr_test::Key::CloseBox, vkr_test::Key::Return}) {
    SCOPED_TRACE(vkr_test::nameOf(key));
    QTest::mouseClick(transfer, Qt::LeftButton);
    ASSERT_TRUE(rig.confirm()->isVisible());
    vkr_test::press(*rig.confirm(), key);
    EXPECT_FALSE(rig.confirm()->isVisible());
    if (key == vkr_test::Key::Return) {
      rig.closeResultPage();
      EXPECT_EQ(rig.meter.state().slotNameText(1), "Studio A");
      EXPECT_EQ(rig.currentNames()[0], "Studio A");
    } else {
      EXPECT_FALSE(rig.sheet()->isVisible());
      EXPECT_EQ(rig.meter.state().slotData, before.slotData);
      EXPECT_EQ(rig.meter.state().slotNameText(1), before.slotNameText(1));
    }
    EXPECT_TRUE(processEventsUntil([&] { return rig.windowUsable(); }));
  }
  EXPECT_TRUE(rig.alerts.requests().empty());
}

// The automatic read's sheet is a sheet of the main window while that is shown, and a window
// modal to the whole program while a profile window has the main window hidden.
TEST(AutomaticReadSheet, StandsFreeWhileTheMainWindowIsHidden) {
  FlowRig rig({Link::Hid, 10});
  ASSERT_TRUE(rig.read);
  // The modality is noted at the moment of the Show event, since the sheet closes by itself after
  // the read. Returning false passes the event on, so the sheet behaves as if it were not watched.
  struct ShowWatch : QObject {
    std::vector<Qt::WindowModality> shown;
    bool eventFilter(QObject* watched, QEvent* event) override {
      if (event->type() == QEvent::Show)
        shown.push_back(static_cast<QWidget*>(watched)->windowModality());
      return false;
    }
  } watch;
  rig.sheet()->installEventFilter(&watch);
  for (const bool mainShown : {false, true}) {
    SCOPED_TRACE(mainShown);
    if (mainShown)
      rig.controller->window()->show();
    else
      rig.controller->window()->hide();
    app::MeterPoller& poller = rig.controller->meterPoller();
    // The meter is unplugged and the loss waited for; otherwise the poller could miss the change
    // and the new endpoint would not start another automatic read.
    rig.endpoint.reset();
    ASSERT_TRUE(processEventsUntil([&] { return !poller.loadToLightMeter(); }));
    const std::size_t before = watch.shown.size();
    rig.endpoint = std::make_unique<metersim::HidEndpoint>(rig.meter, rig.hid);
    ASSERT_TRUE(processEventsUntil([&] {
      return poller.loadToLightMeter() && poller.unitCheck() && !rig.sheet()->isVisible();
    }));
    // Exactly one Show per connection: the sheet appears, and it is not shown again while the read
    // goes on.
    ASSERT_EQ(watch.shown.size(), before + 1);
    EXPECT_EQ(watch.shown.back(), mainShown ? Qt::WindowModal : Qt::ApplicationModal);
  }
  // The watch is declared after the rig and so is destroyed before it; it is taken off the sheet
  // while both still exist.
  rig.sheet()->removeEventFilter(&watch);
}

TEST_P(MeterFlows, AFaultMidFlowEndsWithTheMeterAlertAndLeavesTheWindowUsable) {
  FlowRig rig(GetParam());
  ASSERT_TRUE(rig.read);
  // The backup is made while the meter still answers correctly, because the restore below needs a
  // file that reads.
  const std::string backup = (rig.documents / "b.csv").string();
  rig.panels.saves = {backup};
  rig.trigger("_kReadBackupMenuItem");
  rig.closeResultPage();
  ASSERT_TRUE(fs::exists(backup));

  rig.putProfile(0, "Studio A", {});
  rig.controller->refreshTransferButton();
  // One flow with its name for failure messages, the user actions that start it, and the number of
  // commands that pass before the fault strikes.
  struct Step {
    const char* flow;
    std::function<void()> start;
    // Commands let through before the fault: well inside the flow's exchange.
    int skip = 40;
  };
  const Step steps[] = {
      {"transfer",
       [&] {
         QTest::mouseClick(rig.controller->window()->findChild<QPushButton*>("_transferButton"),
                           Qt::LeftButton);
         rig.press(rig.confirm(), "_confirmOKButton");
       }},
      {"backup read", [&] { rig.trigger("_kReadBackupMenuItem"); }},
      {"restore",
       [&] {
         rig.panels.opens = {backup};
         rig.trigger("_kTranceferBackupMenuItem");
       }},
      {"reset",
       [&] {
         rig.trigger("_kResetMenuItem");
         rig.press(rig.confirm(), "_confirmOKButton");
       },
       // The meter's own reset is a few commands.
       GetParam().meterID == 2 ? 40 : 1},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.flow);
    // Both counts are taken anew for each step, as alerts and ended flows of the earlier steps are
    // still in them.
    const std::size_t alertsBefore = rig.alerts.requests().size();
    const int ended = rig.flowsEnded;
    // Asleep, polling sends nothing: the fault hits the flow's own exchange.
    app::MeterPoller& poller = rig.controller->meterPoller();
    poller.macOSXSleepNotification();
    // The fault is armed after the poller is put to sleep and before the flow starts, so that no
    // polling command uses up the allowance in skip.
    rig.meter.injectFault(metersim::Fault::WrongLetter, step.skip);
    step.start();
    ASSERT_TRUE(processEventsUntil([&] { return rig.flowsEnded > ended; }))
        << "sheet " << rig.sheet()->isVisible() << " page " << rig.pages()->currentIndex()
        << " alerts " << rig.alerts.requests().size() - alertsBefore << " commands "
        << rig.meter.transcript().size();
    ASSERT_GT(rig.alerts.requests().size(), alertsBefore);
    const std::string id = rig.alerts.requests().back().messageId;
    // Either message is accepted, since which one appears depends on the point of the exchange
    // where the fault strikes.
    EXPECT_TRUE(id == "20004" || id == "20005") << id;
    EXPECT_FALSE(rig.sheet()->isVisible());
    // The fault has to be lifted before the poller wakes, or its first commands could fail too and
    // the window would not become usable.
    rig.meter.clearFaults();
    poller.macOSXWakeNotification();
    EXPECT_TRUE(processEventsUntil([&] { return rig.windowUsable(); }));
  }
}

namespace {

// Prints into a PDF of the test's without asking.
struct PdfDialogs : views::PrintDialogs {
  fs::path pdf;
  // Returning true stands for the user's OK; the printer is switched to a file on the way, so no
  // real printer is used.
  bool runPrintDialog(QPrinter& printer, QWidget*) override {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf.string()));
    return true;
  }
  bool runPageSetupDialog(QPrinter&, QWidget*) override { return true; }
};

// The words of each line of a printed PDF, as poppler lays the text out.
std::vector<QStringList> printedLines(const fs::path& pdf) {
  // The final "-" sends the text to standard output, where it is read below. The wait also returns
  // false if the tool could not be started, so its absence fails the test here.
  QProcess text;
  text.start("pdftotext", {"-layout", QString::fromStdString(pdf.string()), "-"});
  EXPECT_TRUE(text.waitForFinished(60000));
  std::vector<QStringList> lines;
  // Splitting at blanks and dropping empty parts removes the column alignment, which leaves a
  // table row as its plain cells.
  for (const QString& line : QString::fromUtf8(text.readAllStandardOutput()).split('\n'))
    lines.push_back(line.split(' ', Qt::SkipEmptyParts));
  return lines;
}

// The sign is set apart from the digits: 22 gives "+2.2", -23 gives "-2.3", and zero has no sign,
// "0.0".
QString tenthsText(int tenths) {
  const QString digits = QString::number(std::abs(tenths) / 10.0, 'f', 1);
  return tenths > 0 ? "+" + digits : tenths < 0 ? "-" + digits : digits;
}

}  // namespace

// The viewer runs while polling goes on; its printed table is the file's, whatever the
// polling finds attached (here a meter of another family).
TEST(BackUpViewerRoad, ThePrintedTableHoldsTheFilesValuesWhilePollingGoesOn) {
  FlowRig rig({Link::Hid, 2});
  ASSERT_TRUE(rig.read);
  // A Q-905 backup, written by the backup files' own writer.
  const metersim::MeterState meter = metersim::makeMeterState(20);
  const std::string backup = (rig.documents / "q905.csv").string();
  {
    // The image takes slot names and bytes straight from a simulator state that is never attached,
    // so the file's values are known without reading them back through the viewer.
    mediaData image;
    image.setConnectionMeterID(20);
    for (int slot = 1; slot <= mediaData::kSlotCount; ++slot) {
      image.setStructC_cameraInfo(slot, meter.slotNameText(slot));
      auto bytes = meter.slotData[static_cast<std::size_t>(slot - 1)];
      // The copy is brought to the full HID slot size, with zeros for the bytes the simulator's
      // slot does not have.
      bytes.resize(mediaData::kHIDSlotSize, 0);
      image.setSlotData(slot, bytes);
    }
    fileData writer;
    writer.setMediaData(&image);
    ASSERT_TRUE(writer.saveCVSFile(backup));
  }
  app::MeterPoller& poller = rig.controller->meterPoller();
  // Counts the poller's rounds, as proof that polling really went on while the viewer was open.
  int probes = 0;
  QObject::connect(&poller, &app::MeterPoller::probed, [&] { ++probes; });

  // The print settings are kept in the preferences.
  struct SharedPrefs {
    // A scope guard: the former preferences come back even when a fatal assertion leaves the test
    // early, and before the rig's own preferences are destroyed.
    platform::Preferences* former;
    ~SharedPrefs() { platform::Preferences::install(former); }
  } shared{platform::Preferences::install(&rig.prefs)};
  app::BackUpDataSource& viewer = *rig.controller->transferFlows().backUpDataSource();
  PdfDialogs dialogs;
  dialogs.pdf = rig.documents / "table.pdf";
  viewer.setPrintDialogs(&dialogs);
  rig.panels.opens = {backup};
  bool polled = false;
  // Set up before the viewer is opened, because the trigger below returns only once the viewer is
  // closed. The timer fires inside the viewer's event loop, waits for three more probes, prints
  // and then presses the return button that ends the loop.
  QTimer::singleShot(0, [&] {
    const int before = probes;
    polled = processEventsUntil([&] { return probes >= before + 3; });
    QTest::mouseClick(viewer.window()->findChild<QPushButton*>("_printButton"), Qt::LeftButton);
    QTest::mouseClick(viewer.window()->findChild<QPushButton*>("_returnMainButton"),
                      Qt::LeftButton);
  });
  rig.trigger("_kCheckBackupMenuItem");
  // Set only inside the timer's function, so this also fails if the viewer never ran an event
  // loop.
  EXPECT_TRUE(polled);
  ASSERT_TRUE(fs::exists(dialogs.pdf));

  // Serves only to give the ISO list of meter 20, the labels of the table's rows.
  mediaData q905;
  q905.setConnectionMeterID(20);
  const std::vector<std::string> isos = *q905.getISODataArray();
  // The expected values are decoded from the simulator's bytes of slot 1, independently of the
  // file and of the viewer.
  const auto values = decodeSection(meter.slotData[0], 20, mediaData::IncidenceRegular);
  ASSERT_EQ(values.size(), isos.size());
  const std::vector<QStringList> lines = printedLines(dialogs.pdf);
  for (std::size_t i = 0; i < isos.size(); ++i) {
    const MeterValues& v = values[i];
    // The table shows the outer limits as absolute values, so they are added up again from the
    // stored allowances: below -7 with DRM -23 would print as "-3.0". A printed line has to match
    // all six cells in this order.
    const QStringList row{QString::fromStdString(isos[i]),
                          tenthsText(v.centre),
                          tenthsText(v.below + v.drm),
                          tenthsText(v.drm),
                          tenthsText(v.drp),
                          tenthsText(v.drp + v.above)};
    EXPECT_NE(std::find(lines.begin(), lines.end(), row), lines.end())
        << row.join(' ').toStdString();
  }
  // Closed, the viewer gives the copy back to the polling.
  EXPECT_EQ(rig.controller->backUpMediaData().getConnectionMeterID(), 2);
}

// Meter 2 runs over both the serial link and HID, the ten-slot meters 10 and 20 over HID only.
// Together they cover both slot counts and both kinds of reset.
INSTANTIATE_TEST_SUITE_P(Families, MeterFlows,
                         ::testing::Values(FlowCase{Link::Serial, 2}, FlowCase{Link::Hid, 2},
                                           FlowCase{Link::Hid, 10}, FlowCase{Link::Hid, 20}),
                         caseName);
