/*
 * Runs whole update checks against a local HTTP server that serves the version list. SetUp points
 * the preferences at that server and describes a connected meter; makeSource then builds the sheet
 * that offers updates, and makeCheck the controller that works with it, so the source comes first
 * and outlives the check. Sheets the controller begins pass through beginSheet, which notes their
 * names in begun, and the tests read the course of a check from that list. The fetch runs off the
 * GUI thread, so results are looked at after processUntil has let events through.
 */
#include "updatecheck/UpdateCheckController.h"

#include "LocalHttpServer.h"
#include "ProcessUntil.h"
#include "QuestionKeys.h"
#include "TempDir.h"
#include "UpdateWindowTest.h"
#include "platform/Alert.h"
#include "platform/Bundle.h"
#include "platform/MainThread.h"
#include "platform/RecordingAlert.h"
#include "platform/qt/QtMainThread.h"
#include "platform/qt/QtStrings.h"
#include "ui_UpdateConfirmWindow.h"
#include "ui_WebProgressWindow.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using app::UpdateCheckController;
using app::UpdateConfirmSource;
using vkr_test::LocalHttpServer;
using vkr_test::processUntil;

constexpr const char* kPath = "/ver_info/Velmora5/check_version.txt";

class UpdateCheckControllerTest : public vkr_test::UpdateWindowTest {
protected:
  void SetUp() override {
    UpdateWindowTest::SetUp();
    // A fatal failure in the base SetUp returns from that function alone, so it has to be asked
    // for before the members it prepares are used.
    if (HasFatalFailure()) return;
    ASSERT_TRUE(preferences.update([this](platform::Preferences::Dictionary& values) {
      values["BaseURL"] = server.url();
      // The preference holds the path without its leading slash, while the server is told the path
      // with it.
      values["VersionConfirmURL"] = std::string(kPath).substr(1);
      values["VkrUpdateNotificationSettings"] = true;
      values["FirmwareUpdateNotificationSettings"] = true;
      values["ProxyEnableSettings"] = "0";
    }));
    // A Q-314D with firmware 13 on the live meter image.
    live.setOpenState(true);
    live.setConnectionMeterID(10);
    live.setFirmWareVersion(std::string("13"));
    live.setRomMakeYmd(std::string("20231201"));
  }

  std::unique_ptr<UpdateConfirmSource> makeSource() {
    UpdateConfirmSource::Options options;
    options.channelFolder = channel.path();
    // Reports process ID 1 as launched without starting a program.
    options.launch = [](const std::filesystem::path&) { return std::optional<qint64>(1); };
    return std::make_unique<UpdateConfirmSource>(nullptr, preferences, center, options);
  }
  std::unique_ptr<UpdateCheckController> makeCheck(UpdateConfirmSource& source) {
    UpdateCheckController::Options options;
    options.currentVkr = "4.10";
    options.timeout = std::chrono::seconds(30);
    // Shows the sheet without blocking, so the test goes on and can click, press keys or wait
    // while it is open. The name is noted before the sheet appears.
    options.beginSheet = [this](QDialog* sheet) {
      begun.push_back(sheet->objectName().toStdString());
      sheet->show();
    };
    return std::make_unique<UpdateCheckController>(nullptr, preferences, live, update, source,
                                                   mainThread, options);
  }

  LocalHttpServer server;
  // The controller reads the meter from live and copies it into update, which starts out without
  // one.
  mediaData live, update;
  std::vector<std::string> begun;
};

// The label is empty until the first show; then the 256 by 256 file appears scaled to 96 by 96.
// The colour at 48, 48, the middle, tells the icon from a blank pixmap of the right size. Hiding
// and showing again must leave it as it was.
TEST_F(UpdateCheckControllerTest, TheSheetReadsTheApplicationIconWhenItFirstShows) {
  vkr_test::TempDir bundle{"velmora-bundle"};
  std::filesystem::create_directories(bundle.path() / "Resources");
  QImage icon(256, 256, QImage::Format_ARGB32);
  icon.fill(Qt::darkBlue);
  ASSERT_TRUE(
      icon.save(QString::fromStdString((bundle.path() / "Resources" / "Velmora.png").string())));
  platform::Bundle::setMainFolder(bundle.path());
  auto source = makeSource();
  const QLabel* box = source->ui()._vkrUpdateIcon;
  EXPECT_TRUE(box->pixmap().isNull());
  source->window()->show();
  EXPECT_EQ(box->pixmap().size(), QSize(96, 96));
  EXPECT_EQ(box->pixmap().toImage().pixelColor(48, 48), QColor(Qt::darkBlue));
  source->window()->hide();
  source->window()->show();
  EXPECT_EQ(box->pixmap().size(), QSize(96, 96));
  // The main folder is set for the whole process, so it is put back for the tests that follow.
  platform::Bundle::setMainFolder({});
}

