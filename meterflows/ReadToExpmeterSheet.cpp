/*
 * Fills one sheet that can serve write after write: showProgress puts up the pictures, the text
 * and a busy bar, and showResult later swaps in the outcome on the second page. Both also set how
 * a dismissal is answered, refused during the work and closing with kClosedCode afterwards. The
 * close reaches the flow through QDialog's finished signal.
 */
#include "meterflows/ReadToExpmeterSheet.h"

#include "platform/Strings.h"
#include "platform/qt/Dismissal.h"
#include "platform/qt/Localize.h"
#include "ui_ReadToExpmeterSheet.h"

#include <QPixmap>

namespace app {

namespace {

constexpr int kPictureSize = 96;

QPixmap picture(const QImage& image) {
  // A null image gives a null pixmap, which clears the picture left by an earlier run.
  if (image.isNull()) return {};
  return QPixmap::fromImage(
      image.scaled(kPictureSize, kPictureSize, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// The text line is blanked before a result replaces it: two lines of 40 blanks.
QString blankLines() {
  const QString line(40, u' ');
  return line + u'\n' + line + u'\n';
}

}  // namespace

ReadToExpmeterSheet::ReadToExpmeterSheet(QWidget* parent)
    : QDialog(parent), _ui(std::make_unique<Ui::ReadToExpmeterSheet>()) {
  _ui->setupUi(this);
  platform::localize(this);
  connect(_ui->_sheetCloseButton, &QPushButton::clicked, this, [this] { done(kClosedCode); });
  platform::setDismissAnswer(*this, platform::kStaysOpen);
}

ReadToExpmeterSheet::~ReadToExpmeterSheet() = default;

void ReadToExpmeterSheet::showProgress(const QImage& from, const QImage& to, const char* textID) {
  _ui->_transferImage1->setPixmap(picture(from));
  _ui->_transferImage2->setPixmap(picture(to));
  _ui->_progressText1->setText(QString::fromStdString(platform::localizedString(textID)));
  // Qt shows a range of 0 to 0 as busy, until a real range is set.
  _ui->_readIndicator->setRange(0, 0);
  _ui->_readIndicator->setValue(0);
  _ui->_changeView->setCurrentIndex(kProgressPage);
  // While the meter works the sheet cannot be dismissed.
  platform::setDismissAnswer(*this, platform::kStaysOpen);
}

void ReadToExpmeterSheet::showResult(const char* textID) {
  // A range of 0 to 1 at value 0 ends the busy animation.
  _ui->_readIndicator->setRange(0, 1);
  _ui->_readIndicator->setValue(0);
  _ui->_progressText1->setText(blankLines());
  // setText only schedules painting; without this repaint the blanks would be replaced before they
  // reached the screen.
  _ui->_progressText1->repaint();
  _ui->_progressText1->setText(QString::fromStdString(platform::localizedString(textID)));
  _ui->_changeView->setCurrentIndex(kResultPage);
  // Dismissing the result page is its close button.
  platform::setDismissAnswer(*this, kClosedCode);
}

QProgressBar* ReadToExpmeterSheet::indicator() const {
  return _ui->_readIndicator;
}
QLabel* ReadToExpmeterSheet::textLine() const {
  return _ui->_progressText1;
}
QPushButton* ReadToExpmeterSheet::closeButton() const {
  return _ui->_sheetCloseButton;
}
QStackedWidget* ReadToExpmeterSheet::pages() const {
  return _ui->_changeView;
}

}  // namespace app
