// One run of Velupdate, the behaviour of its window's controller without the widgets: the
// report of its start, the download (FileDownloader), the request that Velmora quit and the
// wait for it, the installation, the new version keys in Velmora's domain, the relaunch of
// Velmora, and the reports at the end.
//
// The window calls start() about a second after it is shown and passes on the two buttons.
// The work runs on one worker thread, the download and then the installation, never both at
// once; everything the user sees is changed on the main thread (platform::MainThread), and
// an alert (platform::Alert) is waited for by the worker.
#pragma once

#include "platform/Lifetime.h"
#include "platform/ProcChannel.h"
#include "updater/BundleInstaller.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace updater {

// What the run needs of the downloader.
class ReleaseDownloader {
public:
  virtual ~ReleaseDownloader() = default;
  // Fills in the missing configuration keys in Velmora's domain; on the main thread.
  virtual void initialize() = 0;
  // Downloads, unpacks and checks the release; on the worker. The progress callbacks hop to
  // the main thread themselves.
  virtual bool fileDownload() = 0;
  virtual std::string getFileVersion() const = 0;
  virtual std::string getUpdateDate() const = 0;  // yyyyMMdd
  virtual std::vector<std::filesystem::path> getFileList() const = 0;
  // Ends a request under way as soon as it can (the user cancelled).
  virtual void cancel() = 0;
  // The run is over (installed or not): whatever of the download is not to be kept goes.
  virtual void finish() {}
  // After a failed fileDownload: the alert that names why ("40101": the network).
  virtual std::string failureMessageId() const { return "40101"; }
};

// What the run shows; the window implements it. Called on the main thread only.
class UpdateView {
public:
  virtual ~UpdateView() = default;
  virtual void setStageText(const std::string& messageId) = 0;
  // The installed release (version, yyyyMMdd date); empty strings clear the text.
  virtual void setVersionText(const std::string& version, const std::string& date) = 0;
  virtual void initProgress(int minimum, int maximum) = 0;
  virtual void setProgress(int value) = 0;
  virtual void setCancelEnabled(bool enabled) = 0;
  // The end of the run: Cancel disabled and hidden, OK shown and enabled.
  virtual void showFinished() = 0;
};

struct UpdateRunSettings {
  // The checks for Velmora's end after the shutdown request, and the pause after each.
  int shutdownChecks = 10;
  std::chrono::milliseconds shutdownCheckInterval{500};
  // Velmora's preferences domain (configuration, install folder and the version keys).
  std::string velmoraDomain;
  std::filesystem::path preferencesRoot;
  // The running Velupdate's bundle folder.
  std::filesystem::path ownBundle;
  // Where the bundles go when Velmora's domain names no install folder.
  std::filesystem::path defaultInstallFolder;
};

// The outside world of a run; each defaults to the real one.
struct UpdateRunPorts {
  std::function<void(const platform::ProcNotification&)> send;
  // YES when Velmora no longer runs.
  std::function<bool()> isVkrProcessTerminated;
  // Starts Velmora from its bundle folder.
  std::function<bool(const std::filesystem::path&)> launch;
  // Ends the program; called on the main thread.
  std::function<void()> quit;
  // Called at every step of the installation (a test cuts it short there).
  BundleInstaller::StepHook installStep;
};

class UpdateRun {
public:
  UpdateRun(UpdateRunSettings settings, ReleaseDownloader& downloader, UpdateView& view,
            UpdateRunPorts ports);
  // Waits for the worker; what it still hands the main thread is dropped, and a wait of
  // its for the main thread ends at once.
  ~UpdateRun();
  UpdateRun(const UpdateRun&) = delete;
  UpdateRun& operator=(const UpdateRun&) = delete;

  // Reports the start to Velmora (resultClientExecuteNotification: YES); at creation.
  void announce();
  // Starts the download (the first tick of the start timer).
  void start();
  void onOkClick();
  void onCancelClick();
  // True while the bundles are being moved: the window may not close then.
  bool installing() const { return _installing; }
  // True once the run has ended (OK shown).
  bool finished() const { return _finished; }

private:
  void runFileDownloadThread();
  void runFileUpdateThread();
  bool install(const std::vector<std::filesystem::path>& bundles,
               const std::filesystem::path& folder);
  void onMain(std::function<void()> block, bool wait = false);
  void failAndQuit(const std::string& alertId);

  UpdateRunSettings _settings;
  ReleaseDownloader& _downloader;
  UpdateView& _view;
  UpdateRunPorts _ports;
  std::thread _worker;
  std::atomic<bool> _cancelled{false};
  std::atomic<bool> _installing{false};
  std::atomic<bool> _finished{false};
  // The worker's blocks for the main thread, bound to this run.
  platform::Lifetime _lifetime;
};

// The executable of a bundle folder: Velmora.app/Velmora.
std::filesystem::path bundleExecutable(const std::filesystem::path& bundle);

}  // namespace updater
