/*
 * Carries one update from download to relaunch on a single worker thread. start() spawns the
 * worker, the download routine ends by calling the install routine, and both pass their view
 * changes through onMain. The worker asks for the shutdown over the send port, polls until the
 * program has gone, moves the bundles, writes date and version, then launches. _cancelled is the
 * shared stop flag: the cancel button and the destructor set it, and the worker reads it around
 * the download and before it hands a block to the main thread.
 */
#include "updater/UpdateRun.h"

#include "platform/Alert.h"
#include "platform/Preferences.h"
#include "platform/ProgramLock.h"
#include "suite/ConfigurationKeys.h"
#include "suite/InstallJournal.h"
#include "suite/SuitePaths.h"
#include "updater/ToolRun.h"

#include <cstdio>
#include <future>
#include <utility>

namespace updater {

namespace fs = std::filesystem;
using platform::ProcMessage;
using platform::ProcNotification;

namespace {

void logLine(const std::string& text) {
  std::fprintf(stderr, "Velupdate: %s\n", text.c_str());
}

}  // namespace

// The stem drops only the last extension, so "A.b.app" gives "A.b.app/A.b".
fs::path bundleExecutable(const fs::path& bundle) {
  return bundle / bundle.stem();
}

UpdateRun::UpdateRun(UpdateRunSettings settings, ReleaseDownloader& downloader, UpdateView& view,
                     UpdateRunPorts ports)
    : _settings(std::move(settings)),
      _downloader(downloader),
      _view(view),
      _ports(std::move(ports)) {
  // Ports left empty get the real implementation, except quit and installStep. quit must come from
  // the caller, since calling an empty std::function throws.
  if (!_ports.send) _ports.send = [](const ProcNotification& n) { platform::sendProcMessage(n); };
  if (!_ports.isVkrProcessTerminated)
    _ports.isVkrProcessTerminated = [] {
      return !platform::ProgramLock::isHeld(platform::kVelmoraLockName);
    };
  if (!_ports.launch)
    _ports.launch = [](const fs::path& bundle) { return launchDetached(bundleExecutable(bundle)); };
  // These defaults must be in place before the recovery below, which opens the preferences with
  // this domain and root.
  if (_settings.velmoraDomain.empty()) _settings.velmoraDomain = suite::kVelmoraDomain;
  if (_settings.preferencesRoot.empty())
    _settings.preferencesRoot = platform::Preferences::defaultRoot();
  if (_settings.defaultInstallFolder.empty())
    _settings.defaultInstallFolder = suite::InstallPaths::defaults().folder;
  // An installation an earlier run left half done is finished or undone first.
  suite::recoverInstallFolder(
      platform::Preferences(_settings.velmoraDomain, _settings.preferencesRoot));
}

UpdateRun::~UpdateRun() {
  // Ending the lifetime comes before the join: a worker waiting in runAndWait would otherwise wait
  // for a main thread that is itself held in join.
  _lifetime.end();
  _cancelled = true;
  _downloader.cancel();
  if (_worker.joinable()) _worker.join();
}

void UpdateRun::announce() {
  _ports.send({ProcMessage::ResultClientExecute, true});
}

void UpdateRun::start() {
  // The thread stays joinable until the destructor joins it, so a second call does nothing, even
  // after the worker has finished.
  if (_worker.joinable()) return;
  _worker = std::thread([this] { runFileDownloadThread(); });
}

void UpdateRun::onMain(std::function<void()> block, bool wait) {
  if (_cancelled) return;
  try {
    if (wait)
      _lifetime.runAndWait(std::move(block));
    else
      _lifetime.post(std::move(block));
  } catch (const std::future_error&) {
    // The main thread or this run has gone (the program is quitting): nothing is left to
    // show.
  }
}

void UpdateRun::failAndQuit(const std::string& alertId) {
  // finish() runs even after a cancel; the rest is skipped then, as onCancelClick sends its own
  // report and quits.
  _downloader.finish();
  if (_cancelled) return;
  try {
    platform::showAlert("", alertId);
  } catch (const std::future_error&) {
    // The program is quitting under the alert; the report still goes out.
  }
  _ports.send({ProcMessage::ResultFileDownload, false});
  onMain([this] { _ports.quit(); });
}

void UpdateRun::runFileDownloadThread() {
  // Waiting here keeps fileDownload() from starting before initialize() has filled in the
  // configuration.
  onMain(
      [this] {
        _downloader.initialize();
        _view.setStageText("40004");
      },
      true);
  if (_cancelled) return;
  const bool ok = _downloader.fileDownload();
  if (_cancelled) return;
  // A download that succeeds with no bundles counts as a failure too, shown with the network
  // alert.
  if (!ok || _downloader.getFileList().empty()) {
    failAndQuit(ok ? "40101" : _downloader.failureMessageId());
    return;
  }
  _ports.send({ProcMessage::ResultFileDownload, true});
  onMain([this] {
    _view.setCancelEnabled(false);
    _view.setStageText("40005");
  });
  // The install step follows the download on this same worker, as its last act.
  runFileUpdateThread();
}

void UpdateRun::runFileUpdateThread() {
  _installing = true;
  const auto bundles = _downloader.getFileList();
  const int count = static_cast<int>(bundles.size());
  onMain([this, count] {
    _view.setStageText("40005");
    // With 3 bundles the range is 0 to 5: 1 once the shutdown is requested, 2 once Velmora has
    // gone, j + 2 during the moves, and 5 at the end, also after a failed installation.
    _view.initProgress(0, count + 2);
  });
  _ports.send({ProcMessage::RequestShutDown, true});
  onMain([this] { _view.setProgress(1); });

  bool gone = false;
  // By default 10 checks with 500 ms after each give Velmora about 5 seconds; with 0 checks the
  // run fails at once.
  for (int check = 0; check < _settings.shutdownChecks && !gone; ++check) {
    gone = _ports.isVkrProcessTerminated();
    if (!gone) std::this_thread::sleep_for(_settings.shutdownCheckInterval);
  }
  if (!gone) {
    logLine("Velmora did not quit; nothing installed");
    _installing = false;
    failAndQuit("40100");
    return;
  }
  onMain([this] { _view.setProgress(2); });

  platform::Preferences preferences(_settings.velmoraDomain, _settings.preferencesRoot);
  // A missing key and an empty one both come back as "", so both lead to the fallback paths below.
  const auto text = [&](const char* key) { return preferences.stringForKey(key).value_or(""); };
  const std::string folderText = text(suite::keys::VkrSoftwareInstallFolder);
  const fs::path folder =
      folderText.empty() ? _settings.defaultInstallFolder : fs::path(folderText);
  const std::string velmoraText = text(suite::keys::VkrSoftwareFullPath);
  const fs::path velmora =
      velmoraText.empty() ? suite::InstallPaths::inFolder(folder).velmora : fs::path(velmoraText);

  const bool installed = install(bundles, folder);
  // Called only after install() has taken the bundles, as it may discard the download. The
  // downloader must still answer for version and date afterwards.
  _downloader.finish();
  onMain([this, count] { _view.setProgress(count + 2); });
  if (installed) {
    const std::string version = _downloader.getFileVersion();
    const std::string date = _downloader.getUpdateDate();
    onMain([this, version, date] {
      _view.setStageText("40008");
      _view.setVersionText(version, date);
    });
    // Only the two keys change; whatever else Velmora's domain holds now stays as it is.
    const bool written = preferences.updatePersistentDomain(
        _settings.velmoraDomain, [&](platform::Preferences::Dictionary& d) {
          d[suite::keys::VkrSoftwareUpdateDate] = date;
          d[suite::keys::VkrSoftwareInstallVersion] = version;
        });
    if (!written) logLine("the new version could not be written to Velmora's preferences");
  } else {
    onMain([this] {
      _view.setStageText("40102");
      _view.setVersionText("", "");
    });
  }
  // Velmora is started again whether or not the installation succeeded, because this run had it
  // shut down.
  if (!_ports.launch(velmora)) logLine("cannot start " + velmora.string());
  _installing = false;
  _finished = true;
  onMain([this] { _view.showFinished(); });
}

bool UpdateRun::install(const std::vector<fs::path>& bundles, const fs::path& folder) {
  BundleInstaller installer(folder, _settings.ownBundle, _ports.installStep);
  const auto result = installer.install(bundles, [this](std::size_t j) {
    onMain([this, j] { _view.setProgress(static_cast<int>(j) + 2); });
  });
  return result.ok;
}

void UpdateRun::onOkClick() {
  _ports.send({ProcMessage::ResultFileUpdate, true});
  _ports.quit();
}

void UpdateRun::onCancelClick() {
  // Set before the download is cancelled, so that the worker, once fileDownload() returns, leaves
  // without an alert or a second report.
  _cancelled = true;
  _downloader.cancel();
  _ports.send({ProcMessage::ResultFileUpdate, false});
  _ports.quit();
}

}  // namespace updater
