/*
 * Tests the update sheet without a network. outcomeFor makes the result of a check from a list
 * text, setViewInformation gives it to the sheet, and the tests then use its buttons and keys or
 * send it the messages of the two utilities. The fixture's launch and watchUtility record their
 * calls instead of starting programs, and observers collect the polling and shutdown notifications
 * in posted. Hand-overs are read back from the preference domains. The last test leaves these
 * options at their defaults and starts a real child process.
 */
#include "updatecheck/UpdateConfirmSource.h"

#include "ProcessUntil.h"
#include "QuestionKeys.h"
#include "SampleMeterFacts.h"
#include "TempDir.h"
#include "UpdateWindowTest.h"
#include "platform/Alert.h"
#include "platform/MainThread.h"
#include "platform/RecordingAlert.h"
#include "platform/qt/QtMainThread.h"
#include "platform/qt/QtStrings.h"
#include "suite/SuitePaths.h"
#include "ui_UpdateConfirmWindow.h"

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

namespace {

using app::UpdateConfirmSource;
using platform::ProcMessage;
using platform::ProcNotification;
using vkr_test::processUntil;
using Start = platform::ProcChannelServer::Start;

// Goes through the steps of a check in the order they depend on each other: the texts come from
// the parsed list, and both button states from the texts. The installed application is taken to be
// 4.10, dated 20230715.
suite::UpdateCheck::Outcome outcomeFor(const suite::MeterFacts& meter, const std::string& body) {
  suite::UpdateCheck::Outcome outcome;
  outcome.list = suite::VersionList::parse(body);
  outcome.texts = suite::makeUpdateTexts(meter, &*outcome.list, "4.10", std::string("20230715"));
  outcome.firmwareButton = suite::isFirmWareUpdate(meter, outcome.texts, &*outcome.list);
  outcome.vkrButton = suite::isVKRUpdate(outcome.texts);
  return outcome;
}

// Made to be newer than the sample meter and the application on both counts: 5.02 against 4.10,
// and firmware 14 against 13. Both update buttons are therefore on after setViewInformation.
constexpr const char* kList =
    "APLM,5.02,20240301\nQ-314DR_EL,14,20240102\nQ-314RFA,12.0102,20240101\n"
    "Q-314RFL,13.0009,20240101\nQ-314RFU,01.0001,20240101\n";

// Tests read launched, watched and posted together: what was started, which process was handed on
// to be watched, and what the rest of the application was told.
class UpdateConfirmSourceTest : public vkr_test::UpdateWindowTest {
protected:
  void SetUp() override {
    UpdateWindowTest::SetUp();
    if (HasFatalFailure()) return;
    for (const char* name :
         {"MeterTimerStopRequest", "MeterTimerRestartRequest", "ShutDownRequest"})
      observers.push_back(center.addObserver(
          name, [this](const platform::Notification& n) { posted.push_back(n.name); }));
    ASSERT_TRUE(preferences.update([](platform::Preferences::Dictionary& values) {
      // Nothing has to exist at these paths, since the launch below just notes them.
      values["VkrFWDownloaderFullPath"] = "/opt/suite/Velflash.app";
      values["VkrUpdaterFullPath"] = "/opt/suite/Velupdate.app";
    }));
  }

  std::unique_ptr<UpdateConfirmSource> makeSource() {
    UpdateConfirmSource::Options options;
    options.launch = [this](const std::filesystem::path& bundle) {
      launched.push_back(bundle.string());
      // The path is noted before the count is taken, so the first launch yields 4241 + 1 = 4242.
      // An empty result stands for a launch that failed.
      return launchWorks ? std::optional<qint64>(kFirstPid + static_cast<qint64>(launched.size()))
                         : std::nullopt;
    };
    options.watchUtility = [this](qint64 pid) { watched.push_back(pid); };
    options.channelFolder = channel.path();
    options.velflashDomain = "velflash";
    options.velupdateDomain = "velupdate";
    // Short, so that about ten tries fit into the 100 ms for which the modal dialog test keeps its
    // dialog open.
    options.shutDownRetry = std::chrono::milliseconds(10);
    return std::make_unique<UpdateConfirmSource>(nullptr, preferences, center, options);
  }

