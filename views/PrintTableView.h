// The printable value table: a profile's five meter values per ISO speed for one light source
// and metering method, one row per ISO (ISO, centre, CPM, DRM, DRP, CPP); four pages, "1/4" to
// "4/4", cover (continuous, flash) x (incident, reflected). Two sources: a profile read
// through the engine (the single-profile window), or one camera slot of a meter backup read
// from a meter image (the backup viewer).
//
// Filling, profile source: the header texts, setISOStringArray, setPatchParameter,
// setPatchIdentifier (borrowed; the page writes the light source and each row's ISO into it),
// then createTableData(page). Backup source: the header texts, setISOStringArray (the meter
// model's ISO list), setPatchParameter(nullptr), setCameraIndex, setMediaData, then
// createTableData(page). A fixed page (fixTablePrintPage) wins over the argument.
#pragma once

#include "views/PrintPageSupport.h"

#include <QColor>
#include <QStringList>

#include <memory>
#include <vector>

class mediaData;
class QLabel;
class VKRLib_BrivantPatchIdentifier;
class VKRLib_BrivantPatchParameter;
namespace Ui {
class PrintTableView;
}

// One cell of the table: its text, drawn plain, or in the measured style (bold, blue).
struct PrintTableCell {
  QString text;
  bool measured = false;

  PrintTableCell() = default;
  PrintTableCell(QString t, bool m = false) : text(std::move(t)), measured(m) {}
  bool operator==(const PrintTableCell&) const = default;
};
using PrintTableRow = std::vector<PrintTableCell>;

// The grid: a grey header row of column titles and the rows below it, every third row (from
// the first) shaded, all in 5-point text centred in its cell. Cells are as high as the view
// divided by the rows plus the header, as wide as the view divided by the columns.
class ProfilePrintTable : public QWidget {
public:
  explicit ProfilePrintTable(QWidget* parent = nullptr);

  void setTitleStrings(const QStringList& titles) { _titleStrings = titles; }
  const QStringList& titleStrings() const { return _titleStrings; }
  void appendRowContentsStrings(const PrintTableRow& row) { _contentsStrings.push_back(row); }
  void removeAllContentsStrings() { _contentsStrings.clear(); }
  void setContentsStrings(const std::vector<PrintTableRow>& rows) { _contentsStrings = rows; }
  const std::vector<PrintTableRow>& contentsStrings() const { return _contentsStrings; }

  // The cell size for the present size and rows (both zero without titles).
  QSizeF cellSize() const;
  // Where cell (row, column) lies, in unflipped coordinates; row -1 is the header.
  QRectF cellRect(int row, int column) const;
  // The fonts of plain and measured cells and of the titles.
  static QFont plainFont();
  static QFont measuredFont();
  QFont titleFont() const;
  static QColor measuredColor() { return Qt::blue; }
  static QColor headerColor();
  static QColor shadedRowColor();
  // The text size of every cell, in points.
  static constexpr qreal kCellTextSize = 5;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QStringList _titleStrings;
  std::vector<PrintTableRow> _contentsStrings;
};

class PrintTableView : public views::PrintPage {
public:
  explicit PrintTableView(QWidget* parent = nullptr);
  ~PrintTableView() override;

  // The header texts. createTableData reads the profile name back (an empty one leaves the
  // table empty) and writes the source and metering texts of its page.
  void setProfileString(const QString& text);
  void setSourceString(const QString& text);
  void setMeasuringString(const QString& text);
  void setPatchParameter(VKRLib_BrivantPatchParameter* profile) { _patchParam = profile; }
  void setPatchIdentifier(VKRLib_BrivantPatchIdentifier* identifier) {
    _patchIdentifier = identifier;
  }
  void setMeasurementMethod(int method) { _measurementMethod = method; }
  void setISOStringArray(const QStringList& isos) { _isoStringArray = isos; }
  void setMediaData(const mediaData* image) { _mediaData = image; }
  void setCameraIndex(int index) { _cameraIndex = index; }
  // 1 to 4, or 0 for none.
  void fixTablePrintPage(int page) { _pageNum = page; }
  int fixedTablePrintPage() const { return _pageNum; }

  // Fills the table for page 1 to 4 (any other number counts as 1).
  void createTableData(int page);

  ProfilePrintTable* profileTable() const;
  int measurementMethod() const { return _measurementMethod; }
  QString profileText() const;
  QString sourceText() const;
  QString measuringText() const;
  QString pageNumberText() const;
  QLabel* pageNumberLabel() const;

  // The defaults of a hand-typed profile's row that has no values of its own or interpolated.
  static constexpr double kDefaultCPM = -3.5, kDefaultDRM = -2.5, kDefaultDRP = 2.5,
                          kDefaultCPP = 3.5, kDefaultCenter = 0.0;
  // The meter's text of a value that is switched off.
  static constexpr const char* kOffText = "OFF";

private:
  void fillFromProfile(int page, const QString& name);
  void fillFromBackup(int page);
  void setPageTexts(int page);

  std::unique_ptr<Ui::PrintTableView> _ui;
  VKRLib_BrivantPatchParameter* _patchParam = nullptr;
  VKRLib_BrivantPatchIdentifier* _patchIdentifier = nullptr;
  int _measurementMethod = 0;
  QStringList _isoStringArray;
  const mediaData* _mediaData = nullptr;
  int _cameraIndex = 0;
  int _pageNum = 0;
};
