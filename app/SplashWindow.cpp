#include "app/SplashWindow.h"

#include "ui_SplashWindow.h"

#include "platform/qt/Localize.h"
#include "suite/BuildInfo.h"

#include <QGuiApplication>
#include <QScreen>

namespace app {

SplashWindow::SplashWindow()
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      _ui(std::make_unique<Ui::SplashWindow>()) {
  _ui->setupUi(this);
  platform::localize(this);
  _ui->_splashVersion->setText(QString::fromStdString(suite::buildVersion()));
  setFixedSize(size());
}

SplashWindow::~SplashWindow() = default;

QPoint SplashWindow::centredOrigin(std::optional<QSize> screen, QSize window) {
  if (!screen) return {-window.width() / 2, -window.height() / 2};
  return {(screen->width() - window.width()) / 2, (screen->height() - window.height()) / 2};
}

void SplashWindow::bringToFront() {
  std::optional<QSize> screen;
  if (QScreen* main = QGuiApplication::primaryScreen()) screen = main->geometry().size();
  move(centredOrigin(screen, size()));
  show();
  raise();
}

}  // namespace app
