// Velmora's entry: the application, the platform's services, class initialisation, the
// main window controller, and the main loop. Velmora takes no arguments of its own.
#include "app/DeferredIconStyle.h"
#include "app/MainWindowController.h"
#include "updatecheck/UpdateCheckController.h"
#include "updatecheck/UpdateConfirmSource.h"
#include "updatecheck/UpdateNotificationSettingWindowController.h"
#include "app/WidgetMapForTests.h"

#include "platform/Alert.h"
#include "platform/Bundle.h"
#include "platform/HidManager.h"
#include "platform/MainThread.h"
#include "platform/NotificationCenter.h"
#include "platform/Preferences.h"
#include "platform/ProgramLock.h"
#include "suite/InstallJournal.h"
#include "platform/Strings.h"
#include "platform/qt/QtAlert.h"
#include "platform/qt/QtMainThread.h"
#include "platform/qt/QtStrings.h"
#include "profiles/EditProfileWindowController.h"
#include "profiles/ManualModeWindowController.h"
#include "profiles/ReferencePluralityWindowController.h"
#include "profiles/ReferenceSingleWindowController.h"
#include "suite/BuildInfo.h"
#include "suite/ConfigurationKeys.h"
#include "suite/SuitePaths.h"
#include "suite/TestHooks.h"
#include "wizard/WizardWindows.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMainWindow>
#include <QPushButton>
#include <QStandardPaths>
#include <QThreadPool>
#include <QWindow>

#include <QDBusConnection>

#include <fontconfig/fontconfig.h>

#include <dirent.h>
#include <dlfcn.h>
#include <pthread.h>
#include <sched.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>

namespace {

// Qt's painter spreads a large fill (the window's ground, the tab frame) over its global
// thread pool and waits for it, which at start has no threads yet: making a thread for each
// part of the first drawings costs more than the fills. Until the main window has drawn once,
// the pool keeps to one thread; then it has its usual size again. The one thread does the
// parts one after the other, as the main thread would; from the main window's first exposure
// to the end of its first drawing, both are held to the main thread's processor, so that each
// handing over is a switch there, not the waking of a sleeping processor, which on a virtual
// machine takes longer than the fill.
class FirstDrawingThreadLimit : public QObject {
public:
  explicit FirstDrawingThreadLimit(QWidget& window)
      : _window(window), _usual(QThreadPool::globalInstance()->maxThreadCount()) {
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    _window.installEventFilter(this);
  }
  ~FirstDrawingThreadLimit() override { lift(); }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &_window && event->type() == QEvent::Show && !_exposureWatched) {
      if (QWindow* handle = _window.windowHandle()) {
        handle->installEventFilter(this);
        _exposureWatched = true;
      }
    } else if (event->type() == QEvent::Expose && watched == _window.windowHandle()) {
      watched->removeEventFilter(this);
      if (!_lifted) holdToThisProcessor();
    } else if (watched == &_window && event->type() == QEvent::Paint) {
      _window.removeEventFilter(this);
      // Queued: once this drawing, its children's included, is done.
      QMetaObject::invokeMethod(
          this, [this] { lift(); }, Qt::QueuedConnection);
    }
    return false;
  }

private:
  void holdToThisProcessor() {
    const int processor = sched_getcpu();
    if (processor < 0 || sched_getaffinity(0, sizeof _processors, &_processors) != 0) return;
    CPU_ZERO(&_held);
    CPU_SET(processor, &_held);
    _holding = sched_setaffinity(0, sizeof _held, &_held) == 0;
  }
  // The main thread, the pool's thread and any other thread made while it was held.
  void release() {
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks) return;
    while (const dirent* task = readdir(tasks)) {
      const pid_t thread = static_cast<pid_t>(std::atoi(task->d_name));
      cpu_set_t processors;
      if (thread > 0 && sched_getaffinity(thread, sizeof processors, &processors) == 0 &&
          CPU_EQUAL(&processors, &_held))
        sched_setaffinity(thread, sizeof _processors, &_processors);
    }
    closedir(tasks);
  }
  void lift() {
    if (_lifted) return;
    _lifted = true;
    if (_holding) release();
    QThreadPool::globalInstance()->setMaxThreadCount(_usual);
  }

  QWidget& _window;
  const int _usual;
  cpu_set_t _processors;
  cpu_set_t _held;
  bool _exposureWatched = false;
  bool _holding = false;
  bool _lifted = false;
};

