/*
 * Ties an UpdateRun to a Qt window: the constructor makes the downloader, the run and the window
 * in that order, and a one-shot timer then starts the run. Button clicks hide the window and go on
 * to the run, while the run drives labels, bar and buttons through the UpdateView methods.
 * Progress from the download thread takes a path of its own, posted through _lifetime so that
 * widgets are touched on the main thread. Teardown keeps an order too: pending posts are cut off
 * first, then the timer, then the run.
 */
#include "updater/MainController.h"

#include "platform/Strings.h"
#include "platform/qt/AboutPanel.h"
#include "platform/qt/Localize.h"
#include "platform/qt/QtDates.h"

#include "ui_VelupdateWindow.h"

#include <QCloseEvent>
#include <QMenuBar>
#include <QPushButton>
#include <QCoreApplication>
#include <QDate>

namespace updater {

namespace {

// The title of Velupdate's OK buttons.
constexpr const char* kOkButtonId = "40002";

QString text(std::string_view id) {
  return QString::fromStdString(platform::localizedString(id));
}

}  // namespace

VelupdateWindow::VelupdateWindow(MainController& controller)
    : QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint),
      _controller(controller),
      _ui(std::make_unique<Ui::VelupdateWindow>()) {
  // setupUi has to come first, because it creates the widgets to localize and the layout that
  // takes the menu bar.
  _ui->setupUi(this);
  platform::localize(this);
  layout()->setMenuBar(platform::aboutMenuBar(this, kOkButtonId));
}

// Defined here because the header only declares Ui::VelupdateWindow, and unique_ptr needs the
// complete type to delete it.
VelupdateWindow::~VelupdateWindow() = default;

void VelupdateWindow::closeEvent(QCloseEvent* event) {
  if (_controller.windowShouldClose())
    event->accept();
  else
    event->ignore();
}

MainController::MainController(Options options, QObject* parent)
    : QObject(parent), _startDelay(options.startDelay) {
  // A supplied downloader is used as it comes, with no progress bar attached; its owner can attach
  // one through downloadProgress.
  if (options.downloader) {
    _fileDownloader = std::move(options.downloader);
  } else {
    auto downloader = std::make_unique<FileDownloader>(options.download);
    downloader->setProgressBar(downloadProgress());
    _fileDownloader = std::move(downloader);
  }
  // The quit function is settled and copied into _quit before options.ports is moved away below,
  // so closing the window and the run use the same one.
  if (!options.ports.quit) options.ports.quit = [] { QCoreApplication::quit(); };
  _quit = options.ports.quit;
  _run = std::make_unique<UpdateRun>(std::move(options.run), *_fileDownloader, *this,
                                     std::move(options.ports));
  _run->announce();
  _window = std::make_unique<VelupdateWindow>(*this);
  awakeFromNib();
}

MainController::~MainController() {
  _lifetime.end();
  killPolingTimer();
  // The worker ends before the window it reports to goes.
  _run.reset();
}

FileDownloader::ProgressBar MainController::downloadProgress() {
  return {[this](int lo, int hi) { _lifetime.post([this, lo, hi] { initProgress(lo, hi); }); },
          [this](int value) { _lifetime.post([this, value] { setProgress(value); }); }};
}

void MainController::awakeFromNib() {
  auto& ui = _window->ui();
  _window->setWindowTitle(text("40000"));
  ui._mainLabel->setText(text("40003"));
  ui._cancelButton->setText(text("40001"));
  ui._okButton->setText(text(kOkButtonId));
  ui._versionLabel->setText(QString());
  ui._cancelButton->setVisible(true);
  ui._cancelButton->setEnabled(true);
  ui._okButton->setVisible(false);
  ui._progressBar->setRange(0, 100);
  ui._progressBar->setValue(0);
  connect(ui._okButton, &QPushButton::clicked, this, [this] { onOkClick(); });
  connect(ui._cancelButton, &QPushButton::clicked, this, [this] { onCancelClick(); });

  // The timeout needs the event loop, so it cannot fire inside the constructor.
  _polingTimer.setSingleShot(true);
  _polingTimer.setInterval(static_cast<int>(_startDelay.count()));
  connect(&_polingTimer, &QTimer::timeout, this, [this] {
    killPolingTimer();
    _run->start();
  });
  _polingTimer.start();
}

void MainController::killPolingTimer() {
  _polingTimer.stop();
}

bool MainController::windowShouldClose() {
  if (_run->installing()) return false;
  killPolingTimer();
  _quit();
  return true;
}

void MainController::onOkClick() {
  killPolingTimer();
  _window->hide();
  _run->onOkClick();
}

// Stopping the timer matters for a click within the start delay: otherwise the timeout would still
// start the run after the cancel.
void MainController::onCancelClick() {
  killPolingTimer();
  _window->hide();
  _run->onCancelClick();
}

void MainController::showAboutPanel() {
  platform::showAboutPanel(_window.get(), kOkButtonId);
}

QString MainController::getVDate(const std::string& date, const QLocale& locale) {
  const QDate day = QDate::fromString(QString::fromStdString(date), QStringLiteral("yyyyMMdd"));
  // An empty date, or a day that does not exist such as "20240230", is invalid and comes back
  // unchanged.
  if (!day.isValid()) return QString::fromStdString(date);
  return platform::mediumDate(day, locale);
}

void MainController::setStageText(const std::string& messageId) {
  _window->ui()._mainLabel->setText(text(messageId));
}

void MainController::setVersionText(const std::string& version, const std::string& date) {
  auto* label = _window->ui()._versionLabel;
  if (version.empty() && date.empty()) {
    label->setText(QString());
    return;
  }
  // The two-argument arg fills both places in one pass, so a "%1" or "%2" inside the version text
  // is not replaced in turn.
  label->setText(text("50017").arg(QString::fromStdString(version), getVDate(date)));
}

void MainController::initProgress(int minimum, int maximum) {
  _window->ui()._progressBar->setRange(minimum, maximum);
  _window->ui()._progressBar->repaint();
}

// QProgressBar ignores a value outside its range, so initProgress must have set a range that holds
// it; repaint draws at once instead of waiting for the event loop.
void MainController::setProgress(int value) {
  _window->ui()._progressBar->setValue(value);
  _window->ui()._progressBar->repaint();
}

void MainController::setCancelEnabled(bool enabled) {
  _window->ui()._cancelButton->setEnabled(enabled);
}

void MainController::showFinished() {
  auto& ui = _window->ui();
  ui._cancelButton->setEnabled(false);
  ui._cancelButton->setVisible(false);
  ui._okButton->setEnabled(true);
  ui._okButton->setVisible(true);
}

}  // namespace updater
