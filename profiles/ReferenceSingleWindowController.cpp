/*
 * Shows one profile as a graph with its exposure readings and as a table with a row per ISO speed,
 * and fills the print page for either. selectProfile stores the chosen path and posts the
 * selection; selectionDidEnd then loads the file and renews identifier, ISO marks, graph, table
 * and print buttons in that order. Measured data is preferred throughout, with calculated data as
 * the fallback. The table holds no values of its own: its model asks tableCell, which works from
 * the same profile, light and metering as the graph. Whoever changes one of these must therefore
 * also call reloadTable.
 */
#include "profiles/ReferenceSingleWindowController.h"

#include "ui_ReferenceSingleWindow.h"

#include "platform/Strings.h"
#include "views/PrintGraphView.h"
#include "views/PrintPreviewWindowController.h"
#include "views/PrintTableView.h"
#include "views/GraphStyle.h"

#include <QAbstractTableModel>
#include <QHeaderView>

#include <array>

namespace {

using profile_windows::isoOfTitle;

// The values shown for an ISO speed of a hand-typed profile that has none: centre, CPM, DRM,
// DRP, CPP.
constexpr std::array<double, 5> kTypedProfileDefaults{0.0, -3.5, -2.5, 2.5, 3.5};
// The legend samples' line width.
constexpr float kLegendLineWidth = 3.0f;

QString localized(const char* id) {
  return QString::fromStdString(platform::localizedString(id));
}

// The table of ISO rows: every cell is asked of the controller, which computes it on a copy
// of its identifier.
class SingleProfileTableModel final : public QAbstractTableModel {
public:
  // Only a reference is kept, so the controller must outlive the table's use of this model.
  explicit SingleProfileTableModel(const ReferenceSingleWindowController& controller)
      : _controller(controller) {}

  // A valid parent has no children, which makes this a flat table. The row count is fixed;
  // tableCell answers rows beyond the ISO list with empty cells.
  int rowCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : ReferenceSingleWindowController::kTableRowCount;
  }
  int columnCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : ReferenceSingleWindowController::tableColumnIdentifiers().size();
  }
  // Enabled without the selectable or editable flag: the cells can be read but neither selected
  // nor changed.
  Qt::ItemFlags flags(const QModelIndex&) const override { return Qt::ItemIsEnabled; }

  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid()) return {};
    const QString& column =
        ReferenceSingleWindowController::tableColumnIdentifiers()[index.column()];
    switch (role) {
      case Qt::DisplayRole:
        return _controller.tableCell(index.row(), column).text;
      case Qt::BackgroundRole:
        // Row 0 is shaded, and after it every row whose number is a multiple of the step.
        if (index.row() % profile_windows::kShadedRowStep == 0)
          return profile_windows::shadedRowColor();
        return {};
      case Qt::FontRole:
      case Qt::ForegroundRole: {
        // The cheap tests come first, so the profile is consulted for marks only in the ISO column
        // and only when the profile is not built in. Those speeds are set bold and coloured when
        // they were measured.
        if (column != QLatin1String("ISO") || _controller.isDefaultProfile()) return {};
        if (!_controller.tableCell(index.row(), column).measured) return {};
        if (role == Qt::ForegroundRole) return profile_windows::markedIsoColor();
        QFont bold;
        bold.setBold(true);
        return bold;
      }
      case Qt::TextAlignmentRole:
        return column == QLatin1String("ISO") ? int(Qt::AlignLeft | Qt::AlignVCenter)
                                              : int(Qt::AlignRight | Qt::AlignVCenter);
      default:
        return {};
    }
  }

  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    const auto& ids = profile_windows::kTableHeaderIds;
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    if (section < 0 || section >= int(std::size(ids))) return {};
    return localized(ids[section]);
  }

  // Nothing is cached here, so a reset is enough to make the view ask for the cells again.
  void reload() {
    beginResetModel();
    endResetModel();
  }

private:
  const ReferenceSingleWindowController& _controller;
};

}  // namespace

