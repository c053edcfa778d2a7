/*
 * Clicks and types into the real Velflash window and reads the outcome back from its widgets, with
 * the actual controller and writer behind it and a simulated meter on the serial link. WindowRig
 * joins these parts on Qt's event loop, so a test acts and then waits with qWaitFor until the poll
 * or the write has reached the labels. Two tests do without a meter: one renders view states
 * straight into a window, the other checks dates under two locales. The string table, the alert
 * sink and the default locale are process-wide, so they are put back afterwards.
 */
#include "flasher/FlashWindow.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "AboutMenu.h"
#include "FlashRig.h"
#include "QuestionKeys.h"
#include "TempDir.h"
#include "flasher/FWDownloader.h"
#include "platform/Alert.h"
#include "platform/Bundle.h"
#include "platform/RecordingAlert.h"
#include "platform/qt/QtMainThread.h"
#include "platform/qt/QtStrings.h"
#include "ui_MainWindow.h"
#include "ui_SetupDialog.h"

using namespace flashrig;
using platform::ProcMessage;
using platform::ProcNotification;

namespace {

// One data line between the program mode and the completion line is enough for a full write;
// unlike mainFirmware there is no echo line.
std::string lineFile() {
  return "Q00001\r\nP0000F\r\nS1AAAA0001\r\nQ000F1\r\n";
}

// The window on a real controller, meter and main thread, with Velflash's strings table.
struct WindowRig {
  // The string table and the alert sink are installed before the controller is made, so whatever
  // it shows from its start on goes through the rig's own. The window gets its controller before
  // awakeFromNib runs. The default hand-over has no boot flag, which makes the run a manual one.
  explicit WindowRig(std::int32_t meterID, flasher::HandOver h = {})
      : meter(meterID),
        prefs(suite::kVelmoraDomain, tmp / "config"),
        server(prefs, suite::ConfigurationValues{}),
        window(nullptr, 20) {
    strings.load(QStringLiteral(VELMORA_STRINGS_DIR "/Velflash.qm"));
    formerStrings = platform::Strings::install(&strings);
    formerAlert = platform::Alert::install(&alert);
    meter.plugSerial();
    meter.downloader.setProgressBar(&window.progress());
    controller = std::make_unique<flasher::MainController>(
        meter.downloader, server, window, mainThread,
        [this](const ProcNotification& n) { reports.push_back(n); }, std::move(h));
    controller->init();
    window.setController(controller.get());
    controller->awakeFromNib();
    window.show();
  }
  // Waiting with qWaitFor keeps the event loop turning, so a worker that needs the main thread can
  // still finish. The controller goes first because it works on the window and the downloader. The
  // progress bar pointer must be cleared, since the window is destroyed before the downloader that
  // was given it.
  ~WindowRig() {
    QTest::qWaitFor([&] { return !controller->busy(); }, 20000);
    controller.reset();
    meter.downloader.setProgressBar(nullptr);
    platform::Alert::install(formerAlert);
    platform::Strings::install(formerStrings);
  }
  QString mainLabel() { return window.ui()._mainLabel->text(); }

  // Declared first and so destroyed last: the controller and the window, further down, are gone
  // before the main thread object they run on.
  platform::QtMainThread mainThread;
  platform::MainThread* formerMain = platform::MainThread::install(&mainThread);
  vkr_test::TempDir tmp{"velflash-window"};
  FlashRig meter;
  platform::Preferences prefs;
  flasher::FWDownloader server;
  platform::QtStrings strings;
  const platform::Strings* formerStrings = nullptr;
  platform::RecordingAlert alert;
  platform::Alert* formerAlert = nullptr;
  flasher::FlashWindow window;
  std::vector<ProcNotification> reports;
  std::unique_ptr<flasher::MainController> controller;
};

}  // namespace

