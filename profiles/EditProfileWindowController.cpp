/*
 * Runs the window in which the points of a profile are edited, by typing levels and delta EVs or
 * by dragging markers on the graph. Choosing a profile loads it into _patchParam; light source,
 * metering and ISO then select the element whose curves and points are shown. Edits are converted
 * along the curves and written to _patchParam at once, while a file is written only after the save
 * question. _isProfileChanged guards the way out: choosing another profile, closing and
 * terminating ask first, and the answer resumes or drops the pending step.
 */
#include "profiles/EditProfileWindowController.h"

#include "ui_EditProfileConfirmationSheet.h"
#include "ui_EditProfileWindow.h"

#include "app/MainWindowController.h"
#include "library/ProfileSaveWindowController.h"
#include "common/DOUBLEFormatter.h"
#include "common/INTFormatter.h"
#include "common/VKRUtilities.h"
#include "common/control_additions.h"
#include "engine/VKRLib_Brivant.h"
#include "platform/Strings.h"
#include "platform/qt/Dismissal.h"
#include "views/DeltaEvIndicationView.h"
#include "views/ProfileGraph.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTimer>

#include <cmath>

using profile_edit::Field;
using profile_edit::Outcome;
using profile_edit::Points;
using views::Marker;

namespace {

constexpr const char* kCameraDefaultSuffix = "/CAMERA_DEFAULT.PPF";

// Fields in the order an edit is looked up; the centre's delta field last.
enum FieldIndex {
  // Level and delta alternate, so editTextChanged() reaches a field's partner in _remembered by
  // adding or subtracting 1 (kDrmLevel is 2, kDrmDelta 3). allFields(), kFields and kMarkers must
  // keep this order.
  kCpmLevel,
  kCpmDelta,
  kDrmLevel,
  kDrmDelta,
  kDrpLevel,
  kDrpDelta,
  kCppLevel,
  kCppDelta,
  kCntLevel,
  kCntDelta,
  kFieldCount
};

// The strings are static, so the returned pointer stays valid after the call. Anything but
// "ValueChanged" selects the second column: DRP with "ValueMouseUp" gives "GraphDRPValueMouseUp".
const char* notificationName(Marker marker, const char* what) {
  static const std::string names[4][2] = {{"GraphCPPValueChanged", "GraphCPPValueMouseUp"},
                                          {"GraphCPMValueChanged", "GraphCPMValueMouseUp"},
                                          {"GraphDRPValueChanged", "GraphDRPValueMouseUp"},
                                          {"GraphDRMValueChanged", "GraphDRMValueMouseUp"}};
  const int row = marker == Marker::CPP   ? 0
                  : marker == Marker::CPM ? 1
                  : marker == Marker::DRP ? 2
                                          : 3;
  return names[row][std::string(what) == "ValueChanged" ? 0 : 1].c_str();
}

// The graph's setters and getter of one marker, by marker (CPP, CPM, DRP, DRM).
struct MarkerAccess {
  void (ProfileGraph::*setLevel)(float);
  void (MarkerStripView::*setEv)(float);
  float (MarkerStripView::*ev)() const;
};

const MarkerAccess& markerAccess(Marker marker) {
  static const MarkerAccess access[] = {
      {&ProfileGraph::setClippingPointLevelP, &ProfileGraph::setClippingPointP,
       &ProfileGraph::clippingPointP},
      {&ProfileGraph::setClippingPointLevelM, &ProfileGraph::setClippingPointM,
       &ProfileGraph::clippingPointM},
      {&ProfileGraph::setDynamicRangeLevelP, &ProfileGraph::setDynamicRangeP,
       &ProfileGraph::dynamicRangeP},
      {&ProfileGraph::setDynamicRangeLevelM, &ProfileGraph::setDynamicRangeM,
       &ProfileGraph::dynamicRangeM}};
  return access[int(marker)];
}

double fieldValue(const QLineEdit* field) {
  return control_additions::localizedDoubleValue(field);
}

// round(x): the integer part of |x| + 0.5 with the sign of x.
long roundedEv(double x) {
  // Halves go away from zero: 2.5 gives 3 and -2.5 gives -3, while -2.4 gives -2.
  const long n = long(std::trunc(std::fabs(x) + 0.5));
  return x < 0 ? -n : n;
}

}  // namespace

EditProfileWindowController::EditProfileWindowController(Options options, Hooks hooks)
    : ProfileWindowController({kFrameKey, kSettingsKey}, std::move(options)),
      _hooks(std::move(hooks)) {
  awakeFromNib();
}

EditProfileWindowController::~EditProfileWindowController() {
  // The callbacks capture this, so the observers go before anything else is torn down.
  _graphObservers.clear();
  // The window goes with the base class; a field that loses its focus then ends its edit.
  for (QLineEdit* field : {_cpmLevelTF, _drmLevelTF, _cntLevelTF, _drpLevelTF, _cppLevelTF})
    QObject::disconnect(field, &QLineEdit::editingFinished, this, nullptr);
}

