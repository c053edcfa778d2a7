/*
 * Runs a window in which a light-meter profile is edited one ISO speed per table row, either by
 * typing into cells or by dragging slider handles. The profile object is the authority: an edit is
 * written into it first, then the rows are filled from it again, so that interpolated rows follow
 * the measured ones. The selected row, the remembered values and the patch identifier must
 * describe the same ISO speed, which the row selection and the pop-up actions maintain. Saving,
 * the Cancel button, the close box and a quit request meet in one close path, which hands control
 * back to the main window.
 */
#include "profiles/ManualModeWindowController.h"

#include "ui_ManualModeWindow.h"

#include "app/MainWindowController.h"
#include "library/ProfileSaveWindowController.h"
#include "windowbase/WindowFrame.h"
#include "common/DOUBLEFormatter.h"
#include "common/VKRUtilities.h"
#include "engine/VKRLib_Brivant.h"
#include "platform/Alert.h"
#include "platform/qt/Localize.h"
#include "profiles/ProfileWindowCommon.h"
#include "views/DeltaEvIndicationView.h"
#include "views/SliderView.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QBrush>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QFont>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLocale>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

#include <cmath>
#include <stdexcept>

using manual_entry::kCenter;
using manual_entry::kCPM;
using manual_entry::kCPP;
using manual_entry::kDRM;
using manual_entry::kDRP;
using manual_entry::kZeroRef;
using manual_entry::round1;
using manual_entry::tenths;

namespace {

// The guard of the value cells while they are typed into.
constexpr const char* kCellFormat = "%+2.1f";
// A signed value with two digits before the point, such as +10.5, prints as five characters.
constexpr int kCellFormatLength = 5;

constexpr const char* kSliderCPP = "SliderViewCPPValueChanged";
constexpr const char* kSliderCPM = "SliderViewCPMValueChanged";
constexpr const char* kSliderDRP = "SliderViewDRPValueChanged";
constexpr const char* kSliderDRM = "SliderViewDRMValueChanged";

// The row value a slider notification names.
unsigned handleIndex(const std::string& name) {
  if (name == kSliderCPM) return kCPM;
  if (name == kSliderDRM) return kDRM;
  if (name == kSliderDRP) return kDRP;
  if (name == kSliderCPP) return kCPP;
  // A name that is not one of the four handles falls to the center, which
  // saveMeterValueFromSliderView() treats as "no handle moved".
  return kCenter;
}

int levelOf(double y) {
  const double n = std::trunc(std::fabs(y) + 0.5);
  return int(y < 0 ? -n : n);
}

}  // namespace

// ----- the table -----

class ManualModeWindowController::TableModel final : public QAbstractTableModel {
public:
  // The model keeps no rows of its own but reads the controller's list on each call, so the
  // controller has to outlive it and the view needs a reload() after the list changes.
  explicit TableModel(ManualModeWindowController& controller) : _controller(controller) {}

  int rowCount(const QModelIndex& parent) const override {
    // A valid parent means a question about the children of a cell; a flat table must answer zero
    // there. The count is the constant, not the size of the list, so rebuilding the list needs no
    // row insertion or model reset.
    return parent.isValid() ? 0 : kRowCount;
  }
  int columnCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : int(columnIdentifiers().size());
  }
  Qt::ItemFlags flags(const QModelIndex& index) const override {
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // The ISO column stays read-only because a double click there resets the row instead of
    // opening an editor.
    if (index.column() > 0) f |= Qt::ItemIsEditable;
    return f;
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= columnCount({}))
      return {};
    return QString::fromStdString(
        platform::Strings::shared().text(profile_windows::kTableHeaderIds[section]));
  }
  QVariant data(const QModelIndex& index, int role) const override {
    const auto& rows = _controller._listData;
    const int row = index.row();
    // Answered before the range check, so the striping covers rows that have no data behind them
    // too.
    if (role == Qt::BackgroundRole)
      return row % profile_windows::kShadedRowStep == 0
                 ? QVariant(QBrush(profile_windows::shadedRowColor()))
                 : QVariant();
    if (row < 0 || std::size_t(row) >= rows.size()) {
      return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
    }
    const ProfileDataObject& data = rows[std::size_t(row)];
    if (index.column() == 0) {
      switch (role) {
        case Qt::DisplayRole:
          return QString::number(data.iso());
        case Qt::FontRole: {
          QFont font = QApplication::font();
          font.setBold(data.checked());
          return font;
        }
        case Qt::ForegroundRole:
          return QBrush(data.checked() ? profile_windows::markedIsoColor() : QColor(Qt::black));
        default:
          return {};
      }
    }
    // Display and edit share one text, so an editor opens with what the cell shows. Column 1 is
    // value index 0, the center, and column 5 is index 4, CPP.
    if (role == Qt::DisplayRole || role == Qt::EditRole)
      return data.getDataText(unsigned(index.column() - 1));
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
  }
  bool setData(const QModelIndex& index, const QVariant& value, int role) override {
    if (role != Qt::EditRole) return false;
    // No dataChanged is sent from here: an accepted value makes the controller reload the whole
    // table, since other rows may be interpolated from this one.
    return _controller.setObjectValue(index.row(), index.column(), value.toString());
  }
  // The table always has its 67 rows: a reload redraws every cell and leaves the selection
  // and an open editor alone (a typed value arrives from inside the editor's commit).
  void reload() { Q_EMIT dataChanged(index(0, 0), index(rowCount({}) - 1, columnCount({}) - 1)); }

