/*
 * Builds a small message box from the application name and a bundled picture, and a menu bar whose
 * item opens it. Both read the name from QApplication, so it must be set before they are called.
 */
#include "platform/qt/AboutPanel.h"

#include "platform/Bundle.h"
#include "platform/Strings.h"

#include <QApplication>
#include <QMenuBar>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>

namespace platform {

namespace {

QString localized(const char* id) {
  return QString::fromStdString(localizedString(id));
}

}  // namespace

QMessageBox* showAboutPanel(QWidget* parent, const char* okButtonId) {
  const QString name = QApplication::applicationName();
  auto* about = new QMessageBox(parent);
  about->setAttribute(Qt::WA_DeleteOnClose);
  about->setObjectName(kAboutPanelName);
  about->setWindowTitle(name);
  about->setTextFormat(Qt::PlainText);
  // The name alone: the utilities' panel shows an empty version.
  about->setText(name);
  about->setStyleSheet(
      "QLabel#qt_msgbox_label { font-size: 18px; font-weight: bold; min-width: 220px; }");
  // A picture that is not found or cannot be read leaves the panel without an icon.
  if (const auto icon = Bundle::resource((name + ".png").toStdString())) {
    const QPixmap picture(QString::fromStdString(icon->string()));
    if (!picture.isNull())
      about->setIconPixmap(picture.scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  }
  about->setStandardButtons(QMessageBox::Ok);
  about->button(QMessageBox::Ok)->setText(localized(okButtonId));
  about->open();
  about->raise();
  about->activateWindow();
  return about;
}

QMenuBar* aboutMenuBar(QWidget* window, const char* okButtonId) {
  auto* bar = new QMenuBar(window);
  const QString name = QApplication::applicationName();
  QMenu* menu = bar->addMenu(name);
  QAction* about = menu->addAction(localized("About").arg(name));
  about->setObjectName("_aboutMenuItem");
  // The lambda keeps the okButtonId pointer, not a copy of the text, so the string must live as
  // long as the menu; a literal does.
  QObject::connect(about, &QAction::triggered, window, [window, okButtonId] { showAboutPanel(window, okButtonId); });
  return bar;
}

}  // namespace platform
