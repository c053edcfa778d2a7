// The tick hands every meter exchange to the worker: the device check, the quiet
// identification and, the first time a meter is seen, the identification that alerts. Its
// result comes back to the GUI thread, which alone touches the window and the two copies of
// the live meter image. One job runs at a time, so the poller's own exchanges never cross a
// meter flow's; a tick that finds a job running or waiting only looks at the splash.
#include "MeterPoller.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>

#include <QSocketNotifier>
#include <QTimer>

#include "USB/deviceDataStream.h"
#include "platform/MainThread.h"
#include "platform/qt/QtSleepWatcher.h"

namespace {
constexpr const char* kTitleID = "20000";
constexpr const char* kButtonID = "OK";
}  // namespace

namespace app {

struct MeterPoller::Job {
  std::function<void()> body;
  std::function<void()> done;
  bool worker = false;  // a meter worker (pauses polling), not the poller's own probe
  bool writes = false;
  std::thread thread;
};

struct MeterPoller::Probe {
  bool attached = false;
  std::uint64_t count = 0;
  std::string device;
  bool skipped = false;  // the device that failed before: not looked at
  bool accessDenied = false;  // there, but this user may not open it
  bool quietOK = false;
  bool loudTried = false;
  bool loudOK = false;
};

MeterPoller::MeterPoller(Meters meters, Window window, Images images, QObject* parent)
    : MeterPoller(meters, std::move(window), std::move(images), Options{}, parent) {}

MeterPoller::MeterPoller(Meters meters, Window window, Images images, Options options,
                         QObject* parent)
    : QObject(parent),
      _m(meters),
      _w(std::move(window)),
      _images(std::move(images)),
      _options(options),
      _alive(std::make_shared<std::atomic<bool>>(true)) {}

MeterPoller::~MeterPoller() {
  _alive->store(false);
  stopTimer();
  delete _utilityWatch;
  if (_utilityFd >= 0) ::close(_utilityFd);
  _waiting.clear();
  if (_job && _job->thread.joinable()) _job->thread.join();
}

// ----- timer

bool MeterPoller::timerRunning() const {
  return _objCheckTimer != nullptr && _objCheckTimer->isActive();
}

void MeterPoller::makeTimer() {
  _objCheckTimer = new QTimer(this);
  _objCheckTimer->setInterval(_options.interval);
  connect(_objCheckTimer, &QTimer::timeout, this, &MeterPoller::deviceCheckTimer);
  _objCheckTimer->start();
}

void MeterPoller::stopTimer() {
  if (!_objCheckTimer) return;
  _objCheckTimer->stop();
  delete _objCheckTimer;
  _objCheckTimer = nullptr;
}

void MeterPoller::start() {
  _started = true;
  setPaused(0, false);
  if (!_objCheckTimer) makeTimer();
}

void MeterPoller::meterTimerStopRequest() {
  stopTimer();
  setPaused(kUtility, true);
  whenWorkerIdle([this] { _m.live.driverClose(); });
}

void MeterPoller::meterTimerRestartRequest() {
  stopTimer();
  stopWatchingUtility();
  setPaused(kUtility, false);
  makeTimer();
}

void MeterPoller::stopWatchingUtility() {
  if (_utilityWatch) {
    // It may be the notifier whose signal runs now.
    _utilityWatch->setEnabled(false);
    _utilityWatch->deleteLater();
    _utilityWatch = nullptr;
  }
  if (_utilityFd >= 0) ::close(_utilityFd);
  _utilityFd = -1;
}

void MeterPoller::watchUtility(qint64 pid) {
  stopWatchingUtility();
  // A process descriptor becomes readable when the process ends, whoever its parent is.
  _utilityFd = static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));
  if (_utilityFd < 0) {
    // Already gone: its report, if any, has come or never will.
    if (_pausedFor & kUtility) meterTimerRestartRequest();
    return;
  }
  _utilityWatch = new QSocketNotifier(_utilityFd, QSocketNotifier::Read, this);
  connect(_utilityWatch, &QSocketNotifier::activated, this, [this] {
    stopWatchingUtility();
    if (_pausedFor & kUtility) meterTimerRestartRequest();
  });
}

void MeterPoller::setPaused(unsigned reason, bool on) {
  if (on)
    _pausedFor |= reason;
  else
    _pausedFor &= ~reason;
  _unitCheck = _started && _pausedFor == 0;
}

// ----- the tick