// The list has the application at 4.10, equal to currentVkr, and the firmware at 14 against the
// meter's 13, so the firmware alone is the reason for the offer.
TEST_F(UpdateCheckControllerTest, AnAutomaticCheckOffersANewerFirmware) {
  server.serve(kPath, "APLM,4.10,20240301\nQ-314D,14,20240101\n");
  auto source = makeSource();
  auto check = makeCheck(*source);
  check->showWebAccessProgressWindow();
  EXPECT_EQ(check->progressUi()._webProgBar->value(), 1);
  EXPECT_EQ(update.getConnectionMeterID(), 10);  // the copy was taken before the worker ran
  ASSERT_TRUE(processUntil([&] { return begun.size() == 2; }));
  EXPECT_EQ(begun, (std::vector<std::string>{"WebProgressWindow", "UpdateConfirmWindow"}));
  EXPECT_FALSE(check->progressWindow()->isVisible());
  // The progress sheet ends with 1 when the check has run through; Cancel gives 0.
  EXPECT_EQ(check->progressWindow()->result(), 1);
  EXPECT_EQ(source->ui()._firmNewVersion->text(), "14");
  EXPECT_TRUE(source->ui()._firmUpdateButton->isEnabled());
}

// Application 4.10 and firmware 13 both equal what is installed. The automatic check therefore
// ends with the progress sheet, while updateFirmwareAction shows the result anyway: begun grows
// from one name to three, the second progress sheet and then the offer with its firmware button
// off.
TEST_F(UpdateCheckControllerTest, NothingNewOffersNothingUnlessAskedFor) {
  server.serve(kPath, "APLM,4.10,20240301\nQ-314D,13,20240101\n");
  auto source = makeSource();
  auto check = makeCheck(*source);
  check->showWebAccessProgressWindow();
  ASSERT_TRUE(processUntil(
      [&] { return !check->checkRunning() && !check->progressWindow()->isVisible(); }));
  // One more round of events gives a sheet that is still queued the chance to begin, so that the
  // next line would catch it.
  QCoreApplication::processEvents();
  EXPECT_EQ(begun, std::vector<std::string>{"WebProgressWindow"});

  check->updateFirmwareAction();
  ASSERT_TRUE(processUntil([&] { return begun.size() == 3; }));
  EXPECT_EQ(begun[2], "UpdateConfirmWindow");
  EXPECT_FALSE(source->ui()._firmUpdateButton->isEnabled());
}