private:
  ManualModeWindowController& _controller;
};

const std::array<const char*, 6>& ManualModeWindowController::columnIdentifiers() {
  static const std::array<const char*, 6> ids{"ISO", "Center", "CPM", "DRM", "DRP", "CPP"};
  return ids;
}

// ----- opening -----

ManualModeWindowController::ManualModeWindowController(Options options)
    : _options(std::move(options)), _patchParam(std::make_unique<VKRLib_BrivantPatchParameter>()) {
  // The observers capture this and are live before the window exists; graphMeterValueChanged()
  // ignores posts until then.
  auto& center = platform::NotificationCenter::defaultCenter();
  for (const char* name : {kSliderCPP, kSliderCPM, kSliderDRP, kSliderDRM}) {
    _sliderObservers.push_back(center.addObserver(
        name, [this](const platform::Notification& n) { graphMeterValueChanged(n.name); }));
  }
  _deltaEVVal = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  _levelVal = {0.0f, -3.5f, -2.5f, 2.5f, 3.5f};
  // No view exists yet, so this sets the ISO speed to -1 and both pop-up choices to 0. The
  // identifier gets a real speed once a row is selected.
  updatePatchIdentifier();
  createListData(true);
}

ManualModeWindowController::~ManualModeWindowController() {
  // Dropped first, so that no slider post can reach a half-destroyed controller. The view then
  // lets go of the model owned here, and the window stops sending its events to this object.
  _sliderObservers.clear();
  if (_manualModeTableView) _manualModeTableView->setModel(nullptr);
  if (_window) _window->removeEventFilter(this);
}

// Checks a file by reading it into a throwaway profile; the edited profile is untouched until
// createListData(true) reads the path again. Returns 0 on success, -1 for a null path, otherwise
// the reader's code, and a failure leaves the stored path and name alone.
int ManualModeWindowController::addProfireFilePathSetting(const QString& path) {
  if (path.isNull()) return -1;
  VKRLib_BrivantPatchParameter profile;
  const int result = profile_windows::readProfileFile(path, profile);
  if (result == 0) {
    _profileFilePath = path;
    // Cuts just the last extension: a file named day.v2.abc becomes day.v2.
    _profileName = QFileInfo(path).completeBaseName();
  }
  return result;
}

// Builds the window once; later calls do nothing. It has to run before showWindow() or
// retrieveWindowPosition(), which use the window without a check.
void ManualModeWindowController::loadWindow() {
  if (_window) return;
  buildWindow();
  awakeFromNib();
}

void ManualModeWindowController::buildWindow() {
  _window = std::make_unique<QWidget>();
  // The form object is a local that just hands out pointers. The widgets belong to the window, so
  // the pointers kept here are valid as long as the window is.
  Ui::ManualModeWindow ui;
  ui.setupUi(_window.get());
  _sourcePopupButton = ui._sourcePopupButton;
  _measuringPopupButton = ui._measuringPopupButton;
  _sliderView = ui._sliderView;
  _deltaEvIndView = ui._deltaEvIndView;
  _manualModeTableView = ui._manualModeTableView;
  _cancelButton = ui._cancelButton;
  _saveButton = ui._saveButton;
  _manualModeTableView->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
}