void EditProfileWindowController::buildWindow() {
  auto widget = std::make_unique<QWidget>();
  Ui::EditProfileWindow ui;
  ui.setupUi(widget.get());
  _profilePopUpButton = ui._profilePopUpButton;
  _lightingSourcePopup = ui._lightingSourcePopup;
  _measuringModePopup = ui._measuringModePopup;
  _isoPopUpButton = ui._isoPopUpButton;
  _graphView = ui._graphView;
  _deltaEvIndView = ui._deltaEvIndView;
  _graphTitleText = ui._graphTitleText;
  _cpmLevelTF = ui._cpmLevelTF;
  _cpmDeltaEVTF = ui._cpmDeltaEVTF;
  _drmLevelTF = ui._drmLevelTF;
  _drmDeltaEVTF = ui._drmDeltaEVTF;
  _cntLevelTF = ui._cntLevelTF;
  _cntDeltaEVTF = ui._cntDeltaEVTF;
  _drpLevelTF = ui._drpLevelTF;
  _drpDeltaEVTF = ui._drpDeltaEVTF;
  _cppLevelTF = ui._cppLevelTF;
  _cppDeltaEVTF = ui._cppDeltaEVTF;
  _returnMainButton = ui._returnMainButton;
  _helpButton = ui._helpButton;

  // The save question is a sheet on the window: a child dialog, localized with it.
  _confirmationWindow = new QDialog(widget.get());
  Ui::EditProfileConfirmationSheet sheet;
  sheet.setupUi(_confirmationWindow);
  _confirmationWindow->setWindowModality(Qt::WindowModal);
  _saveOverwriteBtOnConfWin = sheet._saveOverwriteBtOnConfWin;
  _saveAsBtOnConfWin = sheet._saveAsBtOnConfWin;
  _backToMainBtOnConfWin = sheet._backToMainBtOnConfWin;
  _cancelBtOnConfWin = sheet._cancelBtOnConfWin;
  // Only the ownership of the widget tree moves here; the raw pointers taken above stay valid.
  adoptWindow(std::move(widget));
}

// The order matters: the window must exist before its fields are wired, the popups are filled
// before stored indexes are applied, updatePatchIdentifier() reads the restored popups, and
// selectProfile() comes last because it needs _patchParam and the identifiers.
void EditProfileWindowController::awakeFromNib() {
  buildWindow();
  // Levels are whole numbers, delta EVs have one decimal; the centre's delta is never typed.
  auto* levels = new INTFormatter(window());
  for (QLineEdit* field : {_cpmLevelTF, _drmLevelTF, _cntLevelTF, _drpLevelTF, _cppLevelTF}) {
    levels->attachTo(field);
    QObject::connect(field, &QLineEdit::editingFinished, this,
                     [this, field] { handleTextEditEnd(field); });
  }
  auto* deltas = new DOUBLEFormatter(window());
  for (QLineEdit* field : {_cpmDeltaEVTF, _drmDeltaEVTF, _drpDeltaEVTF, _cppDeltaEVTF})
    deltas->attachTo(field);
  _profilePath.clear();
  _isProfileChanged = _backToSelectProfile = false;
  observeSelection();
  auto& center = platform::NotificationCenter::defaultCenter();
  for (Marker marker : {Marker::CPP, Marker::CPM, Marker::DRP, Marker::DRM}) {
    _graphObservers.push_back(center.addObserver(
        notificationName(marker, "ValueChanged"),
        [this, marker](const platform::Notification&) { graphMeterValueChanged(marker); }));
    _graphObservers.push_back(center.addObserver(
        notificationName(marker, "ValueMouseUp"),
        [this, marker](const platform::Notification&) { graphMeterValueMouseUp(marker); }));
  }
  _patchParam = std::make_unique<VKRLib_BrivantPatchParameter>();
  // After the texts (the window was localized when it was built): some ISO speeds are
  // written like message IDs.
  profile_windows::fillIsoPopup(*_isoPopUpButton, false);
  _isoPopUpButton->setCurrentText(QStringLiteral("100"));
  setProfileList();
  retrieveFrame();
  // The values come in the order of windowSettings(). One outside its popup's range is skipped and
  // leaves the choice made so far, for the ISO popup the 100 set above.
  if (const auto settings = storedSettings(kSettingsCount)) {
    if ((*settings)[0] >= 0 && (*settings)[0] < 2)
      _lightingSourcePopup->setCurrentIndex((*settings)[0]);
    if ((*settings)[1] >= 0 && (*settings)[1] < 2)
      _measuringModePopup->setCurrentIndex((*settings)[1]);
    if ((*settings)[2] >= 0 && (*settings)[2] < _isoPopUpButton->count())
      _isoPopUpButton->setCurrentIndex((*settings)[2]);
  }
  updatePatchIdentifier();
  _remembered.fill(0);
  _shouldTerminate = _shouldTerminateEnd = false;
  // The centre lies at 0 EV by definition: its delta field is never seen.
  _cntDeltaEVTF->setFixedSize(0, 0);

  // QComboBox emits activated only for a choice by the user, so the setCurrentIndex() calls in
  // this class start no handler; where one is wanted, it is called by hand.
  QObject::connect(_profilePopUpButton, &QComboBox::activated, this, [this] { selectProfile(); });
  QObject::connect(_lightingSourcePopup, &QComboBox::activated, this, [this] { sourceChanged(); });
  QObject::connect(_measuringModePopup, &QComboBox::activated, this, [this] { meteringChanged(); });
  QObject::connect(_isoPopUpButton, &QComboBox::activated, this, [this] { isoChanged(); });
  const auto fields = allFields();
  for (int i = 0; i < kCntDelta; ++i) {
    QLineEdit* field = fields[i];
    // Return applies the value. QLineEdit emits returnPressed before editingFinished, so the edit
    // is complete when handleTextEditEnd() rewrites a level. Leaving a field without Return
    // applies nothing.
    QObject::connect(field, &QLineEdit::returnPressed, this,
                     [this, field] { editTextChanged(field); });
  }
  QObject::connect(_returnMainButton, &QPushButton::clicked, this, [this] { leaveWindow(); });
  connectButtons({nullptr, _helpButton});
  // Dismissing the question is its cancel: back to editing, nothing written or lost.
  platform::wireAnswers(*_confirmationWindow,
                        {{_saveOverwriteBtOnConfWin, kOverwrite},
                         {_saveAsBtOnConfWin, kSaveAs},
                         {_backToMainBtOnConfWin, kDiscard},
                         {_cancelBtOnConfWin, kCancel}},
                        kCancel);
  QObject::connect(_confirmationWindow, &QDialog::finished, this,
                   [this](int code) { confirmationDidEnd(code); });
  selectProfile();
}