// tableCell turns a position in this list into an index of its value array, so the order after
// "ISO" must stay centre, CPM, DRM, DRP, CPP.
const QStringList& ReferenceSingleWindowController::tableColumnIdentifiers() {
  static const QStringList ids{"ISO", "Center", "CPM", "DRM", "DRP", "CPP"};
  return ids;
}

ReferenceSingleWindowController::ReferenceSingleWindowController(Options options)
    : ProfileWindowController({kFrameKey, kSettingsKey}, std::move(options)),
      _ui(std::make_unique<Ui::ReferenceSingleWindow>()) {
  awakeFromNib();
}

// The base class owns the window, so the table view still exists while this class's members, the
// model among them, are destroyed. Detaching the model first ends the view's calls into the
// controller.
ReferenceSingleWindowController::~ReferenceSingleWindowController() {
  // The table asks the controller for cells until it goes.
  if (window()) _ui->_profileTableView->setModel(nullptr);
}

// The pop-ups, the profile object and the identifier are ready before the table gets its model,
// because the view may ask for cells from then on and tableCell reads all three.
void ReferenceSingleWindowController::awakeFromNib() {
  auto widget = std::make_unique<QWidget>();
  _ui->setupUi(widget.get());
  _profilePath.clear();
  _isDefaultProfile = false;
  _isCalcData = false;
  observeSelection();
  _patchParam = std::make_unique<VKRLib_BrivantPatchParameter>();
  _patchIdentifier = VKRLib_BrivantPatchIdentifier();
  _ui->_profileNameOnGraphTF->clear();
  adoptWindow(std::move(widget));
  // After the texts: some ISO speeds are written like message IDs.
  profile_windows::fillIsoPopup(*_ui->_isoPopUpButton, false);
  _ui->_isoPopUpButton->setCurrentText(QStringLiteral("100"));
  setProfileList();
  retrieveFrame();
  // Only the tab, the last of the stored numbers, is restored; it is checked against the existing
  // tabs because it comes from the preferences.
  if (const auto settings = storedSettings(kSettingsCount)) {
    const int tab = (*settings)[3];
    if (tab >= 0 && tab < _ui->_profileTabView->count()) _ui->_profileTabView->setCurrentIndex(tab);
  }
  // The field takes up no room in the window, although createGraphData and clearValues still write
  // to it.
  _ui->_cntDeltaEVTF->setFixedSize(0, 0);
  _ui->_aLineSampleView->setColor(views::curveColor(1), kLegendLineWidth);
  _ui->_cLineSampleView->setColor(views::curveColor(1), kLegendLineWidth);
  const auto& dash = views::calculatedDashPattern();
  // Both samples have the colour of curve 1, so the dash is what marks the calculated line.
  _ui->_cLineSampleView->setLineDash(dash.data(), dash.size(), views::kCalculatedDashPhase);
  updatePatchIdentifier();

  _tableModel = std::make_unique<SingleProfileTableModel>(*this);
  _ui->_profileTableView->setModel(_tableModel.get());
  _ui->_profileTableView->verticalHeader()->hide();
  _ui->_profileTableView->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);

  // The activated signal reports user choices only. Code that sets a pop-up, as initialWindow
  // does, has to call the matching update itself.
  QObject::connect(_ui->_profilePopUpButton, &QComboBox::activated, this,
                   [this] { selectProfile(); });
  QObject::connect(_ui->_sourcePopUpButton, &QComboBox::activated, this,
                   [this] { sourceChanged(); });
  QObject::connect(_ui->_meteringPopUpButton, &QComboBox::activated, this,
                   [this] { meteringChanged(); });
  QObject::connect(_ui->_isoPopUpButton, &QComboBox::activated, this, [this] { isoChanged(); });
  connectButtons({_ui->_returnMainButton, _ui->_helpButton, _ui->_pageSetUpButton,
                  _ui->_printButton, _ui->_printPreviewButton});
}

