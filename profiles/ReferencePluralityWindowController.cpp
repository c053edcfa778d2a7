/*
 * Draws two sets of up to five curves, one comparing profiles and one comparing ISO speeds of a
 * single profile, and fills the matching print pages. A choice in a profile pop-up passes through
 * selectProfile, which notes the slot, path and built-in flag and posts the selection. The post
 * comes back synchronously as selectionDidEnd, which loads the file into the slot's profile object
 * and redraws. The light, metering and ISO pop-ups reach the drawing through the patch identifiers
 * and _measurementMethod, so updatePatchIdentifier has to run before createGraphData whenever one
 * of them changes. Item 0 of a profile or ISO-curve pop-up means "no curve", and the drawing code
 * tests that index, not the slot's data.
 */
#include "profiles/ReferencePluralityWindowController.h"

#include "ui_ReferencePluralityWindow.h"

#include "platform/Strings.h"
#include "views/GraphStyle.h"
#include "views/PrintMultiGraphView.h"
#include "views/PrintPreviewWindowController.h"

namespace {

using profile_windows::isoOfTitle;

constexpr float kLegendLineWidth = 3.0f;
// Chosen by title, not by index, so the start value does not depend on where the speed stands in
// the list.
constexpr const char* kCameraISOTitle = "100";

}  // namespace

// The set-up runs in the body because it needs both the base class and _ui to be complete.
ReferencePluralityWindowController::ReferencePluralityWindowController(Options options)
    : ProfileWindowController({kFrameKey, kSettingsKey}, std::move(options)),
      _ui(std::make_unique<Ui::ReferencePluralityWindow>()) {
  awakeFromNib();
}

// Defined here because the header only forward-declares the Ui class, and unique_ptr needs the
// complete type to delete it.
ReferencePluralityWindowController::~ReferencePluralityWindowController() = default;

// Callers that loop from 1 to kSlotCount use the result without a null check, so each of those
// tags needs a case here.
QComboBox* ReferencePluralityWindowController::profilePopup(int tag) const {
  switch (tag) {
    case 1:
      return _ui->_profilePopUpButton1;
    case 2:
      return _ui->_profilePopUpButton2;
    case 3:
      return _ui->_profilePopUpButton3;
    case 4:
      return _ui->_profilePopUpButton4;
    case 5:
      return _ui->_profilePopUpButton5;
    case kISOSlotTag:
      return _ui->_profilePopUpButton;
    default:
      return nullptr;
  }
}

QComboBox* ReferencePluralityWindowController::isoPopup(int curve) const {
  switch (curve) {
    case 1:
      return _ui->_isoI1PopUpButton;
    case 2:
      return _ui->_isoI2PopUpButton;
    case 3:
      return _ui->_isoI3PopUpButton;
    case 4:
      return _ui->_isoI4PopUpButton;
    case 5:
      return _ui->_isoI5PopUpButton;
    default:
      return nullptr;
  }
}

