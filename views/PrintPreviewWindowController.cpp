/*
 * Previews a page on a drawn sheet of the chosen paper and prints the same page through the print
 * module. PaperView owns the four pages and scales one of them onto the sheet; the controller
 * picks it by mode and passes on margins and print settings. Mode and margins go in before
 * setPrintInfo(), which lays out and renders the preview from them. Paper sizes and margins are in
 * points, and preview and printout fit the page by the same rule.
 */
#include "views/PrintPreviewWindowController.h"

#include "ui_PrintPreviewWindow.h"

#include "views/PrintGraphView.h"
#include "views/PrintModule.h"
#include "views/PrintMultiGraphView.h"
#include "views/PrintTableView.h"
#include "views/ViewSupport.h"

#include "VKRUtilities.h"
#include "platform/qt/Dismissal.h"
#include "platform/qt/Localize.h"

#include <QPainter>

#include <algorithm>

namespace views {

// Letter and Legal share one pair of margins, in points, and every other paper name gets the
// second pair. Landscape swaps the two values, so the margins turn with the sheet.
PrintMargins calcMarginsByPrintInfo(const VKRPrintInfo& printInfo) {
  const QString paper = printInfo.paperName();
  const bool portrait = printInfo.pageLayout.orientation() == QPageLayout::Portrait;
  if (paper == QLatin1String("Letter") || paper == QLatin1String("Legal"))
    return portrait ? PrintMargins{51, 42} : PrintMargins{42, 51};
  return portrait ? PrintMargins{43, 67} : PrintMargins{67, 43};
}

namespace {

// Without the print module no dialog can be shown: every print and page set-up is
// cancelled (the reason is on the console).
class NoPrintDialogs final : public PrintDialogs {
public:
  bool runPrintDialog(QPrinter&, QWidget*) override { return false; }
  bool runPageSetupDialog(QPrinter&, QWidget*) override { return false; }
};

QSizeF paperSize(const VKRPrintInfo& printInfo) {
  return printInfo.pageLayout.fullRect(QPageLayout::Point).size();
}

}  // namespace

PrintDialogs& desktopPrintDialogs() {
  if (PrintModule* module = printModule()) return module->desktopDialogs();
  static NoPrintDialogs none;
  return none;
}

// The smaller of the two ratios lets the page fit both ways. Paper of 600 by 800 with margins of
// 50 and 100 leaves 500 by 600; a page of 1000 by 1000 gives 0.5 and 0.6, so the scale is 0.5. A
// result of 0 means that there is no page or no room for it.
float printScale(const VKRPrintInfo& printInfo, PrintMargins margins, QSizeF page) {
  const QSizeF paper = paperSize(printInfo);
  const double areaWidth = paper.width() - 2.0 * margins.horizontal;
  const double areaHeight = paper.height() - 2.0 * margins.vertical;
  if (page.width() <= 0 || page.height() <= 0 || areaWidth <= 0 || areaHeight <= 0) return 0;
  return static_cast<float>(std::min(areaWidth / page.width(), areaHeight / page.height()));
}

VKRPrintInfo printSettingsFor(const VKRPrintInfo& stored, PrintMargins margins, QSizeF page) {
  VKRPrintInfo info = stored;
  info.horizontalPagination = VKRPrintInfo::Pagination::Fit;
  info.verticalPagination = VKRPrintInfo::Pagination::Fit;
  info.horizontallyCentered = true;
  info.verticallyCentered = true;
  // Units come first because setMargins() reads its numbers in the layout's units. The minimum
  // margins are cleared before it because QPageLayout, in its standard mode, refuses margins below
  // them.
  info.pageLayout.setUnits(QPageLayout::Point);
  info.pageLayout.setMinimumMargins(QMarginsF());
  info.pageLayout.setMargins(
      QMarginsF(margins.horizontal, margins.vertical, margins.horizontal, margins.vertical));
  // Each print scales its own page; a factor left from an earlier page would enlarge or
  // shrink this one wrongly.
  const float scale = printScale(info, margins, page);
  // printPageTo() refuses a factor of 0, so the default takes its place when nothing fits.
  info.scalingFactor = scale > 0 ? scale : VKRPrintInfo::kDefaultScalingFactor;
  info.allPages = true;
  info.firstPage = 1;
  info.lastPage = 1;
  return info;
}

// Works on a copy of the stored settings, so a cancelled dialog changes nothing. The scale is
// reset before the dialog and again before saving: it belongs to one page's print, and
// printSettingsFor() calculates it anew each time.
bool runPageSetup(QWidget* parent, PrintDialogs& dialogs) {
  PrintModule* print = printModule();
  if (!print) return false;
  VKRPrintInfo info = *VKRUtilities::vkrPrintInfo();
  info.scalingFactor = VKRPrintInfo::kDefaultScalingFactor;
  const std::shared_ptr<QPrinter> printer = print->newPrinter();
  print->applyTo(info, *printer);
  if (!dialogs.runPageSetupDialog(*printer, parent)) return false;
  print->updateFromPrinter(info, *printer);
  info.scalingFactor = VKRPrintInfo::kDefaultScalingFactor;
  return VKRUtilities::saveVKRPrintInfo(info);
}

}  // namespace views