// The pop-ups are reset before selectProfile, which then finds no entry and empties the display.
// That path does not touch the identifier, so it is brought up to date afterwards. The shown tab
// stays as it was.
void ReferenceSingleWindowController::initialWindow() {
  setProfileList();
  _ui->_sourcePopUpButton->setCurrentIndex(0);
  _ui->_meteringPopUpButton->setCurrentIndex(0);
  _ui->_isoPopUpButton->setCurrentText(QStringLiteral("100"));
  _ui->_profilePopUpButton->setCurrentIndex(0);
  selectProfile();
  updatePatchIdentifier();
}

// The list begins with the "no item" entry; createGraphData, tableCell and fillPrintPage take
// index 0 to mean that no profile is chosen.
void ReferenceSingleWindowController::setProfileList() {
  fillProfiles(*_ui->_profilePopUpButton,
               {QLatin1String(profile_windows::kNoItemTitle), true, std::nullopt});
}

void ReferenceSingleWindowController::selectProfile() {
  const auto entry = profile_windows::chosenEntry(*_ui->_profilePopUpButton);
  // Without an entry nothing is posted, so this path does the whole clean-up itself. The profile
  // is emptied before the ISO marks and the table are renewed, because both are worked out from
  // it.
  if (!entry) {
    _patchParam->DeleteAllElem();
    updateISOPopupState();
    _ui->_profileNameOnGraphTF->clear();
    _ui->_graphView->set1stGraphData(std::nullopt);
    _ui->_graphView->setReferenceLinesEnabled(false);
    clearValues();
    reloadTable();
    // This window prints only with a loaded profile; selectionDidEnd enables the buttons again.
    setPrintingEnabled(false);
    return;
  }
  // The title is shown before the file is read; if loading fails, the nested selectProfile clears
  // it again.
  _ui->_profileNameOnGraphTF->setText(entry->title);
  _profilePath = entry->path;
  _isDefaultProfile = entry->builtIn;
  // selectionDidEnd runs inside this call and reads the path and the flag, so both are set before
  // it.
  postSelection();
}

void ReferenceSingleWindowController::selectionDidEnd() {
  if (_profilePath.isEmpty()) return;
  // A failed load falls back to item 0. selectProfile then takes its no-entry path, which posts
  // nothing, so the nesting ends there.
  if (!loadProfile(_profilePath, *_patchParam)) {
    _ui->_profilePopUpButton->setCurrentIndex(0);
    selectProfile();
    return;
  }
  // First, because the marks, the graph and the table cells all use the metering set here, and the
  // last two the identifier as well.
  updatePatchIdentifier();
  updateISOPopupState();
  createGraphData();
  reloadTable();
  setPrintingEnabled(true);
}

// Light and metering count as 0 for the first item and 1 for any other. Table rows start from this
// identifier and replace just its ISO speed.
void ReferenceSingleWindowController::updatePatchIdentifier() {
  _patchIdentifier.SetSourceLight(_ui->_sourcePopUpButton->currentIndex() == 0 ? 0 : 1);
  _measurementMethod = _ui->_meteringPopUpButton->currentIndex() == 0 ? 0 : 1;
  _patchIdentifier.SetISOSpeed(isoOfTitle(_ui->_isoPopUpButton->currentText()));
}

// Uses the metering stored by updatePatchIdentifier, which therefore has to run first after a
// metering change.
void ReferenceSingleWindowController::updateISOPopupState() {
  profile_windows::markIsoItems(*_ui->_isoPopUpButton, *_patchParam,
                                _ui->_sourcePopUpButton->currentIndex() == 0 ? 0 : 1,
                                _measurementMethod, _isDefaultProfile, smallSystemFontPixelSize());
}

// Empties the text fields and the legend but not the graph's reference lines, so callers switch
// those off as well.
void ReferenceSingleWindowController::clearValues() {
  for (QLineEdit* field : {_ui->_cpmLevelTF, _ui->_drmLevelTF, _ui->_drpLevelTF, _ui->_cppLevelTF,
                           _ui->_cntLevelTF, _ui->_cpmDeltaEVTF, _ui->_drmDeltaEVTF,
                           _ui->_drpDeltaEVTF, _ui->_cppDeltaEVTF, _ui->_cntDeltaEVTF})
    field->clear();
  profile_windows::clearLegend(*_ui->_deltaEvIndView);
}