// Order matters: the profile objects exist before anything can draw, and the pop-ups are filled
// before the identifiers are read from them. The signals are connected last, so the set-up itself
// triggers no handler.
void ReferencePluralityWindowController::awakeFromNib() {
  auto widget = std::make_unique<QWidget>();
  _ui->setupUi(widget.get());
  for (auto& path : _profilePath) path.clear();
  observeSelection();
  for (auto& profile : _patchParam) profile = std::make_unique<VKRLib_BrivantPatchParameter>();
  _ui->_compTypeView->setCurrentIndex(0);
  _ui->_graphTypeView->setCurrentIndex(0);
  adoptWindow(std::move(widget));
  // After the texts: some ISO speeds are written like message IDs.
  profile_windows::fillIsoPopup(*_ui->_isoCPopUpButton, false);
  _ui->_isoCPopUpButton->setCurrentText(QLatin1String(kCameraISOTitle));
  // Item 0 of these shows no curve; the printed page turns a curve off by this very title.
  for (int n = 1; n <= 5; ++n) profile_windows::fillIsoPopup(*isoPopup(n), true);
  retrieveFrame();
  setProfileList();
  // Of the stored numbers only the tab is taken back; light, metering and ISO speeds start from
  // their defaults. The index comes from the preferences, so it is checked against the tabs that
  // exist.
  if (const auto settings = storedSettings(kSettingsCount)) {
    const int tab = (*settings)[8];
    if (tab >= 0 && tab < _ui->_compTypeView->count()) _ui->_compTypeView->setCurrentIndex(tab);
  }
  // The connection that keeps the graph pane on the same tab is made further down, so the first
  // match is made by hand.
  _ui->_graphTypeView->setCurrentIndex(_ui->_compTypeView->currentIndex());

  const std::array<std::pair<LineSampleView*, LineSampleView*>, 5> samples{
      {{_ui->_c1LineSampleView, _ui->_i1LineSampleView},
       {_ui->_c2LineSampleView, _ui->_i2LineSampleView},
       {_ui->_c3LineSampleView, _ui->_i3LineSampleView},
       {_ui->_c4LineSampleView, _ui->_i4LineSampleView},
       {_ui->_c5LineSampleView, _ui->_i5LineSampleView}}};
  // Curve n has the same colour in both legends; its samples stand at index n - 1.
  for (int n = 1; n <= 5; ++n) {
    samples[n - 1].first->setColor(views::curveColor(n), kLegendLineWidth);
    samples[n - 1].second->setColor(views::curveColor(n), kLegendLineWidth);
  }
  // The general samples share the colour of curve 1, and the dash alone tells the calculated line
  // from the other.
  const auto& dash = views::calculatedDashPattern();
  for (LineSampleView* view : {_ui->_caLineSampleView, _ui->_iaLineSampleView,
                               _ui->_ccLineSampleView, _ui->_icLineSampleView})
    view->setColor(views::curveColor(1), kLegendLineWidth);
  for (LineSampleView* view : {_ui->_ccLineSampleView, _ui->_icLineSampleView})
    view->setLineDash(dash.data(), dash.size(), views::kCalculatedDashPhase);
  // No handler has run yet, so without this call the identifiers would not match the pop-ups until
  // the user changed one.
  updatePatchIdentifier();

  // The left pane keeps its width when the window is resized; neither pane collapses.
  QSplitter* split = _ui->_mainSplitView;
  split->widget(0)->setMinimumWidth(kLeftPaneWidth);
  // Never narrower than the graph with its scale needs: a narrower pane would cut off the
  // graph's right end (the +10 EV column and its label).
  split->widget(1)->setMinimumWidth(
      std::max(kRightPaneMinimumWidth, split->widget(1)->minimumSizeHint().width()));
  split->setCollapsible(0, false);
  split->setCollapsible(1, false);
  split->setStretchFactor(0, 0);
  split->setStretchFactor(1, 1);
  setLeftPaneWidth();

  for (int tag = 1; tag <= kSlotCount; ++tag) {
    QComboBox* popup = profilePopup(tag);
    // The pop-up is captured by value, so each slot's action passes its own pop-up and
    // selectProfile can read the tag from it. The activated signal comes from user choices only,
    // not from setCurrentIndex.
    QObject::connect(popup, &QComboBox::activated, this, [this, popup] { selectProfile(popup); });
  }
  for (QComboBox* popup : {_ui->_isoCPopUpButton, _ui->_isoI1PopUpButton, _ui->_isoI2PopUpButton,
                           _ui->_isoI3PopUpButton, _ui->_isoI4PopUpButton, _ui->_isoI5PopUpButton})
    QObject::connect(popup, &QComboBox::activated, this, [this] { isoChanged(); });
  QObject::connect(_ui->_lightingSourcePopup, &QComboBox::activated, this,
                   [this] { sourceChanged(); });
  QObject::connect(_ui->_measuringModePopup, &QComboBox::activated, this,
                   [this] { meteringChanged(); });
  // Unlike activated, currentChanged also fires when code switches the tab, so the two tab views
  // stay on the same index.
  QObject::connect(_ui->_compTypeView, &QTabWidget::currentChanged, this,
                   [this](int index) { _ui->_graphTypeView->setCurrentIndex(index); });
  connectButtons({_ui->_returnMainButton, _ui->_helpButton, _ui->_pageSetUpButton,
                  _ui->_printButton, _ui->_printPreviewButton});
  // Both pages print whatever the slots hold: an empty slot prints no curve.
  _ui->_printButton->setEnabled(true);
  _ui->_printPreviewButton->setEnabled(true);
}

