// The single-profile window: one stored profile for one light source and metering, on two
// tabs: the graph page (the curve at the chosen ISO, the five meter values as levels and
// delta EV, the delta-EV legend) and the table page (one row per ISO speed with its five
// values). The window only shows: its markers are not dragged and its rows not selected.
#pragma once

#include "profiles/ProfileWindowController.h"

#include <QStringList>

#include <memory>

class QAbstractTableModel;

namespace Ui {
class ReferenceSingleWindow;
}

class ReferenceSingleWindowController : public ProfileWindowController {
public:
  static constexpr const char* kFrameKey = "SingleRefWinFrame";
  static constexpr const char* kSettingsKey = "SingleRefWinSettings";
  // Source, metering, ISO and tab index.
  static constexpr std::size_t kSettingsCount = 4;
  static constexpr int kTableRowCount = 67;
  // The table's columns, by identifier, in order.
  static const QStringList& tableColumnIdentifiers();

  explicit ReferenceSingleWindowController(Options options = {});
  ~ReferenceSingleWindowController() override;

  void initialWindow() override;
  void setProfileList();
  void selectProfile();
  void updatePatchIdentifier();
  void updateISOPopupState();
  void createGraphData();
  void sourceChanged();
  void meteringChanged();
  void isoChanged();
  // 1 continuous and incident, 2 continuous and reflected, 3 flash and incident, 4 flash
  // and reflected.
  int currentTablePage() const;
  // The text of a table cell, and whether its row holds measured values (the ISO title is
  // then bold and blue). The window's identifier is left alone: Qt asks for cells at any
  // time, so each cell works on a copy of its own.
  struct TableCell {
    QString text;
    bool measured = false;
  };
  TableCell tableCell(int row, const QString& columnIdentifier) const;
  // What the printed table page was lent: a copy of the window's identifier, which the page
  // changes as it fills its rows.
  const VKRLib_BrivantPatchIdentifier& lentPatchIdentifier() const { return _lentIdentifier; }

  Ui::ReferenceSingleWindow& ui() const { return *_ui; }
  QAbstractTableModel* tableModel() const { return _tableModel.get(); }
  VKRLib_BrivantPatchParameter& patchParameter() const { return *_patchParam; }
  const VKRLib_BrivantPatchIdentifier& patchIdentifier() const { return _patchIdentifier; }
  int measurementMethod() const { return _measurementMethod; }
  bool isDefaultProfile() const { return _isDefaultProfile; }
  bool isCalcData() const { return _isCalcData; }
  const QString& profilePath() const { return _profilePath; }

private:
  void awakeFromNib();
  void selectionDidEnd() override;
  std::vector<int> windowSettings() const override;
  std::optional<int> fillPrintPage(PrintPreviewWindowController& preview) override;
  void printOperationDidRun(bool success) override;
  void clearValues();
  void reloadTable();
  void setPrintingEnabled(bool enabled);
  bool isGraphTab() const;

  std::unique_ptr<Ui::ReferenceSingleWindow> _ui;
  std::unique_ptr<QAbstractTableModel> _tableModel;
  std::unique_ptr<VKRLib_BrivantPatchParameter> _patchParam;
  VKRLib_BrivantPatchIdentifier _patchIdentifier;
  VKRLib_BrivantPatchIdentifier _lentIdentifier;
  QString _profilePath;
  bool _isDefaultProfile = false;
  bool _isCalcData = false;
  int _measurementMethod = 0;
};