// ----- the canvas -----

PaperView::PaperView(QWidget* parent)
    : QWidget(parent),
      _printTableView(std::make_unique<PrintTableView>()),
      _printGraphView(std::make_unique<PrintGraphView>()),
      _printMultiCameraGraphView(std::make_unique<PrintMultiCameraGraphView>()),
      _printMultiISOGraphView(std::make_unique<PrintMultiISOGraphView>()),
      _printGraphImage(_printGraphView->size(), QImage::Format_ARGB32_Premultiplied) {
  _printGraphImage.fill(Qt::transparent);
}

PaperView::~PaperView() = default;

QColor PaperView::backgroundColor() {
  return QColor::fromRgbF(1.0f / 3, 1.0f / 3, 1.0f / 3);
}

// An unknown mode falls to the graph page, so the result is never null. PaperView keeps ownership.
QWidget* PaperView::pageForMode(int mode) const {
  switch (mode) {
    case PrintPreviewWindowController::kTableMode:
      return _printTableView.get();
    case PrintPreviewWindowController::kMultiCameraMode:
      return _printMultiCameraGraphView.get();
    case PrintPreviewWindowController::kMultiISOMode:
      return _printMultiISOGraphView.get();
    default:
      return _printGraphView.get();
  }
}

void PaperView::clearGeometry() {
  _previewPaperRect = QRectF();
  _previewPageRect = QRectF();
  _printGraphImageRect = QRectF();
  _scale = 0;
  _hasPaper = false;
}

