// The meter polling of the main window: a repeating 0.2 s tick that looks for a meter,
// identifies it, reads it automatically the first time it is seen, empties the meter lists
// when it goes, warns when more than one meter is attached, starts the once-per-run update
// check and hides the splash. System sleep, display sleep, a meter worker of any flow and a
// utility that has the meter (Velflash) each pause polling for their own reason; polling
// runs only while none of them holds.
//
// Every exchange with the meter runs on a worker thread, one at a time, and posts its result
// to the GUI thread; the tick itself never waits for the meter, so the window keeps
// responding while a meter is looked at. Everything the poller does to the window (lists,
// sheet, buttons, alerts) goes through the Window hooks, on the GUI thread.
#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "windowbase/QuitSequence.h"
#include "meter/mediaData.h"

class QSocketNotifier;
class QTimer;

namespace platform {
class QtSleepWatcher;
}

namespace app {

class MeterPoller : public QObject, public MeterPollingControl {
  Q_OBJECT
public:
  static constexpr std::chrono::milliseconds kTickInterval{200};
  static constexpr const char* kReadProgressTextID = "07003";
  static constexpr const char* kTwoMetersMessageID = "07027";
  // The meter is there but this user may not open it: the access rule is missing.
  static constexpr const char* kAccessDeniedMessageID = "07064";

  // Why polling is paused; any set reason pauses it.
  enum PauseReason : unsigned {
    kWorker = 1u << 0,        // a meter worker (automatic read or another flow) runs
    kSystemSleep = 1u << 1,   // the system sleeps
    kDisplaySleep = 1u << 2,  // the display sleeps
    kUtility = 1u << 3,       // "MeterTimerStopRequest": a utility (Velflash) has the meter
  };

  // The three meter images of the main window.
  struct Meters {
    mediaData& live;
    mediaData& backUp;
    mediaData& update;
  };

  // What the poller does to the main window; each hook runs on the GUI thread unless it says
  // otherwise, and an unset hook does nothing (answers NO).
  struct Window {
    std::function<bool()> transferButtonEnableCheck;
    std::function<void(bool)> setTransferButtonEnabled;
    // Rebuild the transfer-slot and the meter-slot list for the meter now attached.
    std::function<void()> createSelectedProfileList;
    std::function<void()> createCurrentProfileList;
    // Empty both slot lists and reload both tables (the meter that was read has gone).
    std::function<void()> emptyMeterLists;
    // No meter had been read: slot selection and both slot tables off, meter-slot label grey.
    std::function<void()> disableSlotControls;
    std::function<void(int meterID)> makeCurrentUnitData;
    // Show the progress sheet (meter picture, computer picture, progress text) on the owner
    // window (getOwnerWindowForReadToExpMeter), with the bar at 0 and the first page.
    std::function<void(const QImage& meter, const QImage& pc, const std::string& textID)>
        beginReadSheet;
    // Hide the progress sheet and end it with 1.
    std::function<void()> endReadSheet;
    // After the automatic read has read the names: set the slot controls by its result; after
    // a successful read also reload both slot tables and select their first rows.
    std::function<void()> showReadResult;
    // When the update sheet is visible: refresh it (setViewInformation) and redraw at once.
    std::function<void()> refreshUpdateSheet;
    // Modal alert by message IDs ("title", "message", "button"); returns once dismissed.
    std::function<void(const mediaData::AlertDictionary&)> alert;
    // The attached meter cannot be opened for lack of rights (true), or that has ended.
    std::function<void(bool denied)> accessDenied;
    // Whether either update-notification switch is on, as stored.
    std::function<bool()> updateCheckWanted;
    std::function<void()> startUpdateCheck;
    std::function<void()> closeSplashIfDue;
    // ON THE WORKER: read the meter's settings and slot names, fill the meter-slot list and
    // release the connection (readToExpmeterFunction: with YES). Unset: the basic read of
    // the live image, then its release.
    std::function<bool()> readToExpmeterFunction;
  };

  struct Images {
    QImage pc, q612, q314, q905;
  };

  struct Options {
    std::chrono::milliseconds interval = kTickInterval;
  };

  MeterPoller(Meters meters, Window window, Images images, Options options,
              QObject* parent = nullptr);
  MeterPoller(Meters meters, Window window, Images images, QObject* parent = nullptr);
  // Waits for a running worker to end (its meter operation is not cut short).
  ~MeterPoller() override;

  // Polling on and the timer started (once the interface has loaded).
  void start();
  // The window's hooks; the flows of other windows set theirs before polling starts.
  Window& window() { return _w; }
  // One polling tick (the timer's); tests call it directly.
  void deviceCheckTimer();