void EditProfileWindowController::initialWindow() {
  setProfileList();
  _graphTitleText->clear();
  // Cleared before selectProfile(), which would otherwise ask the save question instead of
  // emptying the window.
  _isProfileChanged = false;
  _profilePopUpButton->setCurrentIndex(0);
  selectProfile();
}

// Brings the registry in line with hasUnsavedWork(), so it has to run after a change of
// _isProfileChanged. _joined prevents a second join while further edits are made.
void EditProfileWindowController::syncMembership() {
  // Joined only while there is something to ask about: the registry belongs to the main
  // window, which may go first when nothing is pending.
  if (!hasUnsavedWork()) {
    _membership.reset();
  } else if (_hooks.unsavedWork && !_joined) {
    _membership = _hooks.unsavedWork->join(this);
  }
  _joined = hasUnsavedWork() && _hooks.unsavedWork;
}

// A hidden window has nothing to ask about, even when the flag is still set.
bool EditProfileWindowController::hasUnsavedWork() const {
  return _isProfileChanged && window() && window()->isVisible();
}

// The rest of the class relies on index 0 being the row without a profile.
void EditProfileWindowController::setProfileList() {
  const profile_windows::ProfileListRule rule{
      QString::fromStdString(platform::localizedString(profile_windows::kNoProfileId)), false,
      short(0)};
  fillProfiles(*_profilePopUpButton, rule);
}

// awakeFromNib() reads these back by position, so their order is part of what is stored.
std::vector<int> EditProfileWindowController::windowSettings() const {
  return {_lightingSourcePopup->currentIndex(), _measuringModePopup->currentIndex(),
          _isoPopUpButton->currentIndex()};
}

// Turns the three popups into the key under which _patchParam is asked for curves and points. It
// must run before createGraphData() and showCurrentMeterValues(), or they use the former element.
void EditProfileWindowController::updatePatchIdentifier() {
  _patchIdentifier =
      profile_windows::identifierFor(_lightingSourcePopup->currentIndex() == 0 ? 0 : 1,
                                     profile_windows::isoOfTitle(_isoPopUpButton->currentText()));
  _measurementMethod = _measuringModePopup->currentIndex() == 0 ? 0 : 1;
}

// The light source is read from its popup, but the metering comes from _measurementMethod, so
// updatePatchIdentifier() has to run first.
void EditProfileWindowController::updateISOPopupState() {
  profile_windows::markIsoItems(*_isoPopUpButton, *_patchParam,
                                _lightingSourcePopup->currentIndex() == 0 ? 0 : 1,
                                _measurementMethod, false, systemFontPixelSize());
}

// ----- choosing and loading -----

void EditProfileWindowController::selectProfile() {
  _backToSelectProfile = false;
  // The popup already shows the new choice here, while _selectProfileIndex still holds the old
  // one. The answer either leads back into this method with the flag cleared, or restores the old
  // index through abandonPendingChoice().
  if (_isProfileChanged) {
    _backToSelectProfile = true;
    showSaveConfirmationSheet();
    return;
  }
  if (const auto entry = profile_windows::chosenEntry(*_profilePopUpButton)) {
    _graphTitleText->setText(entry->title);
    _profilePath = entry->path;
    _isProfileChanged = false;
    _selectProfileIndex = _profilePopUpButton->currentIndex();
    // The profile itself is read in selectionDidEnd(), from the path set above.
    postSelection();
    return;
  }
  // The row without a profile empties both curve sets along with the fields, so nothing of the
  // former profile can be edited or converted.
  _patchParam->DeleteAllElem();
  _zbEVComponent = VKRLib_CurveSet();
  _zbEVComponent4Cnv = VKRLib_CurveSet();
  updateISOPopupState();
  _graphView->set1stGraphData(std::nullopt);
  _graphView->setReferenceLinesEnabled(false);
  clearValues();
  _profilePath.clear();
  _isProfileChanged = false;
  _selectProfileIndex = _profilePopUpButton->currentIndex();
}

void EditProfileWindowController::selectionDidEnd() {
  if (_profilePath.isEmpty()) return;
  // A profile that cannot be loaded falls back to the row without one. The flag was cleared when
  // the profile was chosen, so selectProfile() normally goes straight to emptying the window.
  if (!loadProfile(_profilePath, *_patchParam)) {
    _profilePopUpButton->setCurrentIndex(0);
    selectProfile();
    return;
  }
  updateISOPopupState();
  // Comes before showCurrentMeterValues(), which moves the points onto the curves fetched here.
  createGraphData();
  showCurrentMeterValues();
}

