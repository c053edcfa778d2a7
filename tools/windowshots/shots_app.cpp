// The main window with its sheets, the splash and the About panel.
#include "MainWindowShots.h"
#include "WindowShots.h"

#include "app/MainWindowController.h"
#include "app/SplashWindow.h"

#include "TestProfiles.h"
#include "suite/SuitePaths.h"

#include <QDialog>
#include <QEventLoop>
#include <QTimer>
#include <QMainWindow>
#include <QMessageBox>
#include <QTabWidget>

#include <filesystem>

WINDOWSHOTS(app) {
  // No meter: an empty device folder.
  windowshots::MainWindowShots main(shots, "dev");
  app::MainWindowController& controller = main.controller();
  // A library of a few profiles, as a photographer's would be after a while.
  const auto library = suite::profileLibraryFolder();
  // The controller exists by now but is not awake, so the profiles are in place before awake()
  // starts it.
  std::filesystem::create_directories(library);
  for (const char* name : {"Portrait 85mm", "Studio flash", "Street X100", "Night ISO 6400"})
    vkr_test::writeTestProfile(library / (std::string(name) + ".PPF"));
  {
    QEventLoop listed;
    // Connected before awake(), so a list announced during that call is not lost.
    QObject::connect(&controller.library(), &app::MainWindowLibrary::profileListChanged, &listed,
                     &QEventLoop::quit);
    // Only a library that never lists ends the wait this way.
    QTimer::singleShot(30000, &listed, &QEventLoop::quit);
    // A quit() that comes before exec() does not stop the later loop, so this flag tells whether
    // waiting is still needed.
    bool listedInTime = false;
    QObject::connect(&controller.library(), &app::MainWindowLibrary::profileListChanged, &listed,
                     [&] { listedInTime = true; });
    main.awake();
    if (!listedInTime) listed.exec();
    // After a timeout the miss is recorded and the pictures are still taken.
    if (!listedInTime) shots.missed("MainWindow", "the profile library was never listed");
    QMainWindow* window = controller.window();
    shots.grab(window, "MainWindow", true);
    auto* tabs = window->findChild<QTabWidget*>("_mainTab");
    // Indexed by tab, so the names must cover every tab: i = 2 gives MainWindow-userSettings. Tab
    // 0 is already saved as MainWindow, so the loop starts at 1.
    const char* tabNames[] = {"MainWindow-profiles", "MainWindow-customSettings",
                              "MainWindow-userSettings", "MainWindow-update"};
    for (int i = 1; i < tabs->count(); ++i) {
      tabs->setCurrentIndex(i);
      shots.grab(window, tabNames[i], true);
    }
    tabs->setCurrentIndex(0);

    // Each sheet is opened by its action, kept by grab() so that the controller can still use it,
    // and cancelled before the next one opens.
    controller.makeProfileAction();
    shots.grab(controller.selectProfileTypeSheet(), "SelectProfileTypeSheet", true);
    controller.cancelMakeProfileAction();
    controller.referenceProfileAction();
    shots.grab(controller.selectViewProfileModeSheet(), "SelectViewProfileModeSheet", true);
    controller.cancelReferenceAction();
    controller.editProfileAction();
    shots.grab(controller.selectProfileEditModeSheet(), "SelectProfileEditModeSheet", true);
    controller.cancelEditProfileAction();

    // awake() hid the splash; grab() shows it again and, with keep, leaves it showing, hence the
    // hide() after it.
    shots.grab(controller.splashWindow(), "SplashWindow", true);
    controller.splashWindow()->hide();

    controller.showAboutPanel();
    if (auto* about = window->findChild<QMessageBox*>("AboutPanel")) {
      shots.grab(about, "AboutPanel", true);
      about->close();
    }
  }
}