// With 900 pixels in total the panes get 267 and 633. With 600 the right pane would get 333 and is
// raised to 400; the splitter then fits the two sizes into the room it has.
void ReferencePluralityWindowController::setLeftPaneWidth() {
  QSplitter* split = _ui->_mainSplitView;
  const QList<int> sizes = split->sizes();
  const int total = sizes.value(0) + sizes.value(1);
  split->setSizes({kLeftPaneWidth, std::max(total - kLeftPaneWidth, kRightPaneMinimumWidth)});
}

// Setting a pop-up from code emits no activated signal, so the handlers are called by hand after
// the pop-ups are set. The shown tab is left as it is.
void ReferencePluralityWindowController::initialWindow() {
  setLeftPaneWidth();
  setProfileList();
  _ui->_lightingSourcePopup->setCurrentIndex(0);
  _ui->_measuringModePopup->setCurrentIndex(0);
  for (int n = 1; n <= 5; ++n) isoPopup(n)->setCurrentIndex(0);
  _ui->_isoCPopUpButton->setCurrentText(QLatin1String(kCameraISOTitle));
  // isoChanged reads all the pop-ups again, so the reset light source and metering are taken over
  // here as well.
  for (int n = 0; n < 6; ++n) isoChanged();
  for (int tag = 1; tag <= kSlotCount; ++tag) {
    profilePopup(tag)->setCurrentIndex(0);
    selectProfile(profilePopup(tag));
  }
  // Leaves both graphs without curves, whatever the calls above have drawn.
  for (int curve = 1; curve <= 5; ++curve) {
    _ui->_cameraProfileGraph->setGraphData(curve, std::nullopt);
    _ui->_ISOProfileGraph->setGraphData(curve, std::nullopt);
  }
}

// The six pop-ups share one rule, which puts the localized "no profile" title first; the index
// tests elsewhere rely on that item being number 0.
void ReferencePluralityWindowController::setProfileList() {
  const profile_windows::ProfileListRule rule{
      QString::fromStdString(platform::localizedString(profile_windows::kNoProfileId)), true,
      short(0)};
  for (int tag = 1; tag <= kSlotCount; ++tag) fillProfiles(*profilePopup(tag), rule);
}

// The tag is kept in a member because the post carries only the window, and selectionDidEnd must
// learn from it which slot to load. A null sender counts as tag 0 and merely redraws.
void ReferencePluralityWindowController::selectProfile(QComboBox* sender) {
  const int tag = sender ? sender->property("tag").toInt() : 0;
  _selProfileActionSourceTag = tag;
  const auto entry = sender ? profile_windows::chosenEntry(*sender) : std::nullopt;
  if (!entry) {
    // createGraphData leaves the ISO graph alone when this slot is at item 0, so its curves are
    // removed explicitly. The profile is emptied first, so that the ISO marks are worked out from
    // the empty one.
    if (tag == kISOSlotTag) {
      _patchParam[kISOSlotTag - 1]->DeleteAllElem();
      updateISOPopupState();
      clearISOGraph();
    } else {
      // The slot keeps its loaded data; createGraphData hides the curve because the pop-up is at
      // item 0.
      createGraphData();
    }
    return;
  }
  if (tag < 1 || tag > kSlotCount) return;
  _profilePath[tag - 1] = entry->path;
  _isDefaultProfile[tag - 1] = entry->builtIn;
  // Path and built-in flag must be stored by now, since selectionDidEnd reads them before this
  // call returns.
  postSelection();
}

