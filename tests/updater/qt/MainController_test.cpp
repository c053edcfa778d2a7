/*
 * Runs the updater's controller and its real window in one process, with a fake downloader and
 * with functions of the test's own for sending, launching and quitting. The fixture installs the
 * process-wide main thread, strings and alert, and builds a controller with short delays. A
 * promise stands for Velmora's end: until a test keeps it, an installing run has to wait, which
 * lets the test look at that stage. Changes from the run reach the window through the event loop,
 * so tests wait with qWaitFor before they read the widgets.
 */
#include "updater/MainController.h"

#include "platform/Alert.h"
#include "platform/MainThread.h"
#include "platform/Preferences.h"
#include "platform/RecordingAlert.h"
#include "platform/qt/QtMainThread.h"
#include "platform/qt/QtStrings.h"
#include "suite/ConfigurationKeys.h"
#include "suite/SuitePaths.h"

#include "AboutMenu.h"
#include "FakeDownloader.h"
#include "FolderFiles.h"
#include "TempDir.h"
#include "TestBundles.h"

#include "ui_VelupdateWindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace {

namespace fs = std::filesystem;
using platform::ProcMessage;
using platform::ProcNotification;
using namespace std::chrono_literals;

// The main thread, strings and alert are installed by address, so TearDown has to put the former
// ones back before these members are destroyed.
class MainControllerTest : public ::testing::Test {
public:
  vkr_test::TempXdgHome home;
  platform::QtMainThread mainThread;
  platform::QtStrings strings;
  platform::RecordingAlert alert;
  platform::MainThread* formerMain = nullptr;
  const platform::Strings* formerStrings = nullptr;
  platform::Alert* formerAlert = nullptr;
  // Uses home, so it has to stay declared after it: members are initialised in the order of their
  // declaration.
  fs::path folder = home.home() / "Install";

  std::mutex mutex;
  std::vector<ProcNotification> sent;
  bool quit = false;
  // Velmora's end is reported when the test lets it.
  std::promise<void> velmoraGone;
  // Shared, because the run may ask about Velmora's end more than once and a plain future could be
  // fetched only once from the promise.
  std::shared_future<void> gone = velmoraGone.get_future().share();

  void SetUp() override {
    ASSERT_TRUE(strings.load(QStringLiteral(VELMORA_STRINGS_DIR "/Velupdate.qm")));
    formerMain = platform::MainThread::install(&mainThread);
    formerStrings = platform::Strings::install(&strings);
    formerAlert = platform::Alert::install(&alert);
    // The install folder is written under the same root that makeController hands to the run,
    // which thus installs into the temporary home.
    platform::Preferences(suite::kVelmoraDomain, home.configHome() / "BRIVANT")
        .setPersistentDomain({{suite::keys::VkrSoftwareInstallFolder, folder.string()}},
                             suite::kVelmoraDomain);
  }
  void TearDown() override {
    platform::Alert::install(formerAlert);
    platform::Strings::install(formerStrings);
    platform::MainThread::install(formerMain);
  }

  std::unique_ptr<updater::MainController> makeController(bool blockDownload = false) {
    auto downloader = std::make_unique<vkr_test::FakeDownloader>();
    downloader->blockUntilCancelled = blockDownload;
    downloader->bundles = {vkr_test::makeBundle(home.home() / "Downloads", "Velmora.app")};
    updater::MainController::Options options;
    // The short delays only save time; the tests wait for states and never count on these lengths.
    options.startDelay = 10ms;
    options.run.shutdownCheckInterval = 1ms;
    options.run.preferencesRoot = home.configHome() / "BRIVANT";
    options.run.ownBundle = folder / "Velupdate.app";
    options.downloader = std::move(downloader);
    options.ports.send = [this](const ProcNotification& n) {
      // The port may be called off the test's thread, so the list is written under the mutex and
      // read through sentSoFar.
      std::lock_guard lock(mutex);
      sent.push_back(n);
    };
    // Answers as soon as the promise is kept, and false after 5 s without it.
    options.ports.isVkrProcessTerminated = [this] {
      return gone.wait_for(5s) == std::future_status::ready;
    };
    options.ports.launch = [](const fs::path&) { return true; };
    options.ports.quit = [this] { quit = true; };
    return std::make_unique<updater::MainController>(std::move(options));
  }
  // The window shown, its run downloading (a download that waits for Cancel).
  std::unique_ptr<updater::MainController> downloadingController() {
    // Kept at the start so that nothing can wait for Velmora's end later. A promise takes one
    // value and a second set_value throws, so tests that use this helper must not keep it again.
    velmoraGone.set_value();
    auto controller = makeController(true);
    auto& ui = controller->window()->ui();
    controller->window()->show();
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function returns the
    // controller.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return ui._mainLabel->text() == strings.qtext("40004"); }, 20000));
    return controller;
  }
  std::vector<ProcNotification> sentSoFar() {
    std::lock_guard lock(mutex);
    return sent;
  }
};