// The ISO marks depend on the light source, so they are renewed here; isoChanged() does not need
// that.
void EditProfileWindowController::sourceChanged() {
  updatePatchIdentifier();
  updateISOPopupState();
  createGraphData();
  showCurrentMeterValues();
}

void EditProfileWindowController::isoChanged() {
  updatePatchIdentifier();
  createGraphData();
  showCurrentMeterValues();
}

// Fetches two curve sets for the current element: _zbEVComponent is drawn and serves the marker
// drags, _zbEVComponent4Cnv converts typed values. A result of 0 from the library means success.
void EditProfileWindowController::createGraphData() {
  if (_profilePopUpButton->currentIndex() == 0) return;
  _isCalcData = false;
  _zbEVComponent = VKRLib_CurveSet();
  _zbEVComponent4Cnv = VKRLib_CurveSet();
  if (_patchParam->GetComponent(_patchIdentifier, _measurementMethod, &_zbEVComponent,
                                &_zbEVComponent4Cnv) == 0) {
    GraphDataArray data = views::graphDataFromCurveSet(_zbEVComponent);
    // The first and last points become the bounds given to validateEdit(), which relies on the
    // curve running from low to high. Without points the former bounds stay.
    if (!data.empty()) {
      _range.minLevel = data.front().getLevel();
      _range.minDeltaEv = data.front().getDeltaEv();
      _range.maxLevel = data.back().getLevel();
      _range.maxDeltaEv = data.back().getDeltaEv();
    }
    _graphView->set1stIsCalcData(false);
    _graphView->set1stGraphData(std::move(data));
    return;
  }
  // An element without measured curves shows none; its calculated curves only mark it.
  _zbEVComponent = VKRLib_CurveSet();
  if (_patchParam->GetCalcComponent(_patchIdentifier, _measurementMethod, &_zbEVComponent) == 0)
    _isCalcData = true;
  // With the set emptied again, editTextChanged() takes no edit for this element.
  _zbEVComponent = VKRLib_CurveSet();
  _graphView->set1stGraphData(std::nullopt);
}

void EditProfileWindowController::clearValues() {
  textFieldEnabler(false);
  for (QLineEdit* field : allFields()) field->clear();
  profile_windows::clearLegend(*_deltaEvIndView);
}

void EditProfileWindowController::textFieldEnabler(bool enabled) {
  for (QLineEdit* field : allFields()) {
    field->setEnabled(enabled);
    field->setReadOnly(!enabled);
  }
}

// Fills fields, legend and graph from the stored points of the current element. An element without
// such points gets empty, disabled fields and an empty graph, even if createGraphData() has just
// drawn curves.
void EditProfileWindowController::showCurrentMeterValues() {
  if (_profilePath.isEmpty()) return;
  Points p;
  double correction = 0;
  if (_patchParam->GetExpMeterValue(_patchIdentifier, _measurementMethod, &p.cpm, &p.drm, &p.drp,
                                    &p.cpp, &p.center, &correction) != 0) {
    clearValues();
    _graphView->set1stGraphData(std::nullopt);
    _graphView->setReferenceLinesEnabled(false);
    _graphView->setEditTriangle(false);
    // The cleared fields are remembered too, so no value of the former element is left to compare
    // with.
    rememberFieldValues();
    return;
  }
  _graphView->setEditTriangle(true);
  // Only the local copies move; _patchParam keeps its stored points.
  profile_windows::moveOntoCurves({&p.cpm, &p.drm, &p.drp, &p.cpp}, _zbEVComponent4Cnv);
  textFieldEnabler(true);
  using profile_windows::deltaText;
  using profile_windows::levelText;
  const std::pair<QLineEdit*, QLineEdit*> pairs[] = {{_cpmLevelTF, _cpmDeltaEVTF},
                                                     {_drmLevelTF, _drmDeltaEVTF},
                                                     {_drpLevelTF, _drpDeltaEVTF},
                                                     {_cppLevelTF, _cppDeltaEVTF},
                                                     {_cntLevelTF, _cntDeltaEVTF}};
  const VKRLib_Vector2* points[] = {&p.cpm, &p.drm, &p.drp, &p.cpp, &p.center};
  for (int i = 0; i < 5; ++i) {
    pairs[i].first->setText(levelText(points[i]->y));
    pairs[i].second->setText(deltaText(points[i]->x));
  }
  // The legend tells the points as shown, moved onto the curves, not as stored.
  profile_windows::showLegend(*_deltaEvIndView, p.cpm.x, p.drm.x, p.drp.x, p.cpp.x);
  _graphView->setCenterLevel(float(p.center.y));
  _graphView->setClippingPointLevelP(float(p.cpp.y));
  _graphView->setClippingPointLevelM(float(p.cpm.y));
  _graphView->setDynamicRangeLevelP(float(p.drp.y));
  _graphView->setDynamicRangeLevelM(float(p.drm.y));
  // The marker set last lies on top.
  if (p.drm.x <= -0.2 || p.cpm.x <= -0.2) {
    // DRM ends on top here: with CPM at -6.0 and DRM at -4.0 the test holds, and DRM is set
    // second.
    _graphView->setClippingPointM(float(p.cpm.x));
    _graphView->setDynamicRangeM(float(p.drm.x));
  } else {
    // With both points above -0.2, say 0.0 and -0.1, CPM is set second and stays on top.
    _graphView->setDynamicRangeM(float(p.drm.x));
    _graphView->setClippingPointM(float(p.cpm.x));
  }
  if (p.drp.x >= 0.2 || p.cpp.x >= 0.2) {
    // The plus side mirrors this at 0.2: DRP lies on top when either point is at 0.2 or beyond,
    // otherwise CPP does.
    _graphView->setClippingPointP(float(p.cpp.x));
    _graphView->setDynamicRangeP(float(p.drp.x));
  } else {
    _graphView->setDynamicRangeP(float(p.drp.x));
    _graphView->setClippingPointP(float(p.cpp.x));
  }
  _graphView->setReferenceLinesEnabled(true);
  rememberFieldValues();
}