TEST(FlashWindow, AManualWriteFromTheSheetToTheEndDisplay) {
  WindowRig rig(2);
  // The title carries the model only after a poll has identified the meter, so this wait also
  // proves that the link works before anything is clicked.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return rig.window.windowTitle() == QString("Velflash (Q-612D/DR)"); }, 30000))
      << rig.window.windowTitle().toStdString();
  EXPECT_EQ(rig.mainLabel().toStdString(),
            "Choose the firmware files with Set Up, then click Start.");
  EXPECT_FALSE(rig.window.ui()._okButton->isVisible());

  // The version file is found by its base name: MW20410.dlf goes with MW20410.ver, which holds the
  // version, an empty line and the date.
  const auto main = rig.meter.file("MW20410.dlf", lineFile());
  rig.meter.file("MW20410.ver", "41\n\n20240517\n");
  // Stands in for the file dialog, which would otherwise wait for a user.
  rig.window.setFileChooser([&](QWidget*) { return QString::fromStdString(main); });

  // A loader without its updater is refused and the sheet stays open.
  QTest::mouseClick(rig.window.ui()._setupButton, Qt::LeftButton);
  ASSERT_NE(rig.window.setupSheet(), nullptr);
  EXPECT_FALSE(rig.controller->polingTimerEnabled());
  // This reference holds only while the sheet is open. The refused OK below leaves the sheet in
  // place; after the accepted one it must not be used again.
  auto& sheet = rig.window.setupSheet()->ui();
  sheet._RFLoaderFilePathEdit->setText("/somewhere/MS20L.dlf");
  QTest::mouseClick(sheet._setupOkButton, Qt::LeftButton);
  ASSERT_EQ(rig.alert.requests().size(), 1u);
  EXPECT_EQ(rig.alert.requests()[0].messageId, "50123");
  EXPECT_EQ(rig.alert.requests()[0].titleId, "");
  ASSERT_NE(rig.window.setupSheet(), nullptr);

  // The main file comes from the file button.
  sheet._RFLoaderFilePathEdit->clear();
  QTest::mouseClick(sheet._firmwareFileButton, Qt::LeftButton);
  EXPECT_EQ(sheet._firmwareFilePathEdit->text().toStdString(), main);
  QTest::mouseClick(sheet._setupOkButton, Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return rig.window.setupSheet() == nullptr; }, 30000));
  EXPECT_TRUE(rig.controller->polingTimerEnabled());
  // The sheet closing and the new version showing are separate events, so each has its own wait.
  // The 41 comes from the version file, not from the meter.
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return rig.window.ui()._versionLabel->text().contains("41"); }, 30000));

  QTest::mouseClick(rig.window.ui()._startButton, Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return rig.mainLabel().contains("finished"); }, 20000))
      << rig.mainLabel().toStdString() << " alerts " << rig.alert.requests().size() << " "
      << (rig.alert.requests().empty() ? "" : rig.alert.requests().back().messageId);
  EXPECT_EQ(rig.mainLabel().toStdString(), "The update of the Q-612D/DR is finished.");
  EXPECT_EQ(rig.window.ui()._progressBar->maximum(), 1000);
  // The bar is expected to rest at 902 of 1000: a finished write does not fill it.
  EXPECT_EQ(rig.window.ui()._progressBar->value(), 902);
  EXPECT_FALSE(rig.window.ui()._startButton->isEnabled());
  EXPECT_TRUE(rig.window.ui()._quitButton->isEnabled());
  EXPECT_EQ(rig.meter.meter.completedWrites(), 1);
  // A manual run has no program waiting for its outcome, so even a successful write sends no
  // report.
  EXPECT_TRUE(rig.reports.empty());
}

