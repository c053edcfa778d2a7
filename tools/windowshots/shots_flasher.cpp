// Velflash's window in manual and boot mode, and its set-up sheet, with Velflash's own
// strings table.
#include <QCoreApplication>
#include <QMessageBox>
#include <QProgressBar>
#include <QString>
#include <filesystem>

#include "HIDDriver.h"
#include "WindowShots.h"
#include "deviceDataStream.h"
#include "flasher/FWDownloader.h"
#include "flasher/FlashClock.h"
#include "flasher/FlashWindow.h"
#include "flasher/MainController.h"
#include "flasher/Q612FWDownloader.h"
#include "platform/Bundle.h"
#include "platform/HidManager.h"
#include "platform/MainThread.h"
#include "platform/Preferences.h"
#include "platform/RecordingAlert.h"
#include "platform/qt/AboutPanel.h"
#include "platform/qt/QtMainThread.h"
#include "platform/qt/QtStrings.h"
#include "suite/SuitePaths.h"
#include "ui_MainWindow.h"
#include "usbSerialDriver.h"

// Four things shared by the whole process are swapped for Velflash's own here (bundle folder,
// strings table, main thread, application name) and replaced again at the end, since later groups
// run in the same process. Each block builds its own window, so no view state passes from one
// picture to the next.
WINDOWSHOTS(flasher) {
  // The meter pictures as Velflash's bundle in the build output carries them.
  const auto bundle = std::filesystem::path(VELMORA_STRINGS_DIR).parent_path().parent_path() /
                      "bundles" / "Velflash.app";
  // The bundle path is worked out from the strings folder: build/a/b gives
  // build/bundles/Velflash.app. It is set before Bundle::resource() is asked for the table.
  if (std::filesystem::exists(bundle / "Resources")) platform::Bundle::setMainFolder(bundle);
  platform::QtStrings strings;
  if (auto table = platform::Bundle::resource("Velflash.qm"))
    strings.load(QString::fromStdString(table->string()));
  else
    strings.load(QStringLiteral(VELMORA_STRINGS_DIR "/Velflash.qm"));
  const platform::Strings* former = platform::Strings::install(&strings);
  platform::QtMainThread mainThread;
  platform::MainThread* formerMain = platform::MainThread::install(&mainThread);
  // The program menu and the About panel are named after the program.
  const QString formerName = QCoreApplication::applicationName();
  QCoreApplication::setApplicationName("Velflash");

  using flasher::ButtonState;
  using flasher::Text;
  {
    // On the heap, as grab() without keep deletes it. No controller is attached: the state is
    // filled in by hand and rendered directly.
    auto* window = new flasher::FlashWindow;
    flasher::ViewState v;
    // Each text is a message ID with the values that go into it.
    v.title = {"50000", {"Q-314DR"}};
    v.mainLabel = {"50010", {}};
    v.versionLabel = {"50016", {"17_03.261", "30_03.262", "2024/05/17"}};
    v.setup = {true, true, "50003"};
    v.start = {true, true, "50004"};
    v.quit = {true, true, "50002"};
    v.cancel.visible = v.ok.visible = false;
    v.picture = 2;
    window->render(v);
    shots.grab(window, "VelflashManual");
  }
  {
    // Manual mode with no meter attached: the title's "*", the picture of none, no version.
    auto* window = new flasher::FlashWindow;
    flasher::ViewState v;
    v.mainLabel = {"50010", {}};
    v.setup = {true, true, "50003"};
    v.start = {true, true, "50004"};
    v.quit = {true, true, "50002"};
    v.cancel.visible = v.ok.visible = false;
    v.picture = 0;
    window->render(v);
    shots.grab(window, "VelflashNoMeter");
  }
  {
    // The About panel from the program menu.
    flasher::FlashWindow window;
    window.show();
    window.showAboutPanel();
    if (auto* about = window.findChild<QMessageBox*>(platform::kAboutPanelName)) {
      // Kept, because the panel is a child of the window on the stack, which deletes it at the end
      // of the block.
      shots.grab(about, "VelflashAboutPanel", true);
      about->close();
    }
  }
  {
    auto* window = new flasher::FlashWindow;
    flasher::ViewState v;
    v.title = {"50000", {"Q-612D/DR"}};
    v.mainLabel = {"50014", {}};
    v.versionLabel = {"50016", {"40", "41", "2024/05/17"}};
    v.setup.visible = v.start.visible = v.quit.visible = false;
    v.cancel = {true, false, "50001"};
    v.ok = {false, true, "00010"};
    v.picture = 1;
    window->render(v);
    // Set straight on the bar, after render(): 420 of 1000 draws it 42 percent full.
    window->ui()._progressBar->setRange(0, 1000);
    window->ui()._progressBar->setValue(420);
    shots.grab(window, "VelflashBootWriting");
  }
  {
    auto* window = new flasher::FlashWindow;
    flasher::ViewState v;
    v.title = {"50000", {"Q-905D"}};
    v.mainLabel = {"50015", {"Q-905D"}};
    v.versionLabel = {"50017", {"12_**.***", "2024/06/01"}};
    v.setup.visible = v.start.visible = v.quit.visible = v.cancel.visible = false;
    v.ok = {true, true, "00010"};
    v.picture = 3;
    window->render(v);
    shots.grab(window, "VelflashBootFinished");
  }
  {
    // The sheet on a window whose controller has no meter.
    platform::InProcessHidManager hidManager;
    // From here each object is handed to later ones, so the declaration order matters: destruction
    // runs in reverse and takes the controller down before the window, server and meter it was
    // given.
    HIDDriver hid(hidManager);
    usbSerialDriver serial;
    // No meter: an empty device folder, never the machine's.
    deviceDataStream::Options streamOptions;
    streamOptions.deviceFolder = shots.workFolder() / "dev-flasher";
    std::filesystem::create_directories(streamOptions.deviceFolder);
    deviceDataStream stream(serial, hid, streamOptions);
    flasher::SteadyClock clock;
    platform::RecordingAlert alert;
    flasher::Q612FWDownloader meter(stream, clock, alert);
    // Kept in the work folder, so these settings go with the temporary home.
    platform::Preferences velmora(suite::kVelmoraDomain, shots.workFolder() / "config");
    flasher::FWDownloader server(velmora, suite::ConfigurationValues{});
    flasher::FlashWindow window;
    flasher::MainController controller(meter, server, window, platform::MainThread::shared(),
                                       nullptr, flasher::HandOver{});
    // The window gets its controller and the controller wakes before the click, which is what
    // opens the sheet.
    window.setController(&controller);
    controller.awakeFromNib();
    window.onSetupClick();
    auto* sheet = window.setupSheet();
    // Two paths filled and two empty show both kinds of field in one picture.
    sheet->setPaths({"/home/user/firmware/MS20300.dlf", "/home/user/firmware/MS20RFA.dlf", "", ""});
    shots.grab(sheet, "VelflashSetupSheet", true);
    // Closes the sheet while its window and controller still exist.
    sheet->done(0);
  }
  QCoreApplication::setApplicationName(formerName);
  platform::Bundle::setMainFolder({});
  // mainThread and strings are locals, so the former pointers must be back in place before this
  // function returns, or the next group would use destroyed objects.
  platform::MainThread::install(formerMain);
  platform::Strings::install(former);
}