// Reads the points back from _patchParam rather than from the fields, so it has to follow
// writePoints().
void EditProfileWindowController::updateDeltaEvIndication() {
  Points p;
  if (currentPoints(p)) {
    profile_windows::showLegend(*_deltaEvIndView, p.cpm.x, p.drm.x, p.drp.x, p.cpp.x);
  } else {
    profile_windows::clearLegend(*_deltaEvIndView);
  }
}

void EditProfileWindowController::rememberFieldValues() {
  const auto fields = allFields();
  for (int i = 0; i < kFieldCount; ++i) _remembered[i] = float(fieldValue(fields[i]));
}

// ----- editing -----

void EditProfileWindowController::handleTextEditEnd(QLineEdit* field) {
  // A level is shown as the whole number it is read as, whatever was typed ("007", nothing).
  for (const QLineEdit* level : {_cpmLevelTF, _drmLevelTF, _cntLevelTF, _drpLevelTF, _cppLevelTF}) {
    if (field == level) {
      field->setText(profile_windows::levelText(fieldValue(field)));
      return;
    }
  }
}

// Fields by marker, in the markers' order (CPP, CPM, DRP, DRM).
QLineEdit* EditProfileWindowController::levelField(Marker marker) const {
  QLineEdit* const fields[] = {_cppLevelTF, _cpmLevelTF, _drpLevelTF, _drmLevelTF};
  return fields[int(marker)];
}

QLineEdit* EditProfileWindowController::deltaField(Marker marker) const {
  QLineEdit* const fields[] = {_cppDeltaEVTF, _cpmDeltaEVTF, _drpDeltaEVTF, _drmDeltaEVTF};
  return fields[int(marker)];
}

// allFields() spells out its size as 10; this stops the build when the enum grows without it.
static_assert(kFieldCount == 10);

std::array<QLineEdit*, 10> EditProfileWindowController::allFields() const {
  return {_cpmLevelTF,   _cpmDeltaEVTF, _drmLevelTF,   _drmDeltaEVTF, _drpLevelTF,
          _drpDeltaEVTF, _cppLevelTF,   _cppDeltaEVTF, _cntLevelTF,   _cntDeltaEVTF};
}

int EditProfileWindowController::fieldIndex(const QLineEdit* field) const {
  // The centre's delta field is never edited: it has no index.
  const auto fields = allFields();
  for (int i = 0; i < kCntDelta; ++i)
    if (fields[i] == field) return i;
  // editTextChanged() returns without writing anything on this value.
  return -1;
}

// Prefers the measured points; the calculated ones are asked for only when that call fails. On
// false, p holds nothing to rely on, and the callers take the points from the fields instead.
bool EditProfileWindowController::currentPoints(Points& p) const {
  double correction = 0;
  return _patchParam->GetExpMeterValue(_patchIdentifier, _measurementMethod, &p.cpm, &p.drm, &p.drp,
                                       &p.cpp, &p.center, &correction) == 0 ||
         _patchParam->GetCalcExpMeterValue(_patchIdentifier, _measurementMethod, &p.cpm, &p.drm,
                                           &p.drp, &p.cpp, &p.center, &correction) == 0;
}

// A point holds the delta EV in x and the level in y, hence the order of the arguments.
Points EditProfileWindowController::pointsFromFields() const {
  auto point = [](const QLineEdit* delta, const QLineEdit* level) {
    return VKRLib_Vector2(fieldValue(delta), fieldValue(level));
  };
  return {point(_cpmDeltaEVTF, _cpmLevelTF), point(_drmDeltaEVTF, _drmLevelTF),
          point(_drpDeltaEVTF, _drpLevelTF), point(_cppDeltaEVTF, _cppLevelTF),
          point(_cntDeltaEVTF, _cntLevelTF)};
}

// Changes only the profile in memory; the file is written by writeProfileFile() once the user has
// chosen to save.
void EditProfileWindowController::writePoints(const Points& p) {
  _patchParam->SetExpMeterValue(_patchIdentifier, _measurementMethod, p.cpm, p.drm, p.drp, p.cpp,
                                p.center);
}

void EditProfileWindowController::setMarker(Marker marker, const VKRLib_Vector2& point) {
  const MarkerAccess& access = markerAccess(marker);
  (_graphView->*access.setLevel)(float(point.y));
  (_graphView->*access.setEv)(float(point.x));
}

