// The update sheet and, for Velmora's whole run, the server end of the channel on which
// Velflash and Velupdate report back. The sheet shows, for the connected meter and for the
// application, the installed version, the newest on the server and a date, and hands a
// firmware update to Velflash or an application update to Velupdate: the task goes into the
// utility's own preferences domain, then the utility is launched by path.
//
// The check that fills the sheet runs elsewhere (suite::UpdateCheck); its outcome arrives
// here on the main thread with the meter facts it was made from, and the hand-over uses the
// version list of that same outcome.
#pragma once

#include "platform/NotificationCenter.h"
#include "platform/Preferences.h"
#include "platform/ProcChannel.h"
#include "suite/UpdateCheck.h"

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Ui {
class UpdateConfirmWindow;
}

namespace app {

class UpdateConfirmSource : public QObject {
  Q_OBJECT

public:
  struct Options {
    // Starts the program of a bundle path and answers its process ID; none when it could not
    // be started. By default the bundle's executable (its name without ".app") through
    // QProcess, no shell.
    std::function<std::optional<qint64>(const std::filesystem::path& bundle)> launch;
    // Given each started utility's process ID, so the meter polling that the utility stopped
    // comes back when the process ends, even when its report never arrives.
    std::function<void(qint64 pid)> watchUtility;
    // The channel's folder (tests use one of their own); the runtime folder by default.
    std::optional<std::filesystem::path> channelFolder;
    std::string velflashDomain;  // the utilities' own domains; suite's names by default
    std::string velupdateDomain;
    // How often a shutdown request waiting for a modal dialog to end looks again.
    std::chrono::milliseconds shutDownRetry{100};
  };

  // init: the channel's server registered; the sheet's window (on the main window) is made
  // when it is first needed.
  UpdateConfirmSource(QWidget* mainWindow, platform::Preferences& preferences,
                      platform::NotificationCenter& center);
  UpdateConfirmSource(QWidget* mainWindow, platform::Preferences& preferences,
                      platform::NotificationCenter& center, Options options);
  ~UpdateConfirmSource() override;

  // The sheet's window, made when it is first needed.
  QDialog* window() const;
  // Whether the sheet's window has been made yet (a window not made is not shown).
  bool hasWindow() const { return _ui != nullptr; }
  // Whether this Velmora serves the channel (another one may, or no safe folder exists).
  platform::ProcChannelServer::Start serverState() const { return _serverState; }

  // setViewInformation: the sheet's texts and buttons from a finished check.
  void setViewInformation(const suite::UpdateCheck::Outcome& outcome,
                          const suite::MeterFacts& meter);

  void firmUpdateAction();
  void vkrUpdateAction();
  void cancelAction();

  // One message of the protocol, on the main thread.
  void handleProcMessage(const platform::ProcNotification& notification);

  Ui::UpdateConfirmWindow& ui() const;

  // The sheet's first show puts the application's icon in its box.
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void disableUpdateButtons();
  void resultFailed();
  void postShutDownWhenNoModalRuns();
  void setMeterInformation(int meterID);
  bool launch(const char* pathKey);

  platform::Preferences& _preferences;
  platform::NotificationCenter& _center;
  Options _options;
  void makeWindow() const;
  QPointer<QWidget> _mainWindow;
  mutable QPointer<QDialog> _window;
  mutable std::unique_ptr<Ui::UpdateConfirmWindow> _ui;
  std::unique_ptr<platform::ProcChannelServer> _server;
  platform::ProcChannelServer::Start _serverState = platform::ProcChannelServer::Start::Failed;
  QTimer _shutDownRetry;

  // What the sheet shows now: the meter it was filled for and the list of that check.
  suite::MeterFacts _meter;
  std::optional<suite::VersionList> _list;
};

}  // namespace app
