// The update check of the main window: its small progress sheet, the check on a worker
// (suite::UpdateCheck) and, when the check offers, the update sheet. The check runs once per
// run when a notification switch is on (started by polling) and on demand from the main
// window; one at a time. Cancel closes the progress sheet at once, and the cancelled check
// offers nothing. Every input of the check is taken here, on the GUI thread, before the
// worker starts: the update copy of the meter image takes the live meter's state, and the
// decision reads that copy as it was then.
#pragma once

#include "updatecheck/UpdateConfirmSource.h"

#include "mediaData.h"
#include "platform/MainThread.h"
#include "platform/Preferences.h"
#include "suite/UpdateCheck.h"

#include <QDialog>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <string>

namespace Ui {
class WebProgressWindow;
}

namespace app {

class UpdateCheckController : public QObject {
  Q_OBJECT

public:
  struct Options {
    // The running application's bundle version.
    std::string currentVkr;
    // Begins a dialog as a sheet on the main window.
    std::function<void(QDialog*)> beginSheet;
    std::chrono::milliseconds timeout = platform::HttpRequest::kVersionListTimeout;
  };

  UpdateCheckController(QWidget* mainWindow, platform::Preferences& preferences,
                        mediaData& liveMediaData, mediaData& updateMediaData,
                        UpdateConfirmSource& updateConfirm, platform::MainThread& mainThread,
                        Options options);
  ~UpdateCheckController() override;

  // The main window's command: a check the user asked for (_Push), which always shows the
  // update sheet.
  void updateFirmwareAction();
  // Starts a check (the automatic one with _Push clear); nothing while one runs.
  void showWebAccessProgressWindow();
  void cancelWebAccessProgressAction();
  // Polling's refresh of a visible update sheet: the fetch on a worker, the sheet's texts
  // when it ends; no progress sheet and no offer.
  void refreshUpdateConfirmWindow();

  bool checkRunning() const { return _check.running(); }
  // The progress sheet, made when it is first needed.
  QDialog* progressWindow() const;
  bool hasProgressWindow() const { return _progressUi != nullptr; }
  const Ui::WebProgressWindow& progressUi() const;

private:
  suite::UpdateCheck::Inputs gatherInputs();
  void startCheck(suite::UpdateCheck::Inputs inputs, bool showProgress);
  void checkEnded(const suite::UpdateCheck::Outcome& outcome, const suite::MeterFacts& meter,
                  bool showProgress);

  void makeProgressWindow() const;

  QPointer<QWidget> _mainWindow;
  platform::Preferences& _preferences;
  mediaData& _mediaData;
  mediaData& _mediaDataUpdate;
  UpdateConfirmSource& _updateConfirm;
  Options _options;
  suite::UpdateCheck _check;
  mutable QPointer<QDialog> _webProgbarWindow;
  mutable std::unique_ptr<Ui::WebProgressWindow> _progressUi;
  bool _Push = false;
};

}  // namespace app