// Applies one field, after Return or the release of a marker. The value is validated, its partner
// is looked up on the curves, and field pair, marker and remembered values are brought into step;
// then all five points are written together. A value without a counterpart on the curves puts the
// earlier texts back.
void EditProfileWindowController::editTextChanged(QLineEdit* sender) {
  // Without measured curves there is nothing to convert along, so the edit is not taken.
  if (_zbEVComponent.m_nCount == 0) return;
  Points p;
  const bool read = currentPoints(p);
  const int index = fieldIndex(sender);
  if (index < 0) return;
  // Taken before p is altered: applyCentreChange() needs the old centre and points to fall back
  // on.
  const Points before = p;
  static const Field kFields[] = {Field::CPMLevel, Field::CPMDelta, Field::DRMLevel,
                                  Field::DRMDelta, Field::DRPLevel, Field::DRPDelta,
                                  Field::CPPLevel, Field::CPPDelta, Field::CenterLevel};
  // The centre has no marker: the last entry only fills its place, and the centre's branch does
  // not use it.
  static const Marker kMarkers[] = {Marker::CPM, Marker::CPM, Marker::DRM, Marker::DRM, Marker::DRP,
                                    Marker::DRP, Marker::CPP, Marker::CPP, Marker::CPM};
  const Field field = kFields[index];
  const Marker marker = kMarkers[index];
  // After a drag that found a level, field and remembered value agree, so the release skips
  // validation and keeps the point the drag wrote. The centre is always validated; whether it
  // moved is decided further down.
  const bool unchanged = index != kCntLevel && float(fieldValue(sender)) == _remembered[index];
  if (!unchanged) {
    const profile_edit::Validated checked =
        profile_edit::validateEdit(field, fieldValue(sender), p, _range);
    const double v = checked.value;
    // A reference into p, so each assignment to point below changes what writePoints() stores.
    VKRLib_Vector2& point = p.*profile_edit::pointOf(field);
    using profile_windows::deltaText;
    using profile_windows::levelText;
    if (field == Field::CenterLevel) {
      sender->setText(levelText(v));
      point = VKRLib_Vector2(0, v);
    } else if (profile_edit::isLevelField(field)) {
      QLineEdit* delta = deltaField(marker);
      double ev = 0;
      // The level decides and the EV follows from the curve. p and the marker change only when the
      // conversion succeeds.
      if (VKRLib_BrivantPatchParameter::Cnv_Level2EV(&ev, v, _zbEVComponent4Cnv) == 0) {
        sender->setText(levelText(v));
        delta->setText(deltaText(ev));
        point = VKRLib_Vector2(ev, v);
        setMarker(marker, point);
      } else {
        // The level lies where the curves hold no EV (a trimmed flat run, a gap): the field
        // shows again what the profile holds.
        sender->setText(levelText(point.y));
      }
      // Read back from the fields, so that the remembered values carry the rounding of the display
      // and a second Return finds no difference.
      _remembered[index] = float(fieldValue(sender));
      _remembered[index + 1] = float(fieldValue(delta));
    } else {
      QLineEdit* level = levelField(marker);
      if (checked.outcome != Outcome::Stands) sender->setText(deltaText(v));
      double found = 0;
      bool converted = false;
      // A delta shown with one decimal may stand for a curve point slightly beside it. For 3.0 the
      // lookup tries 3.0, 2.95 and 3.04, so a curve that ends at 2.97 still yields a level.
      for (double at : {v, v - 0.05, v + 0.04}) {
        if (VKRLib_BrivantPatchParameter::Cnv_EV2Level(&found, at, _zbEVComponent4Cnv) == 0) {
          converted = true;
          break;
        }
      }
      if (converted) {
        // The point keeps v as its EV, even when the level was found at a neighbouring value.
        point = VKRLib_Vector2(v, found);
        level->setText(levelText(found));
        setMarker(marker, point);
        _remembered[index - 1] = float(fieldValue(level));
        _remembered[index] = float(fieldValue(sender));
        sender->setText(deltaText(_remembered[index]));
      } else {
        // Nothing was found near the value: both fields return to what was remembered, and p stays
        // as it was read.
        level->setText(levelText(_remembered[index - 1]));
        sender->setText(deltaText(_remembered[index]));
      }
    }
  }
  // Neither measured nor calculated points could be read, so the set is taken from the fields,
  // which already show the edited value.
  if (!read) p = pointsFromFields();
  writePoints(p);
  // The centre's branch leaves _remembered untouched, so this compares the new centre with the
  // last one shown. writePoints() must come first, as applyCentreChange() fetches the curves again
  // from _patchParam.
  if (field == Field::CenterLevel && float(fieldValue(sender)) != _remembered[kCntLevel])
    applyCentreChange(before);
  updateDeltaEvIndication();
  _isProfileChanged = true;
  syncMembership();
}