// A check from the menu whose list the server refuses says why; an unreachable server shows
// the sheet with "---" alone, as before.
TEST_F(UpdateCheckControllerTest, ARefusedCheckFromTheMenuNamesTheCause) {
  // The target of the redirect; its empty request list at the end shows that the controller did
  // not follow the redirect there.
  LocalHttpServer elsewhere;
  struct Case {
    const char* what;
    LocalHttpServer::Reply reply;
    bool unreachable;
    std::vector<std::string> alerts;
  } cases[] = {
      {"server error", LocalHttpServer::Reply::withStatus(500, "oops"), false, {"50142"}},
      {"redirect elsewhere", LocalHttpServer::Reply::redirect(302, elsewhere.url(kPath)), false,
       {"50141"}},
      {"no server", LocalHttpServer::Reply::withStatus(200, ""), true, {}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    server.serve(kPath, c.reply);
    ASSERT_TRUE(preferences.update([&](platform::Preferences::Dictionary& values) {
      // Port 1 of the loopback address stands for a server that does not answer; the reply set
      // above is not fetched in that case.
      values["BaseURL"] = c.unreachable ? std::string("http://127.0.0.1:1") : server.url();
    }));
    // The recorder keeps its requests through all three cases, so each case compares just those
    // from this index on.
    const std::size_t before = alert.requests().size();
    begun.clear();
    auto source = makeSource();
    auto check = makeCheck(*source);
    check->updateFirmwareAction();
    ASSERT_TRUE(processUntil([&] { return begun.size() == 2; }));
    std::vector<std::string> shown;
    const auto requests = alert.requests();
    for (std::size_t i = before; i < requests.size(); ++i) shown.push_back(requests[i].messageId);
    EXPECT_EQ(shown, c.alerts);
    EXPECT_EQ(source->ui()._vkrNewVersion->text(), "---");
  }
  EXPECT_TRUE(elsewhere.requests().empty());
}

TEST_F(UpdateCheckControllerTest, CancelClosesTheProgressSheetAndNothingIsOffered) {
  // The reply is held back for 60 seconds to keep the check in flight. Its 5.02 is newer than
  // 4.10, so a check that was not cancelled would have something to offer.
  server.serve(kPath,
               LocalHttpServer::Reply::slow("APLM,5.02,20240301\n", std::chrono::seconds(60)));
  auto source = makeSource();
  auto check = makeCheck(*source);
  check->updateFirmwareAction();
  // The click waits until the request has reached the server, so it cancels a fetch that is under
  // way and not one still to start.
  ASSERT_TRUE(processUntil([&] { return !server.requests().empty(); }));
  QTest::mouseClick(check->progressUi()._webProgCancelButton, Qt::LeftButton);
  EXPECT_FALSE(check->progressWindow()->isVisible());
  EXPECT_EQ(check->progressWindow()->result(), 0);
  // The sheet closes at once but the worker may end later; an offer could come until then, so
  // begun is compared after both.
  ASSERT_TRUE(processUntil([&] { return !check->checkRunning(); }));
  QCoreApplication::processEvents();
  EXPECT_EQ(begun, std::vector<std::string>{"WebProgressWindow"});
}

// While the server holds the request, Return (on its only button), Escape and the close box
// cancel the check as its Cancel does: the progress sheet goes at once, nothing is offered.
TEST_F(UpdateCheckControllerTest, EveryKeyOnTheProgressSheetCancelsTheCheck) {
  using vkr_test::Key;
  server.serve(kPath,
               LocalHttpServer::Reply::slow("APLM,5.02,20240301\n", std::chrono::seconds(60)));
  for (Key key : {Key::Return, Key::Escape, Key::CloseBox}) {
    SCOPED_TRACE(vkr_test::nameOf(key));
    begun.clear();
    // The server keeps the requests of earlier rounds: the second key waits for a second request,
    // the third key for a third.
    const std::size_t asked = server.requests().size();
    auto source = makeSource();
    auto check = makeCheck(*source);
    check->updateFirmwareAction();
    ASSERT_TRUE(processUntil([&] { return server.requests().size() > asked; }));
    QDialog* sheet = check->progressWindow();
    ASSERT_TRUE(sheet->isVisible());
    vkr_test::press(*sheet, key);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(sheet->result(), 0);
    ASSERT_TRUE(processUntil([&] { return !check->checkRunning(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(begun, std::vector<std::string>{"WebProgressWindow"});
    EXPECT_FALSE(source->window()->isVisible());
  }
}

// A refresh fills the texts of the source without beginning a sheet, which is why begun stays
// empty through both parts.
TEST_F(UpdateCheckControllerTest, ARefreshFetchesOffTheGuiThreadAndUpdatesTheSheet) {
  auto source = makeSource();
  {
    // A server that takes its time: the refresh returns while the fetch still runs.
    server.serve(kPath,
                 LocalHttpServer::Reply::slow("APLM,5.02,20240301\n", std::chrono::seconds(60)));
    // The end of this scope destroys the controller while the server still holds its request, so
    // its destructor meets a running fetch. The source lives on and serves the second controller.
    auto check = makeCheck(*source);
    check->refreshUpdateConfirmWindow();
    EXPECT_TRUE(check->checkRunning());
    // The text is still empty, so the call came back before a result was there.
    EXPECT_EQ(source->ui()._vkrNewVersion->text(), "");
  }
  server.serve(kPath, "APLM,5.02,20240301\nQ-314D,13,20240101\n");
  auto check = makeCheck(*source);
  check->refreshUpdateConfirmWindow();
  ASSERT_TRUE(processUntil([&] { return source->ui()._vkrNewVersion->text() == "5.02"; }));
  EXPECT_TRUE(begun.empty());
}

}  // namespace
