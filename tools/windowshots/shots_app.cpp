// The main window with its sheets, the splash and the About panel.
#include "WindowShots.h"

#include "app/MainWindowController.h"
#include "app/SplashWindow.h"

#include "TestProfiles.h"
#include "platform/HidManager.h"
#include "suite/SuitePaths.h"
#include "platform/MainThread.h"
#include "platform/qt/QtMainThread.h"

#include <QDialog>
#include <QEventLoop>
#include <QTimer>
#include <QMainWindow>
#include <QMessageBox>
#include <QTabWidget>

#include <filesystem>

WINDOWSHOTS(app) {
  platform::QtMainThread mainThread;
  platform::MainThread* former = platform::MainThread::install(&mainThread);
  platform::InProcessHidManager hid;
  app::MainWindowController::Options options;
  // No meter: an empty device folder.
  options.stream.deviceFolder = shots.workFolder() / "dev";
  std::filesystem::create_directories(options.stream.deviceFolder);
  options.terminate = [] {};
  // A library of a few profiles, as a photographer's would be after a while.
  const auto library = suite::profileLibraryFolder();
  std::filesystem::create_directories(library);
  for (const char* name : {"Portrait 85mm", "Studio flash", "Street X100", "Night ISO 6400"})
    vkr_test::writeTestProfile(library / (std::string(name) + ".PPF"));
  {
    app::MainWindowController controller(hid, options);
    QEventLoop listed;
    QObject::connect(&controller.library(), &app::MainWindowLibrary::profileListChanged, &listed,
                     &QEventLoop::quit);
    // Only a library that never lists ends the wait this way.
    QTimer::singleShot(30000, &listed, &QEventLoop::quit);
    bool listedInTime = false;
    QObject::connect(&controller.library(), &app::MainWindowLibrary::profileListChanged, &listed,
                     [&] { listedInTime = true; });
    controller.awakeFromNib();
    if (!listedInTime) listed.exec();
    if (!listedInTime) shots.missed("MainWindow", "the profile library was never listed");
    controller.splashWindow()->hide();
    QMainWindow* window = controller.window();
    shots.grab(window, "MainWindow", true);
    auto* tabs = window->findChild<QTabWidget*>("_mainTab");
    const char* tabNames[] = {"MainWindow-profiles", "MainWindow-customSettings",
                              "MainWindow-userSettings", "MainWindow-update"};
    for (int i = 1; i < tabs->count(); ++i) {
      tabs->setCurrentIndex(i);
      shots.grab(window, tabNames[i], true);
    }
    tabs->setCurrentIndex(0);

    controller.makeProfileAction();
    shots.grab(controller.selectProfileTypeSheet(), "SelectProfileTypeSheet", true);
    controller.cancelMakeProfileAction();
    controller.referenceProfileAction();
    shots.grab(controller.selectViewProfileModeSheet(), "SelectViewProfileModeSheet", true);
    controller.cancelReferenceAction();
    controller.editProfileAction();
    shots.grab(controller.selectProfileEditModeSheet(), "SelectProfileEditModeSheet", true);
    controller.cancelEditProfileAction();

    shots.grab(controller.splashWindow(), "SplashWindow", true);
    controller.splashWindow()->hide();

    controller.showAboutPanel();
    if (auto* about = window->findChild<QMessageBox*>("AboutPanel")) {
      shots.grab(about, "AboutPanel", true);
      about->close();
    }
    // The window stays the controller's; hidden here so that closing it is no quit.
    window->hide();
  }
  platform::MainThread::install(former);
}
