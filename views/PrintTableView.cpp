/*
 * Fills and draws one printed page of meter values. createTableData settles the page number,
 * empties the grid and hands over to one of two fillers; a profile wins over a backup image when
 * both are set. Each filler turns the page number into light source, method and texts through
 * pageKind, then appends one row of six cells per ISO speed to the grid. The grid keeps only texts
 * and flags: sizes and positions are worked out from the present rows when it paints, so changed
 * rows need no layout step.
 */
#include "views/PrintTableView.h"

#include "ui_PrintTableView.h"

#include "views/ViewSupport.h"

#include "VKRLib_BrivantPatchParameter.h"
#include "cppstring_additions.h"
#include "mediaData.h"
#include "platform/Strings.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QPaintEvent>

#include <optional>

namespace {

QString localized(const char* id) {
  return QString::fromStdString(platform::localizedString(id));
}

// The text IDs and engine values of one page.
struct PageKind {
  int page;
  int sourceLight;  // 0 continuous, 1 flash
  int method;       // 0 incident, 1 reflected
  const char* sourceId;
  const char* measuringId;
  int section;  // the meter image's section of the page
};

// The default branch serves page 1 and every number outside 1 to 4. The page is returned with the
// rest, so a request for page 7 fills the table as page 1 and its label reads "1/4".
PageKind pageKind(int page) {
  switch (page) {
    case 2:
      return {2, 0, 1, "00106", "00110", mediaData::reflectionRegular};
    case 3:
      return {3, 1, 0, "00107", "00109", mediaData::IncidenceFlash};
    case 4:
      return {4, 1, 1, "00107", "00110", mediaData::reflectionFlash};
    default:
      return {1, 0, 0, "00106", "00109", mediaData::IncidenceRegular};
  }
}

// The row text of a value: "+" above 0, and for CPM and DRM no "-0.0".
QString rowValue(double value, bool minusZeroClean) {
  const QString text = views::signedPrintValue(value);
  return minusZeroClean ? views::getMinusValueString(text) : text;
}

// A missing text is not off; it goes on to count as a number. The comparison ignores case, so
// "off" matches too.
bool isOff(const std::optional<std::string>& text) {
  return text && QString::fromStdString(*text).compare(QLatin1String(PrintTableView::kOffText),
                                                       Qt::CaseInsensitive) == 0;
}

}  // namespace

// ----- the grid -----

ProfilePrintTable::ProfilePrintTable(QWidget* parent) : QWidget(parent) {}

QFont ProfilePrintTable::plainFont() {
  QFont font(QApplication::font().family());
  // The size is set in pixels, so the text follows the painter's scale and not the resolution of
  // the screen or printer. setPixelSize takes whole numbers; a fractional constant would be cut.
  font.setPixelSize(static_cast<int>(kCellTextSize));
  return font;
}

QFont ProfilePrintTable::measuredFont() {
  QFont font = plainFont();
  font.setBold(true);
  return font;
}

QFont ProfilePrintTable::titleFont() const {
  QFont font = plainFont();
  // When text "00000" reads "ENG", the title letters stand 0.3 closer together, which makes the
  // titles narrower in columns of fixed width.
  if (localized("00000") == QLatin1String("ENG"))
    font.setLetterSpacing(QFont::AbsoluteSpacing, -0.3);
  return font;
}

QColor ProfilePrintTable::headerColor() {
  return QColor::fromRgbF(2.0f / 3, 2.0f / 3, 2.0f / 3);
}
QColor ProfilePrintTable::shadedRowColor() {
  return QColor::fromRgbF(0.85f, 0.85f, 0.85f);
}

QSizeF ProfilePrintTable::cellSize() const {
  if (_titleStrings.isEmpty()) return {};
  const float n = static_cast<float>(_titleStrings.size());
  const float r = static_cast<float>(_contentsStrings.size());
  // The added 1 is the header: a grid 300 wide and 120 high with 6 titles and 5 rows has cells of
  // 50 by 20.
  return {static_cast<float>(width()) / n, static_cast<float>(height()) / (r + 1)};
}

QRectF ProfilePrintTable::cellRect(int row, int column) const {
  const QSizeF cell = cellSize();
  const int r = static_cast<int>(_contentsStrings.size());
  // The header (row -1) is the top row; row j lies r - 1 - j cells up from the bottom.
  const qreal y = (r - 1 - row) * cell.height();
  // With 5 rows of height 20, the header gets y = (5 - 1 + 1) * 20 = 100, row 0 gets 80 and row 4
  // gets 0.
  return {column * cell.width(), y, cell.width(), cell.height()};
}