  // "MeterTimerStopRequest": no tick at all until the restart; the meter is released (after
  // the running worker's operation, never under it).
  void meterTimerStopRequest() override;
  // "MeterTimerRestartRequest": exactly one timer runs afterwards.
  void meterTimerRestartRequest() override;
  // The utility launched after "MeterTimerStopRequest": when its process ends, polling
  // resumes even if its report never came (it crashed, or was closed).
  void watchUtility(qint64 pid);

  // Takes system and display sleep and wake from the watcher, for as long as both live.
  void followSleep(platform::QtSleepWatcher& watcher);
  // Sleep and wake (from platform::QtSleepWatcher).
  void macOSXSleepNotification();
  void macOSXWakeNotification();
  void macOSXDisplaySleepNotification();
  void macOSXDisplayWakeNotification();

  // Runs a meter flow's body on the worker (after any running one), with polling paused;
  // done then runs on the GUI thread and polling resumes unless another reason holds.
  // writes: the body writes to the meter (a quit must not cut it short).
  void runWorker(std::function<void()> body, std::function<void()> done = {}, bool writes = false);
  bool meterWriteRunning() const override { return _writeRunning.load(); }
  bool workerRunning() const { return _job != nullptr; }
  // done runs on the GUI thread once no worker runs or waits; at once when none does.
  void whenWorkerIdle(std::function<void()> done) override;

  // While the backup viewer shows a file, the backup copy stands for that file's meter
  // model, not for the meter attached: the mirror leaves it alone until released.
  void holdBackUpCopy(bool held) { _backUpHeld = held; }

  const QImage& getMeterImage() const;

  // State, for the window and the tests.
  bool unitCheck() const { return _unitCheck.load(); }
  unsigned pausedFor() const { return _pausedFor; }
  bool loadToLightMeter() const { return _loadToLightMeter; }
  bool loadComplete() const { return _loadComplete.load(); }
  bool autoUpdateCheckExec() const { return _autoUpdateCheckExec; }
  bool sleepStatusSystem() const { return (_pausedFor & kSystemSleep) != 0; }
  bool sleepStatusDisplay() const { return (_pausedFor & kDisplaySleep) != 0; }
  bool timerRunning() const;
  // The meter attached at the last probe (for menu validation without a meter exchange).
  bool meterAttached() const { return _attached; }
  std::uint64_t ticks() const { return _ticks; }

Q_SIGNALS:
  // A probe's result has been handled (tests wait on it).
  void probed();
  void automaticReadEnded(bool ok);

private:
  struct Job;
  struct Probe;
  void setPaused(unsigned reason, bool on);
  void submit(std::unique_ptr<Job> job);
  void startNext();
  void jobEnded(Job* job);
  void handleProbe(const Probe& probe);
  void startAutomaticRead();
  bool connectingReadToExpmeter();
  void mirror(bool open);
  void mirrorInto(mediaData& copy, bool open);
  void afterUnplug();
  void goToSleep(unsigned reason);
  void wake(unsigned reason);
  void stopTimer();
  void stopWatchingUtility();
  void makeTimer();

  Meters _m;
  Window _w;
  Images _images;
  Options _options;
  QTimer* _objCheckTimer = nullptr;

  // Pause reasons and the flags, on the GUI thread; _unitCheck mirrors "no reason" for the
  // other threads, which read it.
  unsigned _pausedFor = 0;
  std::atomic<bool> _unitCheck{false};
  std::atomic<bool> _loadComplete{false};
  std::atomic<bool> _writeRunning{false};
  bool _started = false;
  bool _loadToLightMeter = false;
  bool _autoUpdateCheckExec = false;
  bool _attached = false;
  bool _inAlert = false;
  // The automatic read came as far as reading the names (set on its worker).
  std::atomic<bool> _namesReadRan{false};
  // The device whose identification failed (an unknown model): not looked at again until it
  // is unplugged.
  std::optional<std::string> _failedDevice;
  // The device last found without access rights: told once, looked at on every tick.
  std::string _deniedDevice;
  std::uint64_t _ticks = 0;
  bool _backUpHeld = false;

  // One worker at a time; later ones wait in order.
  std::unique_ptr<Job> _job;
  std::deque<std::unique_ptr<Job>> _waiting;
  std::vector<std::function<void()>> _idleWaiters;
  std::shared_ptr<std::atomic<bool>> _alive;

  QSocketNotifier* _utilityWatch = nullptr;
  int _utilityFd = -1;
};

}  // namespace app
