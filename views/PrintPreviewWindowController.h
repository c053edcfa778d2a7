// The print preview: one printable page on a sheet of paper drawn to scale, inside the margins
// printing will use, and the printing of that page.
//
// The controller holds the four printable pages (value table, single-profile graph,
// multi-profile graph, multi-ISO graph) for its whole life; a window that prints keeps one
// controller and fills its pages through the accessors. A preview, in this order:
//
//   fill the page (for the table: fixTablePrintPage(p), then createTableData(p));
//   setPreviewMode(mode); setMarginHorizontal(h, v);
//   setPrintInfo(VKRUtilities::vkrPrintInfo());   // renders the page once
//   runModal();                                   // returns when the window closes
//
// A print fills the page the same way and calls printPage(mode, window), which shows the
// print dialog and prints the page itself, not the preview.
#pragma once

#include "VKRPrintInfo.h"

#include <QDialog>
#include <QImage>
#include <QRectF>

#include <functional>
#include <memory>

class PrintGraphView;
class PrintMultiCameraGraphView;
class PrintMultiISOGraphView;
class PrintTableView;
class QPrinter;
namespace Ui {
class PrintPreviewWindow;
}

namespace views {

// The paper's margins as the printing windows choose them: by the paper's name and
// orientation, in points.
struct PrintMargins {
  float horizontal = 0;  // left and right
  float vertical = 0;    // top and bottom
};
PrintMargins calcMarginsByPrintInfo(const VKRPrintInfo& printInfo);

// The print and page set-up dialogs. The desktop's are QPrintDialog and QPageSetupDialog;
// tests answer in their place.
class PrintDialogs {
public:
  virtual ~PrintDialogs() = default;
  // Lets the user choose printer and options on the printer; false when cancelled.
  virtual bool runPrintDialog(QPrinter& printer, QWidget* parent) = 0;
  // Lets the user choose paper, orientation and margins on the printer; false when cancelled.
  virtual bool runPageSetupDialog(QPrinter& printer, QWidget* parent) = 0;
};
// The desktop's dialogs, modal to the parent window.
PrintDialogs& desktopPrintDialogs();

// How much a page of that size is scaled to fill the paper inside the margins: the smaller of
// the two quotients, whether above or below 1. 0 when the page or the area has no size.
float printScale(const VKRPrintInfo& printInfo, PrintMargins margins, QSizeF page);
// The settings a print of the page uses: fit pagination, centred both ways, the margins, and
// the page's own scale (never the one of an earlier print).
VKRPrintInfo printSettingsFor(const VKRPrintInfo& stored, PrintMargins margins, QSizeF page);
// Draws the page onto one sheet of the printer, scaled by the settings' factor and centred on
// the paper. False when the printer cannot be drawn on or the geometry has no size.
bool printPageTo(QWidget* page, QPrinter& printer, const VKRPrintInfo& printInfo);
// Page set-up: the stored settings (scaling 1.0) in the set-up dialog; on OK they are stored
// again, scaling 1.0. False when cancelled or when they could not be stored.
bool runPageSetup(QWidget* parent, PrintDialogs& dialogs = desktopPrintDialogs());

}  // namespace views

// The canvas of the preview: dark grey, the paper white with a black frame, the page's cached
// picture inside. Geometry is kept in unflipped coordinates (y up, origin bottom-left).
class PaperView : public QWidget {
public:
  explicit PaperView(QWidget* parent = nullptr);
  ~PaperView() override;

  void setPaperSize(QSizeF size) { _paperRect = QRectF(QPointF(0, 0), size); }
  void setImagablePageBounds(const QRectF& bounds) { _imagableRect = bounds; }
  void setPreviewMode(int mode) { _previewMode = mode; }
  void setMarginHorizontal(float horizontal, float vertical) {
    _hMargin = horizontal;
    _vMargin = vertical;
  }
  // Recomputes the paper, page area and picture rectangles from the present size and renders
  // the page of the present mode once. Without paper, on a canvas too small to hold one, or
  // with margins that leave no page area, the preview shows no paper and nothing is rendered.
  void calcPreviewArea();

