/*
 * Shows one section of a backup image as a table and prints it. The pop-ups give a slot and a
 * section number, loadData copies that section from the image into _dataList, and reloadTable
 * formats the copy into cells. The window is built on first use through window() or ui(), so the
 * target and the rows can be set before a widget exists. Printing takes its labels from the
 * pop-ups and its data from the image, not from _dataList.
 */
#include "meterflows/BackUpDataSource.h"

#include "ui_BackUpCheckWindow.h"

#include "VKRUtilities.h"
#include "platform/qt/Dismissal.h"
#include "platform/qt/Localize.h"
#include "views/PrintPreviewWindowController.h"
#include "views/PrintTableView.h"

#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>

#include <cmath>
#include <filesystem>

namespace app {

namespace {

constexpr int kCameraItems = mediaData::kSlotCount;
// Every third row (from the first) is shaded.
const QColor kShadedRow = QColor::fromRgbF(0.9, 0.9, 0.9, 1.0);

// A missing key gives an empty string, which number() then counts as 0.
std::string valueOf(const mediaData::ISOValueBlock& block, const char* key) {
  const auto it = block.find(key);
  return it == block.end() ? std::string() : it->second;
}

// "OFF" and text that does not parse count as 0, so in a sum the other term stands alone. QString
// parses in the C locale: the decimal mark is a point whatever the user's locale.
double number(const std::string& text) {
  if (text == "OFF") return 0;
  bool ok = false;
  const double v = QString::fromStdString(text).toDouble(&ok);
  return ok ? v : 0;
}

}  // namespace

const char* const BackUpDataSource::kColumnIdentifiers[6] = {"ISO", "Center", "CPM",
                                                             "DRM", "DRP",    "CPP"};

BackUpDataSource::BackUpDataSource(mediaData& backUp, QWidget* parent)
    : _mediaData(backUp), _parent(parent) {
  // The window's pop-ups start on the first slot and its first section; the section is read
  // as their choice would read it.
  _targetLightType = 0;
  _targetCameraNo = 1;
  // Runs before the defaults are written below, so _dataList keeps what the image held on entry.
  // If no section could be read, the table stays empty and printing stays disabled.
  loadData();
  _mediaData.createAllData(mediaData::defaultValueTexts());
}

BackUpDataSource::~BackUpDataSource() {
  // Gone already when the window it belongs to has been destroyed.
  delete _backUpWindow.data();
}

QDialog* BackUpDataSource::window() const {
  if (!_ui) makeWindow();
  return _backUpWindow;
}

Ui::BackUpCheckWindow& BackUpDataSource::ui() const {
  if (!_ui) makeWindow();
  return *_ui;
}

// Const because the const accessors build the window on demand; the cast lets the connections call
// non-const members. _ui has to be set before reloadTable, which returns at once without it.
void BackUpDataSource::makeWindow() const {
  auto* self = const_cast<BackUpDataSource*>(this);
  _backUpWindow = new QDialog(_parent);
  _ui = std::make_unique<Ui::BackUpCheckWindow>();
  _ui->setupUi(_backUpWindow);
  // One blank entry per slot; setFilePath fills in the names later.
  for (int i = 0; i < kCameraItems; ++i) _ui->_cameraPopUpButton->addItem(QString());
  platform::localize(_backUpWindow);
  _ui->_backUpTableView->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  _ui->_backUpTableView->verticalHeader()->hide();
  // loadData may have run before the window existed, so its result is picked up from _printable
  // here.
  _ui->_printPreviewButton->setEnabled(_printable);
  _ui->_printButton->setEnabled(_printable);
  self->reloadTable();

  // QComboBox emits activated only for a choice by the user, so the setCurrentIndex calls in this
  // class start no reload.
  connect(_ui->_cameraPopUpButton, &QComboBox::activated, self,
          [self] { self->updateTargetCamera(); });
  connect(_ui->_sourcePopUpButton, &QComboBox::activated, self,
          [self] { self->updateTargetSettings(); });
  connect(_ui->_measuringPopUpButton, &QComboBox::activated, self,
          [self] { self->updateTargetSettings(); });
  connect(_ui->_returnMainButton, &QPushButton::clicked, self, [self] { self->returnToMain(); });
  // Escape and the close box are its return button.
  platform::setDismissButton(*_backUpWindow, _ui->_returnMainButton);
  connect(_ui->_pageSetUpButton, &QPushButton::clicked, self, [self] { self->pageSetUp(); });
  connect(_ui->_printPreviewButton, &QPushButton::clicked, self,
          [self] { self->printPreview(); });
  connect(_ui->_printButton, &QPushButton::clicked, self, [self] { self->printBackUp(); });
}

// Without a path only the stored value changes. With one, the target fields are reset alongside
// the pop-ups, because moving a pop-up from code does not update them. The section itself is not
// read here.
void BackUpDataSource::setFilePath(const std::optional<std::string>& path) {
  _filePath = path;
  if (!path) return;
  _targetCameraNo = 1;
  _targetLightType = 0;
  ui()._cameraPopUpButton->setCurrentIndex(0);
  ui()._sourcePopUpButton->setCurrentIndex(0);
  ui()._measuringPopUpButton->setCurrentIndex(0);
  ui()._profileContentTF->setText(
      QString::fromStdString(std::filesystem::path(*path).filename().string()));
  const int type = _mediaData.getConnectionModelType();
  // Types 2 and 3 list every slot, any other type just the first three.
  const int shown = (type == 2 || type == 3) ? kCameraItems : 3;
  auto* list = qobject_cast<QListView*>(ui()._cameraPopUpButton->view());
  for (int i = 0; i < kCameraItems; ++i) {
    const bool listed = i < shown;
    ui()._cameraPopUpButton->setItemText(
        i, listed ? QString::fromStdString(_mediaData.getStructC_cameraInfo(i + 1).value_or(""))
                  : QString());
    // Surplus rows are hidden rather than removed, so index + 1 remains the slot number.
    if (list) list->setRowHidden(i, !listed);
  }
}

// Slots count from 1, sections from 0.
bool BackUpDataSource::targetIsValid() const {
  return _targetCameraNo >= 1 && _targetCameraNo <= mediaData::kSlotCount &&
         _targetLightType >= 0 && _targetLightType < mediaData::kSectionCount;
}

std::optional<mediaData::ISOValueList> BackUpDataSource::getViewData() const {
  if (!targetIsValid()) return std::nullopt;
  return _mediaData.getCM_Section(_targetCameraNo, _targetLightType);
}

void BackUpDataSource::setViewData(const mediaData::ISOValueList& list) {
  if (targetIsValid()) _mediaData.setCM_Section(_targetCameraNo, _targetLightType, list);
}

void BackUpDataSource::setUpData(const mediaData::ISOValueList& list) {
  _dataList = list;
  reloadTable();
}

// When the section cannot be read, the previous rows and the print state stay as they were.
void BackUpDataSource::loadData() {
  const auto list = getViewData();
  if (!list) return;
  setUpData(*list);
  _printable = true;
  if (_ui) {
    _ui->_printPreviewButton->setEnabled(true);
    _ui->_printButton->setEnabled(true);
  }
}

void BackUpDataSource::saveData() {
  // Only a section that is shown goes back; an empty table would wipe the section.
  if (!_dataList.empty()) setViewData(_dataList);
}

// Measuring weighs 2 and source 1: second measuring entry with first source entry gives section 2,
// both second entries give 3.
void BackUpDataSource::updateTargetSettings() {
  // Section numbering of the image: incident 0/1 (continuous/flash), reflected 2/3.
  _targetLightType = 2 * (ui()._measuringPopUpButton->currentIndex() != 0) +
                     (ui()._sourcePopUpButton->currentIndex() != 0);
  loadData();
}

void BackUpDataSource::updateTargetCamera() {
  const int item = ui()._cameraPopUpButton->currentIndex();
  if (item < 0 || item >= kCameraItems) {
    // Slot 0 fails targetIsValid, so later reads and writes leave the image alone.
    _targetCameraNo = 0;
    return;
  }
  _targetCameraNo = item + 1;
  loadData();
}

// Print pages weigh the pop-ups the other way round from the section number: second source entry
// with first measuring entry is page 3 but section 1.
int BackUpDataSource::currentTablePage() const {
  return 1 + 2 * (ui()._sourcePopUpButton->currentIndex() != 0) +
         (ui()._measuringPopUpButton->currentIndex() != 0);
}

std::optional<std::vector<std::string>> BackUpDataSource::getISODataArray() const {
  return _mediaData.getISODataArray();
}

// Any column name not tested for falls through to key "5". "OFF" under the column's own key is
// shown as it is, while "OFF" in the added term counts as 0. For CPM, "1.2" under "2" and "0.5"
// under "3" give +1.7.
QString BackUpDataSource::cellText(const mediaData::ISOValueBlock& block, const QString& column) {
  if (column == "ISO") return QString::fromStdString(valueOf(block, "0"));
  const char* key = column == "Center" ? "1"
                    : column == "CPM"  ? "2"
                    : column == "DRM"  ? "3"
                    : column == "DRP"  ? "4"
                                       : "5";
  const std::string text = valueOf(block, key);
  if (text == "OFF") return QString::fromStdString(text);
  double v = number(text);
  // CPM = "2" + "3", CPP = "5" + "4".
  if (column == "CPM") {
    v += number(valueOf(block, "3"));
  } else if (std::string(key) == "5") {
    v += number(valueOf(block, "4"));
  }
  // Rounding comes before the sign test, so -0.04 becomes zero and is shown without a minus.
  const double tenths = std::round(v * 10.0) / 10.0;
  const QString digits = QLocale().toString(std::abs(tenths), 'f', 1);
  if (tenths > 0) return "+" + digits;
  if (tenths < 0) return "-" + digits;
  return digits;
}

void BackUpDataSource::reloadTable() {
  // A window not made yet fills its table from the section when it is made.
  if (!_ui) return;
  QTableWidget* table = _ui->_backUpTableView;
  table->setRowCount(static_cast<int>(_dataList.size()));
  for (int r = 0; r < table->rowCount(); ++r)
    for (int c = 0; c < 6; ++c) {
      // The table takes ownership of each item and deletes the one it replaces, so refilling does
      // not leak.
      auto* item = new QTableWidgetItem(
          cellText(_dataList[static_cast<std::size_t>(r)], kColumnIdentifiers[c]));
      item->setTextAlignment(Qt::AlignCenter);
      // Enabled alone leaves the cells neither selectable nor editable.
      item->setFlags(Qt::ItemIsEnabled);
      if (r % 3 == 0) item->setBackground(kShadedRow);
      table->setItem(r, c, item);
    }
}

// Shared by preview and printing, so both start from the same page. The controller is made once
// and reused, hence every input is set again on each call, before createTableData.
void BackUpDataSource::fillTablePage() {
  if (!_printPreviewWindowController)
    // Without a parent: the viewer's window may go with the main window before this does.
    // The preview runs application-modal all the same.
    _printPreviewWindowController = std::make_unique<PrintPreviewWindowController>();
  PrintTableView* page = _printPreviewWindowController->printTableView();
  page->setProfileString(ui()._cameraPopUpButton->currentText());
  page->setSourceString(ui()._sourcePopUpButton->currentText());
  page->setMeasuringString(ui()._measuringPopUpButton->currentText());
  QStringList isos;
  for (const std::string& iso : getISODataArray().value_or(std::vector<std::string>{}))
    isos << QString::fromStdString(iso);
  page->setISOStringArray(isos);
  page->setPatchParameter(nullptr);
  page->setCameraIndex(ui()._cameraPopUpButton->currentIndex());
  page->setMediaData(&_mediaData);
  _printPreviewWindowController->fixTablePrintPage(currentTablePage());
  page->createTableData(currentTablePage());
  _printPreviewWindowController->setPreviewMode(PrintPreviewWindowController::kTableMode);
}

void BackUpDataSource::printPreview() {
  fillTablePage();
  const auto info = VKRUtilities::vkrPrintInfo();
  const views::PrintMargins margins = views::calcMarginsByPrintInfo(*info);
  _printPreviewWindowController->setMarginHorizontal(margins.horizontal, margins.vertical);
  _printPreviewWindowController->setPrintInfo(info);
  _printPreviewWindowController->runModal();
}

// Dialogs supplied through _printDialogs replace the desktop ones; the result is the controller's
// own.
bool BackUpDataSource::printBackUp() {
  fillTablePage();
  views::PrintDialogs& dialogs = _printDialogs ? *_printDialogs : views::desktopPrintDialogs();
  return _printPreviewWindowController->printPage(PrintPreviewWindowController::kTableMode,
                                                  window(), dialogs);
}

void BackUpDataSource::pageSetUp() {
  views::runPageSetup(window(), _printDialogs ? *_printDialogs : views::desktopPrintDialogs());
}

void BackUpDataSource::returnToMain() {
  ui()._cameraPopUpButton->setCurrentIndex(0);
  ui()._sourcePopUpButton->setCurrentIndex(0);
  ui()._measuringPopUpButton->setCurrentIndex(0);
  window()->close();
}

void BackUpDataSource::runModal() {
  // Set before exec shows the window, since Qt does not apply a modality change to a window
  // already visible.
  window()->setWindowModality(Qt::ApplicationModal);
  window()->exec();
}

}  // namespace app