// Carries the four other points over to a new centre. Their levels stay as shown and their EVs are
// looked up again on the newly fetched curves. If the result cannot be read back or exceeds the
// limit, the old centre and the EVs shown before are written instead.
void EditProfileWindowController::applyCentreChange(const Points& before) {
  struct Kept {
    QString level, delta;
  };
  const Kept kept[] = {{_cpmLevelTF->text(), _cpmDeltaEVTF->text()},
                       {_drmLevelTF->text(), _drmDeltaEVTF->text()},
                       {_drpLevelTF->text(), _drpDeltaEVTF->text()},
                       {_cppLevelTF->text(), _cppDeltaEVTF->text()}};
  const QString keptCentreDelta = _cntDeltaEVTF->text();
  const double newCentre = fieldValue(_cntLevelTF);
  // Fetches the curves with the new centre already stored; the conversions below must not use the
  // earlier ones.
  createGraphData();
  Points p;
  p.center = VKRLib_Vector2(0, newCentre);
  VKRLib_Vector2* points[] = {&p.cpm, &p.drm, &p.drp, &p.cpp};
  const VKRLib_Vector2* old[] = {&before.cpm, &before.drm, &before.drp, &before.cpp};
  for (int i = 0; i < 4; ++i) {
    const double level = control_additions::localizedDoubleValue(kept[i].level);
    // A level that the new curves do not hold keeps its old point, EV and level alike.
    double ev = 0;
    *points[i] = VKRLib_BrivantPatchParameter::Cnv_Level2EV(&ev, level, _zbEVComponent4Cnv) == 0
                     ? VKRLib_Vector2(ev, level)
                     : *old[i];
  }
  writePoints(p);
  // The test uses the points as _patchParam returns them, rounded to whole EVs: were the limit 10,
  // a CPP of 10.4 would pass and 10.5 would not. Only the outer points, CPM and CPP, are tested.
  Points back;
  double correction = 0;
  const bool ok =
      _patchParam->GetExpMeterValue(_patchIdentifier, _measurementMethod, &back.cpm, &back.drm,
                                    &back.drp, &back.cpp, &back.center, &correction) == 0 &&
      roundedEv(back.cpm.x) >= -kCentreShiftLimitEv && roundedEv(back.cpp.x) <= kCentreShiftLimitEv;
  if (!ok) {
    // Rebuilt from the texts kept at the start, so the restored EVs have the precision of the
    // display. The curves are then fetched again to match the old centre.
    Points undo;
    VKRLib_Vector2* targets[] = {&undo.cpm, &undo.drm, &undo.drp, &undo.cpp};
    for (int i = 0; i < 4; ++i)
      *targets[i] = VKRLib_Vector2(control_additions::localizedDoubleValue(kept[i].delta),
                                   control_additions::localizedDoubleValue(kept[i].level));
    undo.center =
        VKRLib_Vector2(control_additions::localizedDoubleValue(keptCentreDelta), before.center.y);
    writePoints(undo);
    createGraphData();
    _cntLevelTF->setText(profile_windows::levelText(before.center.y));
  }
  // Runs in both cases: it rewrites the fields and remembers them, so the next edit compares
  // against the centre that was kept.
  showCurrentMeterValues();
}

// Follows a marker while it is dragged: the EV comes from the graph, the level from the curve, and
// the point goes into _patchParam at each step. validateEdit() has no part in it.
void EditProfileWindowController::graphMeterValueChanged(Marker marker) {
  // The graph posts with no sender: a drag of another window's graph is not ours.
  if (!_graphView->isDragged(marker)) return;
  _dragging[int(marker)] = true;
  Points p;
  const bool read = currentPoints(p);
  const MarkerAccess& access = markerAccess(marker);
  const float ev = (_graphView->*access.ev)();
  // In the markers' order CPP, CPM, DRP, DRM, since the marker is the index.
  VKRLib_Vector2* points[] = {&p.cpp, &p.cpm, &p.drp, &p.drm};
  QLineEdit* level = levelField(marker);
  QLineEdit* delta = deltaField(marker);
  const int deltaIndex = fieldIndex(delta);
  double found = 0;
  // Looks the level up on the drawn curves, so the marker follows the visible line; typed values
  // use _zbEVComponent4Cnv.
  if (VKRLib_BrivantPatchParameter::Cnv_EV2Level(&found, ev, _zbEVComponent) == 0) {
    level->setText(profile_windows::levelText(found));
    delta->setText(profile_windows::deltaText(ev));
    (_graphView->*access.setLevel)(float(found));
    _remembered[deltaIndex - 1] = float(fieldValue(level));
    _remembered[deltaIndex] = float(fieldValue(delta));
    *points[int(marker)] = VKRLib_Vector2(ev, found);
  } else {
    // The release validates the field against this value; one the field could hold itself
    // (0.0) would find no difference, so the marker is put back at once as well.
    _remembered[deltaIndex] = 0;
    if (float(fieldValue(delta)) == 0.0f) setMarker(marker, *points[int(marker)]);
  }
  if (!read) p = pointsFromFields();
  writePoints(p);
  _isProfileChanged = true;
  updateDeltaEvIndication();
  syncMembership();
}

void EditProfileWindowController::graphMeterValueMouseUp(Marker marker) {
  // Releases reach every open graph's listener, so only one that follows a drag seen here counts.
  // It is then handled like Return in the delta field, which validates a value the drag could not
  // convert.
  if (!_dragging[int(marker)]) return;
  _dragging[int(marker)] = false;
  editTextChanged(deltaField(marker));
}

// ----- saving and leaving -----

void EditProfileWindowController::leaveWindow() {
  if (_isProfileChanged) {
    showSaveConfirmationSheet();
    return;
  }
  closeWindow();
}

// The flag outlasts the save question: closeWindow() acts on it once the window is gone, and
// abandonPendingChoice() drops it.
void EditProfileWindowController::doTerminateProcess() {
  _shouldTerminate = true;
  leaveWindow();
}