  std::vector<platform::ObserverToken> observers;
  std::vector<std::string> posted;
  static constexpr qint64 kFirstPid = 4241;
  std::vector<std::string> launched;
  std::vector<qint64> watched;  // the process IDs handed on to the polling's watch
  bool launchWorks = true;
};

// The new firmware text has the list's 14, with stars where the current one shows 12.258. The
// dates belong to what is installed: 2023/07/15 is the date given to outcomeFor and not the list's
// 20240301, and 2023/12/01 is not the list's 20240102 either.
TEST_F(UpdateConfirmSourceTest, ShowsTheVersionTextsOfTheCheck) {
  auto source = makeSource();
  source->setViewInformation(outcomeFor(vkr_test::sampleRadioMeter(12), kList),
                             vkr_test::sampleRadioMeter(12));
  const auto& ui = source->ui();
  EXPECT_EQ(ui._unitName->text(), "Q-314DR-EL");
  EXPECT_EQ(ui._firmCurrentVersion->text(), "13_12.258");
  EXPECT_EQ(ui._firmNewVersion->text(), "14_**.***");
  EXPECT_EQ(ui._firmUpdateDate->text(), "2023/12/01");
  EXPECT_EQ(ui._vkrCurrentVersion->text(), "4.10");
  EXPECT_EQ(ui._vkrNewVersion->text(), "5.02");
  EXPECT_EQ(ui._vkrUpdateDate->text(), "2023/07/15");
  EXPECT_TRUE(ui._firmUpdateButton->isEnabled());
  EXPECT_TRUE(ui._vkrUpdateButton->isEnabled());
  EXPECT_EQ(ui._firmUpdateButton->text(), "Update Firmware...");
}

TEST_F(UpdateConfirmSourceTest, AFirmwareHandOverWritesVelflashsTaskAndLaunchesIt) {
  // A key of the utility's own, put there first: it must still be 1 after the hand-over, which
  // shows that the task is merged into the domain and does not replace it.
  ASSERT_TRUE(preferences.updatePersistentDomain(
      "velflash", [](platform::Preferences::Dictionary& d) { d["VelflashOwn"] = 1; }));
  auto source = makeSource();
  source->setViewInformation(outcomeFor(vkr_test::sampleRadioMeter(12), kList),
                             vkr_test::sampleRadioMeter(12));
  source->window()->show();
  QTest::mouseClick(source->ui()._firmUpdateButton, Qt::LeftButton);

  EXPECT_EQ(launched, std::vector<std::string>{"/opt/suite/Velflash.app"});
  // The process ID passed on is the one the launch returned, 4242.
  EXPECT_EQ(watched, std::vector<qint64>{kFirstPid + 1});
  // Polling is stopped for the firmware hand-over and, as the launch worked, not started again
  // here.
  EXPECT_EQ(posted, std::vector<std::string>{"MeterTimerStopRequest"});
  EXPECT_FALSE(source->ui()._firmUpdateButton->isEnabled());
  EXPECT_FALSE(source->ui()._vkrUpdateButton->isEnabled());
  const auto velflash = preferences.persistentDomainForName("velflash");
  EXPECT_EQ(velflash.at("BootMode"), "-vkrboot");
  EXPECT_EQ(velflash.at("TargetMeter"), "-Q314DR_EL");
  EXPECT_EQ(velflash.at("NewVersion"), "14");
  EXPECT_EQ(velflash.at("NewDate"), "20240102");
  // This value comes from the Q-314RFU line of the list, not from the meter's own line, which
  // gives 14 and 20240102.
  EXPECT_EQ(velflash.at("RFloaderUpdaterNewVersion"), "01.0001");
  EXPECT_EQ(velflash.at("VelflashOwn"), 1);
  EXPECT_TRUE(alert.requests().empty());
}

TEST_F(UpdateConfirmSourceTest, AnApplicationHandOverWritesOnlyBootMode) {
  auto source = makeSource();
  source->setViewInformation(outcomeFor(vkr_test::sampleRadioMeter(12), kList),
                             vkr_test::sampleRadioMeter(12));
  source->vkrUpdateAction();
  EXPECT_EQ(launched, std::vector<std::string>{"/opt/suite/Velupdate.app"});
  EXPECT_TRUE(posted.empty());  // polling goes on
  // The whole dictionary is compared, so a key written in addition to BootMode would fail the
  // test.
  EXPECT_EQ(preferences.persistentDomainForName("velupdate"),
            (platform::Preferences::Dictionary{{"BootMode", "-vkrboot"}}));
}

TEST_F(UpdateConfirmSourceTest, NoMeterOrNoProgramStopsBeforeAnythingIsWritten) {
  auto source = makeSource();
  // Default facts describe no connected meter, which stops the firmware update with 50103 before
  // its program is looked up.
  source->setViewInformation(outcomeFor(suite::MeterFacts{}, kList), suite::MeterFacts{});
  source->firmUpdateAction();
  ASSERT_EQ(alert.requests().size(), 1u);
  EXPECT_EQ(alert.requests()[0].messageId, "50103");

  source->setViewInformation(outcomeFor(vkr_test::sampleRadioMeter(12), kList),
                             vkr_test::sampleRadioMeter(12));
  // With a meter present the next obstacle is the missing program path, and both actions then
  // report 50102.
  ASSERT_TRUE(preferences.removeObjectForKey("VkrFWDownloaderFullPath"));
  ASSERT_TRUE(preferences.removeObjectForKey("VkrUpdaterFullPath"));
  source->firmUpdateAction();
  source->vkrUpdateAction();
  ASSERT_EQ(alert.requests().size(), 3u);
  EXPECT_EQ(alert.requests()[1].messageId, "50102");
  EXPECT_EQ(alert.requests()[2].messageId, "50102");
  EXPECT_TRUE(launched.empty());
  EXPECT_TRUE(posted.empty());
  // An empty domain shows that the path is checked before the task is written.
  EXPECT_TRUE(preferences.persistentDomainForName("velflash").empty());
}

// Escape and the close box end the sheet as Cancel does (code 1); Return ends it the same way,
// since Cancel is the sheet's only default button: none of them hands an update over.
TEST_F(UpdateConfirmSourceTest, EveryKeyThatEndsTheSheetHandsNothingOver) {
  using vkr_test::Key;
  auto source = makeSource();
  for (Key key : {Key::Return, Key::Escape, Key::CloseBox}) {
    SCOPED_TRACE(vkr_test::nameOf(key));
    source->setViewInformation(outcomeFor(vkr_test::sampleRadioMeter(12), kList),
                               vkr_test::sampleRadioMeter(12));
    QDialog* sheet = source->window();
    // The sheet is used for all three keys and would still hold the 1 of the round before.
    // Starting from -5, the 1 below has to come from this key.
    sheet->setResult(-5);
    sheet->show();
    ASSERT_TRUE(source->ui()._firmUpdateButton->isEnabled());
    // The focus on the firmware button, where the sheet puts it (the space bar presses it):
    // Return still does not.
    source->ui()._firmUpdateButton->setFocus();
    // Without the focus in place, the Return round would not show that the focused update button
    // is left alone.
    ASSERT_EQ(sheet->focusWidget(), source->ui()._firmUpdateButton);
    vkr_test::press(*sheet, key);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(sheet->result(), 1);
  }
  EXPECT_TRUE(launched.empty());
  EXPECT_TRUE(posted.empty());
  EXPECT_TRUE(preferences.persistentDomainForName("velflash").empty());
  EXPECT_TRUE(preferences.persistentDomainForName("velupdate").empty());
}

// Polling is stopped before the launch is tried, so a failure has to start it again: posted holds
// the stop and then the restart. There is no process ID in this case, and nothing is given to the
// watch.
TEST_F(UpdateConfirmSourceTest, AFailedLaunchIsToldAndGivesPollingAndCancelBack) {
  launchWorks = false;
  auto source = makeSource();
  source->setViewInformation(outcomeFor(vkr_test::sampleRadioMeter(12), kList),
                             vkr_test::sampleRadioMeter(12));
  // Switched off by hand, so that finding it enabled afterwards proves the failure path turned it
  // on.
  source->ui()._cancelButton->setEnabled(false);
  source->firmUpdateAction();
  EXPECT_TRUE(watched.empty());
  ASSERT_EQ(alert.requests().size(), 1u);
  EXPECT_EQ(alert.requests()[0].messageId, "53179");
  EXPECT_EQ(posted,
            (std::vector<std::string>{"MeterTimerStopRequest", "MeterTimerRestartRequest"}));
  EXPECT_TRUE(source->ui()._cancelButton->isEnabled());
  // The firmware button stays off after the failure; just Cancel comes back.
  EXPECT_FALSE(source->ui()._firmUpdateButton->isEnabled());
}

TEST_F(UpdateConfirmSourceTest, ReactsToEachMessageFromTheUtilities) {
  auto source = makeSource();
  // The messages below travel through the real channel, so the server has to be listening before
  // the first is sent.
  ASSERT_EQ(source->serverState(), Start::Listening);
  source->setViewInformation(outcomeFor(vkr_test::sampleRadioMeter(12), kList),
                             vkr_test::sampleRadioMeter(12));
  const auto send = [&](ProcMessage message, bool ok) {
    return platform::sendProcMessage({message, ok}, channel.path());
  };
  // No effect: the start and a good download report, the updater's close.
  ASSERT_TRUE(send(ProcMessage::ResultClientExecute, true));
  ASSERT_TRUE(send(ProcMessage::ResultFileDownload, true));
  ASSERT_TRUE(send(ProcMessage::ResultFileUpdate, false));
  // The failed download is the one message of these four that posts something. A post from one of
  // the other three would also shift the indexes checked further down.
  ASSERT_TRUE(send(ProcMessage::ResultFileDownload, false));
  ASSERT_TRUE(processUntil([&] { return posted.size() == 1; }));
  EXPECT_EQ(posted[0], "MeterTimerRestartRequest");
  EXPECT_FALSE(source->ui()._firmUpdateButton->isEnabled());
  EXPECT_FALSE(source->ui()._vkrUpdateButton->isEnabled());
  EXPECT_TRUE(source->ui()._cancelButton->isEnabled());

  // A good firmware download restarts polling too, so posted gets its second restart before the
  // shutdown request makes three.
  ASSERT_TRUE(send(ProcMessage::ResultFirmDownload, true));
  ASSERT_TRUE(send(ProcMessage::RequestShutDown, true));
  ASSERT_TRUE(processUntil([&] { return posted.size() == 3; }));
  EXPECT_EQ(posted[1], "MeterTimerRestartRequest");
  EXPECT_EQ(posted[2], "ShutDownRequest");
}

// The request arrives while the dialog's own event loop runs. It must not be passed on as long as
// the dialog is open, nor be lost: it is posted once exec() has returned and events are processed
// again.
TEST_F(UpdateConfirmSourceTest, AShutDownRequestWaitsForAModalDialogToEnd) {
  auto source = makeSource();
  QDialog dialog;
  // A value the inner timer has to overwrite; the 0 expected below then means that the timer ran
  // and found nothing posted.
  std::size_t postedInside = 99;
  // A zero timer fires once exec() has started its loop, so the message is handled with the dialog
  // already modal.
  QTimer::singleShot(0, &dialog, [&] {
    source->handleProcMessage({ProcMessage::RequestShutDown, true});
    QTimer::singleShot(100, &dialog, [&] {
      postedInside = posted.size();
      dialog.accept();
    });
  });
  dialog.exec();
  EXPECT_EQ(postedInside, 0u);
  ASSERT_TRUE(processUntil([&] { return posted.size() == 1; }));
  EXPECT_EQ(posted[0], "ShutDownRequest");
}

// The second source finds the channel served and takes no part in it. Its end in the inner scope
// must leave the first one's socket in place, which the message sent afterwards proves by
// arriving.
TEST_F(UpdateConfirmSourceTest, ASecondVelmoraLeavesTheFirstOnesServerAlone) {
  auto first = makeSource();
  ASSERT_EQ(first->serverState(), Start::Listening);
  {
    auto second = makeSource();
    EXPECT_EQ(second->serverState(), Start::AlreadyServed);
  }
  ASSERT_TRUE(platform::sendProcMessage({ProcMessage::RequestShutDown, true}, channel.path()));
  ASSERT_TRUE(processUntil([&] { return posted.size() == 1; }));
  EXPECT_EQ(posted[0], "ShutDownRequest");
}

// A stand-in Velflash bundle: a program that reports as Velflash does when its download
// failed. Started by the sheet's own launch, it reaches the server through the channel in
// the runtime folder, as the real one does.
TEST_F(UpdateConfirmSourceTest, ALaunchedUtilitysReportReachesTheSheet) {
  // Has to stand before the source is built: with default options the source uses the runtime
  // folder for its channel, and the script started later reads the same folder from
  // XDG_RUNTIME_DIR.
  vkr_test::TempXdgHome home;
  const std::filesystem::path bundle = dir / "Velflash.app";
  std::filesystem::create_directories(bundle);
  {
    // The launch runs the program inside the bundle that bears its name, Velflash in Velflash.app.
    // The scope closes the script before it is started.
    std::ofstream script(bundle / "Velflash");
    script << "#!/bin/sh\nexec " << VKR_PROC_SEND_PATH << " \"$XDG_RUNTIME_DIR\" "
           << "resultFileDownloadNotification:NO\n";
  }
  // A newly written file is not executable, and the launch needs it to be.
  std::filesystem::permissions(bundle / "Velflash", std::filesystem::perms::owner_all);
  ASSERT_TRUE(preferences.setObject("VkrFWDownloaderFullPath", bundle.string()));

  UpdateConfirmSource source(nullptr, preferences, center);
  ASSERT_EQ(source.serverState(), Start::Listening);
  source.setViewInformation(outcomeFor(vkr_test::sampleRadioMeter(12), kList),
                            vkr_test::sampleRadioMeter(12));
  // Off beforehand, so that only the report of the failed download can explain why it is on at the
  // end.
  source.ui()._cancelButton->setEnabled(false);
  source.firmUpdateAction();
  // No alert means the launch itself worked; the restart seen below therefore comes from the
  // script's message and not from the path for a failed launch.
  EXPECT_TRUE(alert.requests().empty());
  ASSERT_TRUE(processUntil([&] { return posted.size() == 2; }));
  EXPECT_EQ(posted,
            (std::vector<std::string>{"MeterTimerStopRequest", "MeterTimerRestartRequest"}));
  EXPECT_TRUE(source.ui()._cancelButton->isEnabled());
  // Without a domain in the options, the task goes to the suite's own domain name for Velflash.
  EXPECT_EQ(preferences.persistentDomainForName(suite::kVelflashDomain).at("TargetMeter"),
            "-Q314DR_EL");
}

}  // namespace