void ManualModeWindowController::awakeFromNib() {
  platform::localize(_window.get());
  _window->installEventFilter(this);
  _saveButton->setEnabled(false);
  if (auto* prefs = preferences()) {
    app::retrieveWindowFrame(*prefs, kFrameKey, *_window);
    // Used just when it is an array starting with two integers, the source choice and then the
    // measuring choice. Anything else leaves the pop-ups as the form built them.
    const auto settings = prefs->arrayForKey(kSettingsKey);
    if (settings && settings->size() >= 2 && (*settings)[0].is_number_integer() &&
        (*settings)[1].is_number_integer()) {
      const QSignalBlocker a(_sourcePopupButton), b(_measuringPopupButton);
      _sourcePopupButton->setCurrentIndex((*settings)[0].get<int>());
      _measuringPopupButton->setCurrentIndex((*settings)[1].get<int>());
    }
  }
  _tableModel = std::make_unique<TableModel>(*this);
  _manualModeTableView->setModel(_tableModel.get());
  // The value cells take signed numbers with one decimal, as they show them.
  auto* cells = new DOUBLEFormatter(_window.get());
  // The formatter and the delegate are parented to the window because setItemDelegateForColumn()
  // takes no ownership. One delegate serves all five value columns; the ISO column keeps the
  // default.
  cells->setFormatString(QString::fromLatin1(kCellFormat));
  cells->setFormatLength(kCellFormatLength);
  auto* delegate = new VKRFormatterDelegate(cells, _window.get());
  for (int column = 1; column < int(columnIdentifiers().size()); ++column)
    _manualModeTableView->setItemDelegateForColumn(column, delegate);
  QObject::connect(_manualModeTableView, &QAbstractItemView::doubleClicked,
                   [this](const QModelIndex& index) {
                     tableViewDoubleClickedAction(index.row(), index.column());
                   });
  // Connected after setModel(), because the view gets a new selection model with each model and a
  // connection to an earlier one would be lost.
  QObject::connect(_manualModeTableView->selectionModel(), &QItemSelectionModel::currentRowChanged,
                   [this](const QModelIndex& current, const QModelIndex&) {
                     if (current.isValid()) selectRow(current.row());
                   });
  QObject::connect(_sourcePopupButton, &QComboBox::activated, [this] { sourceButtonAction(); });
  QObject::connect(_measuringPopupButton, &QComboBox::activated,
                   [this] { measuringButtonAction(); });
  QObject::connect(_saveButton, &QPushButton::clicked, [this] { saveButtonAction(); });
  QObject::connect(_cancelButton, &QPushButton::clicked, [this] { cancelButtonAction(); });

  _sliderView->setClippingPointM(float(manual_entry::kDefaultEv[kCPM]));
  _sliderView->setDynamicRangeM(float(manual_entry::kDefaultEv[kDRM]));
  _sliderView->setDynamicRangeP(float(manual_entry::kDefaultEv[kDRP]));
  _sliderView->setClippingPointP(float(manual_entry::kDefaultEv[kCPP]));
  updateDeltaEvIndication();
  // Needs the model and the connections above. The first row's values are then applied directly as
  // well, so the slider, the readout, the identifier and the remembered values agree before the
  // user touches anything.
  _manualModeTableView->selectRow(0);
  if (!_listData.empty()) {
    setSliderData(_listData.front());
    updateDeltaEvIndication();
    _patchIdentifier.SetISOSpeed(_listData.front().iso());
    setCurrentEvLevelValue();
  }
}

void ManualModeWindowController::retrieveWindowPosition() {
  if (auto* prefs = preferences()) app::retrieveWindowFrame(*prefs, kFrameKey, *_window);
}

// Can be called after every change: the flag keeps a second edit from joining again, and a change
// that leaves nothing to save withdraws the membership.
void ManualModeWindowController::syncMembership() {
  // Joined only while there is something to ask about: the registry belongs to the main
  // window, which may go first when nothing is pending.
  if (!hasUnsavedWork()) {
    _membership.reset();
    _joined = false;
  } else if (_options.unsavedWork && !_joined) {
    _membership = _options.unsavedWork->join(this);
    _joined = true;
  }
}

void ManualModeWindowController::showWindow() {
  _window->show();
  _window->raise();
  _window->activateWindow();
}

// Loads the profile for the current edit mode and refreshes every view. For a file opened by path,
// addProfireFilePathSetting() has to succeed first, since the path it stored is what gets read.
void ManualModeWindowController::addProfileDataShow() {
  updatePatchIdentifier();
  createListData(true);
  complementChartData();
  setCurrentSliderData();
  updateDeltaEvIndication();
  reloadTable();
}

// ----- rows -----

int ManualModeWindowController::getSelectedListIndex() const {
  // Returns -1 both before the table exists and when no row is selected, so callers can run during
  // construction.
  if (!_manualModeTableView || !_manualModeTableView->selectionModel()) return -1;
  const QModelIndexList rows = _manualModeTableView->selectionModel()->selectedRows();
  return rows.isEmpty() ? -1 : rows.front().row();
}

// The pointer goes into the vector itself: createListData() invalidates it, while
// complementChartData() changes rows in place and leaves it usable.
ProfileDataObject* ManualModeWindowController::getCurrentProfileData() {
  const int index = getSelectedListIndex();
  if (index < 0 || std::size_t(index) >= _listData.size()) return nullptr;
  return &_listData[std::size_t(index)];
}

const ProfileDataObject* ManualModeWindowController::getOrgCurrentProfileData() const {
  const int index = getSelectedListIndex();
  if (index < 0 || std::size_t(index) >= _listDataOrg.size()) return nullptr;
  return &_listDataOrg[std::size_t(index)];
}

