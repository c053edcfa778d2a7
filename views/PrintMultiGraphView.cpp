/*
 * Fills the two pages that lay up to five curves over one graph. Each constructor builds its
 * interface and hands the graph and the legend lines to the shared base through attach(), which
 * colours the legend once. The setters then only store what they are given; no curve is drawn
 * until createGraphData() reads it back and draws or clears each of the five curves. A curve is
 * switched off by the text in a label, so the page decides by what it shows.
 */
#include "views/PrintMultiGraphView.h"

#include "ui_PrintMultiCameraGraphView.h"
#include "ui_PrintMultiISOGraphView.h"

#include "views/GraphStyle.h"
#include "views/LineSampleView.h"
#include "views/ProfileGraph.h"
#include "views/VerticalTextField.h"

#include "VKRLib_BrivantPatchIdentifier.h"

namespace views {

// The legend lines are drawn 3 points wide.
constexpr float kLegendLineWidth = 3.0f;

LineSampleView* PrintMultiGraphPage::lineSample(int line) const {
  return line >= 1 && line <= kLegendLineCount ? _lines[static_cast<std::size_t>(line - 1)]
                                               : nullptr;
}

// Runs in each page's constructor, before a curve is drawn or cleared, because drawCurve() and
// clearCurve() use _graph unchecked. The order of lines carries meaning: the five curves first,
// then measured, then calculated.
void PrintMultiGraphPage::attach(ProfileGraph* graph, VerticalTextField* levelTitle,
                                 const std::array<LineSampleView*, kLegendLineCount>& lines) {
  _graph = graph;
  _levelTitle = levelTitle;
  _lines = lines;
  _levelTitle->setIsBGWhite(true);
  for (int k = 1; k <= kGraphCurveCount; ++k)
    _lines[static_cast<std::size_t>(k - 1)]->setColor(curveColor(k), kLegendLineWidth);
  LineSampleView* measured = _lines[kGraphCurveCount];
  LineSampleView* calculated = _lines[kGraphCurveCount + 1];
  measured->setColor(curveColor(1), kLegendLineWidth);
  calculated->setColor(curveColor(1), kLegendLineWidth);
  const QVector<qreal>& dash = calculatedDashPattern();
  calculated->setLineDash(dash.constData(), static_cast<int>(dash.size()),
                          static_cast<float>(kCalculatedDashPhase));
}

// Sets the dash flag with each drawn curve, to false as well, so a curve that was dashed in an
// earlier fill turns solid once measured points arrive.
void PrintMultiGraphPage::drawCurve(int curve, VKRLib_BrivantPatchParameter* profile,
                                    const VKRLib_BrivantPatchIdentifier* identifier, int method,
                                    bool builtIn) {
  if (!profile || !identifier) {
    clearCurve(curve);
    return;
  }
  const PageCurve points = pageCurve(profile, *identifier, method);
  if (!points.points) {
    clearCurve(curve);
    return;
  }
  _graph->setIsCalcData(curve, points.calculated || builtIn);
  _graph->setGraphData(curve, points.points);
}

void PrintMultiGraphPage::clearCurve(int curve) {
  _graph->setGraphData(curve, std::nullopt);
}

}  // namespace views

// ----- one profile at several ISO speeds -----

PrintMultiISOGraphView::PrintMultiISOGraphView(QWidget* parent)
    : PrintMultiGraphPage(parent), _ui(std::make_unique<Ui::PrintMultiISOGraphView>()) {
  _ui->setupUi(this);
  finishInterface();
  attach(_ui->_graphView, _ui->_levelTF,
         {_ui->_lineSample1, _ui->_lineSample2, _ui->_lineSample3, _ui->_lineSample4,
          _ui->_lineSample5, _ui->_lineSampleA, _ui->_lineSampleC});
  _isoTexts = {_ui->_isoContent1TF, _ui->_isoContent2TF, _ui->_isoContent3TF, _ui->_isoContent4TF,
               _ui->_isoContent5TF};
}

// Defined here, where the Ui class is complete; the header only declares it, and unique_ptr cannot
// delete an incomplete type.
PrintMultiISOGraphView::~PrintMultiISOGraphView() = default;

