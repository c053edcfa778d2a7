// Velupdate's window and its controller: the window shows the stage, a progress bar, the
// installed version and Cancel or OK; the controller reports the start, starts the run about
// a second after the window is shown and passes the buttons on (UpdateRun holds the run).
// Closing the window quits without a report, except while the bundles are being moved: the
// close is ignored then, so the install folder is never left half replaced.
#pragma once

#include "platform/Lifetime.h"
#include "updater/FileDownloader.h"
#include "updater/UpdateRun.h"

#include <QLocale>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;

namespace Ui {
class VelupdateWindow;
}

namespace updater {

class MainController;

// The window; asks the controller before it closes.
class VelupdateWindow final : public QWidget {
public:
  explicit VelupdateWindow(MainController& controller);
  ~VelupdateWindow() override;
  Ui::VelupdateWindow& ui() { return *_ui; }

protected:
  void closeEvent(QCloseEvent* event) override;

private:
  MainController& _controller;
  std::unique_ptr<Ui::VelupdateWindow> _ui;
};

class MainController final : public QObject, public UpdateView {
public:
  struct Options {
    // The start timer: the run begins this long after the window is shown.
    std::chrono::milliseconds startDelay{1000};
    UpdateRunSettings run;
    UpdateRunPorts ports;  // quit defaults to the application's quit
    FileDownloader::Settings download;
    // A downloader of the test's own in place of a FileDownloader made from download.
    std::unique_ptr<ReleaseDownloader> downloader;
  };

  explicit MainController(Options options, QObject* parent = nullptr);
  ~MainController() override;

  VelupdateWindow* window() const { return _window.get(); }
  UpdateRun& run() { return *_run; }
  // The window's progress bar as the download thread reports to it: each change hops to the
  // main thread and is dropped there if this controller has gone meanwhile.
  FileDownloader::ProgressBar downloadProgress();

  // The window's question before it closes: quits (no report) unless installing.
  bool windowShouldClose();
  void onOkClick();
  void onCancelClick();
  // The program menu's About item: the panel with Velupdate's name and icon, no version.
  void showAboutPanel();

  // The release date (yyyyMMdd) in the medium date style of the locale ("Jan 31, 2024");
  // a date that cannot be read stays as it is.
  static QString getVDate(const std::string& date, const QLocale& locale = QLocale());

  // UpdateView
  void setStageText(const std::string& messageId) override;
  void setVersionText(const std::string& version, const std::string& date) override;
  void initProgress(int minimum, int maximum) override;
  void setProgress(int value) override;
  void setCancelEnabled(bool enabled) override;
  void showFinished() override;

private:
  void awakeFromNib();
  void killPolingTimer();

  std::unique_ptr<ReleaseDownloader> _fileDownloader;
  std::unique_ptr<VelupdateWindow> _window;
  std::unique_ptr<UpdateRun> _run;
  QTimer _polingTimer;
  std::chrono::milliseconds _startDelay;
  std::function<void()> _quit;
  platform::Lifetime _lifetime;
};

}  // namespace updater