int ManualModeWindowController::getCurrentIsoSpeed() const {
  const ProfileDataObject* row = getOrgCurrentProfileData();
  return row ? row->iso() : -1;
}

// Maps the pop-up to 0 for its first entry and 1 for any other, with 0 while there is no pop-up
// yet. getmeasurementMethod() follows the same rule.
int ManualModeWindowController::getSourceLight() const {
  return _sourcePopupButton && _sourcePopupButton->currentIndex() != 0 ? 1 : 0;
}

int ManualModeWindowController::getmeasurementMethod() const {
  return _measuringPopupButton && _measuringPopupButton->currentIndex() != 0 ? 1 : 0;
}

// A failed count is taken as empty, so in doubt there is nothing to save and the window closes
// without a question.
bool ManualModeWindowController::isPachElmEmpty() const {
  int count = 0;
  return _patchParam->GetElementCount(&count) != 0 || count == 0;
}

void ManualModeWindowController::updatePatchIdentifier() {
  _patchIdentifier.SetISOSpeed(getCurrentIsoSpeed());
  _sourceLight = getSourceLight();
  _patchIdentifier.SetSourceLight(_sourceLight);
  _measurementMethod = getmeasurementMethod();
}

// Rebuilds the rows from the profile. The first load also sets up the profile itself, while a
// later call reads just the pop-ups again, so edits already stored in the profile survive a change
// of source or method.
void ManualModeWindowController::createListData(bool firstLoad) {
  if (firstLoad) {
    _sourceLight = 0;
    _measurementMethod = 0;
  } else {
    _sourceLight = getSourceLight();
    _measurementMethod = getmeasurementMethod();
  }
  // Edit mode 0 starts a profile by stamping its version and class; edit mode 2 reads the chosen
  // file. When that read fails the function returns before the rows are cleared, and the old list
  // stays.
  if (firstLoad && _editMode == 0) {
    _patchParam->version = 3;
    _patchParam->profileClass = 1;
  } else if (firstLoad && _editMode == 2) {
    // The file the main window opened, as it is named: a name made again from the profile's
    // base name could differ in the case of its extension and name another file or none.
    if (profile_windows::readProfileFile(_profileFilePath, *_patchParam) != 0) return;
    VKRUtilities::islYPathSpec(&_savePathSpecA, _profileFilePath);
  }
  _listData.clear();
  const QStringList speeds = profile_windows::isoSpeedTitles();
  for (const QString& iso : speeds) {
    ProfileDataObject row;
    row.setIso(iso.toInt());
    row.setDataValid(true);
    fillRow(row);
    // A row starts out marked, with a bold ISO number, when the profile holds its own values for
    // that speed; interpolated rows stay plain.
    row.setChecked(row.measured());
    _listData.push_back(row);
  }
  backupListData();
}

// Fills a row from the profile: its own values (measured), else values interpolated from the
// neighbouring ISO speeds (not measured), else the row keeps what it holds.
void ManualModeWindowController::fillRow(ProfileDataObject& row) {
  const VKRLib_BrivantPatchIdentifier id = profile_windows::identifierFor(_sourceLight, row.iso());
  VKRLib_Vector2 cpm, drm, drp, cpp;
  double center = 0;
  bool found = false;
  // Zero means success for both calls. The order matters: asking for the calculated values first
  // would hide the measured ones.
  if (_patchParam->GetExpMeterValue(id, _measurementMethod, &cpm, &drm, &drp, &cpp, &center) == 0) {
    row.setMeasured(true);
    found = true;
  } else if (_patchParam->GetCalcExpMeterValue(id, _measurementMethod, &cpm, &drm, &drp, &cpp,
                                               &center) == 0) {
    row.setMeasured(false);
    found = true;
  }
  if (!found) return;
  row.setEv(center, kCenter);
  row.setLevel(0, kCenter);
  const VKRLib_Vector2* points[] = {&cpm, &drm, &drp, &cpp};
  // The four points are in the same order as the value indexes, so kCPM + i matches them up. The x
  // part is the EV and the y part the level, stored as a whole number.
  for (unsigned i = 0; i < 4; ++i) {
    row.setEv(points[i]->x, kCPM + i);
    row.setLevel(levelOf(points[i]->y), kCPM + i);
  }
  row.setDataValid(true);
}

// Refills every row, because changing or removing one measured speed also moves the values
// interpolated around it. Each row gets its defaults first, and these remain when the profile can
// give neither measured nor calculated values. No row is added or removed.
void ManualModeWindowController::complementChartData() {
  for (ProfileDataObject& row : _listData) {
    row.setDefaultValues();
    row.setDataValid(true);
    row.setMeasured(true);
    fillRow(row);
  }
}