// Loads into the slot's existing object, so pointers already handed to a print page still point at
// it.
void ReferencePluralityWindowController::selectionDidEnd() {
  const int tag = _selProfileActionSourceTag;
  if (tag < 1 || tag > kSlotCount || _profilePath[tag - 1].isEmpty()) return;
  // After a failed load the slot goes back to "no profile". The nested selectProfile finds no
  // entry there and posts nothing, so this cannot loop.
  if (!loadProfile(_profilePath[tag - 1], *_patchParam[tag - 1])) {
    profilePopup(tag)->setCurrentIndex(0);
    selectProfile(profilePopup(tag));
    updateISOPopupState();
    return;
  }
  updateISOPopupState();
  createGraphData();
}

// Any index other than 0 counts as 1 for light and metering. The identifiers of ISO pop-ups at
// item 0 are filled too, but createGraphData skips those curves.
void ReferencePluralityWindowController::updatePatchIdentifier() {
  const int light = _ui->_lightingSourcePopup->currentIndex() == 0 ? 0 : 1;
  _measurementMethod = _ui->_measuringModePopup->currentIndex() == 0 ? 0 : 1;
  _patchIdentifier_C.SetSourceLight(light);
  _patchIdentifier_C.SetISOSpeed(isoOfTitle(_ui->_isoCPopUpButton->currentText()));
  for (int n = 1; n <= 5; ++n) {
    _patchIdentifier_I[n - 1].SetSourceLight(light);
    _patchIdentifier_I[n - 1].SetISOSpeed(isoOfTitle(isoPopup(n)->currentText()));
  }
}

// The tab is recognised by its identifier property, so this test does not depend on the order of
// the tabs.
bool ReferencePluralityWindowController::isISOTabShown() const {
  return _ui->_compTypeView->currentWidget()->property("identifier").toString() ==
         QLatin1String("2");
}

// The five pop-ups are marked from the ISO tab's one profile. The light is read from its pop-up
// but the metering from _measurementMethod, so updatePatchIdentifier must come first after a
// metering change.
void ReferencePluralityWindowController::updateISOPopupState() {
  if (!isISOTabShown()) return;
  const int light = _ui->_lightingSourcePopup->currentIndex() == 0 ? 0 : 1;
  for (int n = 1; n <= 5; ++n)
    profile_windows::markIsoItems(*isoPopup(n), *_patchParam[kISOSlotTag - 1], light,
                                  _measurementMethod, _isDefaultProfile[kISOSlotTag - 1],
                                  systemFontPixelSize());
}

void ReferencePluralityWindowController::showCurve(ProfileGraph& graph, int curve,
                                                   VKRLib_BrivantPatchParameter& profile,
                                                   const VKRLib_BrivantPatchIdentifier& identifier,
                                                   bool builtIn) {
  const auto data =
      profile_windows::measuredOrCalculated(profile, identifier, _measurementMethod, builtIn);
  // With neither kind of data the curve is removed; otherwise the line of the previous choice
  // would stay on the graph.
  if (!data) {
    graph.setGraphData(curve, std::nullopt);
    return;
  }
  graph.setIsCalcData(curve, data->isCalcData);
  graph.setGraphData(curve, data->points);
}

void ReferencePluralityWindowController::clearISOGraph() {
  for (int curve = 1; curve <= 5; ++curve) _ui->_ISOProfileGraph->setGraphData(curve, std::nullopt);
}

