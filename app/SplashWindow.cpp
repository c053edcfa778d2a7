#include "app/SplashWindow.h"

#include "ui_SplashWindow.h"

#include "platform/qt/Localize.h"
#include "suite/BuildInfo.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPalette>
#include <QScreen>

namespace app {

namespace {

// Colours and fonts by palette and pixel size rather than style sheets: a style sheet would
// have the whole style-sheet machinery set up, at start, for this one window.
void setTextColour(QWidget& widget, QColor text) {
  QPalette palette = widget.palette();
  palette.setColor(QPalette::WindowText, text);
  widget.setPalette(palette);
}
void setFontSize(QWidget& widget, int pixelSize, bool bold) {
  QFont font = widget.font();
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  widget.setFont(font);
}

}  // namespace

SplashWindow::SplashWindow()
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      _ui(std::make_unique<Ui::SplashWindow>()) {
  _ui->setupUi(this);
  // A night-blue ground, lighter at the top.
  QLinearGradient ground(0, 0, 0, 1);
  ground.setCoordinateMode(QGradient::ObjectMode);
  ground.setColorAt(0, QColor(0x27, 0x4b, 0x7a));
  ground.setColorAt(1, QColor(0x0f, 0x22, 0x40));
  QPalette palette = this->palette();
  palette.setBrush(QPalette::Window, ground);
  setPalette(palette);
  setAutoFillBackground(true);
  setTextColour(*_ui->_splashName, Qt::white);
  setFontSize(*_ui->_splashName, 40, true);
  setTextColour(*_ui->_splashSubtitle, QColor(0xdf, 0xe7, 0xf2));
  setFontSize(*_ui->_splashSubtitle, 15, false);
  setTextColour(*_ui->_splashVersion, QColor(0xb8, 0xc6, 0xda));
  platform::localize(this);
  _ui->_splashVersion->setText(QString::fromStdString(suite::buildVersion()));
  setFixedSize(size());
  // It shows, and takes no keys: the window under it keeps the keyboard.
  setAttribute(Qt::WA_ShowWithoutActivating);
  setWindowFlag(Qt::WindowDoesNotAcceptFocus);
}

SplashWindow::~SplashWindow() = default;

QPoint SplashWindow::centredOrigin(std::optional<QSize> screen, QSize window) {
  if (!screen) return {-window.width() / 2, -window.height() / 2};
  return {(screen->width() - window.width()) / 2, (screen->height() - window.height()) / 2};
}

void SplashWindow::bringToFront(QWidget* keyWindow) {
  _keyWindow = keyWindow;
  std::optional<QSize> screen;
  if (QScreen* main = QGuiApplication::primaryScreen()) screen = main->geometry().size();
  move(centredOrigin(screen, size()));
  show();
  raise();
}

void SplashWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && _keyWindow &&
      _keyWindow->isVisible())
    _keyWindow->activateWindow();
}

}  // namespace app