void ManualModeWindowController::setSliderData(const ProfileDataObject& row) {
  if (!_sliderView) return;
  const float cpm = float(row.ev(kCPM)), drm = float(row.ev(kDRM));
  const float drp = float(row.ev(kDRP)), cpp = float(row.ev(kCPP));
  // The handle that can move away from its partner is set last, so it lies on top.
  if (drm > -0.2f && cpm > -0.2f) {
    _sliderView->setDynamicRangeM(drm);
    _sliderView->setClippingPointM(cpm);
  } else {
    _sliderView->setClippingPointM(cpm);
    _sliderView->setDynamicRangeM(drm);
  }
  // The mirror case at the upper end: with DRP and CPP both at 10.0, DRP goes on top because it
  // can still be pulled inwards.
  if (cpp > 9.8f && drp > 9.8f) {
    _sliderView->setClippingPointP(cpp);
    _sliderView->setDynamicRangeP(drp);
  } else {
    _sliderView->setDynamicRangeP(drp);
    _sliderView->setClippingPointP(cpp);
  }
}

void ManualModeWindowController::setCurrentSliderData() {
  if (const ProfileDataObject* row = getCurrentProfileData()) setSliderData(*row);
}

void ManualModeWindowController::setCurrentEvLevelValue() {
  if (const ProfileDataObject* row = getCurrentProfileData()) rememberValues(*row);
}

// Keeps a copy of the selected row for slider writes, which take the level, the center value and
// any missing points from it. It must be refreshed whenever the selection or the row's source
// changes.
void ManualModeWindowController::rememberValues(const ProfileDataObject& row) {
  for (unsigned i = 0; i < 5; ++i) {
    _levelVal[i] = float(row.level(i));
    _deltaEVVal[i] = float(row.ev(i));
  }
}

// Reads the handles, not the row, so it has to follow setSliderData() or it shows the previous
// values. The ranges are differences between handles: DRM -2.5 and DRP 3.5 read "-2.5EV" and
// "+3.5EV", and the DR value is "6.0EV".
void ManualModeWindowController::updateDeltaEvIndication() {
  if (!_deltaEvIndView || !_sliderView) return;
  // "%2.1f" in the locale's form followed by "EV"; the four values with "+" above zero.
  auto plain = [](double ev) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%2.1f", ev);
    return QString::fromLatin1(buffer).replace(QLatin1Char('.'), QLocale().decimalPoint()) +
           QStringLiteral("EV");
  };
  auto text = [&plain](double ev) {
    return (ev > 0 ? QStringLiteral("+") : QString()) + plain(ev);
  };
  const double cpm = _sliderView->clippingPointM(), drm = _sliderView->dynamicRangeM();
  const double drp = _sliderView->dynamicRangeP(), cpp = _sliderView->clippingPointP();
  _deltaEvIndView->setCPMValueString(text(cpm));
  _deltaEvIndView->setDRMValueString(text(drm));
  _deltaEvIndView->setDRPValueString(text(drp));
  _deltaEvIndView->setCPPValueStirng(text(cpp));
  _deltaEvIndView->setDRValueString(plain(drp - drm));
  _deltaEvIndView->setCRValueString(plain(cpp - cpm));
  _deltaEvIndView->update();
}

// Works from the row it is given, not from getCurrentProfileData(): the current index and the
// selection are separate in Qt, and the selection may still name the old row when the current one
// changes.
void ManualModeWindowController::selectRow(int row) {
  if (row < 0 || std::size_t(row) >= _listData.size()) return;
  const ProfileDataObject& data = _listData[std::size_t(row)];
  setSliderData(data);
  updateDeltaEvIndication();
  _patchIdentifier.SetISOSpeed(data.iso());
  rememberValues(data);
}

void ManualModeWindowController::reloadTable() {
  if (_tableModel) static_cast<TableModel*>(_tableModel.get())->reload();
}

// ----- pop-ups -----

void ManualModeWindowController::sourceButtonAction() {
  // The order counts: the identifier and rows take the new pop-up choices, the slider takes the
  // row, the readout takes the slider, and the remembered values are renewed last so that the next
  // drag starts from the new source. The selection still fits, since the ISO speeds come back in
  // the same order.
  updatePatchIdentifier();
  createListData(false);
  complementChartData();
  setCurrentSliderData();
  updateDeltaEvIndication();
  setCurrentEvLevelValue();
  reloadTable();
}

void ManualModeWindowController::measuringButtonAction() {
  // The shared refresh reads both pop-ups, so nothing specific to the measuring method is left to
  // do.
  sourceButtonAction();
}

// ----- typed values -----

