/*
 * Puts the controller's view on screen and sends clicks, poll ticks and chosen paths back to it,
 * deciding nothing about a write itself. The controller calls render, alert and terminate;
 * setController connects the other direction and must run before ticks or clicks have any effect.
 * Worker threads reach the progress bar by waiting on the main thread. Closing goes through the
 * controller, which answers by calling terminate or by leaving the window open.
 */
#include "flasher/FlashWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMenuBar>
#include <QDir>
#include <QFileDialog>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

#include "platform/Alert.h"
#include "platform/Bundle.h"
#include "platform/MainThread.h"
#include "platform/Strings.h"
#include "platform/qt/AboutPanel.h"
#include "platform/qt/Dismissal.h"
#include "platform/qt/Localize.h"
#include "platform/qt/QtDates.h"
#include "ui_MainWindow.h"
#include "ui_SetupDialog.h"

namespace flasher {

namespace {

// The title of Velflash's OK buttons.
constexpr const char* kOkButtonId = "00010";

// An empty id means no text. Each arg() call fills the lowest-numbered place marker left, so the
// arguments must come in marker order: for "50016" the current version, the new one, the date.
QString text(const Text& t) {
  if (t.id.empty()) return {};
  QString s = QString::fromStdString(platform::localizedString(t.id));
  for (const auto& a : t.args) s = s.arg(QString::fromStdString(a));
  return s;
}

QString title(const std::string& id) {
  return QString::fromStdString(platform::localizedString(id));
}

void apply(QPushButton* b, const ButtonState& s) {
  b->setVisible(s.visible);
  b->setEnabled(s.enabled);
  // An empty title id keeps the label the button already has.
  if (!s.titleId.empty()) b->setText(title(s.titleId));
}

// The meter picture scaled to the image's size once, not at every render of the view.
QPixmap picture(const char* name, const QSize& size) {
  // A missing picture gives a null pixmap, returned unscaled. Otherwise the shape is kept: a
  // 200x100 picture fitted into 100x100 becomes 100x50.
  const auto path = platform::Bundle::resource(name);
  const QPixmap full = path ? QPixmap(QString::fromStdString(path->string())) : QPixmap();
  return full.isNull() ? full : full.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QString chooseLineFile(QWidget* parent) {
  return QFileDialog::getOpenFileName(parent, QString(), QDir::homePath(), "*.dlf");
}

}  // namespace

std::string mediumDate(int year, int month, int day) {
  return platform::mediumDate(QDate(year, month, day)).toStdString();
}

// ---------------------------------------------------------------- progress

FlashProgressBar::FlashProgressBar(QProgressBar& bar, platform::MainThread& mainThread)
    : _bar(bar), _main(mainThread) {}

void FlashProgressBar::progressSetMinMax(double minimum, double maximum) {
  // The block may capture by reference because the caller waits until it has run. The bar counts
  // in whole numbers, so fractions are dropped: 99.7 becomes 99.
  _main.runAndWait([&] { _bar.setRange(static_cast<int>(minimum), static_cast<int>(maximum)); });
}

void FlashProgressBar::progressSetMaximum(double maximum) {
  _main.runAndWait([&] { _bar.setMaximum(static_cast<int>(maximum)); });
}

void FlashProgressBar::progressSetValue(double value) {
  _main.runAndWait([&] { _bar.setValue(static_cast<int>(value)); });
}

// ---------------------------------------------------------------- set-up sheet

SetupSheet::SetupSheet(QWidget* parent, MainController& controller, FileChooser chooser)
    : QDialog(parent),
      _ui(std::make_unique<Ui::FlashSetupDialog>()),
      _controller(controller),
      _chooser(std::move(chooser)) {
  _ui->setupUi(this);
  platform::localize(this);
  setWindowModality(Qt::WindowModal);
  // The port box's choice has no effect on a write.
  _ui->_portNameComboBox->addItem("auto");
  _ui->_portNameComboBox->setCurrentIndex(0);
  const auto hook = [this](QToolButton* button, QLineEdit* field) {
    connect(button, &QToolButton::clicked, this, [this, field] {
      // A chooser that was passed in takes the place of the file dialog. An empty answer means
      // nothing was chosen and leaves the field as it was.
      const QString chosen = _chooser ? _chooser(this) : chooseLineFile(this);
      if (!chosen.isEmpty()) field->setText(chosen);
    });
  };
  hook(_ui->_firmwareFileButton, _ui->_firmwareFilePathEdit);
  hook(_ui->_RFfirmwareFileButton, _ui->_RFfirmwareFilePathEdit);
  hook(_ui->_RFLoaderFileButton, _ui->_RFLoaderFilePathEdit);
  hook(_ui->_RFLoaderUpdaterFileButton, _ui->_RFLoaderUpdaterFilePathEdit);
  connect(_ui->_setupOkButton, &QPushButton::clicked, this, [this] {
    // The sheet closes with 1 only when the controller accepts the combination; otherwise it stays
    // open with its entries so they can be changed.
    if (_controller.onSetupOkClick(fields())) done(1);
  });
  connect(_ui->_setupCancelButton, &QPushButton::clicked, this, [this] { done(0); });
  // Dismissing the sheet is its Cancel: no file is taken.
  platform::setDismissButton(*this, _ui->_setupCancelButton);
}

SetupSheet::~SetupSheet() = default;

void SetupSheet::setPaths(const FirmwarePaths& p) {
  _ui->_firmwareFilePathEdit->setText(QString::fromStdString(p.main));
  _ui->_RFfirmwareFilePathEdit->setText(QString::fromStdString(p.application));
  _ui->_RFLoaderFilePathEdit->setText(QString::fromStdString(p.loader));
  _ui->_RFLoaderUpdaterFilePathEdit->setText(QString::fromStdString(p.loaderUpdater));
}

FirmwarePaths SetupSheet::fields() const {
  // The order must follow the members of FirmwarePaths: the values are assigned by position and
  // all are strings, so a swapped pair would still compile.
  return {_ui->_firmwareFilePathEdit->text().toStdString(),
          _ui->_RFfirmwareFilePathEdit->text().toStdString(),
          _ui->_RFLoaderFilePathEdit->text().toStdString(),
          _ui->_RFLoaderUpdaterFilePathEdit->text().toStdString()};
}

// ---------------------------------------------------------------- window

FlashWindow::FlashWindow(QWidget* parent, int pollIntervalMs)
    : QWidget(parent), _ui(std::make_unique<Ui::FlashMainWindow>()) {
  _ui->setupUi(this);
  platform::localize(this);
  // The window is a plain widget, so its menu bar hangs on the layout, which exists only once
  // setupUi has run.
  layout()->setMenuBar(platform::aboutMenuBar(this, kOkButtonId));
  _progress =
      std::make_unique<FlashProgressBar>(*_ui->_progressBar, platform::MainThread::shared());
  const QSize pictureSize = _ui->_meterImage->minimumSize();
  // The index is the view's picture code, with 0 for no known meter; render relies on this order.
  _pictures[0] = picture("TransferExpNone.tif", pictureSize);
  _pictures[1] = picture("TransferExp.tif", pictureSize);
  _pictures[2] = picture("TransferExpQ314.tif", pictureSize);
  _pictures[3] = picture("TransferExpQ905.tif", pictureSize);
  _poll.setInterval(pollIntervalMs);
  connect(&_poll, &QTimer::timeout, this, [this] {
    if (_controller) _controller->polingTimerExpired();
  });
}

FlashWindow::~FlashWindow() = default;

void FlashWindow::setController(MainController* controller) {
  _controller = controller;
  // Call this once per window: a second call would connect the buttons again, and one click would
  // then be handled twice.
  connect(_ui->_quitButton, &QPushButton::clicked, this, [this] { _controller->onQuitClick(); });
  connect(_ui->_okButton, &QPushButton::clicked, this, [this] { _controller->onOkClick(); });
  connect(_ui->_cancelButton, &QPushButton::clicked, this,
          [this] { _controller->onCancelClick(); });
  connect(_ui->_startButton, &QPushButton::clicked, this, [this] { _controller->onStartClick(); });
  connect(_ui->_setupButton, &QPushButton::clicked, this, [this] { onSetupClick(); });
  _poll.start();
}

void FlashWindow::onSetupClick() {
  // One sheet at a time; _sheet goes back to null when the sheet has finished, which lets the next
  // click open a new one.
  if (!_controller || _sheet) return;
  // Pauses the poll before the sheet opens; the finished handler resumes it whatever the result
  // code.
  _controller->onSetupClick();
  _sheet = new SetupSheet(this, *_controller, _chooser);
  _sheet->setPaths(_controller->paths());
  connect(_sheet, &QDialog::finished, this, [this](int code) {
    _controller->onSetupDialogDidClosed(code);
    // Deleted later, not here, because this handler runs inside the sheet's own signal.
    _sheet->deleteLater();
    _sheet = nullptr;
  });
  // open() returns at once, so the result arrives only through the finished handler above.
  _sheet->open();
}

void FlashWindow::render(const ViewState& v) {
  setWindowTitle(text(v.title));
  _ui->_mainLabel->setText(text(v.mainLabel));
  _ui->_versionLabel->setText(text(v.versionLabel));
  apply(_ui->_setupButton, v.setup);
  apply(_ui->_startButton, v.start);
  apply(_ui->_quitButton, v.quit);
  apply(_ui->_cancelButton, v.cancel);
  apply(_ui->_okButton, v.ok);
  // Codes outside 1 to 3 fall back to 0, which keeps the index inside the four pictures; 7 or -1
  // shows picture 0.
  const int p = v.picture >= 1 && v.picture <= 3 ? v.picture : 0;
  _ui->_meterImage->setPixmap(_pictures[p]);
  const bool floating = windowFlags().testFlag(Qt::WindowStaysOnTopHint);
  if (floating != v.floating) {
    setWindowFlag(Qt::WindowStaysOnTopHint, v.floating);
    if (isHidden() == false) show();
  }
}

void FlashWindow::showAboutPanel() {
  platform::showAboutPanel(this, kOkButtonId);
}

void FlashWindow::alert(const std::string& messageId) {
  // The utilities' alerts show the message and "OK" only.
  platform::showAlert("", messageId);
}

void FlashWindow::terminate() {
  const bool closing = _terminating;
  // Set before close(), so that the close event raised there is accepted at once and does not ask
  // the controller again.
  _terminating = true;
  _poll.stop();
  if (!closing && isVisible()) close();
  QCoreApplication::quit();
}

void FlashWindow::closeEvent(QCloseEvent* event) {
  // With no controller there is no one to ask, and once terminate has begun the decision is made.
  if (_terminating || !_controller) {
    event->accept();
    return;
  }
  _controller->windowShouldClose();
  // The controller ends the program, or keeps the window while a write must not be cut.
  if (_terminating)
    event->accept();
  else
    event->ignore();
}

}  // namespace flasher
