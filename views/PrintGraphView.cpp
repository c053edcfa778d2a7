/*
 * Fills a printable page from one engine profile, keeping the value fields, the legend and the
 * graph in step with each other. The setters only store inputs or write labels; createGraphData
 * then reads the profile name back from its label, picks the curve, asks the engine for the
 * matching meter values and spreads them over the page. Values and curve are handled separately,
 * so a curve can appear without values. Both borrowed pointers must still be valid whenever the
 * fill runs.
 */
#include "views/PrintGraphView.h"

#include "ui_PrintGraphView.h"

#include "views/DeltaEvIndicationView.h"
#include "views/ProfileGraph.h"
#include "views/VerticalTextField.h"

#include "VKRLib_BrivantPatchParameter.h"

PrintGraphView::PrintGraphView(QWidget* parent)
    : PrintPage(parent), _ui(std::make_unique<Ui::PrintGraphView>()) {
  // The child widgets exist only after setupUi, so everything that touches _ui's members has to
  // follow it.
  _ui->setupUi(this);
  finishInterface();
  _ui->_levelTF->setIsBGWhite(true);
}

// Defined here because the header only forward-declares the Ui class, and unique_ptr needs the
// complete type to delete it.
PrintGraphView::~PrintGraphView() = default;

void PrintGraphView::setProfileString(const QString& text) {
  _ui->_profileText->setText(text);
}
void PrintGraphView::setSourceString(const QString& text) {
  _ui->_sourceContentTF->setText(text);
}
void PrintGraphView::setMeasuringString(const QString& text) {
  _ui->_measuringContentTF->setText(text);
}
void PrintGraphView::setISOString(const QString& text) {
  _ui->_ISOContentTF->setText(text);
}
// createGraphData rewrites or clears all five level fields, so a text set through these setters
// lasts only when it is set after the fill.
void PrintGraphView::setCPPString(const QString& text) {
  _ui->_cppLevelTF->setText(text);
}
void PrintGraphView::setCPMString(const QString& text) {
  _ui->_cpmLevelTF->setText(text);
}
void PrintGraphView::setDRPString(const QString& text) {
  _ui->_drpLevelTF->setText(text);
}
void PrintGraphView::setDRMString(const QString& text) {
  _ui->_drmLevelTF->setText(text);
}
void PrintGraphView::setCNTString(const QString& text) {
  _ui->_cntLevelTF->setText(text);
}

ProfileGraph* PrintGraphView::graphView() const {
  return _ui->_graphView;
}
DeltaEvIndicationView* PrintGraphView::deltaEvIndicationView() const {
  return _ui->_deltaEvIndView;
}
VerticalTextField* PrintGraphView::levelAxisTitle() const {
  return _ui->_levelTF;
}

// Every enumerator has a label, so the null at the end is reached only by a value cast from
// outside the enum; fieldText relies on this and does not test the pointer.
QLabel* PrintGraphView::field(Field which) const {
  switch (which) {
    case Field::Profile:
      return _ui->_profileText;
    case Field::Source:
      return _ui->_sourceContentTF;
    case Field::Measuring:
      return _ui->_measuringContentTF;
    case Field::ISO:
      return _ui->_ISOContentTF;
    case Field::CPMLevel:
      return _ui->_cpmLevelTF;
    case Field::DRMLevel:
      return _ui->_drmLevelTF;
    case Field::DRPLevel:
      return _ui->_drpLevelTF;
    case Field::CPPLevel:
      return _ui->_cppLevelTF;
    case Field::CNTLevel:
      return _ui->_cntLevelTF;
    case Field::CPMDeltaEV:
      return _ui->_cpmDeltaEVTF;
    case Field::DRMDeltaEV:
      return _ui->_drmDeltaEVTF;
    case Field::DRPDeltaEV:
      return _ui->_drpDeltaEVTF;
    case Field::CPPDeltaEV:
      return _ui->_cppDeltaEVTF;
  }
  return nullptr;
}

QString PrintGraphView::fieldText(Field which) const {
  return field(which)->text();
}

// Empties what the fill derives from the profile but leaves the header texts and the curve alone.
// The caller decides about the curve, because it may still be shown when only the meter values are
// unavailable.
void PrintGraphView::clearValues() {
  for (QLabel* f :
       {_ui->_cpmLevelTF, _ui->_drmLevelTF, _ui->_drpLevelTF, _ui->_cppLevelTF, _ui->_cntLevelTF,
        _ui->_cpmDeltaEVTF, _ui->_drmDeltaEVTF, _ui->_drpDeltaEVTF, _ui->_cppDeltaEVTF})
    f->clear();
  DeltaEvIndicationView* legend = _ui->_deltaEvIndView;
  legend->setCPMValueString(QString());
  legend->setDRMValueString(QString());
  legend->setDRPValueString(QString());
  legend->setCPPValueStirng(QString());
  legend->setDRValueString(QString());
  legend->setCRValueString(QString());
  legend->update();
  _ui->_graphView->setReferenceLinesEnabled(false);
}