bool ManualModeWindowController::setObjectValue(int row, int column, const QString& entry) {
  if (row < 0 || row >= kRowCount || column < 1 || column > 5) return false;
  // An emptied cell is refused silently and keeps its value; the beep is for text that is no
  // number and for values out of bounds.
  if (entry.trimmed().isEmpty()) return false;
  QString text = entry.trimmed();
  if (QLocale().decimalPoint() == QLatin1String(",")) text.replace(QLatin1Char(','), '.');
  bool ok = false;
  const double number = text.toDouble(&ok);
  const unsigned index = unsigned(column - 1);
  if (!ok) {
    // No number at all is refused like a number out of bounds.
    beep();
    return false;
  }
  bool changed = false;
  if (changeValue(index, number, 1, &changed) != 0 || !changed) return false;
  ProfileDataObject* current = getCurrentProfileData();
  if (!current) return false;
  // The value stored is the one rounded to tenths; a later slider write takes it from here.
  _deltaEVVal[index] = float(round1(number));
  current->setChecked(true);
  _isDirty = true;
  _saveButton->setEnabled(true);
  // The profile already holds the typed value here, so this brings it back into the row along with
  // the recalculated neighbours. The pointer stays valid because the rows are refilled in place.
  complementChartData();
  setSliderData(*current);
  updateDeltaEvIndication();
  // The center has no slider handle, hence the null entry; the range check keeps it from being
  // turned into a string. Its value has already been written by changeValue().
  static const char* const kNames[] = {nullptr, kSliderCPM, kSliderDRM, kSliderDRP, kSliderCPP};
  if (index >= kCPM && index <= kCPP) saveMeterValueFromSliderView(kNames[index]);
  reloadTable();
  syncMembership();
  return true;
}

// Checks one value against its neighbours in the selected row, stores it and writes the whole row
// to the profile. It returns kValueRefused without a row or for a value out of bounds, otherwise
// the profile's own result.
int ManualModeWindowController::changeValue(unsigned index, double value, int trriger,
                                            bool* isChange) {
  bool changed = true;
  ProfileDataObject* row = getCurrentProfileData();
  if (!row || index > kCPP) {
    if (isChange) *isChange = changed;
    return kValueRefused;
  }
  const double v = trriger ? round1(value) : value;
  // Bounds are compared in whole tenths, so binary fractions cannot refuse a value equal to its
  // limit. With DRM at -2.5, a CPM of -2.5 is -25 against -25 and passes, while -2.4 is -24 and is
  // refused.
  const long t = tenths(v);
  long low = 0, high = 0;
  // The limits keep CPM <= DRM <= zero reference <= DRP <= CPP. Each value is held by its direct
  // neighbour, and the outer two by the meter limit as well; the center has a range of its own.
  switch (index) {
    case kCenter:
      low = tenths(-kCenterLimit);
      high = tenths(kCenterLimit);
      break;
    case kCPM:
      low = tenths(-kMeterLimit);
      high = tenths(row->ev(kDRM));
      break;
    case kDRM:
      low = tenths(row->ev(kCPM));
      high = tenths(row->ev(kZeroRef));
      break;
    case kDRP:
      low = tenths(row->ev(kZeroRef));
      high = tenths(row->ev(kCPP));
      break;
    default:
      low = tenths(row->ev(kDRP));
      high = tenths(kMeterLimit);
      break;
  }
  if (t < low || t > high) {
    if (isChange) *isChange = false;
    beep();
    return kValueRefused;
  }
  // An equal value leaves the row alone but is still written below and reported as a change, so
  // retyping the number of an interpolated row turns it into a measured one.
  if (t != tenths(row->ev(index))) {
    row->setEv(v, index);
    row->setLevel(int(std::trunc(v)), index);
  }
  if (isChange) *isChange = changed;
  const VKRLib_BrivantPatchIdentifier id = profile_windows::identifierFor(_sourceLight, row->iso());
  auto point = [row](unsigned i) { return VKRLib_Vector2(row->ev(i), row->level(i)); };
  const int result = _patchParam->SetExpMeterValue(id, _measurementMethod, point(kCPM), point(kDRM),
                                                   point(kDRP), point(kCPP), row->ev(kCenter));
  row->setMeasured(true);
  return result;
}

// ----- the slider -----

void ManualModeWindowController::graphMeterValueChanged(const std::string& name) {
  if (_closed || !_window) return;
  ProfileDataObject* row = getCurrentProfileData();
  // Without a selected row there is nothing to store into, but the readout still follows the
  // handle.
  if (!row) {
    updateDeltaEvIndication();
    return;
  }
  row->setChecked(true);
  // Must run before the row is set: it moves the handle's position into the remembered values,
  // which the next lines copy into the row.
  saveMeterValueFromSliderView(name);
  const unsigned index = handleIndex(name);
  row->setEv(_deltaEVVal[index], index);
  row->setLevel(int(_levelVal[index]), index);
  _isDirty = true;
  _saveButton->setEnabled(true);
  complementChartData();
  reloadTable();
  updateDeltaEvIndication();
  syncMembership();
}