TEST_F(MainControllerTest, ShowsTheStagesAndEndsWithOk) {
  auto controller = makeController();
  auto& ui = controller->window()->ui();
  controller->window()->show();
  EXPECT_EQ(controller->window()->windowTitle(), strings.qtext("40000"));
  EXPECT_EQ(ui._mainLabel->text(), strings.qtext("40003"));
  // A label showing the bare id would pass the check above if the table had no text for it; this
  // one makes sure of a real text.
  EXPECT_NE(ui._mainLabel->text(), QStringLiteral("40003"));
  EXPECT_TRUE(ui._cancelButton->isVisible());
  EXPECT_FALSE(ui._okButton->isVisible());
  EXPECT_TRUE(controller->window()->windowFlags() & Qt::WindowStaysOnTopHint);

  velmoraGone.set_value();
  ASSERT_TRUE(QTest::qWaitFor([&] { return ui._okButton->isVisible(); }, 20000));
  EXPECT_EQ(ui._mainLabel->text(), strings.qtext("40008"));
  EXPECT_FALSE(ui._cancelButton->isVisible());
  // The expected date is made with getVDate too, so the check holds whatever the default locale
  // is.
  EXPECT_EQ(ui._versionLabel->text(),
            strings.qtext("50017").arg("5.02", updater::MainController::getVDate("20240131")));
  EXPECT_EQ(ui._progressBar->value(), ui._progressBar->maximum());
  EXPECT_EQ(vkr_test::folderNames(folder), std::set<std::string>{"Velmora.app"});

  QTest::mouseClick(ui._okButton, Qt::LeftButton);
  EXPECT_TRUE(quit);
  // OK is what reports the finished update; closing the window instead sends nothing, as the next
  // test shows.
  EXPECT_EQ(sentSoFar().back(), (ProcNotification{ProcMessage::ResultFileUpdate, true}));
}

TEST_F(MainControllerTest, CloseIsIgnoredWhileInstallingAndQuitsOtherwise) {
  auto controller = makeController();
  auto* window = controller->window();
  window->show();
  // The run waits for Velmora's end: it is installing now.
  ASSERT_TRUE(QTest::qWaitFor([&] { return controller->run().installing(); }, 20000));
  // QWidget::close returns false when the close event was ignored, so this and the next line show
  // that the window refused.
  EXPECT_FALSE(window->close());
  EXPECT_TRUE(window->isVisible());
  EXPECT_FALSE(quit);
  velmoraGone.set_value();
  ASSERT_TRUE(QTest::qWaitFor([&] { return controller->run().finished(); }, 20000));
  // Delivers what the run may still have queued for the window before it is closed.
  QCoreApplication::processEvents();
  EXPECT_TRUE(window->close());
  EXPECT_TRUE(quit);
  // Closing reports nothing.
  EXPECT_EQ(sentSoFar().back(), (ProcNotification{ProcMessage::RequestShutDown, true}));
}

TEST_F(MainControllerTest, CancelDuringTheDownloadReportsNoAndQuits) {
  auto controller = downloadingController();
  QTest::mouseClick(controller->window()->ui()._cancelButton, Qt::LeftButton);
  EXPECT_TRUE(quit);
  // The whole list is compared: a cancelled download reports neither ResultFileDownload nor
  // RequestShutDown, so Velmora is not asked to quit.
  EXPECT_EQ(sentSoFar(), (std::vector<ProcNotification>{{ProcMessage::ResultClientExecute, true},
                                                        {ProcMessage::ResultFileUpdate, false}}));
  // The controller goes first, so that the folder is looked at when its run is no longer in use.
  controller.reset();
  EXPECT_FALSE(fs::exists(folder / "Velmora.app"));
}

TEST_F(MainControllerTest, TheAboutPanelShowsTheNameAndNoVersion) {
  QCoreApplication::setApplicationName("Velupdate");
  // The blocked download keeps the window in one stage while the panel is looked at; Cancel then
  // ends it.
  auto controller = downloadingController();
  vkr_test::checkAboutPanel(*controller->window(), "Velupdate", "OK");
  QTest::mouseClick(controller->window()->ui()._cancelButton, Qt::LeftButton);
  EXPECT_TRUE(quit);
}

TEST_F(MainControllerTest, DownloadProgressStillOnItsWayWhenTheControllerGoesIsDropped) {
  auto controller = makeController(true);
  auto& bar = *controller->window()->ui()._progressBar;
  const auto progress = controller->downloadProgress();
  // Called from a second thread, as a download would. Waiting for the maximum of 40 shows that
  // such a change does reach the bar while the controller lives.
  std::thread([&] { progress.initProgress(0, 40); }).join();
  ASSERT_TRUE(QTest::qWaitFor([&] { return bar.maximum() == 40; }, 20000));
  // The thread is joined but no events are processed before the reset, so these 20 changes are
  // still queued when the controller goes.
  std::thread([&] {
    for (int value = 1; value <= 20; ++value) progress.setProgress(value);
  }).join();
  controller.reset();
  // The changes would reach the freed controller here (AddressSanitizer).
  QCoreApplication::processEvents();
  SUCCEED();
}

TEST(MainControllerDate, ReleaseDateInTheMediumStyle) {
  EXPECT_EQ(updater::MainController::getVDate("20240131",
                                              QLocale(QLocale::English, QLocale::UnitedStates)),
            QStringLiteral("Jan 31, 2024"));
  EXPECT_EQ(
      updater::MainController::getVDate("20240131", QLocale(QLocale::German, QLocale::Germany)),
      QStringLiteral("31. Jan. 2024"));
  // Text that is no date comes back unchanged instead of as an empty string.
  EXPECT_EQ(updater::MainController::getVDate("2024013x"), QStringLiteral("2024013x"));
}

}  // namespace