void PrintGraphView::createGraphData() {
  ProfileGraph* graph = _ui->_graphView;
  // A page without a profile shows none: an earlier profile's curve and values must never
  // print under an empty name.
  const QString name = _ui->_profileText->text();
  if (name.isEmpty() || !_patchParam || !_patchIdentifier) {
    clearValues();
    graph->set1stGraphData(std::nullopt);
    return;
  }

  const VKRLib_BrivantPatchIdentifier identifier = *_patchIdentifier;
  const views::PageCurve curve = views::pageCurve(_patchParam, identifier, _measurementMethod);
  VKRLib_Vector2 cpm, drm, drp, cpp, center;
  double correction = 0;
  bool known = false;
  // The meter values must come from the same kind of data as the curve drawn, measured or
  // calculated, or the markers would not match it. The engine answers 0 on success; without a
  // curve neither call is made and known stays false.
  if (curve.points && !curve.calculated)
    known = _patchParam->GetExpMeterValue(identifier, _measurementMethod, &cpm, &drm, &drp, &cpp,
                                          &center, &correction) == 0;
  else if (curve.points)
    known = _patchParam->GetCalcExpMeterValue(identifier, _measurementMethod, &cpm, &drm, &drp,
                                              &cpp, &center, &correction) == 0;

  if (known) {
    using views::getMinusValueString;
    using views::printValue;
    using views::signedPrintValue;
    // In each point y is the level and x the delta EV.
    _ui->_cpmLevelTF->setText(printValue(cpm.y));
    _ui->_drmLevelTF->setText(printValue(drm.y));
    _ui->_drpLevelTF->setText(printValue(drp.y));
    _ui->_cppLevelTF->setText(printValue(cpp.y));
    _ui->_cntLevelTF->setText(printValue(center.y));
    // Only the two minus-side fields pass through getMinusValueString; the legend below takes the
    // plain signed text for all four markers.
    _ui->_cpmDeltaEVTF->setText(getMinusValueString(signedPrintValue(cpm.x)));
    _ui->_drmDeltaEVTF->setText(getMinusValueString(signedPrintValue(drm.x)));
    _ui->_drpDeltaEVTF->setText(signedPrintValue(drp.x));
    _ui->_cppDeltaEVTF->setText(signedPrintValue(cpp.x));

    const QString ev = QStringLiteral("EV");
    DeltaEvIndicationView* legend = _ui->_deltaEvIndView;
    legend->setCPMValueString(signedPrintValue(cpm.x) + ev);
    legend->setDRMValueString(signedPrintValue(drm.x) + ev);
    legend->setDRPValueString(signedPrintValue(drp.x) + ev);
    legend->setCPPValueStirng(signedPrintValue(cpp.x) + ev);
    // The ranges are distances between the plus and minus markers: DRP at 3.5 and DRM at -4 give a
    // dynamic range of 7.5.
    legend->setDRValueString(printValue(drp.x - drm.x) + ev);
    legend->setCRValueString(printValue(cpp.x - cpm.x) + ev);
    legend->update();

    // The graph gets the numbers unrounded, not the printed texts, and its reference lines are
    // enabled only once all levels and positions are in place.
    graph->setCenterLevel(static_cast<float>(center.y));
    graph->setClippingPointLevelP(static_cast<float>(cpp.y));
    graph->setClippingPointLevelM(static_cast<float>(cpm.y));
    graph->setDynamicRangeLevelP(static_cast<float>(drp.y));
    graph->setDynamicRangeLevelM(static_cast<float>(drm.y));
    graph->setClippingPointP(static_cast<float>(cpp.x));
    graph->setClippingPointM(static_cast<float>(cpm.x));
    graph->setDynamicRangeP(static_cast<float>(drp.x));
    graph->setDynamicRangeM(static_cast<float>(drm.x));
    graph->setReferenceLinesEnabled(true);
  } else {
    clearValues();
  }

  if (curve.points) {
    // A built-in profile's curve is flagged as calculated even when its points came from measured
    // data. The flag is set before the points are handed over.
    graph->set1stIsCalcData(curve.calculated || views::isBuiltInProfileName(name));
    graph->set1stGraphData(curve.points);
  } else {
    // Removes the curve of an earlier fill, which would otherwise stay on a page whose profile has
    // none for this method.
    graph->set1stGraphData(std::nullopt);
  }
}
