// Velflash's entry: the platform's services, the hand-over read from its own domain, the
// meter link with Velflash's time-outs, the controller and its window, and the main loop.
#include <QApplication>
#include <QStandardPaths>
#include <cstdio>

#include "HIDDriver.h"
#include "deviceDataStream.h"
#include "flasher/FWDownloader.h"
#include "flasher/FlashClock.h"
#include "flasher/FlashWindow.h"
#include "flasher/MainController.h"
#include "flasher/Q612FWDownloader.h"
#include "platform/Alert.h"
#include "platform/Bundle.h"
#include "platform/HidManager.h"
#include "platform/MainThread.h"
#include "platform/Preferences.h"
#include "platform/ProcChannel.h"
#include "platform/Strings.h"
#include "platform/qt/QtAlert.h"
#include "platform/qt/QtMainThread.h"
#include "platform/qt/QtStrings.h"
#include "suite/ConfigurationKeys.h"
#include "suite/SuitePaths.h"
#include "suite/TestHooks.h"
#include "usbSerialDriver.h"

// Everything here lives on the stack and the parts hold pointers or references to one another, so
// declaration order is lifetime order: what is declared earlier outlives what uses it. The exit
// code is the event loop's.
int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setApplicationName("Velflash");
  // Closing the window does not by itself end exec(); the loop runs until something asks the
  // application to quit.
  QApplication::setQuitOnLastWindowClosed(false);

  platform::QtMainThread mainThread;
  platform::MainThread::install(&mainThread);
  platform::QtStrings strings;
  const auto table = platform::Bundle::resource("Velflash.qm");
  // A missing or unreadable table is only reported on stderr; the start goes on and the strings
  // object is installed either way.
  if (!table || !strings.load(QString::fromStdString(table->string())))
    std::fprintf(stderr, "Velflash: no strings table in %s\n",
                 platform::Bundle::resourcesFolder().c_str());
  platform::Strings::install(&strings);
  platform::QtAlert shownAlert(strings, mainThread);
  // Wraps the alert that shows, so both the installed alert and the one passed to the meter go
  // through this wrapper.
  suite::AlertNotedForTests alert(shownAlert);
  platform::Alert::install(&alert);

  platform::Preferences own(suite::kVelflashDomain);
  const flasher::HandOver handOver = flasher::readHandOver(own);
  platform::Preferences velmora(suite::kVelmoraDomain);

  // Velflash's build of the meter link: a HID reply may take up to 10 s.
  platform::HidrawManager hidManager;
  HIDDriver::Timing hidTiming;
  hidTiming.receiveTimeout = std::chrono::duration<double>(10.0);
  HIDDriver hid(hidManager, hidTiming);
  hid.initHID();
  usbSerialDriver serial;
  flasher::SteadyClock clock;
  deviceDataStream::Options options;
  // Without a test folder the option keeps its default.
  if (auto folder = suite::testDeviceFolder()) options.deviceFolder = *folder;
  // The lambda holds the clock by reference, so the clock must stay declared before the stream.
  options.pause = [&clock](const std::string&, double seconds) { clock.sleep(seconds); };
  deviceDataStream stream(serial, hid, options);
  flasher::Q612FWDownloader meter(stream, clock, alert);

  // Atomic because it is set on the main thread while a download may still be running on a worker.
  // The server gets its address, so it is declared first.
  std::atomic<bool> quitting{false};
  flasher::FWDownloader server(
      velmora,
      suite::ConfigurationValues::forThisBuild(
          QStandardPaths::writableLocation(QStandardPaths::DownloadLocation).toStdString()));
  server.setCancel(&quitting);

  int result = 0;
  {
    // The inner block destroys the controller, then the window, before the stream is closed below.
    flasher::FlashWindow window;
    meter.setProgressBar(&window.progress());
    server.setProgressBar(&window.progress());
    flasher::MainController controller(
        meter, server, window, mainThread,
        [](const platform::ProcNotification& n) { platform::sendProcMessage(n); }, handOver,
        flasher::mediumDate);
    controller.init();
    window.setController(&controller);
    controller.awakeFromNib();
    window.show();
    result = QApplication::exec();
    // A worker still out (a download being cancelled) finishes before the controller goes;
    // the blocks it hands the main thread keep running meanwhile.
    quitting = true;
    while (controller.busy()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // Meter and server outlive the window that owns the progress bar, so their pointers are
    // cleared here, once no worker is busy.
    meter.setProgressBar(nullptr);
    server.setProgressBar(nullptr);
  }
  stream.deviseClose();
  // The services are uninstalled while their stack objects still exist, so no global pointer is
  // left to a destroyed one.
  platform::Alert::install(nullptr);
  platform::Strings::install(nullptr);
  platform::MainThread::install(nullptr);
  return result;
}