// Tries the measured curves first and the calculated ones second; a result of 0 means success.
// Curves and readings are fetched separately, so curves can be drawn even when their readings are
// missing.
void ReferenceSingleWindowController::createGraphData() {
  if (_ui->_profilePopUpButton->currentIndex() == 0) return;
  ProfileGraph& graph = *_ui->_graphView;
  VKRLib_Vector2 cpm{}, drm{}, drp{}, cpp{}, center{};
  double correction = 0;
  // The second set is there because GetComponent asks for it; nothing here uses it.
  VKRLib_CurveSet curves, curves4Cnv;
  bool valuesRead = false;
  if (_patchParam->GetComponent(_patchIdentifier, _measurementMethod, &curves, &curves4Cnv) == 0) {
    _isCalcData = false;
    valuesRead = _patchParam->GetExpMeterValue(_patchIdentifier, _measurementMethod, &cpm, &drm,
                                               &drp, &cpp, &center, &correction) == 0;
  } else {
    // Starts again from an empty set, so nothing the failed GetComponent may have written mixes
    // with the calculated curves.
    curves = VKRLib_CurveSet();
    if (_patchParam->GetCalcComponent(_patchIdentifier, _measurementMethod, &curves) != 0) {
      // With neither kind of curve, everything from the previous choice is removed: texts, legend,
      // reference lines and curve.
      clearValues();
      graph.setReferenceLinesEnabled(false);
      graph.set1stGraphData(std::nullopt);
      return;
    }
    _isCalcData = true;
    valuesRead = _patchParam->GetCalcExpMeterValue(_patchIdentifier, _measurementMethod, &cpm, &drm,
                                                   &drp, &cpp, &center, &correction) == 0;
  }

  // Only the numbers and lines are dropped here; the curves are still drawn at the end.
  if (!valuesRead) {
    clearValues();
    graph.setReferenceLinesEnabled(false);
  } else {
    // A value off the curves (outside them or in a gap) is shown where the curves are.
    profile_windows::moveOntoCurves({&cpm, &drm, &drp, &cpp}, curves);
    using profile_windows::deltaText;
    using profile_windows::levelText;
    // The four range points have been through moveOntoCurves, so the fields, the legend and the
    // graph show the same values. The centre is not passed to it and is shown as read.
    _ui->_cpmLevelTF->setText(levelText(cpm.y));
    _ui->_drmLevelTF->setText(levelText(drm.y));
    _ui->_drpLevelTF->setText(levelText(drp.y));
    _ui->_cppLevelTF->setText(levelText(cpp.y));
    _ui->_cntLevelTF->setText(levelText(center.y));
    _ui->_cpmDeltaEVTF->setText(deltaText(cpm.x));
    _ui->_drmDeltaEVTF->setText(deltaText(drm.x));
    _ui->_drpDeltaEVTF->setText(deltaText(drp.x));
    _ui->_cppDeltaEVTF->setText(deltaText(cpp.x));
    _ui->_cntDeltaEVTF->setText(deltaText(center.x));

    profile_windows::showLegend(*_ui->_deltaEvIndView, cpm.x, drm.x, drp.x, cpp.x);

    // Each level setter lifts its marker to the top: DRM ends on top, then DRP, CPM, CPP.
    graph.setCenterLevel(float(center.y));
    graph.setClippingPointLevelP(float(cpp.y));
    graph.setClippingPointLevelM(float(cpm.y));
    graph.setDynamicRangeLevelP(float(drp.y));
    graph.setDynamicRangeLevelM(float(drm.y));
    // The y parts above gave the levels; the x parts, the EV offsets, place the same four points
    // along the other axis.
    graph.setClippingPointP(float(cpp.x));
    graph.setClippingPointM(float(cpm.x));
    graph.setDynamicRangeP(float(drp.x));
    graph.setDynamicRangeM(float(drm.x));
    // Switched on after the levels and offsets are set, so the lines belong to this reading.
    graph.setReferenceLinesEnabled(true);
  }
  // A built-in profile is drawn as calculated even when GetComponent delivered its curves.
  graph.set1stIsCalcData(_isCalcData || _isDefaultProfile);
  graph.set1stGraphData(views::graphDataFromCurveSet(curves));
}

