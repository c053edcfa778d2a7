/*
 * Runs a firmware write either by hand from chosen files or, after a hand-over through the
 * preferences, on its own with files it downloads first. A poll tick reads the meter on a worker
 * thread and posts the result to the main thread, where pollFinished updates the view and, in a
 * hand-over, starts the run. There is one worker at a time; it talks to meter and server and goes
 * through onMain to change the shared view, paths and versions. The flags _pollRunning,
 * _writeRunning and _terminated keep ticks, writes and closing apart.
 */
#include "flasher/MainController.h"

#include <cstdio>
#include <filesystem>
#include <future>

#include "flasher/FWDownloader.h"
#include "flasher/Q612FWDownloader.h"
#include "platform/MainThread.h"
#include "platform/Preferences.h"
#include "suite/DownloadFolder.h"
#include "suite/HandOver.h"
#include "suite/VersionList.h"

namespace flasher {

using platform::ProcMessage;

namespace {

// The keys readHandOver blanks after reading; a key added to the hand-over belongs here too, or
// its old value would survive into the next start.
constexpr const char* kHandOverKeys[] = {suite::kBootModeKey,
                                         suite::kTargetMeterKey,
                                         suite::kNewVersionKey,
                                         suite::kNewDateKey,
                                         suite::kRFfarmNewVersionKey,
                                         suite::kRFloaderNewVersionKey,
                                         suite::kRFloaderUpdaterNewVersionKey};

// The Q-314DR family (suite::hasRadioKeys), or a Q-905D with the radio module.
bool withRadioPart(std::int32_t id, bool radioModule) {
  return suite::hasRadioKeys(id) || (id == 20 && radioModule);
}

// The main-firmware kind code for the server by model name.
int mainModeFor(const std::string& model) {
  // The match is exact, so "Q-314DR" and "Q-314DR-EL" give 3 and 9; an unknown name gives 0.
  if (model == "Q-612CINE") return 1;
  if (model == "Q-314D") return 2;
  if (model == "Q-314DR") return 3;
  if (model == "Q-314DR-EL") return 9;
  if (model == "Q-314DR-PX") return 10;
  if (model == "Q-905D") return 12;
  return 0;
}

std::string runModelName(std::int32_t id) {
  const auto name = Q612FWDownloader::modelNameOf(id);
  return name.empty() ? "---" : name;
}

}  // namespace

// Takes the hand-over once: the values are read first and then blanked, so a later start does not
// find the same request again. A missing key reads as an empty text.
HandOver readHandOver(platform::Preferences& velflash) {
  HandOver h;
  const auto text = [&](const char* key) { return velflash.stringForKey(key).value_or(""); };
  h.isVKRBoot = text(suite::kBootModeKey) == suite::kBootModeValue;
  h.nRequestMeterID = suite::meterIDForTargetMeter(text(suite::kTargetMeterKey));
  h.strNewVersion = text(suite::kNewVersionKey);
  h.strNewDate = text(suite::kNewDateKey);
  h.strRFfarmNewVersion = text(suite::kRFfarmNewVersionKey);
  h.strRFloaderNewVersion = text(suite::kRFloaderNewVersionKey);
  h.strRFloaderUpdaterNewVersion = text(suite::kRFloaderUpdaterNewVersionKey);
  // All keys are blanked in one update, and they stay in the domain as empty strings instead of
  // being removed.
  velflash.update([](platform::Preferences::Dictionary& domain) {
    for (const char* key : kHandOverKeys) domain[key] = std::string();
  });
  return h;
}

// Carries one tick's readings from the worker to the main thread, so that pollWork itself changes
// no displayed field.
struct MainController::PollResult {
  bool present = false;
  Identity identity;
  bool rfRead = false;
  std::string appClass, appRelease, loaderClass, loaderRelease;
};

MainController::MainController(Q612FWDownloader& meter, FWDownloader& server, UiPort& ui,
                               platform::MainThread& mainThread, Reporter report, HandOver handOver,
                               DateFormatter dates)
    : _firmwareDownloader(meter),
      _fwDownloader(server),
      _ui(ui),
      _report(std::move(report)),
      _handOver(std::move(handOver)),
      _dates(std::move(dates)),
      _lifetime(&mainThread) {}

MainController::~MainController() {
  // Ended before the join: a worker waiting in onMain for this thread could not finish while this
  // thread waits for the worker.
  _lifetime.end();
  joinWorker();
}

// ---------------------------------------------------------------- plumbing

void MainController::render() {
  _ui.render(_view);
}

void MainController::onMain(const std::function<void()>& block) {
  // The worker waits here until the block has run, so blocks may capture the caller's locals by
  // reference. Once the lifetime has ended the wait fails with the future_error that startWorker
  // catches.
  _lifetime.runAndWait(block);
}

void MainController::alert(const std::string& id) {
  if (_terminated) return;
  // Counted for as long as the alert is up, because polingTimerExpired refuses ticks while the
  // count is above zero.
  ++_alertsUp;
  _ui.alert(id);
  --_alertsUp;
}

void MainController::alertOnMain(const std::string& id) {
  onMain([&] { alert(id); });
}

void MainController::report(ProcMessage message, bool ok) {
  if (_terminated) return;
  if (_report) _report({message, ok});
}

bool MainController::busy() const {
  return _workerRunning.load();
}

void MainController::joinWorker() {
  // The thread is moved out under the lock and joined outside it, so the lock is not held for as
  // long as the worker takes.
  std::thread done;
  {
    std::lock_guard lock(_workerLock);
    done.swap(_worker);
  }
  if (done.joinable()) done.join();
}

void MainController::startWorker(std::function<void()> work) {
  // Assigning over a thread that is still joinable would end the program, so the earlier one is
  // joined first. A caller on the main thread must not get here while that worker still needs
  // onMain, or both would wait for each other.
  joinWorker();
  // Set before the thread exists, so busy() is true from the start and no tick slips in between.
  _workerRunning = true;
  std::lock_guard lock(_workerLock);
  _worker = std::thread([this, work = std::move(work)] {
    try {
      work();
    } catch (const std::future_error&) {
      // The controller is going: the rest of the work has no one left to report to.
    }
    _workerRunning = false;
  });
}

void MainController::quitWith(std::optional<bool> firmReport) {
  // Only the first call counts; later ones neither report nor terminate again.
  if (_terminated) return;
  killPolingTimer();
  // Reported before _terminated is set, since report() drops everything after that.
  if (firmReport) report(ProcMessage::ResultFirmDownload, *firmReport);
  _terminated = true;
  _ui.terminate();
}

// ---------------------------------------------------------------- start

void MainController::init() {
  if (_handOver.isVKRBoot) report(ProcMessage::ResultClientExecute, true);
  _keepFirmwareFilePath.clear();
  _keepRFfirmwareFilePath.clear();
}

void MainController::awakeFromNib() {
  _view = ViewState{};
  if (_handOver.isVKRBoot) {
    _view.mainLabel = {"50011", {}};
    _view.setup.visible = _view.start.visible = _view.quit.visible = false;
    _view.cancel = {true, true, "50001"};
    // OK is prepared here but hidden; endDisplay shows it in place of Cancel when the run is over.
    _view.ok = {false, true, "00010"};
    // Shows the requested meter until the first poll puts the connected one in its place.
    _view.picture = Q612FWDownloader::connectionModelTypeOf(_handOver.nRequestMeterID);
    _view.floating = true;
  } else {
    _view.mainLabel = {"50010", {}};
    _view.setup = {true, true, "50003"};
    _view.start = {true, true, "50004"};
    _view.quit = {true, true, "50002"};
    _view.cancel.visible = false;
    _view.ok.visible = false;
  }
  _paths = {};
  _polingTimerEnabled = false;
  updateVersionInfo();
  updateVersionInfoRF();
  render();
  startPolingTimer();
}

void MainController::startPolingTimer() {
  // Two flags steer the poll: active says whether there is one at all, enabled whether it is
  // paused. The window's timer keeps firing, and a tick does work only when both are set.
  if (_polingTimerActive) return;
  _polingTimerActive = true;
  _polingTimerEnabled = true;
}

void MainController::killPolingTimer() {
  // After this, setting _polingTimerEnabled alone does not bring the poll back, so a hand-over run
  // that fails stays without one.
  _polingTimerEnabled = false;
  _polingTimerActive = false;
}

// ---------------------------------------------------------------- poll

void MainController::polingTimerExpired() {
  // A modal alert runs the event loop, and with it this timer: no tick may start inside one,
  // nor while the last tick's meter work is still out.
  if (!_polingTimerActive || !_polingTimerEnabled || _alertsUp > 0 || _pollRunning || busy())
    return;
  // Stays set until pollFinished has run on the main thread, not just until the worker is done, so
  // no tick falls between reading and showing.
  _pollRunning = true;
  startWorker([this] { pollWork(); });
}

// Asks the meter and returns the answers without touching a member; callers on the worker store
// them through onMain or post.
MainController::Identity MainController::identify() {
  Identity id;
  id.ok = _firmwareDownloader.getCurrentVersion(id.model, id.version, id.rfClass, id.rfRelease);
  id.meterID = _firmwareDownloader.getConnectionMeterID();
  id.radioModule = _firmwareDownloader.getRFmojyuru_umu() == 1;
  return id;
}

void MainController::pollWork() {
  PollResult r;
  r.present = _firmwareDownloader.driverCheck();
  if (r.present) r.identity = identify();
  const std::int32_t connected = r.identity.meterID, requested = _handOver.nRequestMeterID;
  // The radio versions are also read when only the requested meter has a radio part. ID 20 counts
  // only if its radio module was reported.
  if (suite::hasRadioKeys(connected) || suite::hasRadioKeys(requested) ||
      ((connected == 20 || requested == 20) && r.identity.radioModule)) {
    r.rfRead = _firmwareDownloader.getCurrentRFVersion_NoChange(r.appClass, r.appRelease,
                                                                r.loaderClass, r.loaderRelease);
  }
  // Posted without waiting, with the result copied because r dies with this function. The worker
  // can therefore end at once, and joining it from the main thread does not block on this result.
  _lifetime.post([this, r] { pollFinished(r); });
}

void MainController::pollFinished(const PollResult& r) {
  _pollRunning = false;
  // Cleared first, so that without a meter the version stays empty and showManualVersions blanks
  // the label.
  _currentVersion.clear();
  if (r.present) {
    _model = r.identity.model;
    _currentVersion = r.identity.version;
    _RFcurrentVersionClass = r.identity.rfClass;
    _RFcurrentVersionRelease = r.identity.rfRelease;
    _view.title = {"50000", {_model}};
  } else {
    _view.title = {"50000", {"*"}};
  }
  _connectedMeterID = r.identity.meterID;
  _radioModule = r.identity.radioModule;
  _view.picture = Q612FWDownloader::connectionModelTypeOf(_connectedMeterID);
  if (!_RFcurrentVersionClass.empty() && !_RFcurrentVersionRelease.empty())
    _RFcurrentVersion = _RFcurrentVersionClass + "." + _RFcurrentVersionRelease;
  // Without a reading the earlier texts stay. They have the form "class.release", the same as the
  // handed-over versions they are compared with.
  if (r.rfRead) {
    _RFAcurrentVersionNOchange = r.appClass + "." + r.appRelease;
    _RFLcurrentVersionNOchange = r.loaderClass + "." + r.loaderRelease;
  }
  // In a hand-over the first finished tick stops the poll and starts the run by itself.
  if (_handOver.isVKRBoot) {
    killPolingTimer();
    render();
    const bool id11 = _connectedMeterID == 11 || _handOver.nRequestMeterID == 11;
    std::optional<Step> first = Step::Main;
    // For ID 11 the first outdated part decides where to begin, and the later steps follow. A
    // handed-over loader "01.0002" against "01.0001" in the meter begins at RFUpdater; with equal
    // loaders but a different application it begins at RFApp. Other meters go straight to Main
    // without a comparison.
    if (id11) {
      if (_handOver.strRFloaderNewVersion != _RFLcurrentVersionNOchange)
        first = Step::RFUpdater;
      else if (_handOver.strRFfarmNewVersion != _RFAcurrentVersionNOchange)
        first = Step::RFApp;
      else if (_handOver.strNewVersion == _currentVersion)
        first.reset();  // everything is current: Cancel is the only control
    }
    if (first) startWorker([this, step = *first] { runDownloadStep(step); });
    return;
  }
  showManualVersions();
  render();
  // A Start click that came during the tick is repeated now that _pollRunning is clear and the
  // meter's data is fresh.
  if (_startAfterPoll) {
    _startAfterPoll = false;
    onStartClick();
  }
}

void MainController::showManualVersions() {
  updateVersionInfo();
  updateVersionInfoRF();
  // The label needs a current version and something to compare it with: a new main version, or
  // both halves of a new radio version.
  if (_currentVersion.empty() ||
      (_newVersion.empty() && (_RFnewVersionClass.empty() || _RFnewVersionRelease.empty()))) {
    _view.versionLabel = {};
    return;
  }
  std::string date = getVDate(_vdate, _dates);
  std::string current = _currentVersion;
  if (withRadioPart(_connectedMeterID, _radioModule) && !_RFcurrentVersion.empty())
    current += "_" + _RFcurrentVersion;
  std::string newText = _newVersion;
  if (!_RFnewVersionClass.empty() && !_RFnewVersionRelease.empty()) {
    const auto release = Q612FWDownloader::ChangeRFReleaseVersion(_RFnewVersionRelease);
    _RFnewVersion = _RFnewVersionClass + "." + release;
    // With a main version "1.20" and a radio version "02.r" the text is "1.20_02.r" with the main
    // file's date. Without a main version it is "02.r" alone, with the radio file's date.
    if (NewVerLength) {
      newText = _newVersion + "_" + _RFnewVersion;
    } else {
      newText = _RFnewVersion;
      date = getVDate(_RFvdate, _dates);
    }
  }
  _view.versionLabel = {"50016", {current, newText, date}};
}

// ---------------------------------------------------------------- quitting

void MainController::onQuitClick() {
  quitWith(std::nullopt);
}

void MainController::windowShouldClose() {
  // A firmware write is never cut short: the meter would be left half written.
  if (_writeRunning) return;
  // In a hand-over closing the window reports false, as Cancel does; in manual use nothing is
  // reported.
  quitWith(_handOver.isVKRBoot ? std::optional<bool>(false) : std::nullopt);
}

void MainController::onOkClick() {
  quitWith(true);
}

void MainController::onCancelClick() {
  // Before the write, while files are still downloading, Cancel does go through; runDownloadStep
  // then stops at its next test of _terminated.
  if (_writeRunning) return;
  quitWith(false);
}

// ---------------------------------------------------------------- manual set-up

void MainController::onSetupClick() {
  // Only paused, not killed, so that onSetupDialogDidClosed can resume it with the one flag.
  _polingTimerEnabled = false;
}

bool MainController::onSetupOkClick(const FirmwarePaths& fields) {
  _paths = fields;
  // In manual use updateVersionInfo and updateVersionInfoRF copy these two back into _paths, so a
  // path put into _paths alone would be lost at the next tick. The two loader paths have no such
  // copy.
  _keepFirmwareFilePath = fields.main;
  _keepRFfirmwareFilePath = fields.application;
  if (setupCombinationAccepted(fields)) return true;
  alert("50123");
  return false;
}

void MainController::onSetupDialogDidClosed(int returnCode) {
  if (returnCode == 1) {
    updateVersionInfo();
    updateVersionInfoRF();
  }
  _polingTimerEnabled = true;
}

std::string MainController::checkModel() {
  const bool radio = withRadioPart(_connectedMeterID, _radioModule);
  // The companion files are read again right before the test, because checkModelFor depends on
  // _newVersion.
  updateVersionInfo();
  updateVersionInfoRF();
  return checkModelFor(_model, radio, _paths, _newVersion);
}

void MainController::updateVersionInfo() {
  // Cleared first, so an empty path or a missing companion file leaves no version from an earlier
  // file behind.
  _newVersion.clear();
  _vdate.clear();
  NewVerLength = false;
  // In a hand-over _paths.main holds the downloaded file and must not be overwritten with the kept
  // manual path.
  if (!_handOver.isVKRBoot) _paths.main = _keepFirmwareFilePath;
  if (_paths.main.empty()) return;
  const auto v = readMainVersionFile(_paths.main);
  _newVersion = v.version;
  _vdate = v.date;
  NewVerLength = v.hasVersion;
}

void MainController::updateVersionInfoRF() {
  _RFvdate.clear();
  _RFnewVersionClass.clear();
  _RFnewVersionRelease.clear();
  if (!_handOver.isVKRBoot) _paths.application = _keepRFfirmwareFilePath;
  if (_paths.application.empty()) return;
  const auto v = readRadioVersionFile(_paths.application);
  _RFnewVersionClass = v.versionClass;
  _RFnewVersionRelease = v.release;
  _RFvdate = v.date;
}

// ---------------------------------------------------------------- the run

void MainController::onStartClick() {
  // Paused before anything else, so no new tick begins during the checks. The returns that start
  // nothing switch it on again, except the one that waits for a running tick. After a successful
  // write it stays off, which keeps the final label on screen.
  _polingTimerEnabled = false;
  if (_writeRunning) {
    _polingTimerEnabled = true;
    return;
  }
  // A tick's meter work is still out: the start follows as soon as it is in.
  if (_pollRunning) {
    _startAfterPoll = true;
    return;
  }
  const auto fit = checkModel();
  if (!fit.empty()) {
    alert(fit);
    _polingTimerEnabled = true;
    return;
  }
  _view.setup.enabled = _view.start.enabled = _view.quit.enabled = false;
  _view.mainLabel = {"50014", {}};
  // Set here on the main thread, before the worker starts, so that closing, Cancel and a second
  // Start are refused from this moment.
  _writeRunning = true;
  render();
  startWorker([this] { runDownloadThread(); });
}

// "_cc.rrr" of the handed-over radio application version "cc.hhhh"; every cut is guarded, so
// a short text gives a short result rather than a failure.
std::string MainController::rfNewVersionText() const {
  // From "02.0005" the cuts take "02" and "0005"; position 2, the dot, is skipped.
  const auto& v = _handOver.strRFfarmNewVersion;
  return cut(v, 0, 2) + "." + Q612FWDownloader::ChangeRFReleaseVersion(cut(v, 3, 4));
}

// Worker side of a hand-over, one pass per file from the given step up to Main: test the meter,
// download, show, read the meter again. Writing begins only after the last download, so a failed
// download leaves the meter untouched.
void MainController::runDownloadStep(Step step) {
  for (;;) {
    // Identity: the requested meter must be the connected one, and an unknown meter is never
    // the requested one.
    std::string model;
    std::int32_t connected = -1;
    onMain([&] {
      model = _model;
      connected = _connectedMeterID;
    });
    const bool radioStep = step != Step::Main;
    // A radio step also demands the model name "Q-314DR"; the main step is content with the
    // matching ID.
    const bool same = _handOver.nRequestMeterID == connected && connected != -1 &&
                      (!radioStep || model == "Q-314DR");
    if (!same) {
      alertOnMain("50103");
      report(ProcMessage::ResultFileDownload, false);
      onMain([&] { quitWith(std::nullopt); });
      return;
    }
    // The server's code for the wanted file: 6, 5 and 4 for the radio parts, otherwise the model's
    // own code, such as 3 for "Q-314DR".
    const int mode = step == Step::RFUpdater  ? 6
                     : step == Step::RFLoader ? 5
                     : step == Step::RFApp    ? 4
                                              : mainModeFor(model);
    _fwDownloader.initialize();
    std::string path;
    const bool downloaded = _fwDownloader.downLoader(mode, path);
    // Closed meanwhile: closing simply ends the run, nothing is written or told.
    if (_terminated) return;
    if (!downloaded) {
      alertOnMain(_fwDownloader.failureMessageId());
      report(ProcMessage::ResultFileDownload, false);
      onMain([&] { quitWith(std::nullopt); });
      return;
    }
    onMain([&] {
      (step == Step::RFUpdater  ? _paths.loaderUpdater
       : step == Step::RFLoader ? _paths.loader
       : step == Step::RFApp    ? _paths.application
                                : _paths.main) = path;
      // Reads the new file's companion; in a hand-over the path just stored stays in place.
      updateVersionInfo();
      updateVersionInfoRF();
      // Cancel goes off with the first finished download, yet closing the window still ends the
      // run until _writeRunning is set.
      _view.cancel.enabled = false;
      _view.mainLabel = {radioStep ? "50012" : "50014", {}};
      render();
    });
    report(ProcMessage::ResultFileDownload, true);
    // The meter is asked again after each download, and the next pass tests the requested ID
    // against this answer.
    const auto id = identify();
    onMain([&] {
      _model = id.model;
      _currentVersion = id.version;
      _RFcurrentVersionClass = id.rfClass;
      _RFcurrentVersionRelease = id.rfRelease;
      _connectedMeterID = id.meterID;
      _radioModule = id.radioModule;
      // For display the radio version is appended: "1.10" with "02" and "0005" becomes
      // "1.10_02.0005". runDownloadThread reads the plain version again before anything is
      // compared.
      if (!id.rfClass.empty() && !id.rfRelease.empty()) {
        _RFcurrentVersion = "_" + id.rfClass + "." + id.rfRelease;
        _currentVersion += _RFcurrentVersion;
      }
      std::string newText = _handOver.strNewVersion;
      // ID 11 shows the handed-over radio version in every step. The other radio meters come in
      // only at the main step, and ID 20 with its module gets a fixed pattern of asterisks in that
      // place.
      if (id.meterID == 11 || (!radioStep && suite::hasRadioKeys(id.meterID))) {
        _RFnewVersion = "_" + rfNewVersionText();
        _strNewVersionPlus = _handOver.strNewVersion + _RFnewVersion;
        newText = _strNewVersionPlus;
      } else if (!radioStep && id.meterID == 20 && id.radioModule) {
        _strNewVersionPlus = _handOver.strNewVersion + "_**.***";
        newText = _strNewVersionPlus;
      }
      _view.versionLabel = {"50016",
                            {_currentVersion, newText, getVDate(_handOver.strNewDate, _dates)}};
      render();
    });
    if (_terminated) return;
    if (step == Step::Main) break;
    // Relies on the values of Step running from RFUpdater through RFLoader and RFApp to Main
    // without a gap.
    step = static_cast<Step>(static_cast<int>(step) + 1);
  }
  bool ended = false;
  // Test and set happen in one block on the main thread, where closing is handled too. Either the
  // close came first and is seen here, or _writeRunning is already set and the close is refused.
  onMain([&] {
    ended = _terminated;
    if (!ended) _writeRunning = true;
  });
  if (ended) return;
  runDownloadThread();
}

// Picks the writes by meter and by what is outdated or chosen. The plan is set before the first
// write, so the caller knows which files were involved even after a failure; it stays empty when
// nothing was attempted.
bool MainController::runWrites(std::int32_t id, std::int32_t modelType, std::string& plan) {
  FirmwarePaths p;
  std::string newVersion, currentVersion;
  onMain([&] {
    p = _paths;
    newVersion = _newVersion;
    currentVersion = _currentVersion;
  });
  auto& w = _firmwareDownloader;
  const bool boot = _handOver.isVKRBoot;
  // The end of each radio write: the main firmware if it is needed, otherwise just the shutdown. A
  // hand-over compares versions; in manual use a version from the main file's companion decides.
  const auto mainOrShutDown = [&] {
    const bool writeMain = boot ? _handOver.strNewVersion != currentVersion : !newVersion.empty();
    return writeMain ? w.downloadFirmwareForQ314(p.main) : w.OnlyShutDown();
  };
  if (modelType == 1) {
    plan = "main";
    return w.downloadFirmwareForQ612(p.main);
  }
  // These meters get the main file without a version comparison.
  if (id == 10 || id == 12 || id == 13 || id == 20) {
    plan = "main";
    return w.downloadFirmwareForQ314(p.main);
  }
  if (id != 11) return false;
  std::string loaderNow, appNow;
  onMain([&] {
    loaderNow = _RFLcurrentVersionNOchange;
    appNow = _RFAcurrentVersionNOchange;
  });
  // For a hand-over this must be the same comparison as in pollFinished, since that one decided
  // which files were downloaded. In manual use a chosen loader updater implies the loader and
  // application, as the set-up sheet accepts them only together.
  const bool chain = boot ? _handOver.strRFloaderNewVersion != loaderNow : !p.loaderUpdater.empty();
  const bool appOnly =
      !chain && (boot ? _handOver.strRFfarmNewVersion != appNow : !p.application.empty());
  if (chain) {
    plan = "chain";
    // The order is fixed and the first failure ends it: nothing after the failed part is written,
    // and no shutdown is sent.
    return w.downloadFirmwareForQ314DR_RFLoaderUpdater(p.loaderUpdater) &&
           w.downloadFirmwareForQ314DR_RFLoader(p.loader) &&
           w.downloadFirmwareForQ314DR_RFApp(p.application) && mainOrShutDown();
  }
  if (appOnly) {
    plan = "application";
    return w.downloadFirmwareForQ314DR_RFApp(p.application) && mainOrShutDown();
  }
  // With the main firmware already current nothing is written, and the result is false with an
  // empty plan.
  if (boot && _handOver.strNewVersion == currentVersion) return false;
  plan = "main";
  return w.downloadFirmwareForQ314(p.main);
}

void MainController::runDownloadThread() {
  // Read once and kept for the whole run, so the end display names the meter the write began with
  // even if it is gone by then.
  const std::int32_t id = _firmwareDownloader.getConnectionMeterID();
  const auto identity = identify();
  onMain([&] {
    _model = identity.model;
    // Replaces the display form with its radio suffix by the plain version. runWrites compares
    // this text with strNewVersion, and with the suffix the two would not match.
    _currentVersion = identity.version;
    _RFcurrentVersionClass = identity.rfClass;
    _RFcurrentVersionRelease = identity.rfRelease;
    updateVersionInfo();
    updateVersionInfoRF();
  });
  std::string plan;
  const bool ok = runWrites(id, Q612FWDownloader::connectionModelTypeOf(id), plan);
  // Only downloaded files are deleted, whether the write succeeded or not; files chosen by hand
  // stay where they are.
  if (_handOver.isVKRBoot) {
    FirmwarePaths p;
    onMain([&] { p = _paths; });
    std::vector<std::string> downloaded = {p.main};
    if (plan == "chain") downloaded = {p.main, p.loader, p.application, p.loaderUpdater};
    if (plan == "application") downloaded = {p.application, p.main};
    for (const auto& file : downloaded) {
      // With an error code remove does not throw. A file that is missing or cannot be deleted is
      // noted on stderr and the run goes on to its end display.
      std::error_code ec;
      if (!file.empty() && !std::filesystem::remove(file, ec))
        std::fprintf(stderr, "remove failed: %s\n", file.c_str());
      // The download's own folder goes with its last file.
      if (!file.empty())
        suite::removeDownloadFolderIfEmpty(std::filesystem::path(file).parent_path(), "Velflash");
    }
  }
  // Returns only after the alert is dismissed, and _writeRunning is still set meanwhile, so the
  // window cannot be closed behind it.
  if (!ok) runDownloadThreadFailed();
  onMain([&] {
    // Comes last for both outcomes, so its buttons and texts are the ones that remain after a
    // failure as well.
    endDisplay(ok, id);
    _writeRunning = false;
  });
}

void MainController::runDownloadThreadFailed() {
  alertOnMain(_firmwareDownloader.getLastError().value_or(""));
  onMain([&] {
    _view.setup.enabled = true;
    _view.start.enabled = false;
    _view.quit.enabled = true;
    _view.mainLabel = {"50010", {}};
    _polingTimerEnabled = true;
    render();
  });
}

void MainController::endDisplay(bool success, std::int32_t runMeterID) {
  updateVersionInfo();
  updateVersionInfoRF();
  _view.setup.enabled = false;
  _view.start.enabled = false;
  _view.quit.enabled = true;
  // The run is over, so there is nothing left to cancel and OK takes that button's part.
  if (_handOver.isVKRBoot) {
    _view.cancel.visible = false;
    _view.ok.visible = true;
  }
  // What is now in the meter is shown after a write that succeeded only: after a failure the
  // old firmware (or none) is in it, and the failure text stands alone.
  _view.versionLabel = success ? writtenVersionText(runMeterID) : Text{};
  _view.mainLabel = {success ? "50015" : "50101", {runModelName(runMeterID)}};
  render();
}

Text MainController::writtenVersionText(std::int32_t runMeterID) {
  std::string version, date;
  if (_handOver.isVKRBoot) {
    version = _handOver.strNewVersion;
    // Only ID 11 had its radio part handled in this run, so only there is the radio version
    // spelled out; the other radio meters show asterisks.
    if (runMeterID == 11) {
      _RFnewVersion = rfNewVersionText();
      _strNewVersionPlus = _handOver.strNewVersion + "_" + _RFnewVersion;
      version = _strNewVersionPlus;
    } else if (runMeterID == 12 || runMeterID == 13 || (runMeterID == 20 && _radioModule)) {
      _strNewVersionPlus = _handOver.strNewVersion + "_**.***";
      version = _strNewVersionPlus;
    }
    date = getVDate(_handOver.strNewDate, _dates);
  } else {
    // An empty date turns into kNoVersionDate, which serves below as the sign that a part has no
    // dated companion file.
    const auto d1 = getVDate(_vdate, _dates), d2 = getVDate(_RFvdate, _dates);
    version = _newVersion;
    date = d1;
    // Both dated gives "main_radio" with the main date; only the radio file dated gives its
    // version and date alone. With no radio date the main version stands by itself.
    if (d2 != kNoVersionDate) {
      _RFnewVersion =
          _RFnewVersionClass + "." + Q612FWDownloader::ChangeRFReleaseVersion(_RFnewVersionRelease);
      if (d1 != kNoVersionDate) {
        // The member itself grows here. endDisplay has just read it afresh through
        // updateVersionInfo, so the suffix is added once and not on top of an earlier one.
        _newVersion += "_" + _RFnewVersion;
        version = _newVersion;
      } else {
        version = _RFnewVersion;
        date = d2;
      }
    }
  }
  // Without a version (no companion file beside a chosen line file, nothing handed over) the
  // label stays empty, as the poll leaves it: a version text with no version and the no-date
  // date would tell nothing.
  if (version.empty()) return {};
  return {"50017", {version, date}};
}

}  // namespace flasher