void MeterPoller::deviceCheckTimer() {
  ++_ticks;
  if (_unitCheck && !_job && _waiting.empty() && !_inAlert) {
    auto probe = std::make_shared<Probe>();
    const bool firstSighting = !_loadToLightMeter;
    const std::optional<std::string> failed = _failedDevice;
    auto job = std::make_unique<Job>();
    job->body = [this, probe, firstSighting, failed] {
      mediaData& live = _m.live;
      probe->attached = live.driverCheck();
      probe->count = live.getConnectionMeterCount();
      if (auto* dev = live.deviceConnection()) probe->device = dev->driverName().value_or("");
      if (!probe->attached) return;
      if (failed && *failed == probe->device) {
        probe->skipped = true;
        return;
      }
      // No open can succeed before the rights change; each tick looks again, so the meter
      // is read as soon as the access rule is in place, without a replug.
      if (auto* dev = live.deviceConnection(); dev && dev->deviceAccessDenied()) {
        probe->accessDenied = true;
        return;
      }
      probe->quietOK = live.checkConnection_noAlert();
      // The HID transport forgets the device it chose, so the next look chooses anew.
      if (!probe->quietOK) live.driverClose314();
      if (firstSighting) {
        probe->loudTried = true;
        probe->loudOK = live.checkConnection();
      }
    };
    job->done = [this, probe] { handleProbe(*probe); };
    submit(std::move(job));
  }
  if (_w.closeSplashIfDue) _w.closeSplashIfDue();
}

void MeterPoller::handleProbe(const Probe& probe) {
  // Paused meanwhile (sleep, a flow's worker, the utility): what was seen is stale.
  if (!_unitCheck || !timerRunning()) {
    Q_EMIT probed();
    return;
  }
  _attached = probe.attached;
  if (_w.setTransferButtonEnabled)
    _w.setTransferButtonEnabled(_w.transferButtonEnableCheck && _w.transferButtonEnableCheck());
  if (probe.attached && probe.accessDenied) {
    if (_w.accessDenied) _w.accessDenied(true);
    if (_deniedDevice != probe.device) {
      _deniedDevice = probe.device;
      if (_w.alert) {
        _inAlert = true;
        _w.alert({{"title", kTitleID}, {"message", kAccessDeniedMessageID}, {"button", kButtonID}});
        _inAlert = false;
      }
    }
  } else if (probe.attached) {
    if (!_deniedDevice.empty() && _w.accessDenied) _w.accessDenied(false);
    _deniedDevice.clear();
    mirror(true);
    if (!_loadToLightMeter) {
      if (probe.loudOK)
        startAutomaticRead();
      else if (probe.loudTried)
        _failedDevice = probe.device;  // its alert has been shown once
    }
    // Told again on every look while two or more stay attached: once dismissed, the next tick
    // that finds them shows it anew.
    if (probe.count >= 2 && _w.alert) {
      // The alert is modal; ticks meanwhile look at the splash only.
      _inAlert = true;
      _w.alert({{"title", kTitleID}, {"message", kTwoMetersMessageID}, {"button", kButtonID}});
      _inAlert = false;
    }
  } else {
    if (!_deniedDevice.empty() && _w.accessDenied) _w.accessDenied(false);
    _deniedDevice.clear();
    _failedDevice.reset();
    mirror(false);
    if (_loadToLightMeter)
      afterUnplug();
    else if (_w.disableSlotControls)
      _w.disableSlotControls();
    _loadToLightMeter = false;
  }
  // The once-per-run update check; a probe that has just started the automatic read does
  // not count.
  if (_unitCheck && !_autoUpdateCheckExec) {
    _autoUpdateCheckExec = true;
    if (_w.updateCheckWanted && _w.updateCheckWanted() && _w.startUpdateCheck)
      _w.startUpdateCheck();
  }
  Q_EMIT probed();
}

void MeterPoller::afterUnplug() {
  _m.live.driverClose();
  if (_w.emptyMeterLists) _w.emptyMeterLists();
  if (_w.makeCurrentUnitData) _w.makeCurrentUnitData(-1);
  mirrorInto(_m.update, _m.live.getOpenState());
  if (_w.refreshUpdateSheet) _w.refreshUpdateSheet();
}

void MeterPoller::mirrorInto(mediaData& copy, bool open) {
  copy.setOpenState(open);
  copy.setConnectionMeterID(_m.live.getConnectionMeterID());
  copy.copyVersionInformation(_m.live);
}

void MeterPoller::mirror(bool open) {
  if (!_backUpHeld) mirrorInto(_m.backUp, open);
  mirrorInto(_m.update, open);
}

const QImage& MeterPoller::getMeterImage() const {
  switch (_m.live.getConnectionModelType()) {
    case 2:
      return _images.q314;
    case 3:
      return _images.q905;
    default:
      return _images.q612;
  }
}

// ----- automatic read