void PaperView::calcPreviewArea() {
  const float paperWidth = static_cast<float>(_paperRect.width());
  const float paperHeight = static_cast<float>(_paperRect.height());
  const float freeWidth = static_cast<float>(width()) - 2 * kPaperInset;
  const float freeHeight = static_cast<float>(height()) - 2 * kPaperInset;
  // No paper, or a canvas with no room for one: nothing to scale, nothing drawn.
  if (paperWidth <= 0 || paperHeight <= 0 || freeWidth <= 0 || freeHeight <= 0) {
    const bool had = _hasPaper;
    clearGeometry();
    if (had) update();
    return;
  }
  // s is paper points per canvas pixel, the larger ratio so that the sheet fits both ways. Paper
  // of 600 by 800 in a free space of 300 by 200 gives 2 and 4, so s is 4 and the sheet is drawn
  // 150 by 200; a margin of 40 points becomes 10 pixels.
  const float s = std::max(paperWidth / freeWidth, paperHeight / freeHeight);
  const float w = paperWidth / s, h = paperHeight / s;
  _scale = s;
  _previewPaperRect = QRectF((width() - w) / 2.0f, (height() - h) / 2.0f, w, h);
  const float areaWidth = (paperWidth - 2 * _hMargin) / s;
  const float areaHeight = (paperHeight - 2 * _vMargin) / s;
  _previewPageRect =
      QRectF(static_cast<float>(_previewPaperRect.x()) + _hMargin / s,
             static_cast<float>(_previewPaperRect.y()) + _vMargin / s, areaWidth, areaHeight);
  _hasPaper = true;

  QWidget* page = pageForMode(_previewMode);
  const int pw = page->width(), ph = page->height();
  // Margins that leave no page area, or a page without size, give no picture.
  if (areaWidth <= 0 || areaHeight <= 0 || pw <= 0 || ph <= 0) {
    _printGraphImageRect = QRectF();
    update();
    return;
  }
  // This is the fit of printScale() divided by s, so with the same margins the page takes the same
  // share of the sheet as on the printout.
  const float f = std::min(areaWidth / static_cast<float>(pw), areaHeight / static_cast<float>(ph));
  const float iw = f * static_cast<float>(pw), ih = f * static_cast<float>(ph);
  _printGraphImageRect = QRectF(static_cast<float>(_previewPaperRect.x()) + (w - iw) / 2,
                                static_cast<float>(_previewPaperRect.y()) + (h - ih) / 2, iw, ih);

  // The page is rendered once at its own size; the canvas only scales the picture.
  QImage picture(pw, ph, QImage::Format_ARGB32_Premultiplied);
  // A new QImage starts with undefined pixels.
  picture.fill(Qt::white);
  page->ensurePolished();
  page->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
  _printGraphImage = std::move(picture);
  ++_renderCount;
  update();
}

void PaperView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), backgroundColor());
  if (_previewPaperRect.width() <= 0 || _previewPaperRect.height() <= 0) return;
  views::unflip(painter, height());
  painter.fillRect(_previewPaperRect, Qt::white);
  painter.setPen(QPen(Qt::black, 1));
  painter.setBrush(Qt::NoBrush);
  // A pen one pixel wide covers half a pixel on each side of its line; the inset keeps the frame
  // within the sheet.
  painter.drawRect(_previewPaperRect.adjusted(0.5, 0.5, -0.5, -0.5));
  if (_printGraphImageRect.width() > 0 && _printGraphImageRect.height() > 0 &&
      !_printGraphImage.isNull()) {
    // The picture is stored top row first; drawn upright into the unflipped rectangle.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // Drops the transform set by unflip(); the rectangle is converted by fromUnflipped() instead,
    // which keeps the picture on the sheet drawn above.
    painter.resetTransform();
    painter.drawImage(views::fromUnflipped(_printGraphImageRect, height()), _printGraphImage);
  }
}

void PaperView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // A new size places the paper anew and renders the page again.
  if (_paperRect.width() > 0 && _paperRect.height() > 0) calcPreviewArea();
}

// ----- the controller -----

namespace {
// The code its close button ends the preview with.
constexpr int kClosedCode = 1;
}  // namespace

PrintPreviewWindowController::PrintPreviewWindowController(QWidget* parent)
    : _window(std::make_unique<QDialog>(parent)), _ui(std::make_unique<Ui::PrintPreviewWindow>()) {
  _ui->setupUi(_window.get());
  platform::localize(_window.get());
  _ui->_helpButton->hide();
  QObject::connect(_ui->_closeButton, &QPushButton::clicked, _window.get(),
                   [window = _window.get()] { window->done(kClosedCode); });
  // Escape and the close box are its close button.
  platform::setDismissButton(*_window, _ui->_closeButton);
  QObject::connect(_ui->_helpButton, &QPushButton::clicked, this, [this] { showHelpPDF(); });
}

PrintPreviewWindowController::~PrintPreviewWindowController() = default;

void PrintPreviewWindowController::setPreviewMode(int mode) {
  paperView()->setPreviewMode(mode);
}

void PrintPreviewWindowController::setMarginHorizontal(float horizontal, float vertical) {
  paperView()->setMarginHorizontal(horizontal, vertical);
}