// Works out one cell from scratch. Row r stands for item r of the ISO pop-up, and the measured
// flag tells the model whether to mark the speed.
ReferenceSingleWindowController::TableCell ReferenceSingleWindowController::tableCell(
    int row, const QString& columnIdentifier) const {
  // Without a profile even the ISO column stays blank.
  if (_ui->_profilePopUpButton->currentIndex() == 0) return {};
  if (row < 0 || row >= _ui->_isoPopUpButton->count()) return {};
  const QString isoTitle = _ui->_isoPopUpButton->itemText(row);
  // A copy, because the member's ISO speed belongs to the graph and must not change while the
  // table is being painted.
  VKRLib_BrivantPatchIdentifier identifier = _patchIdentifier;
  identifier.SetISOSpeed(isoOfTitle(isoTitle));

  // centre, CPM, DRM, DRP, CPP
  std::optional<std::array<double, 5>> values;
  bool measured = false;
  VKRLib_Vector2 cpm{}, drm{}, drp{}, cpp{};
  // In this branch the readings alone decide, without asking for curves, and the centre is a plain
  // number.
  if (_patchParam->profileClass != 0) {
    double center = 0;
    if (_patchParam->GetExpMeterValue(identifier, _measurementMethod, &cpm, &drm, &drp, &cpp,
                                      &center) == 0) {
      measured = true;
      values = {center, cpm.x, drm.x, drp.x, cpp.x};
    } else if (_patchParam->GetCalcExpMeterValue(identifier, _measurementMethod, &cpm, &drm, &drp,
                                                 &cpp, &center) == 0) {
      values = {center, cpm.x, drm.x, drp.x, cpp.x};
    } else {
      // A row without readings still shows numbers, but measured stays false, so its ISO speed is
      // not marked.
      values = kTypedProfileDefaults;
    }
  } else {
    VKRLib_Vector2 center{};
    double correction = 0;
    VKRLib_CurveSet curves, curves4Cnv;
    if (_patchParam->GetComponent(identifier, _measurementMethod, &curves, &curves4Cnv) == 0) {
      // Here the curves decide whether a speed counts as measured. If their readings cannot be
      // fetched, the speed is still marked and its value cells stay empty.
      measured = true;
      if (_patchParam->GetExpMeterValue(identifier, _measurementMethod, &cpm, &drm, &drp, &cpp,
                                        &center, &correction) == 0)
        values = {correction, cpm.x, drm.x, drp.x, cpp.x};
    } else {
      curves = VKRLib_CurveSet();
      if (_patchParam->GetCalcComponent(identifier, _measurementMethod, &curves) == 0 &&
          _patchParam->GetCalcExpMeterValue(identifier, _measurementMethod, &cpm, &drm, &drp, &cpp,
                                            &center, &correction) == 0)
        values = {correction, cpm.x, drm.x, drp.x, cpp.x};
    }
  }

  const int column = tableColumnIdentifiers().indexOf(columnIdentifier);
  // The ISO title does not depend on the readings, so it is answered before the check for missing
  // values.
  if (column == 0) return {isoTitle, measured};
  if (column < 0 || !values) return {QString(), measured};
  // The ISO column has no value, hence the minus one: "CPM" is column 2 and takes element 1, which
  // is -3.5 when the typed defaults apply.
  return {profile_windows::signedValueText((*values)[column - 1]), measured};
}

// Light and metering affect every table row as well as the graph and the ISO marks, so all of them
// are renewed, after the identifier.
void ReferenceSingleWindowController::sourceChanged() {
  updatePatchIdentifier();
  updateISOPopupState();
  createGraphData();
  reloadTable();
}

void ReferenceSingleWindowController::meteringChanged() {
  sourceChanged();
}

