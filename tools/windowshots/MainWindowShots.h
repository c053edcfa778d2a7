// A main window for the groups that picture it or what it holds: the Qt main thread installed,
// no meter (an empty device folder of its own) and no quit when it closes. The controller is
// awake once awake() has run; the window is hidden and the main thread given back at the end.
#pragma once

#include "WindowShots.h"

#include "app/MainWindowController.h"
#include "app/SplashWindow.h"

#include "platform/HidManager.h"
#include "platform/MainThread.h"
#include "platform/qt/QtMainThread.h"

#include <QMainWindow>

#include <filesystem>
#include <optional>
#include <utility>

namespace windowshots {

class MainWindowShots {
public:
  MainWindowShots(Shooter& shots, const char* deviceFolderName)
      : _former(platform::MainThread::install(&_mainThread)) {
    app::MainWindowController::Options options;
    options.stream.deviceFolder = shots.workFolder() / deviceFolderName;
    std::filesystem::create_directories(options.stream.deviceFolder);
    options.terminate = [] {};
    _controller.emplace(_hid, std::move(options));
  }
  ~MainWindowShots() {
    // The window stays the controller's; hidden first so that closing it is no quit.
    _controller->window()->hide();
    _controller.reset();
    platform::MainThread::install(_former);
  }
  MainWindowShots(const MainWindowShots&) = delete;
  MainWindowShots& operator=(const MainWindowShots&) = delete;

  app::MainWindowController& controller() { return *_controller; }
  // Wakes the controller as the program does, without the splash in front.
  void awake() {
    _controller->awakeFromNib();
    _controller->splashWindow()->hide();
  }

private:
  platform::QtMainThread _mainThread;
  platform::MainThread* _former;
  platform::InProcessHidManager _hid;
  std::optional<app::MainWindowController> _controller;
};

}  // namespace windowshots