// Allows the close when closeWindow() started it or nothing is unsaved. Otherwise it is refused,
// and the question opens from the event loop after the close event has been handled. With the
// window as the timer's context, the call is dropped if the window goes first.
bool EditProfileWindowController::windowShouldClose() {
  if (_closing || !_isProfileChanged) {
    _membership.reset();
    _joined = false;
    return true;
  }
  QTimer::singleShot(0, window(), [this] { leaveWindow(); });
  return false;
}

void EditProfileWindowController::closeWindow() {
  // Lets windowShouldClose() pass the close below without asking again.
  _closing = true;
  window()->close();
  _closing = false;
  // Terminates only once the window has really gone. _shouldTerminateEnd stays set afterwards, so
  // the hook is called once at most.
  if (_shouldTerminate && !window()->isVisible()) {
    _shouldTerminate = false;
    if (!_shouldTerminateEnd) {
      _shouldTerminateEnd = true;
      if (_hooks.terminate) _hooks.terminate();
    }
  }
}

void EditProfileWindowController::showSaveConfirmationSheet() {
  _backToMainBtOnConfWin->setText(QString::fromStdString(platform::localizedString("05004")));
  // A path with this ending can only be saved under another name. The suffix starts with a slash,
  // so a file named MY_CAMERA_DEFAULT.PPF may still be overwritten.
  _saveOverwriteBtOnConfWin->setEnabled(!_profilePath.endsWith(kCameraDefaultSuffix));
  _confirmationWindow->open();
}

QPushButton* EditProfileWindowController::confirmationButton(ConfirmationCode code) const {
  switch (code) {
    case kOverwrite:
      return _saveOverwriteBtOnConfWin;
    case kSaveAs:
      return _saveAsBtOnConfWin;
    case kDiscard:
      return _backToMainBtOnConfWin;
    case kCancel:
      return _cancelBtOnConfWin;
  }
  return nullptr;
}

void EditProfileWindowController::continuePendingChoice() {
  // Cleared first, or selectProfile() and windowShouldClose() would ask the question again.
  _isProfileChanged = false;
  if (_backToSelectProfile) {
    selectProfile();
  } else {
    closeWindow();
  }
}

// Drops the pending choice or termination but keeps the edits. The popup returns to the profile
// being edited, and since setCurrentIndex() does not emit activated, that profile is not loaded
// again over them.
void EditProfileWindowController::abandonPendingChoice() {
  _backToSelectProfile = false;
  _shouldTerminate = false;
  _profilePopUpButton->setCurrentIndex(_selectProfileIndex);
}

bool EditProfileWindowController::writeProfileFile(const QString& path) {
  return profile_windows::writeProfileFile(path, *_patchParam);
}

void EditProfileWindowController::confirmationDidEnd(int returnCode) {
  _confirmationWindow->hide();
  answerConfirmation(returnCode);
  // Comes after the answer, which may have cleared the flag or closed the window.
  syncMembership();
}

void EditProfileWindowController::answerConfirmation(int returnCode) {
  switch (returnCode) {
    case kOverwrite:
      // A failed write counts as a cancel: the window stays open and the edits remain unsaved.
      if (!writeProfileFile(_profilePath)) {
        abandonPendingChoice();
        return;
      }
      continuePendingChoice();
      return;
    case kSaveAs:
      // The pending flags stay set while the save sheet is open; endSaveSheet() resumes or drops
      // the step.
      savePatchParam();
      return;
    case kDiscard:
      continuePendingChoice();
      return;
    case kCancel:
      abandonPendingChoice();
      return;
    default:
      return;
  }
}

void EditProfileWindowController::savePatchParam() {
  _saveSheet = std::make_unique<ProfileSaveWindowController>(library(), window());
  _saveSheet->createProfileList();
  QObject::connect(_saveSheet.get(), &QDialog::finished, this,
                   [this](int code) { didEndSavePatchParamSheet(code); });
  _saveSheet->open();
}

void EditProfileWindowController::didEndSavePatchParamSheet(int returnCode) {
  // endSaveSheet() gives the sheet away, so a further finished signal finds none and is ignored.
  if (!_saveSheet) return;
  endSaveSheet(returnCode);
  syncMembership();
}

void EditProfileWindowController::endSaveSheet(int returnCode) {
  _saveSheet->hide();
  const QString name = _saveSheet->profileName();
  // This runs inside the sheet's own finished signal, so it is deleted later from the event loop;
  // deleting it here would destroy the sender during its call. The name has to be read before.
  _saveSheet.release()->deleteLater();
  if (returnCode != 1) {
    abandonPendingChoice();
    return;
  }
  const QString path =
      QString::fromStdString(library().pathForWriting(name.toStdString()).string());
  if (!writeProfileFile(path)) {
    abandonPendingChoice();
    return;
  }
  platform::NotificationCenter::defaultCenter().postNotificationName(
      app::notifications::kProfileDidSaved);
  // The edits are on disk now, so neither step below may ask about them.
  _isProfileChanged = false;
  if (_backToSelectProfile) {
    // Rebuilding the list may move the chosen entry, say from index 3 to 4 when the new profile
    // comes before it, so it is found again by its title. If the title has gone, the row without a
    // profile is taken.
    const QString title = _profilePopUpButton->currentText();
    setProfileList();
    const int index = _profilePopUpButton->findText(title);
    _profilePopUpButton->setCurrentIndex(index < 0 ? 0 : index);
    selectProfile();
  } else {
    closeWindow();
  }
}
