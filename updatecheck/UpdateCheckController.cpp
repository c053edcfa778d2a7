/*
 * Runs an update check from the GUI thread and brings its result to the update sheet. Both ways
 * in, with the progress sheet or as a silent refresh, collect their inputs in gatherInputs, hand
 * them to _check through startCheck and finish in checkEnded. _Push carries the fact that the user
 * asked from updateFirmwareAction to the decision inputs and the refusal alert, and is cleared
 * when a check with a progress sheet ends or is cancelled. The progress window is built on first
 * use and then reused.
 */
#include "updatecheck/UpdateCheckController.h"

#include "platform/qt/Dismissal.h"
#include "platform/Alert.h"
#include "platform/qt/Localize.h"
#include "suite/ConfigurationKeys.h"
#include "suite/DownloadFailure.h"
#include "ui_WebProgressWindow.h"

namespace app {

namespace {

std::string text(const std::optional<std::string>& value) {
  return value.value_or("");
}

// Copies the meter's state into plain values, with an absent text becoming an empty one, so that
// what follows needs no access to the mediaData object.
suite::MeterFacts meterFacts(const mediaData& meter) {
  suite::MeterFacts facts;
  facts.meterID = meter.getConnectionMeterID();
  facts.modelType = meter.getConnectionModelType();
  facts.rfModuleUmu = meter.getRfModuleUmu();
  facts.firmwareVersion = text(meter.getFirmWareVersion());
  facts.romMakeYmd = text(meter.getRomMakeYmd());
  facts.rfFirmClass = text(meter.getRfModuleFirmClass());
  facts.rfLoaderClass = text(meter.getRfModuleLoaderClass());
  facts.rfFirmRelease = text(meter.getRfModuleFirmRelease());
  facts.rfLoaderRelease = text(meter.getRfModuleLoaderRelease());
  return facts;
}

}  // namespace

UpdateCheckController::UpdateCheckController(QWidget* mainWindow,
                                             platform::Preferences& preferences,
                                             mediaData& liveMediaData, mediaData& updateMediaData,
                                             UpdateConfirmSource& updateConfirm,
                                             platform::MainThread& mainThread, Options options)
    : _mainWindow(mainWindow),
      _preferences(preferences),
      _mediaData(liveMediaData),
      _mediaDataUpdate(updateMediaData),
      _updateConfirm(updateConfirm),
      _options(std::move(options)),
      _check(mainThread) {
  if (!_options.beginSheet) {
    // open() returns at once, and showWebAccessProgressWindow relies on that: it starts the check
    // after beginning the sheet. A replacement that waited for the sheet to close would hold the
    // check back until then.
    _options.beginSheet = [](QDialog* sheet) {
      sheet->setWindowModality(Qt::WindowModal);
      sheet->open();
    };
  }
}

UpdateCheckController::~UpdateCheckController() {
  delete _webProgbarWindow;
}

QDialog* UpdateCheckController::progressWindow() const {
  if (!_progressUi) makeProgressWindow();
  return _webProgbarWindow;
}

const Ui::WebProgressWindow& UpdateCheckController::progressUi() const {
  if (!_progressUi) makeProgressWindow();
  return *_progressUi;
}

void UpdateCheckController::makeProgressWindow() const {
  // Made by the first check (polling begins the automatic one on its first tick), after the
  // main window's first drawing.
  auto* self = const_cast<UpdateCheckController*>(this);
  _webProgbarWindow = new QDialog(_mainWindow);
  _progressUi = std::make_unique<Ui::WebProgressWindow>();
  _progressUi->setupUi(_webProgbarWindow);
  platform::localize(_webProgbarWindow);
  connect(_progressUi->_webProgCancelButton, &QPushButton::clicked, self,
          [self] { self->cancelWebAccessProgressAction(); });
  // Dismissing the progress window cancels the check.
  platform::setDismissButton(*_webProgbarWindow, _progressUi->_webProgCancelButton);
}

void UpdateCheckController::updateFirmwareAction() {
  // Tested before _Push is set, so a click during an automatic check does not turn that check into
  // one the user asked for.
  if (_check.running()) return;
  _Push = true;
  showWebAccessProgressWindow();
}

suite::UpdateCheck::Inputs UpdateCheckController::gatherInputs() {
  // The update copy takes the live meter's state here, so the worker reads none of it.
  _mediaDataUpdate.setOpenState(_mediaData.getOpenState());
  // The copy is brought up to date before meterFacts reads it below; in the other order the check
  // would judge the meter's earlier state.
  _mediaDataUpdate.setConnectionMeterID(_mediaData.getConnectionMeterID());
  _mediaDataUpdate.copyVersionInformation(_mediaData);

  suite::UpdateCheck::Inputs inputs;
  inputs.source = suite::readVersionListSource(_preferences);
  inputs.source.timeout = _options.timeout;
  // Handed over as a function, so the password is read when the check calls it and not here. It
  // captures a pointer, so the preferences must outlive the check.
  inputs.proxyPassword = [preferences = &_preferences] {
    return suite::readProxyPassword(*preferences);
  };
  inputs.meter = meterFacts(_mediaDataUpdate);
  inputs.currentVkr = _options.currentVkr;
  inputs.vkrUpdateDate = _preferences.stringForKey(suite::keys::VkrSoftwareUpdateDate);
  inputs.decision.userAsked = _Push;
  inputs.decision.firmwareNotification =
      _preferences.boolForKey(suite::keys::FirmwareUpdateNotificationSettings);
  inputs.decision.vkrNotification =
      _preferences.boolForKey(suite::keys::VkrUpdateNotificationSettings);
  inputs.decision.meterID = inputs.meter.meterID;
  inputs.decision.rfModuleUmu = inputs.meter.rfModuleUmu;
  return inputs;
}

void UpdateCheckController::showWebAccessProgressWindow() {
  if (_check.running()) {
    _Push = false;
    return;
  }
  QProgressBar* bar = progressUi()._webProgBar;
  bar->setRange(0, 100);
  // The window is reused and an earlier check may have left the bar at 100. The bar shows no real
  // progress: 0 here, 1 once the sheet is begun, 100 in checkEnded.
  bar->setValue(0);
  _options.beginSheet(progressWindow());
  bar->setValue(1);
  startCheck(gatherInputs(), true);
}

void UpdateCheckController::refreshUpdateConfirmWindow() {
  if (_check.running()) return;
  // gatherInputs copies _Push into the decision, so it is cleared for that call, which makes the
  // refresh count as not asked for, and then put back.
  const bool push = std::exchange(_Push, false);
  suite::UpdateCheck::Inputs inputs = gatherInputs();
  _Push = push;
  startCheck(std::move(inputs), false);
}

void UpdateCheckController::startCheck(suite::UpdateCheck::Inputs inputs, bool showProgress) {
  // Copied before inputs is moved away. The copy travels with the callback, so the sheet describes
  // the meter the check was started for, even if another is connected meanwhile.
  const suite::MeterFacts meter = inputs.meter;
  _check.start(std::move(inputs),
               [this, meter, showProgress](const suite::UpdateCheck::Outcome& outcome) {
                 checkEnded(outcome, meter, showProgress);
               });
}

void UpdateCheckController::checkEnded(const suite::UpdateCheck::Outcome& outcome,
                                       const suite::MeterFacts& meter, bool showProgress) {
  // The update sheet is filled first, so its texts are ready before it is begun below; a silent
  // refresh needs nothing more.
  _updateConfirm.setViewInformation(outcome, meter);
  if (!showProgress) return;
  progressUi()._webProgBar->setValue(100);
  progressWindow()->hide();
  progressWindow()->done(1);
  const bool offer = outcome.offer;
  const bool asked = _Push;
  // Cleared as soon as it has been read, so that the next automatic check does not count as asked
  // for.
  _Push = false;
  // A check the user asked for says why the server gave no list when it was refused rather
  // than unreachable (the sheet then shows "---" as for any failed fetch).
  if (asked && !outcome.list) {
    const char* refusal = nullptr;
    switch (suite::failureOf(outcome.failure)) {
      case suite::DownloadFailure::ProxyAuth:
        refusal = "50140";
        break;
      case suite::DownloadFailure::ForeignRedirect:
        refusal = "50141";
        break;
      case suite::DownloadFailure::ServerError:
        refusal = "50142";
        break;
      // Other failures leave refusal null and raise no alert.
      default:
        break;
    }
    if (refusal) platform::showAlert("20000", refusal, "OK");
  }
  // Begun last, when the progress sheet has already left the main window.
  if (offer) _options.beginSheet(_updateConfirm.window());
}

void UpdateCheckController::cancelWebAccessProgressAction() {
  progressWindow()->hide();
  progressWindow()->done(0);
  _check.cancel();
  // Without this, the next automatic check would still pass userAsked as true.
  _Push = false;
}

}  // namespace app