void ProfilePrintTable::paintEvent(QPaintEvent* event) {
  if (_titleStrings.isEmpty()) return;
  const QSizeF cell = cellSize();
  if (cell.width() <= 0 || cell.height() <= 0) return;
  QPainter painter(this);
  // From here on y runs upwards, as cellRect counts it.
  views::unflip(painter, height());

  const auto frame = [&](const QRectF& r, qreal width) {
    painter.setPen(QPen(Qt::black, width));
    painter.setBrush(Qt::NoBrush);
    // A pen draws half its width on each side of the line. Moving the rectangle in by that half
    // keeps the frame inside its own cell, where the fill of a neighbour painted later cannot
    // cover it.
    const qreal in = width / 2;
    painter.drawRect(r.adjusted(in, in, -in, -in));
  };
  const auto centred = [&](const QRectF& r, const QString& text, const QFont& font,
                           const QColor& color) {
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(color);
    const qreal x = r.x() + (r.width() - metrics.horizontalAdvance(text)) / 2;
    // This y is the bottom of the centred text box; adding the descent lifts it to the baseline.
    // In a cell 20 high, text 6 high with a descent of 1 starts at 7 and has its baseline at 8.
    const qreal y = r.y() + (r.height() - metrics.height()) / 2;
    views::drawTextAt(painter, QPointF(x, y + metrics.descent()), text);
  };

  const QFont title = titleFont();
  for (int i = 0; i < _titleStrings.size(); ++i) {
    const QRectF r = cellRect(-1, i);
    painter.fillRect(r, headerColor());
    frame(r, 0.3);
    centred(r, _titleStrings[i], title, Qt::black);
  }
  const QFont plain = plainFont();
  const QFont measured = measuredFont();
  for (std::size_t j = 0; j < _contentsStrings.size(); ++j) {
    const PrintTableRow& row = _contentsStrings[j];
    for (std::size_t i = 0; i < row.size(); ++i) {
      const QRectF r = cellRect(static_cast<int>(j), static_cast<int>(i));
      // Rows 0, 3, 6 and so on are shaded. The fill comes before frame and text, which it would
      // otherwise hide.
      if (j % 3 == 0) painter.fillRect(r, shadedRowColor());
      frame(r, 0.3);
      const PrintTableCell& c = row[i];
      centred(r, c.text, c.measured ? measured : plain, c.measured ? measuredColor() : Qt::black);
    }
  }
  const QRect dirty = event->rect();
  frame(views::fromUnflipped(QRectF(dirty), height()), 1.0);
}

// ----- the page -----

PrintTableView::PrintTableView(QWidget* parent)
    : PrintPage(parent), _ui(std::make_unique<Ui::PrintTableView>()) {
  _ui->setupUi(this);
  finishInterface();
  // The table widget exists only after setupUi. These six titles fix the column count, so the
  // fillers must build rows of six cells in the same order.
  _ui->_profileTable->setTitleStrings({localized("00114"), localized("00146"), localized("00122"),
                                       localized("00121"), localized("00119"), localized("00118")});
}

PrintTableView::~PrintTableView() = default;

void PrintTableView::setProfileString(const QString& text) {
  _ui->_profileContentTF->setText(text);
}
void PrintTableView::setSourceString(const QString& text) {
  _ui->_sourceContentTF->setText(text);
}
void PrintTableView::setMeasuringString(const QString& text) {
  _ui->_measuringContentTF->setText(text);
}

ProfilePrintTable* PrintTableView::profileTable() const {
  return _ui->_profileTable;
}
QString PrintTableView::profileText() const {
  return _ui->_profileContentTF->text();
}
QString PrintTableView::sourceText() const {
  return _ui->_sourceContentTF->text();
}
QString PrintTableView::measuringText() const {
  return _ui->_measuringContentTF->text();
}
QString PrintTableView::pageNumberText() const {
  return _ui->_pageNumberTF->text();
}
QLabel* PrintTableView::pageNumberLabel() const {
  return _ui->_pageNumberTF;
}

void PrintTableView::setPageTexts(int page) {
  const PageKind kind = pageKind(page);
  _ui->_sourceContentTF->setText(localized(kind.sourceId));
  _ui->_measuringContentTF->setText(localized(kind.measuringId));
  // The number comes from the resolved kind and not from the argument, so the label agrees with
  // the two texts above it.
  _ui->_pageNumberTF->setText(QString::number(kind.page) + QStringLiteral("/4"));
}

void PrintTableView::createTableData(int page) {
  const int used = _pageNum != 0 ? _pageNum : page;
  // Rows are only ever appended by the fillers, so a second call would double the table without
  // this. update() merely queues the paint, and the rows added below are in place when it runs.
  _ui->_profileTable->removeAllContentsStrings();
  _ui->_profileTable->update();
  const QString name = profileText();
  if (name.isEmpty()) {
    // Without a profile the page shows no page of one.
    _ui->_pageNumberTF->clear();
    return;
  }
  if (_patchParam)
    fillFromProfile(used, name);
  else if (_mediaData)
    fillFromBackup(used);
}