// Null is stored but leaves the last preview in place. The paper size must be set before
// calcPreviewArea(), which scales it to the canvas.
void PrintPreviewWindowController::setPrintInfo(std::shared_ptr<VKRPrintInfo> printInfo) {
  _printInfo = std::move(printInfo);
  if (!_printInfo) return;
  PaperView* paper = paperView();
  paper->setPaperSize(_printInfo->pageLayout.fullRect(QPageLayout::Point).size());
  paper->setImagablePageBounds(_printInfo->pageLayout.paintRect(QPageLayout::Point));
  paper->calcPreviewArea();
}

void PrintPreviewWindowController::fixTablePrintPage(int page) {
  printTableView()->fixTablePrintPage(page);
}

PaperView* PrintPreviewWindowController::paperView() const {
  return _ui->_paperView;
}
PrintTableView* PrintPreviewWindowController::printTableView() const {
  return paperView()->printTableView();
}
PrintGraphView* PrintPreviewWindowController::printGraphView() const {
  return paperView()->printGraphView();
}
PrintMultiCameraGraphView* PrintPreviewWindowController::printMultiCameraGraphView() const {
  return paperView()->printMultiCameraGraphView();
}
PrintMultiISOGraphView* PrintPreviewWindowController::printMultiISOGraphView() const {
  return paperView()->printMultiISOGraphView();
}

void PrintPreviewWindowController::runModal() {
  _window->setWindowModality(Qt::ApplicationModal);
  _window->exec();
}

// The button shows only while there is an action to run; an empty function hides it again.
void PrintPreviewWindowController::setHelpAction(std::function<void()> action) {
  _helpAction = std::move(action);
  _ui->_helpButton->setVisible(static_cast<bool>(_helpAction));
}

void PrintPreviewWindowController::showHelpPDF() {
  if (_helpAction) _helpAction();
}

// The page must hold its content by now: setPrintInfo() renders it into a picture, so a later
// change shows only after calcPreviewArea() runs again. The call returns once the window is
// closed.
void PrintPreviewWindowController::preview(int mode) {
  const std::shared_ptr<VKRPrintInfo> stored = VKRUtilities::vkrPrintInfo();
  const views::PrintMargins margins = views::calcMarginsByPrintInfo(*stored);
  setPreviewMode(mode);
  setMarginHorizontal(margins.horizontal, margins.vertical);
  setPrintInfo(stored);
  runModal();
}

// Prepares the settings twice: first for the stored paper, so the dialog opens with them, then for
// the paper chosen in it. The preview is brought to the final settings before printing starts.
bool PrintPreviewWindowController::printPage(int mode, QWidget* parent,
                                             views::PrintDialogs& dialogs) {
  views::PrintModule* print = views::printModule();
  if (!print) return false;
  QWidget* page = paperView()->pageForMode(mode);
  const VKRPrintInfo stored = *VKRUtilities::vkrPrintInfo();
  VKRPrintInfo info =
      views::printSettingsFor(stored, views::calcMarginsByPrintInfo(stored), page->size());
  const std::shared_ptr<QPrinter> printer = print->newPrinter();
  print->applyTo(info, *printer);
  // Cancelling returns before the preview or the stored settings are touched.
  if (!dialogs.runPrintDialog(*printer, parent)) return false;
  // The dialog may have changed the paper: margins and scale follow the paper printed on.
  print->updateFromPrinter(info, *printer);
  const views::PrintMargins margins = views::calcMarginsByPrintInfo(info);
  // If Letter was stored and A4 is chosen, the margins and scale of the first pass do not suit the
  // sheet; calculating from info replaces them.
  info = views::printSettingsFor(info, margins, page->size());
  setPreviewMode(mode);
  setMarginHorizontal(margins.horizontal, margins.vertical);
  setPrintInfo(std::make_shared<VKRPrintInfo>(info));
  // A failed print saves nothing, so the next one starts from the earlier settings. After a
  // printed page the answer is that of saving.
  if (!print->printPageTo(page, *printer, info)) return false;
  return VKRUtilities::saveVKRPrintInfo(info);
}