// Replaces one point of a set of four. The other three come from the profile, measured if present
// and calculated if not, so dragging one handle on an interpolated row fixes all four as measured.
// The write goes to the speed in the patch identifier, which must match the selected row.
void ManualModeWindowController::saveMeterValueFromSliderView(const std::string& name) {
  VKRLib_Vector2 p[5];
  double correction = 0;
  const bool read = _patchParam->GetExpMeterValue(_patchIdentifier, _measurementMethod, &p[0],
                                                  &p[1], &p[2], &p[3], &p[4], &correction) == 0 ||
                    _patchParam->GetCalcExpMeterValue(_patchIdentifier, _measurementMethod, &p[0],
                                                      &p[1], &p[2], &p[3], &p[4], &correction) == 0;
  const unsigned index = handleIndex(name);
  if (index != kCenter) {
    float value = 0;
    switch (index) {
      case kCPM:
        value = _sliderView->clippingPointM();
        break;
      case kDRM:
        value = _sliderView->dynamicRangeM();
        break;
      case kDRP:
        value = _sliderView->dynamicRangeP();
        break;
      default:
        value = _sliderView->clippingPointP();
        break;
    }
    _deltaEVVal[index] = value;
    // The array starts at CPM while the value indexes start at the center, hence the offset of
    // one: CPM is value 1 and point 0.
    p[index - 1] = VKRLib_Vector2(value, _levelVal[index]);
  }
  // With nothing to read from the profile, all four points come from the remembered values, which
  // already include the moved handle.
  if (!read) {
    for (unsigned i = kCPM; i <= kCPP; ++i) p[i - 1] = VKRLib_Vector2(_deltaEVVal[i], _levelVal[i]);
  }
  _patchParam->SetExpMeterValue(_patchIdentifier, _measurementMethod, p[0], p[1], p[2], p[3],
                                double(_deltaEVVal[kCenter]));
}

// ----- reset -----

void ManualModeWindowController::resetValue() {
  // Removes the row's own entry from the profile and puts defaults in the row. The caller has to
  // run complementChartData() afterwards to show the values interpolated from the remaining
  // speeds.
  ProfileDataObject* row = getCurrentProfileData();
  if (!row) return;
  row->setDefaultValues();
  _patchParam->SetInvalidExpMeterValue(profile_windows::identifierFor(getSourceLight(), row->iso()),
                                       getmeasurementMethod());
  _isDirty = true;
  _saveButton->setEnabled(true);
}

void ManualModeWindowController::tableViewDoubleClickedAction(int row, int column) {
  if (row < 0 || row >= kRowCount) return;
  if (column > 0) return;  // the view edits the cell itself
  ProfileDataObject* current = getCurrentProfileData();
  // Just a marked row can be reset; on an unmarked one the double click does nothing.
  if (!current || !current->checked()) return;
  resetValue();
  current->setChecked(false);
  // Has to come after resetValue(), which enables the button: once the last entry is gone there is
  // no profile to save.
  if (isPachElmEmpty()) _saveButton->setEnabled(false);
  complementChartData();
  setCurrentSliderData();
  updateDeltaEvIndication();
  setCurrentEvLevelValue();
  reloadTable();
  syncMembership();
}

// ----- saving -----

QString ManualModeWindowController::savePath() const {
  // A null buffer means no file has been chosen yet, which DirtyCheckAndProc() takes as the signal
  // to ask for a name.
  const char* path = _savePathSpecA.m_strFilePath.m_buff;
  return path ? QString::fromUtf8(path) : QString();
}

bool ManualModeWindowController::writeProfile(const QString& path) {
  _patchParam->version = 3;
  _patchParam->profileClass = 1;
  return profile_windows::writeProfileFile(path, *_patchParam);
}

// Returns false when there is nothing to save. True means the request was taken up, not that the
// file was written: it also covers a failed write, which leaves the window open, and a name sheet
// still waiting for an answer.
bool ManualModeWindowController::DirtyCheckAndProc() {
  if (!_isDirty || isPachElmEmpty()) return false;
  const QString path = savePath();
  if (!path.isEmpty()) {
    if (writeProfile(path)) {
      _isDirty = false;
      _saveButton->setEnabled(false);
      platform::NotificationCenter::defaultCenter().postNotificationName(
          app::notifications::kProfileDidSaved);
      closeWindow();
    }
    return true;
  }
  _saveSheet = std::make_unique<ProfileSaveWindowController>(ProfileLibrary(_options.libraryFolder),
                                                             _window.get());
  _saveSheet->createProfileList();
  QObject::connect(_saveSheet.get(), &QDialog::finished,
                   [this](int code) { didEndSavePatchParamSheet(code); });
  // open() returns at once, so the rest of the save happens in didEndSavePatchParamSheet() when
  // the dialog finishes.
  _saveSheet->open();
  return true;
}

