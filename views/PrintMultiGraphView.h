// The printable pages of up to five curves on one profile graph, each in its curve colour
// with a legend line: PrintMultiISOGraphView shows one profile at up to five ISO speeds,
// PrintMultiCameraGraphView up to five profiles at one ISO speed. Both show one light source
// and metering method and no markers. The seven legend lines (curves 1 to 5, measured and
// calculated) are always shown; a curve that is off is marked by its legend text alone.
//
// Filling: the texts, the profiles and identifiers (borrowed for the fill only), the
// method, then createGraphData(). An engine failure clears that curve only.
#pragma once

#include "views/GraphStyle.h"
#include "views/PrintPageSupport.h"

#include <array>
#include <memory>

class LineSampleView;
class ProfileGraph;
class QLabel;
class VerticalTextField;
class VKRLib_BrivantPatchIdentifier;
class VKRLib_BrivantPatchParameter;
namespace Ui {
class PrintMultiISOGraphView;
class PrintMultiCameraGraphView;
}  // namespace Ui

namespace views {

// What the two pages share: the graph, the legend lines and the drawing of one curve.
class PrintMultiGraphPage : public PrintPage {
public:
  ProfileGraph* graphView() const { return _graph; }
  VerticalTextField* levelAxisTitle() const { return _levelTitle; }
  // Legend line 1 to 5, then 6 (measured) and 7 (calculated).
  LineSampleView* lineSample(int line) const;
  static constexpr int kLegendLineCount = kGraphCurveCount + 2;
  // The ISO text that turns a curve of the multi-ISO page off.
  static constexpr const char* kUnusedISOText = "-----";

protected:
  using PrintPage::PrintPage;
  // After setupUi: the children the shared code draws with.
  void attach(ProfileGraph* graph, VerticalTextField* levelTitle,
              const std::array<LineSampleView*, kLegendLineCount>& lines);
  // Curve k (1 to 5) of the profile at the identifier, dashed when calculated or when it is
  // the built-in profile; cleared when the engine has none.
  void drawCurve(int curve, VKRLib_BrivantPatchParameter* profile,
                 const VKRLib_BrivantPatchIdentifier* identifier, int method, bool builtIn);
  void clearCurve(int curve);

private:
  ProfileGraph* _graph = nullptr;
  VerticalTextField* _levelTitle = nullptr;
  std::array<LineSampleView*, kLegendLineCount> _lines{};
};

}  // namespace views

class PrintMultiISOGraphView : public views::PrintMultiGraphPage {
public:
  explicit PrintMultiISOGraphView(QWidget* parent = nullptr);
  ~PrintMultiISOGraphView() override;

  // The profile name also decides the fill: with an empty name every curve is cleared.
  void setProfileString(const QString& text);
  void setSourceString(const QString& text);
  void setMeasuringString(const QString& text);
  // The ISO text of curve k; "-----" turns the curve off.
  void setISOString(int curve, const QString& text);
  void setISO1String(const QString& text) { setISOString(1, text); }
  void setISO2String(const QString& text) { setISOString(2, text); }
  void setISO3String(const QString& text) { setISOString(3, text); }
  void setISO4String(const QString& text) { setISOString(4, text); }
  void setISO5String(const QString& text) { setISOString(5, text); }
  void setPatchParameter(VKRLib_BrivantPatchParameter* profile) { _patchParam = profile; }
  void setPatchIdentifier(int curve, const VKRLib_BrivantPatchIdentifier* identifier);
  void setPatchIdentifier1(const VKRLib_BrivantPatchIdentifier* id) { setPatchIdentifier(1, id); }
  void setPatchIdentifier2(const VKRLib_BrivantPatchIdentifier* id) { setPatchIdentifier(2, id); }
  void setPatchIdentifier3(const VKRLib_BrivantPatchIdentifier* id) { setPatchIdentifier(3, id); }
  void setPatchIdentifier4(const VKRLib_BrivantPatchIdentifier* id) { setPatchIdentifier(4, id); }
  void setPatchIdentifier5(const VKRLib_BrivantPatchIdentifier* id) { setPatchIdentifier(5, id); }
  void setMeasurementMethod(int method) { _measurementMethod = method; }

  void createGraphData();

  QString profileText() const;
  QString isoText(int curve) const;

private:
  std::unique_ptr<Ui::PrintMultiISOGraphView> _ui;
  std::array<QLabel*, views::kGraphCurveCount> _isoTexts{};
  VKRLib_BrivantPatchParameter* _patchParam = nullptr;
  std::array<const VKRLib_BrivantPatchIdentifier*, views::kGraphCurveCount> _patchIdentifiers{};
  int _measurementMethod = 0;
};

class PrintMultiCameraGraphView : public views::PrintMultiGraphPage {
public:
  explicit PrintMultiCameraGraphView(QWidget* parent = nullptr);
  ~PrintMultiCameraGraphView() override;

  void setSourceString(const QString& text);
  void setMeasuringString(const QString& text);
  void setISOString(const QString& text);
  // The profile name of curve k; an empty name turns the curve off.
  void setProfileString(int curve, const QString& text);
  void setProfile1String(const QString& text) { setProfileString(1, text); }
  void setProfile2String(const QString& text) { setProfileString(2, text); }
  void setProfile3String(const QString& text) { setProfileString(3, text); }
  void setProfile4String(const QString& text) { setProfileString(4, text); }
  void setProfile5String(const QString& text) { setProfileString(5, text); }
  void setPatchIdentifier(const VKRLib_BrivantPatchIdentifier* identifier) {
    _patchIdentifier = identifier;
  }
  void setPatchParameter(int curve, VKRLib_BrivantPatchParameter* profile);
  void setPatchParameter1(VKRLib_BrivantPatchParameter* p) { setPatchParameter(1, p); }
  void setPatchParameter2(VKRLib_BrivantPatchParameter* p) { setPatchParameter(2, p); }
  void setPatchParameter3(VKRLib_BrivantPatchParameter* p) { setPatchParameter(3, p); }
  void setPatchParameter4(VKRLib_BrivantPatchParameter* p) { setPatchParameter(4, p); }
  void setPatchParameter5(VKRLib_BrivantPatchParameter* p) { setPatchParameter(5, p); }
  void setMeasurementMethod(int method) { _measurementMethod = method; }

  void createGraphData();

  QString profileText(int curve) const;

private:
  std::unique_ptr<Ui::PrintMultiCameraGraphView> _ui;
  std::array<QLabel*, views::kGraphCurveCount> _profileTexts{};
  std::array<VKRLib_BrivantPatchParameter*, views::kGraphCurveCount> _patchParams{};
  const VKRLib_BrivantPatchIdentifier* _patchIdentifier = nullptr;
  int _measurementMethod = 0;
};
