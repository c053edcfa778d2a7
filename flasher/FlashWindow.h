// Velflash's window: shows the controller's view, runs its 1.0 s poll timer, hands its
// buttons and the set-up sheet to the controller, and carries the write progress bar.
#pragma once

#include <QDialog>
#include <QProgressBar>
#include <QPixmap>
#include <QTimer>
#include <QWidget>
#include <QCloseEvent>
#include <functional>
#include <memory>

#include "deviceProgressIndicator.h"
#include "flasher/MainController.h"

namespace Ui {
class FlashMainWindow;
class FlashSetupDialog;
}  // namespace Ui

namespace platform {
class MainThread;
}

namespace flasher {

// A valid date in the medium style of the user's locale: the dates Velflash shows.
std::string mediumDate(int year, int month, int day);

// The progress bar as the meter and server workers see it: each change hops to the main
// thread and waits for it there.
class FlashProgressBar final : public deviceProgressIndicator {
public:
  FlashProgressBar(QProgressBar& bar, platform::MainThread& mainThread);
  void progressSetMinMax(double minimum, double maximum) override;
  void progressSetMaximum(double maximum) override;
  void progressSetValue(double value) override;
  void progressSetDeterminate(bool) override {}

private:
  QProgressBar& _bar;
  platform::MainThread& _main;
};

// The set-up sheet: four line-file fields with their file buttons.
class SetupSheet final : public QDialog {
public:
  // Asks for one ".dlf" file in the home folder; "" when none was chosen.
  using FileChooser = std::function<QString(QWidget* parent)>;
  SetupSheet(QWidget* parent, MainController& controller, FileChooser chooser);
  ~SetupSheet() override;
  void setPaths(const FirmwarePaths& paths);
  FirmwarePaths fields() const;
  Ui::FlashSetupDialog& ui() { return *_ui; }

private:
  std::unique_ptr<Ui::FlashSetupDialog> _ui;
  MainController& _controller;
  FileChooser _chooser;
};

class FlashWindow final : public QWidget, public UiPort {
public:
  static constexpr int kPollIntervalMs = 1000;

  explicit FlashWindow(QWidget* parent = nullptr, int pollIntervalMs = kPollIntervalMs);
  ~FlashWindow() override;

  // Wires the controller (not owned) and starts the poll timer.
  void setController(MainController* controller);
  void setFileChooser(SetupSheet::FileChooser chooser) { _chooser = std::move(chooser); }
  deviceProgressIndicator& progress() { return *_progress; }
  Ui::FlashMainWindow& ui() { return *_ui; }
  SetupSheet* setupSheet() const { return _sheet; }
  // The set-up sheet, as the Setup button opens it.
  void onSetupClick();
  // The program menu's About item: the panel with Velflash's name and icon, no version.
  void showAboutPanel();

  void render(const ViewState& view) override;
  void alert(const std::string& messageId) override;
  void terminate() override;

protected:
  void closeEvent(QCloseEvent* event) override;

private:
  std::unique_ptr<Ui::FlashMainWindow> _ui;
  std::unique_ptr<FlashProgressBar> _progress;
  MainController* _controller = nullptr;
  QTimer _poll;
  QPixmap _pictures[4];
  SetupSheet* _sheet = nullptr;
  SetupSheet::FileChooser _chooser;
  bool _terminating = false;
};

}  // namespace flasher