void PrintTableView::fillFromProfile(int page, const QString& name) {
  const PageKind kind = pageKind(page);
  if (!_patchIdentifier) return;
  _patchIdentifier->SetSourceLight(kind.sourceLight);
  _measurementMethod = kind.method;
  setPageTexts(page);
  const bool builtIn = views::isBuiltInProfileName(name);

  for (const QString& iso : _isoStringArray) {
    // The engine looks values up by the identifier, so the ISO must be set before the copy is
    // taken. The borrowed identifier is left holding the last ISO of the list.
    _patchIdentifier->SetISOSpeed(cppstring_additions::plainIntValue(iso));
    const VKRLib_BrivantPatchIdentifier id = *_patchIdentifier;
    VKRLib_Vector2 cpm, drm, drp, cpp, center;
    double centre = 0;
    bool measured = true, known = false;
    if (_patchParam->profileClass == 0) {
      VKRLib_CurveSet curves;
      // For this class the curves decide where the values come from: measured ones first, then
      // calculated ones. The curves themselves are not used further.
      if (_patchParam->GetComponent(id, kind.method, &curves, nullptr) == 0) {
        known = _patchParam->GetExpMeterValue(id, kind.method, &cpm, &drm, &drp, &cpp, &center,
                                              &centre) == 0;
      } else if (_patchParam->GetCalcComponent(id, kind.method, &curves) == 0) {
        measured = false;
        known = _patchParam->GetCalcExpMeterValue(id, kind.method, &cpm, &drm, &drp, &cpp, &center,
                                                  &centre) == 0;
      }
    } else if (_patchParam->GetExpMeterValue(id, kind.method, &cpm, &drm, &drp, &cpp, &centre) ==
               0) {
      known = true;
    } else {
      measured = false;
      known = true;
      if (_patchParam->GetCalcExpMeterValue(id, kind.method, &cpm, &drm, &drp, &cpp, &centre) !=
          0) {
        // Neither measured nor calculated values were found, so the row gets the fixed defaults;
        // rows of this class therefore have numbers in every case.
        cpm.x = kDefaultCPM;
        drm.x = kDefaultDRM;
        drp.x = kDefaultDRP;
        cpp.x = kDefaultCPP;
        centre = kDefaultCenter;
      }
    }
    PrintTableRow row{PrintTableCell(iso, measured && !builtIn)};
    if (known) {
      // Columns run centre, CPM, DRM, DRP, CPP, while the engine returns the centre last. Only the
      // x parts are printed.
      row.insert(row.end(), {rowValue(centre, false), rowValue(cpm.x, true), rowValue(drm.x, true),
                             rowValue(drp.x, false), rowValue(cpp.x, false)});
    } else {
      // A row without values keeps its ISO and gets five blank cells, so it still has six.
      row.resize(6);
    }
    _ui->_profileTable->appendRowContentsStrings(row);
  }
}

void PrintTableView::fillFromBackup(int page) {
  const PageKind kind = pageKind(page);
  // Slots count from 1 and camera indexes from 0: index 2 reads slot 3. An index out of range
  // falls back to slot 1.
  const int slot = _cameraIndex >= 0 && _cameraIndex < mediaData::kSlotCount ? _cameraIndex + 1 : 1;
  const std::optional<mediaData::ISOValueList> list = _mediaData->getCM_Section(slot, kind.section);
  setPageTexts(page);

  // Starts as the full ISO list and loses each ISO the backup has a block for; what remains is
  // printed as zero rows. If the section cannot be read, that is the whole list.
  QStringList toShow = _isoStringArray;
  if (list) {
    for (const mediaData::ISOValueBlock& block : *list) {
      const auto text = [&block](const char* key) -> std::optional<std::string> {
        const auto it = block.find(key);
        return it == block.end() ? std::nullopt : std::optional<std::string>(it->second);
      };
      // A number of the block read as the meter writes it; a missing value or one that is
      // no number counts as 0.
      const auto number = [&text](const char* key) -> float {
        const auto t = text(key);
        return t ? cppstring_additions::plainFloatValue(QString::fromStdString(*t)) : 0.0f;
      };
      // A value the meter holds as switched off prints as such, never as a number; in a sum
      // a partner that is off counts as 0, as the backup viewer shows it.
      const auto cell = [&](const char* key, const char* partner, bool minusZeroClean) {
        if (isOff(text(key))) return QString::fromLatin1(kOffText);
        float value = number(key);
        // The outer values are stored relative to the inner ones. With "2" at -1.0 and "3" at -2.5
        // the CPM cell shows -3.5; with "3" off it shows -1.0.
        if (partner && !isOff(text(partner))) value += number(partner);
        return rowValue(value, minusZeroClean);
      };
      const QString iso = QString::fromStdString(text("0").value_or(std::string()));
      // Plain texts convert to cells without the measured flag, so backup rows are drawn in the
      // plain style throughout.
      _ui->_profileTable->appendRowContentsStrings(
          {PrintTableCell(iso), cell("1", nullptr, false), cell("2", "3", true),
           cell("3", nullptr, true), cell("4", nullptr, false), cell("5", "4", false)});
      // Block rows come first, in the order of the backup, and the rest follow in list order: ISOs
      // 100, 200, 400 with one block for 200 print as 200, 100, 400. A block whose ISO is not in
      // the list is printed all the same.
      toShow.removeOne(iso);
    }
  }
  const QString zero = views::printValue(0.0);
  for (const QString& iso : toShow)
    _ui->_profileTable->appendRowContentsStrings(
        {PrintTableCell(iso), zero, zero, zero, zero, zero});
}