TEST(FlashWindow, ClosingTheBootWindowReportsTheFailure) {
  flasher::HandOver h;
  h.isVKRBoot = true;
  h.nRequestMeterID = 2;
  h.strNewVersion = "17";
  WindowRig rig(2, h);
  EXPECT_TRUE(rig.window.ui()._cancelButton->isVisible());
  EXPECT_FALSE(rig.window.ui()._setupButton->isVisible());
  EXPECT_TRUE(rig.window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  rig.controller->killPolingTimer();  // no download for this test
  rig.window.close();
  EXPECT_FALSE(rig.window.isVisible());
  // The first report goes out when the controller starts, the second when the window closes. The
  // size is asserted first because the next lines index into the list.
  ASSERT_EQ(rig.reports.size(), 2u);
  EXPECT_EQ(rig.reports[0], (ProcNotification{ProcMessage::ResultClientExecute, true}));
  EXPECT_EQ(rig.reports[1], (ProcNotification{ProcMessage::ResultFirmDownload, false}));
}

TEST(FlashWindow, TheAboutPanelShowsTheNameAndNoVersion) {
  WindowRig rig(2);
  // The name is set after the rig has built its window, and Qt keeps it for the whole process.
  QCoreApplication::setApplicationName("Velflash");
  vkr_test::checkAboutPanel(rig.window, "Velflash", "OK");
}

TEST(FlashWindow, WithoutAMeterItShowsThePictureOfNone) {
  // The pictures as Velflash's bundle in the build output carries them.
  platform::Bundle::setMainFolder(std::filesystem::path(VELMORA_BINARY_DIR) / "bundles/Velflash.app");
  // The bundle folder is set only around this constructor and reset before the first render, so
  // the window has to take its pictures while it is being built.
  flasher::FlashWindow window;
  platform::Bundle::setMainFolder({});
  const auto shown = [&](int picture) {
    flasher::ViewState view;
    view.picture = picture;
    window.render(view);
    return window.ui()._meterImage->pixmap().toImage();
  };
  const QImage none = shown(0), q612 = shown(1);
  // Without this check, two missing pictures would compare equal and the last expectation would
  // hold for nothing.
  ASSERT_FALSE(none.isNull());
  EXPECT_NE(none, q612);
  // The same for any connection model type outside the three families.
  EXPECT_EQ(shown(7), none);
}

TEST(FlashWindow, DatesInTheMediumStyle) {
  // A default-constructed QLocale is a copy of the current default, kept here for the restore at
  // the end.
  const QLocale former;
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  EXPECT_EQ(flasher::getVDate("20240131", flasher::mediumDate), "Jan 31, 2024");
  // An empty date gives the fixed text 1970/01/01, not a date in the locale's medium style.
  EXPECT_EQ(flasher::getVDate("", flasher::mediumDate), "1970/01/01");
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  EXPECT_EQ(flasher::getVDate("20240131", flasher::mediumDate), "31. Jan. 2024");
  QLocale::setDefault(former);
}

// The set-up sheet answered with Return, Escape, the close box and Tab then Return from its
// first path field: Return takes the typed files, every dismissal takes none; the window and
// its poll go on.
TEST(FlashWindow, TheSetupSheetsAnswers) {
  struct Row {
    vkr_test::Key key;
    bool taken;
  };
  const Row rows[] = {{vkr_test::Key::Escape, false},
                      {vkr_test::Key::CloseBox, false},
                      {vkr_test::Key::TabReturn, true},
                      {vkr_test::Key::Return, true}};
  WindowRig rig(2);
  const std::filesystem::path line = rig.meter.file("MW20410.dlf", lineFile());
  int spelling = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(vkr_test::nameOf(row.key));
    // Each row names the file in a spelling of its own, so that a taken choice shows.
    std::filesystem::path spelled = line.parent_path();
    // Adds one "." folder per earlier row: the first row types dir/MW20410.dlf, the second
    // dir/./MW20410.dlf, the third dir/././MW20410.dlf. They open the same file but differ as
    // strings, and the controller must keep the string exactly as typed.
    for (int i = 0; i < spelling; ++i) spelled /= ".";
    ++spelling;
    const std::string file = (spelled / line.filename()).string();
    const std::string before = rig.controller->paths().main;
    QTest::mouseClick(rig.window.ui()._setupButton, Qt::LeftButton);
    ASSERT_NE(rig.window.setupSheet(), nullptr);
    // Each click on Set Up is followed by a fresh look at the sheet, because the one from the
    // previous row has been closed.
    auto& sheet = rig.window.setupSheet()->ui();
    sheet._firmwareFilePathEdit->setFocus();
    sheet._firmwareFilePathEdit->clear();
    QTest::keyClicks(sheet._firmwareFilePathEdit, QString::fromStdString(file));
    vkr_test::press(*rig.window.setupSheet(), row.key);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.window.setupSheet() == nullptr; }, 5000));
    EXPECT_EQ(rig.controller->paths().main, row.taken ? file : before);
    EXPECT_TRUE(rig.controller->polingTimerEnabled());
    EXPECT_TRUE(rig.window.isVisible());
    EXPECT_TRUE(rig.alert.requests().empty());
  }
}