void ManualModeWindowController::didEndSavePatchParamSheet(int returnCode) {
  if (!_saveSheet) return;
  _saveSheet->hide();
  const QString name = _saveSheet->profileName();
  // This runs inside the dialog's own finished signal, so deleting it directly would destroy the
  // sender while it is still emitting. The name is fetched before ownership is given up.
  _saveSheet.release()->deleteLater();
  // 1 is the accepted result of a QDialog. Backing out of the sheet also calls off a pending quit,
  // as does a failed write below.
  if (returnCode != 1) {
    if (_terminateAfterClose) _terminateAfterClose = false;
    return;
  }
  const ProfileLibrary library(_options.libraryFolder);
  const QString path = QString::fromStdString(library.pathForWriting(name.toStdString()).string());
  if (!writeProfile(path)) {
    _terminateAfterClose = false;
    return;
  }
  platform::NotificationCenter::defaultCenter().postNotificationName(
      app::notifications::kProfileDidSaved);
  VKRUtilities::islYPathSpec(&_savePathSpecA, path);
  _isDirty = false;
  _saveButton->setEnabled(false);
  closeWindow();
}

// ----- leaving -----

void ManualModeWindowController::cancelButtonAction() {
  // Asks just when there are edits and the profile has entries. The answers are 0 to save, 2 to
  // discard and close, and anything else to stay, which also drops a pending quit.
  if (_isDirty && !isPachElmEmpty()) {
    platform::AlertRequest request;
    request.titleId = "20011";
    request.messageId = "03041";
    request.buttonIds = {"00010", "00011", "03025"};
    request.dismissButton = 1;  // dismissed: as the alternate, the window stays open
    switch (platform::Alert::shared().show(request)) {
      case 0:
        // Save, then close; a save that ends in the name sheet closes when the sheet saves.
        if (!DirtyCheckAndProc()) _terminateAfterClose = false;
        return;
      case 2:
        closeWindow();
        return;
      default:
        _terminateAfterClose = false;
        return;
    }
  }
  closeWindow();
}

// Edits alone do not count: after every entry has been reset the dirty flag is still set, but the
// profile is empty and holds nothing to lose.
bool ManualModeWindowController::hasUnsavedWork() const {
  return !_closed && _isDirty && !isPachElmEmpty();
}

// The flag lets the quit go on from windowWillClose(), possibly much later when the name sheet has
// saved. It is set first because the cancel path may close the window straight away.
void ManualModeWindowController::doTerminateProcess() {
  _terminateAfterClose = true;
  cancelButtonAction();
}

void ManualModeWindowController::closeWindow() {
  if (!_window || _closed) return;
  // Tells eventFilter() that the decision has been made. After a discard the dirty flag is still
  // set, and without this mark the close would bring up the same question again.
  _closing = true;
  _window->close();
  _closing = false;
}

void ManualModeWindowController::windowWillClose() {
  // Set first, so that hasUnsavedWork() answers no and late slider posts are ignored during the
  // steps below.
  _closed = true;
  if (auto* prefs = preferences()) {
    app::storeWindowFrame(*prefs, kFrameKey, *_window);
  }
  // A closed window is not shown again: it leaves the quit's registry and the slider's posts.
  _sliderObservers.clear();
  _membership.reset();
  _joined = false;
  platform::NotificationCenter::defaultCenter().postNotificationName(
      app::notifications::kShowMainWindow);
  if (_terminateAfterClose) {
    // Cleared before the call so that the quit cannot be started twice. It comes last, after the
    // frame has been stored and the main window asked to show.
    _terminateAfterClose = false;
    if (_options.terminate) _options.terminate();
  }
}

bool ManualModeWindowController::eventFilter(QObject* watched, QEvent* event) {
  if (watched != _window.get() || event->type() != QEvent::Close) return false;
  if (!_closing && _isDirty && !isPachElmEmpty()) {
    // The close box asks as the Cancel button does, once this close has been refused: the
    // window stays until the answer closes it.
    event->ignore();
    // With the window as context, the delayed question is dropped if the window is destroyed
    // before the timer fires.
    QTimer::singleShot(0, _window.get(), [this] { cancelButtonAction(); });
    return true;
  }
  // A close event for a window already hidden does not run the closing steps a second time.
  // Returning false lets Qt carry on with the close.
  if (_window->isVisible()) windowWillClose();
  return false;
}

void ManualModeWindowController::beep() const {
  if (_options.beep) {
    _options.beep();
  } else {
    QApplication::beep();
  }
}

// Preferences passed in the options win over the shared ones. When the shared object reports a
// logic error the result is null, so callers check it and go without stored frames and settings.
platform::Preferences* ManualModeWindowController::preferences() const {
  if (_options.preferences) return _options.preferences;
  try {
    return &platform::Preferences::shared();
  } catch (const std::logic_error&) {
    return nullptr;
  }
}