// The probe that found the meter has just mirrored it into the copies.
void MeterPoller::startAutomaticRead() {
  if (_w.createSelectedProfileList) _w.createSelectedProfileList();
  if (_w.createCurrentProfileList) _w.createCurrentProfileList();
  if (_w.beginReadSheet) _w.beginReadSheet(getMeterImage(), _images.pc, kReadProgressTextID);
  _loadComplete = false;
  _namesReadRan = false;
  _loadToLightMeter = true;
  runWorker([this] { _loadComplete = connectingReadToExpmeter(); },
            [this] {
              const bool ok = _loadComplete.load();
              if (_w.endReadSheet) _w.endReadSheet();
              // The names read ends by setting the slot controls by its result, also when
              // it failed (they are disabled then and the backup copy is marked closed).
              if (_namesReadRan.load() && !ok && _w.showReadResult) _w.showReadResult();
              if (ok) {
                if (_w.showReadResult) _w.showReadResult();
                if (_w.makeCurrentUnitData) _w.makeCurrentUnitData(_m.live.getConnectionMeterID());
                mirrorInto(_m.update, _m.live.getOpenState());
                if (_w.refreshUpdateSheet) _w.refreshUpdateSheet();
              }
              Q_EMIT automaticReadEnded(ok);
            });
}

bool MeterPoller::connectingReadToExpmeter() {
  if (!_m.live.loadVersion()) return false;
  // The copies belong to the GUI thread; the mirror waits there for its turn.
  platform::MainThread::shared().post([this, alive = _alive] {
    if (alive->load()) mirror(true);
  });
  _namesReadRan = true;
  if (_w.readToExpmeterFunction) return _w.readToExpmeterFunction();
  const bool ok = _m.live.loadBasicData();
  _m.live.driverClose();
  return ok;
}

// ----- workers

void MeterPoller::runWorker(std::function<void()> body, std::function<void()> done, bool writes) {
  auto job = std::make_unique<Job>();
  job->body = std::move(body);
  job->done = std::move(done);
  job->worker = true;
  job->writes = writes;
  setPaused(kWorker, true);
  submit(std::move(job));
}

void MeterPoller::whenWorkerIdle(std::function<void()> done) {
  if (!_job && _waiting.empty()) {
    done();
    return;
  }
  _idleWaiters.push_back(std::move(done));
}

void MeterPoller::submit(std::unique_ptr<Job> job) {
  _waiting.push_back(std::move(job));
  startNext();
}

void MeterPoller::startNext() {
  if (_job || _waiting.empty()) return;
  _job = std::move(_waiting.front());
  _waiting.pop_front();
  _writeRunning = _job->writes;
  Job* job = _job.get();
  job->thread = std::thread([this, job, alive = _alive] {
    job->body();
    platform::MainThread::shared().post([this, job, alive] {
      if (alive->load()) jobEnded(job);
    });
  });
}

void MeterPoller::jobEnded(Job* job) {
  if (job != _job.get()) return;
  job->thread.join();
  std::unique_ptr<Job> ended = std::move(_job);
  _writeRunning = false;
  if (ended->done) ended->done();
  startNext();
  // The done step may itself have started the next worker (the automatic read does).
  const bool workerLeft =
      (_job && _job->worker) ||
      std::any_of(_waiting.begin(), _waiting.end(), [](const auto& j) { return j->worker; });
  if (!workerLeft) setPaused(kWorker, false);
  if (!_job && _waiting.empty()) {
    auto waiters = std::move(_idleWaiters);
    _idleWaiters.clear();
    for (auto& w : waiters) w();
  }
}

// ----- sleep and wake

void MeterPoller::goToSleep(unsigned reason) {
  setPaused(reason, true);
  // A worker's operation is never cut short; otherwise the meter is released for the sleep,
  // once a tick's look at the meter that is still out has come back (closing under it would
  // race with it, and it could open the meter again after the close).
  if (_pausedFor & kWorker) return;
  whenWorkerIdle([this, reason] {
    if (!(_pausedFor & reason) || (_pausedFor & kWorker)) return;
    _m.live.driverClose();
    _m.backUp.setOpenState(false);
    _m.update.setOpenState(false);
  });
}

void MeterPoller::wake(unsigned reason) {
  setPaused(reason, false);
}

void MeterPoller::followSleep(platform::QtSleepWatcher& watcher) {
  using W = platform::QtSleepWatcher;
  connect(&watcher, &W::systemWillSleep, this, [this] { macOSXSleepNotification(); });
  connect(&watcher, &W::systemDidWake, this, [this] { macOSXWakeNotification(); });
  connect(&watcher, &W::displayDidSleep, this, [this] { macOSXDisplaySleepNotification(); });
  connect(&watcher, &W::displayDidWake, this, [this] { macOSXDisplayWakeNotification(); });
}

void MeterPoller::macOSXSleepNotification() {
  goToSleep(kSystemSleep);
}
void MeterPoller::macOSXWakeNotification() {
  wake(kSystemSleep);
}
void MeterPoller::macOSXDisplaySleepNotification() {
  goToSleep(kDisplaySleep);
}
void MeterPoller::macOSXDisplayWakeNotification() {
  wake(kDisplaySleep);
}

}  // namespace app