  PrintTableView* printTableView() const { return _printTableView.get(); }
  PrintGraphView* printGraphView() const { return _printGraphView.get(); }
  PrintMultiCameraGraphView* printMultiCameraGraphView() const {
    return _printMultiCameraGraphView.get();
  }
  PrintMultiISOGraphView* printMultiISOGraphView() const { return _printMultiISOGraphView.get(); }
  // The page of a mode: 0 table, 2 several profiles, 3 several ISOs, any other the single
  // graph.
  QWidget* pageForMode(int mode) const;

  int previewMode() const { return _previewMode; }
  float hMargin() const { return _hMargin; }
  float vMargin() const { return _vMargin; }
  QRectF paperRect() const { return _paperRect; }
  QRectF imagablePageBounds() const { return _imagableRect; }
  float previewScale() const { return _scale; }
  QRectF previewPaperRect() const { return _previewPaperRect; }
  QRectF previewPageRect() const { return _previewPageRect; }
  QRectF printGraphImageRect() const { return _printGraphImageRect; }
  const QImage& printGraphImage() const { return _printGraphImage; }
  // How many times a page was rendered.
  int renderCount() const { return _renderCount; }

  // The canvas keeps this much room free on every side of the paper, in points.
  static constexpr float kPaperInset = 2;
  static QColor backgroundColor();

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  void clearGeometry();

  std::unique_ptr<PrintTableView> _printTableView;
  std::unique_ptr<PrintGraphView> _printGraphView;
  std::unique_ptr<PrintMultiCameraGraphView> _printMultiCameraGraphView;
  std::unique_ptr<PrintMultiISOGraphView> _printMultiISOGraphView;
  QRectF _paperRect, _imagableRect, _previewPaperRect, _previewPageRect, _printGraphImageRect;
  QImage _printGraphImage;
  int _previewMode = 1;
  float _hMargin = 0, _vMargin = 0;
  float _scale = 0;
  int _renderCount = 0;
  bool _hasPaper = false;
};

class PrintPreviewWindowController : public QObject {
public:
  explicit PrintPreviewWindowController(QWidget* parent = nullptr);
  ~PrintPreviewWindowController() override;

  // Preview modes.
  static constexpr int kTableMode = 0;
  static constexpr int kGraphMode = 1;
  static constexpr int kMultiCameraMode = 2;
  static constexpr int kMultiISOMode = 3;

  // Stored for the next rendering; nothing is rendered now.
  void setPreviewMode(int mode);
  void setMarginHorizontal(float horizontal, float vertical);
  // Keeps the settings and renders the page of the present mode on their paper. None only
  // forgets the settings held; the preview keeps its picture.
  void setPrintInfo(std::shared_ptr<VKRPrintInfo> printInfo);
  const std::shared_ptr<VKRPrintInfo>& printInfo() const { return _printInfo; }
  // The value table's fixed page, 1 to 4, or 0 for none.
  void fixTablePrintPage(int page);

  PrintTableView* printTableView() const;
  PrintGraphView* printGraphView() const;
  PrintMultiCameraGraphView* printMultiCameraGraphView() const;
  PrintMultiISOGraphView* printMultiISOGraphView() const;
  PaperView* paperView() const;
  QDialog* window() const { return _window.get(); }

  // Shows the window and runs it modally until it is closed, by any means.
  void runModal();
  // The help button; without an action set the button is hidden.
  void setHelpAction(std::function<void()> action);
  void showHelpPDF();

  // Prints the page of the mode, filled beforehand: the stored settings with the margins of
  // their paper, the page's own scale, fit and centred; the print dialog (modal to the
  // parent); then the page itself onto the printer. The settings then go to the preview, and
  // after a successful print they are stored (without any scaling). False when cancelled or
  // when printing failed; nothing is stored then.
  bool printPage(int mode, QWidget* parent, views::PrintDialogs& dialogs);
  bool printPage(int mode, QWidget* parent) {
    return printPage(mode, parent, views::desktopPrintDialogs());
  }

private:
  std::unique_ptr<QDialog> _window;
  std::unique_ptr<Ui::PrintPreviewWindow> _ui;
  std::shared_ptr<VKRPrintInfo> _printInfo;
  std::function<void()> _helpAction;
};