void PrintMultiISOGraphView::setProfileString(const QString& text) {
  _ui->_profileContentTF->setText(text);
}
void PrintMultiISOGraphView::setSourceString(const QString& text) {
  _ui->_sourceContentTF->setText(text);
}
void PrintMultiISOGraphView::setMeasuringString(const QString& text) {
  _ui->_measuringContentTF->setText(text);
}
void PrintMultiISOGraphView::setISOString(int curve, const QString& text) {
  if (curve >= 1 && curve <= views::kGraphCurveCount)
    _isoTexts[static_cast<std::size_t>(curve - 1)]->setText(text);
}
// Keeps the pointer alone, so the identifier must outlive the next createGraphData(). Null is
// allowed and clears the curve there; a curve outside 1 to 5 is ignored.
void PrintMultiISOGraphView::setPatchIdentifier(int curve,
                                                const VKRLib_BrivantPatchIdentifier* identifier) {
  if (curve >= 1 && curve <= views::kGraphCurveCount)
    _patchIdentifiers[static_cast<std::size_t>(curve - 1)] = identifier;
}
QString PrintMultiISOGraphView::profileText() const {
  return _ui->_profileContentTF->text();
}
QString PrintMultiISOGraphView::isoText(int curve) const {
  return curve >= 1 && curve <= views::kGraphCurveCount
             ? _isoTexts[static_cast<std::size_t>(curve - 1)]->text()
             : QString();
}

void PrintMultiISOGraphView::createGraphData() {
  // No profile, no curves: curves of an earlier fill must not print under an empty name.
  const QString name = profileText();
  for (int k = 1; k <= views::kGraphCurveCount; ++k) {
    // Only the exact text "-----" turns a single curve off. With "100", "-----" and "400" in the
    // first three labels, curves 1 and 3 are asked for and curve 2 is cleared.
    if (name.isEmpty() || isoText(k) == QLatin1String(kUnusedISOText)) {
      clearCurve(k);
      continue;
    }
    drawCurve(k, _patchParam, _patchIdentifiers[static_cast<std::size_t>(k - 1)],
              _measurementMethod, views::isBuiltInProfileName(name));
  }
}

// ----- several profiles at one ISO speed -----

PrintMultiCameraGraphView::PrintMultiCameraGraphView(QWidget* parent)
    : PrintMultiGraphPage(parent), _ui(std::make_unique<Ui::PrintMultiCameraGraphView>()) {
  _ui->setupUi(this);
  finishInterface();
  attach(_ui->_graphView, _ui->_levelTF,
         {_ui->_lineSample1, _ui->_lineSample2, _ui->_lineSample3, _ui->_lineSample4,
          _ui->_lineSample5, _ui->_lineSampleA, _ui->_lineSampleC});
  _profileTexts = {_ui->_profile1TF, _ui->_profile2TF, _ui->_profile3TF, _ui->_profile4TF,
                   _ui->_profile5TF};
}

PrintMultiCameraGraphView::~PrintMultiCameraGraphView() = default;

void PrintMultiCameraGraphView::setSourceString(const QString& text) {
  _ui->_sourceContentTF->setText(text);
}
void PrintMultiCameraGraphView::setMeasuringString(const QString& text) {
  _ui->_measuringContentTF->setText(text);
}
void PrintMultiCameraGraphView::setISOString(const QString& text) {
  _ui->_ISOContentTF->setText(text);
}
void PrintMultiCameraGraphView::setProfileString(int curve, const QString& text) {
  if (curve >= 1 && curve <= views::kGraphCurveCount)
    _profileTexts[static_cast<std::size_t>(curve - 1)]->setText(text);
}
void PrintMultiCameraGraphView::setPatchParameter(int curve,
                                                  VKRLib_BrivantPatchParameter* profile) {
  if (curve >= 1 && curve <= views::kGraphCurveCount)
    _patchParams[static_cast<std::size_t>(curve - 1)] = profile;
}
QString PrintMultiCameraGraphView::profileText(int curve) const {
  return curve >= 1 && curve <= views::kGraphCurveCount
             ? _profileTexts[static_cast<std::size_t>(curve - 1)]->text()
             : QString();
}

void PrintMultiCameraGraphView::createGraphData() {
  for (int k = 1; k <= views::kGraphCurveCount; ++k) {
    const QString name = profileText(k);
    if (name.isEmpty()) {
      clearCurve(k);
      continue;
    }
    // Unlike on the ISO page, the built-in test is made for each curve, so a dashed built-in
    // profile can stand beside solid measured ones.
    drawCurve(k, _patchParams[static_cast<std::size_t>(k - 1)], _patchIdentifier,
              _measurementMethod, views::isBuiltInProfileName(name));
  }
}
