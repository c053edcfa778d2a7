// The printable page of one profile at one ISO speed, light source and metering method: the
// header texts, the five meter values as level and delta EV, the profile's curve on a profile
// graph with the markers, and the delta-EV legend with the dynamic and clipping ranges.
//
// Filling: the four header texts, the profile and identifier (borrowed for the fill only),
// the method, then createGraphData(). An engine failure leaves the curve out or the value
// fields empty; nothing is ever shown to the user.
#pragma once

#include "views/PrintPageSupport.h"

#include <memory>

class DeltaEvIndicationView;
class ProfileGraph;
class QLabel;
class VerticalTextField;
class VKRLib_BrivantPatchIdentifier;
class VKRLib_BrivantPatchParameter;
namespace Ui {
class PrintGraphView;
}

class PrintGraphView : public views::PrintPage {
public:
  explicit PrintGraphView(QWidget* parent = nullptr);
  ~PrintGraphView() override;

  // The header texts. The profile name also decides the fill: with an empty name the page
  // is cleared.
  void setProfileString(const QString& text);
  void setSourceString(const QString& text);
  void setMeasuringString(const QString& text);
  void setISOString(const QString& text);
  // The five level fields, set directly.
  void setCPPString(const QString& text);
  void setCPMString(const QString& text);
  void setDRPString(const QString& text);
  void setDRMString(const QString& text);
  void setCNTString(const QString& text);

  void setPatchParameter(VKRLib_BrivantPatchParameter* profile) { _patchParam = profile; }
  void setPatchIdentifier(const VKRLib_BrivantPatchIdentifier* identifier) {
    _patchIdentifier = identifier;
  }
  void setMeasurementMethod(int method) { _measurementMethod = method; }

  // Fills the value fields, the legend and the graph from the profile at the identifier's ISO
  // and light source for the method.
  void createGraphData();

  // The parts, for the windows that print the page and for tests.
  ProfileGraph* graphView() const;
  DeltaEvIndicationView* deltaEvIndicationView() const;
  VerticalTextField* levelAxisTitle() const;
  enum class Field {
    Profile,
    Source,
    Measuring,
    ISO,
    CPMLevel,
    DRMLevel,
    DRPLevel,
    CPPLevel,
    CNTLevel,
    CPMDeltaEV,
    DRMDeltaEV,
    DRPDeltaEV,
    CPPDeltaEV
  };
  QLabel* field(Field which) const;
  QString fieldText(Field which) const;

private:
  void clearValues();

  std::unique_ptr<Ui::PrintGraphView> _ui;
  VKRLib_BrivantPatchParameter* _patchParam = nullptr;
  const VKRLib_BrivantPatchIdentifier* _patchIdentifier = nullptr;
  int _measurementMethod = 0;
};