// What the main window's first drawing waits for that needs none of the main thread, made
// ready beside the start:
// - The font configuration (dozens of files), read by the first text drawn, which takes longer
//   than all the rest of the window's first drawing. Read while the application object is
//   made, once its display plugin is loaded: that load changes the process's mappings a
//   hundred times, and each change stops every processor that runs another of our threads
//   too, so a thread at work beside it slows it more than its own work takes. After the load
//   the application object waits on the X server's answers. Qt uses the same process-wide
//   configuration; should the main thread ask for it first, fontconfig reads it there too and
//   keeps one of the two.
// - Qt's font database and the fallback fonts of the application font, which the first text
//   measured (the library list's heading) would have to look up. Qt keeps both for the whole
//   process; the font this thread opens to get them stays its own. It needs the application
//   object.
// - The connection to the session bus, which the accessibility bridge opens, and waits for,
//   when the window's first widget with an accessible name is made. It needs the application
//   object; made here, the bridge finds it open.
class StartHelpers {
public:
  StartHelpers()
      : _fonts([this] {
          waitForDisplayPlugin();
          // Out of the way of the main thread and the X server, which the start waits on. Qt's
          // font database, which the main thread locks too, is read at the usual priority.
          setPolicy(SCHED_IDLE);
          FcInit();
          setPolicy(SCHED_OTHER);
          if (_applicationMadeSeen.get()) QFontMetrics(QGuiApplication::font()).height();
        }) {}
  ~StartHelpers() { finish(); }
  StartHelpers(const StartHelpers&) = delete;
  StartHelpers& operator=(const StartHelpers&) = delete;

  // Held from when the application object is made until before it goes: the workers go on
  // with their steps that need the application object, and have ended when this goes.
  class WithApplication {
  public:
    explicit WithApplication(StartHelpers& helpers) : _helpers(helpers) { _helpers.tell(true); }
    ~WithApplication() { _helpers.finish(); }
    WithApplication(const WithApplication&) = delete;
    WithApplication& operator=(const WithApplication&) = delete;

  private:
    StartHelpers& _helpers;
  };

private:
  // Until the library under the X display plugin is loaded, or the application object is made
  // (with another display, or none), or has failed.
  void waitForDisplayPlugin() {
    while (!displayPluginLoaded())
      if (_applicationMadeSeen.wait_for(kDisplayPluginLook) == std::future_status::ready) return;
  }
  static bool displayPluginLoaded() {
    // While the main thread loads libraries, this waits on the loader's lock until it is done.
    void* library = dlopen("libQt6XcbQpa.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (library) dlclose(library);
    return library != nullptr;
  }
  static void setPolicy(int policy) {
    const sched_param none{};
    pthread_setschedparam(pthread_self(), policy, &none);
  }
  // How often the fonts thread looks whether the display plugin is loaded.
  static constexpr std::chrono::microseconds kDisplayPluginLook{250};

  void tell(bool applicationMade) {
    if (_told) return;
    _told = true;
    _applicationMade.set_value(applicationMade);
    if (applicationMade) _bus = std::thread([] { QDBusConnection::sessionBus(); });
  }
  void finish() {
    tell(false);
    if (_bus.joinable()) _bus.join();
    if (_fonts.joinable()) _fonts.join();
  }

  std::promise<bool> _applicationMade;
  std::future<bool> _applicationMadeSeen = _applicationMade.get_future();
  bool _told = false;
  std::thread _fonts;
  std::thread _bus;
};

}  // namespace