// Redraws both graphs whichever tab is shown, so switching tabs needs no redraw. The camera graph
// pairs five profiles with one identifier, the ISO graph one profile with five identifiers.
void ReferencePluralityWindowController::createGraphData() {
  for (int n = 1; n <= 5; ++n) {
    // The index decides, because the slot's object can still hold the profile chosen before.
    if (profilePopup(n)->currentIndex() == 0) {
      _ui->_cameraProfileGraph->setGraphData(n, std::nullopt);
      continue;
    }
    showCurve(*_ui->_cameraProfileGraph, n, *_patchParam[n - 1], _patchIdentifier_C,
              _isDefaultProfile[n - 1]);
  }
  if (profilePopup(kISOSlotTag)->currentIndex() == 0) return;
  for (int n = 1; n <= 5; ++n) {
    if (isoPopup(n)->currentIndex() == 0) {
      _ui->_ISOProfileGraph->setGraphData(n, std::nullopt);
      continue;
    }
    showCurve(*_ui->_ISOProfileGraph, n, *_patchParam[kISOSlotTag - 1], _patchIdentifier_I[n - 1],
              _isDefaultProfile[kISOSlotTag - 1]);
  }
}

// The identifiers come first, since the marks and the curves both depend on them.
void ReferencePluralityWindowController::sourceChanged() {
  updatePatchIdentifier();
  updateISOPopupState();
  createGraphData();
}

void ReferencePluralityWindowController::meteringChanged() {
  sourceChanged();
}

// The ISO marks depend on profile, light and metering, not on the chosen speed, so they are not
// renewed here.
void ReferencePluralityWindowController::isoChanged() {
  updatePatchIdentifier();
  createGraphData();
}

// The order is the stored format: light and metering at 0 and 1, the ISO curves at 2 to 6, the
// camera ISO at 7 and the tab at 8, where awakeFromNib reads it.
std::vector<int> ReferencePluralityWindowController::windowSettings() const {
  std::vector<int> settings{_ui->_lightingSourcePopup->currentIndex(),
                            _ui->_measuringModePopup->currentIndex()};
  for (int n = 1; n <= 5; ++n) settings.push_back(isoPopup(n)->currentIndex());
  settings.push_back(_ui->_isoCPopUpButton->currentIndex());
  settings.push_back(_ui->_compTypeView->currentIndex());
  return settings;
}

// The page receives pointers to this controller's profiles and identifiers, which stay owned here.
// The identifiers are refreshed before they are lent, and the page's createGraphData comes after
// all its inputs are set.
std::optional<int> ReferencePluralityWindowController::fillPrintPage(
    PrintPreviewWindowController& preview) {
  const QString source = _ui->_lightingSourcePopup->currentText();
  const QString measuring = _ui->_measuringModePopup->currentText();
  if (!isISOTabShown()) {
    PrintMultiCameraGraphView& page = *preview.printMultiCameraGraphView();
    page.setSourceString(source);
    page.setMeasuringString(measuring);
    page.setISOString(_ui->_isoCPopUpButton->currentText());
    for (int n = 1; n <= 5; ++n) {
      const QComboBox& popup = *profilePopup(n);
      // The profile object is passed even for a slot at item 0, where it may still hold earlier
      // data; the empty name marks the slot as unused.
      page.setProfileString(n, popup.currentIndex() == 0 ? QString() : popup.currentText());
      page.setPatchParameter(n, _patchParam[n - 1].get());
    }
    updatePatchIdentifier();
    page.setPatchIdentifier(&_patchIdentifier_C);
    page.setMeasurementMethod(_measurementMethod);
    page.createGraphData();
    return PrintPreviewWindowController::kMultiCameraMode;
  }
  PrintMultiISOGraphView& page = *preview.printMultiISOGraphView();
  const QComboBox& profile = *profilePopup(kISOSlotTag);
  // An empty name clears the page: nothing of an earlier profile is printed.
  page.setProfileString(profile.currentIndex() == 0 ? QString() : profile.currentText());
  page.setSourceString(source);
  page.setMeasuringString(measuring);
  for (int n = 1; n <= 5; ++n) page.setISOString(n, isoPopup(n)->currentText());
  page.setPatchParameter(_patchParam[kISOSlotTag - 1].get());
  updatePatchIdentifier();
  for (int n = 1; n <= 5; ++n) page.setPatchIdentifier(n, &_patchIdentifier_I[n - 1]);
  page.setMeasurementMethod(_measurementMethod);
  page.createGraphData();
  return PrintPreviewWindowController::kMultiISOMode;
}
