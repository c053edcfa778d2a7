// The print module's side: the desktop's print dialogs, the drawing of a page onto a printer,
// and the entry the programs look up when they load the module (views/PrintModule.h).
#include "views/PrintModule.h"

#include "views/PrintPreviewWindowController.h"

#include "VKRPrintInfo.h"

#include <QPageSetupDialog>
#include <QPainter>
#include <QPicture>
#include <QPrintDialog>
#include <QPrinter>

namespace views {

namespace {

class DesktopPrintDialogs final : public PrintDialogs {
public:
  bool runPrintDialog(QPrinter& printer, QWidget* parent) override {
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    return dialog.exec() == QDialog::Accepted;
  }
  bool runPageSetupDialog(QPrinter& printer, QWidget* parent) override {
    QPageSetupDialog dialog(&printer, parent);
    dialog.setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    return dialog.exec() == QDialog::Accepted;
  }
};

class QtPrintModule final : public PrintModule {
public:
  std::shared_ptr<QPrinter> newPrinter() override {
    return std::make_shared<QPrinter>(QPrinter::HighResolution);
  }
  bool applyTo(const VKRPrintInfo& info, QPrinter& printer) override {
    return info.applyTo(printer);
  }
  void updateFromPrinter(VKRPrintInfo& info, const QPrinter& printer) override {
    info.updateFromPrinter(printer);
  }
  bool printPageTo(QWidget* page, QPrinter& printer, const VKRPrintInfo& info) override {
    return views::printPageTo(page, printer, info);
  }
  PrintDialogs& desktopDialogs() override { return _dialogs; }

private:
  DesktopPrintDialogs _dialogs;
};

}  // namespace

bool printPageTo(QWidget* page, QPrinter& printer, const VKRPrintInfo& printInfo) {
  if (!page || page->width() <= 0 || page->height() <= 0 || printInfo.scalingFactor <= 0)
    return false;
  // Qt paints widgets onto a printer through a bitmap; recorded as a picture first, the page
  // reaches the paper as lines and text. The picture keeps the screen's resolution, and the
  // printer takes the same one, so that the texts keep their sizes when it is played.
  QPicture picture;
  page->ensurePolished();
  page->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
  printer.setResolution(picture.logicalDpiY());
  printer.setFullPage(true);
  // A printer that keeps a resolution of its own gets the page as a bitmap: still in place.
  const bool asPicture = printer.resolution() == picture.logicalDpiY();
  const QRectF paper = printer.paperRect(QPrinter::Point);
  if (paper.width() <= 0 || paper.height() <= 0) return false;
  QPainter painter;
  if (!painter.begin(&printer)) return false;
  const double f = printInfo.scalingFactor;
  const double pointsToDevice = printer.resolution() / 72.0;
  painter.scale(pointsToDevice, pointsToDevice);
  painter.translate((paper.width() - f * page->width()) / 2,
                    (paper.height() - f * page->height()) / 2);
  painter.scale(f, f);
  if (asPicture)
    painter.drawPicture(0, 0, picture);
  else
    page->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
  return painter.end();
}

}  // namespace views

extern "C" __attribute__((visibility("default"))) views::PrintModule* velmora_print_module() {
  static views::QtPrintModule module;
  return &module;
}
