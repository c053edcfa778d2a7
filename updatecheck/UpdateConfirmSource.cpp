#include "updatecheck/UpdateConfirmSource.h"

#include "platform/Alert.h"
#include "platform/Bundle.h"
#include "platform/MainThread.h"
#include "platform/qt/Dismissal.h"
#include "platform/qt/Localize.h"
#include "suite/ConfigurationKeys.h"
#include "suite/HandOver.h"
#include "suite/SuitePaths.h"
#include "ui_UpdateConfirmWindow.h"

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QPixmap>
#include <QProcess>

#include <algorithm>

namespace app {

namespace {

using platform::ProcMessage;

constexpr const char* kMeterTimerStopRequest = "MeterTimerStopRequest";
constexpr const char* kMeterTimerRestartRequest = "MeterTimerRestartRequest";
constexpr const char* kShutDownRequest = "ShutDownRequest";

constexpr const char* kNoMeterMessage = "50103";
constexpr const char* kNoProgramMessage = "50102";
constexpr const char* kLaunchFailedMessage = "53179";

struct MeterPicture {
  int meterID;
  const char* image;
  const char* name;
};
constexpr MeterPicture kMeterPictures[] = {
    {2, "TransferExp.tif", "Q-612D/DR"},       {3, "TransferExp.tif", "Q-612CINE"},
    {10, "TransferExpQ314.tif", "Q-314D"},     {11, "TransferExpQ314.tif", "Q-314DR"},
    {12, "TransferExpQ314.tif", "Q-314DR-EL"}, {13, "TransferExpQ314.tif", "Q-314DR-PX"},
    {20, "TransferExpQ905.tif", "Q-905D"},
};

QPixmap bundlePicture(const char* name) {
  const auto path = platform::Bundle::resource(name);
  if (!path) return {};
  return QPixmap::fromImage(QImage(QString::fromStdString(path->string())))
      .scaled(96, 96, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

std::optional<qint64> launchBundle(const std::filesystem::path& bundle) {
  const std::filesystem::path executable = bundle / bundle.stem();
  qint64 pid = 0;
  if (!QProcess::startDetached(QString::fromStdString(executable.string()), {}, {}, &pid))
    return std::nullopt;
  return pid;
}

QString qt(const std::string& text) {
  return QString::fromStdString(text);
}

// A dialog or alert in its own modal loop (exec), as opposed to a sheet on a window.
bool applicationModalRuns() {
  const auto widgets = QApplication::topLevelWidgets();
  return std::any_of(widgets.begin(), widgets.end(), [](const QWidget* widget) {
    return widget->isVisible() && widget->windowModality() == Qt::ApplicationModal;
  });
}

}  // namespace

UpdateConfirmSource::UpdateConfirmSource(QWidget* mainWindow, platform::Preferences& preferences,
                                         platform::NotificationCenter& center)
    : UpdateConfirmSource(mainWindow, preferences, center, Options()) {}

UpdateConfirmSource::UpdateConfirmSource(QWidget* mainWindow, platform::Preferences& preferences,
                                         platform::NotificationCenter& center, Options options)
    : _preferences(preferences), _center(center), _options(std::move(options)) {
  if (!_options.launch) _options.launch = launchBundle;
  if (_options.velflashDomain.empty()) _options.velflashDomain = suite::kVelflashDomain;
  if (_options.velupdateDomain.empty()) _options.velupdateDomain = suite::kVelupdateDomain;

  _mainWindow = mainWindow;

  _shutDownRetry.setInterval(_options.shutDownRetry);
  connect(&_shutDownRetry, &QTimer::timeout, this, [this] { postShutDownWhenNoModalRuns(); });

  // Messages arrive on the server's thread and are acted on in the main thread's order.
  // The guard is made here, on the main thread, before the server's thread starts: made on
  // that thread it would race the main thread's own guards of this object.
  _server = std::make_unique<platform::ProcChannelServer>(
      [self = QPointer<UpdateConfirmSource>(this)](const platform::ProcNotification& notification) {
        platform::MainThread::shared().post([self, notification] {
          if (self) self->handleProcMessage(notification);
        });
      });
  _serverState = _server->start(_options.channelFolder);
}

UpdateConfirmSource::~UpdateConfirmSource() {
  _server.reset();  // no message reaches this object once it starts going
  delete _window;
}

QDialog* UpdateConfirmSource::window() const {
  if (!_ui) makeWindow();
  return _window;
}

Ui::UpdateConfirmWindow& UpdateConfirmSource::ui() const {
  if (!_ui) makeWindow();
  return *_ui;
}

void UpdateConfirmSource::makeWindow() const {
  // Made when the sheet is first needed (the first check's end fills it), well after the
  // main window's first drawing; the server is the part of it that start-up needs.
  auto* self = const_cast<UpdateConfirmSource*>(this);
  _window = new QDialog(_mainWindow);
  _window->setObjectName("UpdateConfirmWindow");
  _ui = std::make_unique<Ui::UpdateConfirmWindow>();
  _ui->setupUi(_window);
  platform::localize(_window);
  // awakeFromNib: the value texts empty, the application's icon in its box.
  for (QLabel* text :
       {_ui->_firmCurrentVersion, _ui->_firmNewVersion, _ui->_firmUpdateDate,
        _ui->_vkrCurrentVersion, _ui->_vkrNewVersion, _ui->_vkrUpdateDate, _ui->_unitName})
    text->clear();
  // The icon is read when the sheet first shows.
  _window->installEventFilter(self);
  connect(_ui->_firmUpdateButton, &QPushButton::clicked, self,
          [self] { self->firmUpdateAction(); });
  connect(_ui->_vkrUpdateButton, &QPushButton::clicked, self, [self] { self->vkrUpdateAction(); });
  connect(_ui->_cancelButton, &QPushButton::clicked, self, [self] { self->cancelAction(); });
  // Escape and the close button end the sheet as Cancel does.
  platform::setDismissButton(*_window, _ui->_cancelButton);
}

void UpdateConfirmSource::setViewInformation(const suite::UpdateCheck::Outcome& outcome,
                                             const suite::MeterFacts& meter) {
  _meter = meter;
  _list = outcome.list;
  const suite::UpdateTexts& texts = outcome.texts;
  ui()._firmCurrentVersion->setText(qt(texts.currentFirmware));
  ui()._firmNewVersion->setText(qt(texts.newFirmware));
  ui()._firmUpdateDate->setText(qt(texts.firmwareUpdateDate));
  ui()._firmUpdateButton->setEnabled(outcome.firmwareButton);
  setMeterInformation(meter.meterID);
  ui()._vkrCurrentVersion->setText(qt(texts.currentVkr));
  ui()._vkrNewVersion->setText(qt(texts.newVkr));
  ui()._vkrUpdateDate->setText(qt(texts.vkrUpdateDate));
  ui()._vkrUpdateButton->setEnabled(outcome.vkrButton);
  ui()._cancelButton->setEnabled(true);
}

bool UpdateConfirmSource::eventFilter(QObject* watched, QEvent* event) {
  // The type first: the sheet passes here while it is destroyed, no longer a dialog.
  if (event->type() == QEvent::Show && watched == _window) {
    _window->removeEventFilter(this);
    _ui->_vkrUpdateIcon->setPixmap(bundlePicture("Velmora.png"));
  }
  return QObject::eventFilter(watched, event);
}

void UpdateConfirmSource::setMeterInformation(int meterID) {
  for (const MeterPicture& picture : kMeterPictures) {
    if (picture.meterID != meterID) continue;
    ui()._firmUpdateIcon->setPixmap(bundlePicture(picture.image));
    ui()._unitName->setText(picture.name);
    return;
  }
  ui()._firmUpdateIcon->clear();
  ui()._unitName->setText(QString(36, ' '));
}

bool UpdateConfirmSource::launch(const char* pathKey) {
  const auto path = _preferences.stringForKey(pathKey);
  const std::optional<qint64> pid = _options.launch(*path);
  if (!pid) {
    // Nothing would report back: say so and give the meter and Cancel back.
    platform::showAlert("20000", kLaunchFailedMessage);
    ui()._cancelButton->setEnabled(true);
    _center.postNotificationName(kMeterTimerRestartRequest);
    return false;
  }
  if (_options.watchUtility) _options.watchUtility(*pid);
  return true;
}

void UpdateConfirmSource::firmUpdateAction() {
  if (_meter.meterID == -1) {
    platform::showAlert("20000", kNoMeterMessage);
    return;
  }
  if (!_preferences.stringForKey(suite::keys::VkrFWDownloaderFullPath)) {
    platform::showAlert("20000", kNoProgramMessage);
    return;
  }
  disableUpdateButtons();
  _center.postNotificationName(kMeterTimerStopRequest);
  suite::writeFirmwareHandOver(_preferences, _options.velflashDomain, _meter.meterID,
                               _list ? &*_list : nullptr);
  launch(suite::keys::VkrFWDownloaderFullPath);
}

void UpdateConfirmSource::vkrUpdateAction() {
  if (!_preferences.stringForKey(suite::keys::VkrUpdaterFullPath)) {
    platform::showAlert("20000", kNoProgramMessage);
    return;
  }
  disableUpdateButtons();
  suite::writeUpdaterHandOver(_preferences, _options.velupdateDomain);
  launch(suite::keys::VkrUpdaterFullPath);
}

void UpdateConfirmSource::cancelAction() {
  window()->hide();
  window()->done(1);
}

void UpdateConfirmSource::disableUpdateButtons() {
  ui()._firmUpdateButton->setEnabled(false);
  ui()._vkrUpdateButton->setEnabled(false);
}

void UpdateConfirmSource::resultFailed() {
  disableUpdateButtons();
  ui()._cancelButton->setEnabled(true);
  _center.postNotificationName(kMeterTimerRestartRequest);
}

void UpdateConfirmSource::handleProcMessage(const platform::ProcNotification& notification) {
  switch (notification.message) {
    case ProcMessage::ResultClientExecute:
    case ProcMessage::ResultFileDownload:
      if (!notification.ok) resultFailed();
      break;
    case ProcMessage::ResultFirmDownload:
      resultFailed();
      break;
    case ProcMessage::ResultFileUpdate:
      break;
    case ProcMessage::RequestShutDown:
      postShutDownWhenNoModalRuns();
      break;
  }
}

void UpdateConfirmSource::postShutDownWhenNoModalRuns() {
  // Quitting from inside a modal dialog's own loop would pull the application out from under
  // it: the request waits until that loop has ended.
  if (applicationModalRuns()) {
    if (!_shutDownRetry.isActive()) _shutDownRetry.start();
    return;
  }
  _shutDownRetry.stop();
  _center.postNotificationName(kShutDownRequest);
}

}  // namespace app
