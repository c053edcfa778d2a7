// Velflash's controller: the start in boot or manual mode, the meter poll, the download
// chain and the write run, the reports to Velmora and the end display. Plain C++: the window
// is a UiPort that shows the ViewState it is given and answers alerts; the controller's
// actions run on the main thread, and its meter and network work on workers of its own,
// which hand every change of its fields and of the view to the main thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "flasher/FirmwareSetup.h"
#include "platform/Lifetime.h"
#include "platform/ProcChannel.h"

namespace platform {
class MainThread;
class Preferences;
}  // namespace platform

namespace flasher {

class Q612FWDownloader;
class FWDownloader;

// The task Velmora hands over in Velflash's own domain.
struct HandOver {
  bool isVKRBoot = false;
  int nRequestMeterID = -1;
  std::string strNewVersion, strNewDate, strRFfarmNewVersion, strRFloaderNewVersion,
      strRFloaderUpdaterNewVersion;
};
// Reads the seven hand-over keys, then sets them all to "" and writes the domain back, so
// that a later start by the user is a manual start.
HandOver readHandOver(platform::Preferences& velflash);

// A text of the window: a message ID with the arguments of its format; no ID, no text.
struct Text {
  std::string id;
  std::vector<std::string> args;
  friend bool operator==(const Text&, const Text&) = default;
};
struct ButtonState {
  bool visible = true;
  bool enabled = true;
  std::string titleId;
  friend bool operator==(const ButtonState&, const ButtonState&) = default;
};
struct ViewState {
  Text title{"50000", {"*"}};
  Text mainLabel, versionLabel;
  ButtonState setup, start, quit, cancel, ok;
  // The meter picture by connection model type: 1 Q-612, 2 Q-314, 3 Q-905, 0 none.
  int picture = 0;
  bool floating = false;
};

class UiPort {
public:
  virtual ~UiPort() = default;
  // All calls come on the main thread.
  virtual void render(const ViewState& view) = 0;
  // A modal alert with the message and "OK"; returns when it has been closed.
  virtual void alert(const std::string& messageId) = 0;
  // Closes the window and ends the program's loop.
  virtual void terminate() = 0;
};

class MainController {
public:
  using Reporter = std::function<void(const platform::ProcNotification&)>;

  MainController(Q612FWDownloader& meter, FWDownloader& server, UiPort& ui,
                 platform::MainThread& mainThread, Reporter report, HandOver handOver,
                 DateFormatter dates = plainDate);
  // Waits for its workers; what they still hand the main thread is dropped, and a worker
  // waiting for the main thread stops there.
  ~MainController();
  MainController(const MainController&) = delete;
  MainController& operator=(const MainController&) = delete;

  // ---- Start, poll, quit (main thread) ----
  void init();
  void awakeFromNib();
  void startPolingTimer();
  void killPolingTimer();
  // The 1.0 s tick. Acts only while the poll flag is set, no alert is up and no tick's
  // meter work is still running.
  void polingTimerExpired();
  bool polingTimerActive() const { return _polingTimerActive; }
  bool polingTimerEnabled() const { return _polingTimerEnabled; }
  void onQuitClick();
  // Closing the window ends Velflash; in boot mode Velmora is told the update ended
  // unsuccessfully, so that its meter polling resumes.
  void windowShouldClose();

  // ---- Manual set-up ----
  void onSetupClick();
  // The sheet's OK with its four fields: true when the combination is accepted (the sheet
  // closes with 1), false after alert "50123" (the sheet stays open).
  bool onSetupOkClick(const FirmwarePaths& fields);
  void onSetupDialogDidClosed(int returnCode);
  std::string checkModel();
  void updateVersionInfo();
  void updateVersionInfoRF();
  const FirmwarePaths& paths() const { return _paths; }

  // ---- The run ----
  void onStartClick();
  void onOkClick();
  void onCancelClick();

  const ViewState& view() const { return _view; }
  const HandOver& handOver() const { return _handOver; }
  // A worker is running (poll, download or write).
  bool busy() const;

private:
  struct PollResult;
  struct Identity {
    bool ok = false;
    std::string model, version, rfClass, rfRelease;
    std::int32_t meterID = -1;
    bool radioModule = false;
  };
  enum class Step { RFUpdater = 1, RFLoader, RFApp, Main };

  void render();
  // A modal alert, counted while it is up (the poll does not tick inside one).
  void alert(const std::string& id);
  void alertOnMain(const std::string& id);  // from a worker: waits for the alert
  void onMain(const std::function<void()>& block);
  void report(platform::ProcMessage message, bool ok);
  void startWorker(std::function<void()> work);
  void joinWorker();
  void pollWork();
  void pollFinished(const PollResult& result);
  void showManualVersions();
  Identity identify();
  void runDownloadStep(Step step);
  void runDownloadThread();
  bool runWrites(std::int32_t id, std::int32_t modelType, std::string& plan);
  void runDownloadThreadFailed();
  void endDisplay(bool success, std::int32_t runMeterID);
  // The end display's "50017" text of the written firmware; none when no version is known.
  Text writtenVersionText(std::int32_t runMeterID);
  std::string rfNewVersionText() const;
  void quitWith(std::optional<bool> firmReport);

  Q612FWDownloader& _firmwareDownloader;
  FWDownloader& _fwDownloader;
  UiPort& _ui;
  Reporter _report;
  const HandOver _handOver;
  DateFormatter _dates;

  // Main thread only (workers reach them through onMain).
  ViewState _view;
  bool _polingTimerActive = false;
  bool _polingTimerEnabled = false;
  bool _pollRunning = false;
  bool _startAfterPoll = false;
  int _alertsUp = 0;
  // Set on the main thread when the program ends; a worker still out then tells nothing more
  // (no alert after the window has gone, no second report).
  std::atomic<bool> _terminated{false};
  bool _writeRunning = false;
  std::string _model, _currentVersion, _RFcurrentVersionClass, _RFcurrentVersionRelease,
      _RFcurrentVersion;
  std::string _RFAcurrentVersionNOchange, _RFLcurrentVersionNOchange;
  FirmwarePaths _paths;
  std::string _keepFirmwareFilePath, _keepRFfirmwareFilePath;
  std::string _newVersion, _vdate, _RFnewVersionClass, _RFnewVersionRelease, _RFvdate,
      _RFnewVersion, _strNewVersionPlus;
  bool NewVerLength = false;
  std::int32_t _connectedMeterID = -1;
  bool _radioModule = false;

  // The one worker at a time; joined before the next starts and at the end.
  mutable std::mutex _workerLock;
  std::thread _worker;
  std::atomic<bool> _workerRunning{false};
  // The workers' blocks for the main thread, bound to this controller.
  platform::Lifetime _lifetime;
};

}  // namespace flasher