// The table is left alone, because its rows put in their own ISO speeds and do not depend on the
// one chosen here.
void ReferenceSingleWindowController::isoChanged() {
  updatePatchIdentifier();
  createGraphData();
}

// Numbers the light and metering pairs from 1 to 4: the second light source with the first
// metering gives 1 + 2 + 0 = 3, both at their second item give 4.
int ReferenceSingleWindowController::currentTablePage() const {
  return 1 + (_ui->_sourcePopUpButton->currentIndex() != 0 ? 2 : 0) +
         (_ui->_meteringPopUpButton->currentIndex() != 0 ? 1 : 0);
}

// Goes by the tab's identifier property and so does not depend on the order of the tabs.
bool ReferenceSingleWindowController::isGraphTab() const {
  return _ui->_profileTabView->currentWidget()->property("identifier").toString() ==
         QLatin1String("1");
}

// Does nothing until awakeFromNib has made the model. The cast holds because that is the one place
// that sets it, always to this type.
void ReferenceSingleWindowController::reloadTable() {
  if (_tableModel) static_cast<SingleProfileTableModel*>(_tableModel.get())->reload();
}

void ReferenceSingleWindowController::setPrintingEnabled(bool enabled) {
  _ui->_printButton->setEnabled(enabled);
  _ui->_printPreviewButton->setEnabled(enabled);
}

// The order is the stored format; awakeFromNib reads the tab back from position 3.
std::vector<int> ReferenceSingleWindowController::windowSettings() const {
  return {_ui->_sourcePopUpButton->currentIndex(), _ui->_meteringPopUpButton->currentIndex(),
          _ui->_isoPopUpButton->currentIndex(), _ui->_profileTabView->currentIndex()};
}

// Lends the page pointers to the profile and an identifier, both still owned here. The identifier
// is refreshed from the pop-ups before it is lent, and the page's data is created after its inputs
// are set.
std::optional<int> ReferenceSingleWindowController::fillPrintPage(
    PrintPreviewWindowController& preview) {
  const QString profile = _ui->_profilePopUpButton->currentIndex() == 0
                              ? QString()
                              : _ui->_profilePopUpButton->currentText();
  if (isGraphTab()) {
    PrintGraphView& page = *preview.printGraphView();
    page.setProfileString(profile);
    page.setSourceString(_ui->_sourcePopUpButton->currentText());
    page.setMeasuringString(_ui->_meteringPopUpButton->currentText());
    page.setISOString(_ui->_isoPopUpButton->currentText());
    page.setPatchParameter(_patchParam.get());
    updatePatchIdentifier();
    page.setPatchIdentifier(&_patchIdentifier);
    page.setMeasurementMethod(_measurementMethod);
    page.createGraphData();
    return PrintPreviewWindowController::kGraphMode;
  }
  PrintTableView& page = *preview.printTableView();
  page.setProfileString(profile);
  page.setSourceString(_ui->_sourcePopUpButton->currentText());
  page.setMeasuringString(_ui->_meteringPopUpButton->currentText());
  QStringList isos;
  // The page gets the complete ISO list, in the order the table rows use.
  for (int i = 0; i < _ui->_isoPopUpButton->count(); ++i) isos << _ui->_isoPopUpButton->itemText(i);
  page.setISOStringArray(isos);
  page.setPatchParameter(_patchParam.get());
  updatePatchIdentifier();
  // The page writes each row's ISO into the identifier it is lent.
  _lentIdentifier = _patchIdentifier;
  // The copy is a member, not a local, so the pointer stays valid after this method returns.
  page.setPatchIdentifier(&_lentIdentifier);
  page.setMeasurementMethod(_measurementMethod);
  // Both calls must get the same page number, so that the layout and the data belong to the same
  // light and metering pair.
  preview.fixTablePrintPage(currentTablePage());
  page.createTableData(currentTablePage());
  return PrintPreviewWindowController::kTableMode;
}

// The graph page was lent _patchIdentifier itself, so after a print it is set from the pop-ups
// again.
void ReferenceSingleWindowController::printOperationDidRun(bool success) {
  if (success) updatePatchIdentifier();
}