int main(int argc, char** argv) {
  StartHelpers startHelpers;
  platform::QtStrings strings;
  platform::Preferences preferences(suite::kVelmoraDomain);
  // Velmora's own files are plain file work that needs nothing of the application object:
  // they are done while it is made.
  auto ownFiles = std::async(std::launch::async, [&strings, &preferences] {
    // Held until the process ends: Velupdate, having asked Velmora to quit, replaces its
    // files only once no process holds it.
    auto lifeLock = platform::ProgramLock::acquire(platform::kVelmoraLockName);
    const auto table = platform::Bundle::resource("Velmora.qm");
    if (!table || !strings.load(QString::fromStdString(table->string())))
      std::fprintf(stderr, "Velmora: no strings table in %s\n",
                   platform::Bundle::resourcesFolder().c_str());
    // An installation of a new release that was cut short is finished or undone before
    // anything of the install folder is used.
    suite::recoverInstallFolder(preferences);
    app::MainWindowController::initialize(
        preferences,
        suite::ConfigurationValues::forThisBuild(
            QStandardPaths::writableLocation(QStandardPaths::DownloadLocation).toStdString()));
    return lifeLock;
  });
  QApplication application(argc, argv);
  const StartHelpers::WithApplication startHelpersWithApplication(startHelpers);
  QApplication::setApplicationName("Velmora");
  // The quit is the main window's to decide (its close button quits; it closes itself
  // while a profile window is open).
  QApplication::setQuitOnLastWindowClosed(false);
  QApplication::setStyle(new app::DeferredIconStyle(QApplication::style()->name()));
  const auto lifeLock = ownFiles.get();

  platform::QtMainThread mainThread;
  platform::MainThread::install(&mainThread);
  platform::Strings::install(&strings);
  platform::QtAlert shownAlert(strings, mainThread);
  suite::AlertNotedForTests alert(shownAlert);
  platform::Alert::install(&alert);
  platform::Preferences::install(&preferences);

  platform::HidrawManager hidManager;
  int result = 0;
  {
    app::MainWindowController::Options options;
    options.preferences = &preferences;
    if (auto folder = suite::testDeviceFolder()) options.stream.deviceFolder = *folder;
    // The update check comes to be after the window it works on; polling calls it from then.
    app::UpdateCheckController* updateCheckOfRun = nullptr;
    options.startUpdateCheck = [&updateCheckOfRun] {
      if (updateCheckOfRun) updateCheckOfRun->showWebAccessProgressWindow();
    };
    const app::UpdateConfirmSource* updateConfirmOfRun = nullptr;
    options.refreshUpdateSheet = [&updateCheckOfRun, &updateConfirmOfRun] {
      if (updateCheckOfRun && updateConfirmOfRun->hasWindow() &&
          updateConfirmOfRun->window()->isVisible())
        updateCheckOfRun->refreshUpdateConfirmWindow();
    };
    app::MainWindowController controller(hidManager, options);
    FirstDrawingThreadLimit firstDrawing(*controller.window());
    app::ProfileWindowFactories factories = controller.profileWindowFactories();
    factories.referenceSingleWindow = [] { return new ReferenceSingleWindowController(); };
    factories.referencePluralityWindow = [] { return new ReferencePluralityWindowController(); };
    factories.manualModeWindow = [&controller, &preferences] {
      ManualModeWindowController::Options manual;
      manual.libraryFolder = suite::profileLibraryFolder();
      manual.preferences = &preferences;
      manual.unsavedWork = &controller.unsavedWork();
      manual.terminate = [&controller] { controller.requestTerminate(); };
      return new ManualModeWindowController(std::move(manual));
    };
    factories.editProfileWindow = [&controller] {
      EditProfileWindowController::Options edit;
      edit.libraryFolder = suite::profileLibraryFolder();
      EditProfileWindowController::Hooks hooks;
      hooks.unsavedWork = &controller.unsavedWork();
      hooks.terminate = [&controller] { controller.requestTerminate(); };
      return new EditProfileWindowController(std::move(edit), std::move(hooks));
    };
    factories.updateNotificationSettingWindow = [&] {
      return new app::UpdateNotificationSettingWindowController(preferences, controller.window());
    };
    wizard::addWizardWindows(controller, factories, &preferences);
    controller.setProfileWindowFactories(std::move(factories));
    // The update sheet, and the channel's server that the utilities report to, for the run.
    app::UpdateConfirmSource::Options confirmOptions;
    confirmOptions.watchUtility = [&controller](qint64 pid) {
      controller.meterPoller().watchUtility(pid);
    };
    app::UpdateConfirmSource updateConfirm(controller.window(), preferences,
                                           platform::NotificationCenter::defaultCenter(),
                                           std::move(confirmOptions));
    // The sheets are made when first needed; until then they block nothing.
    controller.addBlockingWindow([&updateConfirm]() -> QWidget* {
      return updateConfirm.hasWindow() ? updateConfirm.window() : nullptr;
    });
    app::UpdateCheckController::Options checkOptions;
    checkOptions.currentVkr = suite::buildVersion();
    checkOptions.beginSheet = [&](QDialog* sheet) { controller.beginSheet(sheet, {}); };
    app::UpdateCheckController updateCheck(controller.window(), preferences,
                                           controller.liveMediaData(), controller.updateMediaData(),
                                           updateConfirm, mainThread, checkOptions);
    controller.addBlockingWindow([&updateCheck]() -> QWidget* {
      return updateCheck.hasProgressWindow() ? updateCheck.progressWindow() : nullptr;
    });
    updateConfirmOfRun = &updateConfirm;
    updateCheckOfRun = &updateCheck;
    // The update tab's button is the check from the menu.
    if (auto* button = controller.window()->findChild<QPushButton*>("_updateFirmwareButton")) {
      QObject::connect(button, &QPushButton::clicked, &updateCheck,
                       [&] { updateCheck.updateFirmwareAction(); });
      button->setEnabled(true);
    }
    std::unique_ptr<app::WidgetMapForTests> widgetMap;
    if (auto file = suite::testWidgetMap())
      widgetMap = std::make_unique<app::WidgetMapForTests>(*file);
    controller.awakeFromNib();
    result = QApplication::exec();
    // The check and its sheet go before the window's poller does.
    updateCheckOfRun = nullptr;
  }
  platform::Alert::install(nullptr);
  platform::Strings::install(nullptr);
  platform::Preferences::install(nullptr);
  platform::MainThread::install(nullptr);
  return result;
}
