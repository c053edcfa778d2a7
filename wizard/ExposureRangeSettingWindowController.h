// The sheet that edits the five default levels (0 to 255) at which the wizard places the
// reference points of a newly measured element: clipping point plus, dynamic range plus,
// centre, dynamic range minus and clipping point minus. The levels live in the preferences;
// they change only on OK, and only when they stand in order:
//   0 <= CPM <= DRM <= centre <= DRP <= CPP <= 255.
// An edited field is checked against its neighbours' accepted values as its editing ends; a
// refusal answers "08003" (outside 0 to 255) or "08004" (out of order) and puts the field's
// last accepted value back. The main window opens it from its range-setting menu item and
// begins window() as a sheet; the sheet ends itself (1 after OK, 0 for Cancel).
#pragma once

#include "windowbase/ProfileWindowServices.h"

#include <QPointer>

#include <array>
#include <memory>
#include <string>

class QLineEdit;
class INTFormatter;

namespace platform {
class Preferences;
}

namespace Ui {
class ExposureRangeSettingWindow;
}

class ExposureRangeSettingWindowController : public app::SettingsSheetService {
  Q_OBJECT
public:
  // The five levels, in the order the fields stand (top to bottom).
  enum Level { kCPP = 0, kDRP, kCenter, kDRM, kCPM, kLevelCount };
  // The preference keys of the levels, in Level order.
  static constexpr std::array<const char*, kLevelCount> kLevelKeys = {
      "ClipingPointPSettings", "DynamicRangePSettings", "CompensationSettings",
      "DynamicRangeMSettings", "ClipingPointMSettings"};
  // The factory levels the default button shows, in Level order.
  static constexpr std::array<float, kLevelCount> kFactoryLevels = {245, 230, 118, 35, 20};
  static constexpr float kLowestLevel = 0;
  static constexpr float kHighestLevel = 255;
  // The sheet's frame in the preferences.
  static constexpr const char* kFrameKey = "ExposureRangeSettingWindowWinFrame";

  // init: reads the five levels from the preferences (the shared ones when none are given).
  // The sheet's window belongs to the window it is begun on, when one is given.
  explicit ExposureRangeSettingWindowController(platform::Preferences* preferences = nullptr,
                                                QWidget* sheetParent = nullptr);
  ~ExposureRangeSettingWindowController() override;

  void loadWindow() override;
  QDialog* window() override;

  void SetDefaultAction();
  void OKAction();
  void CancelAction();
  void showHelpPDF();
  // The end of editing of one of the five fields (another field is ignored).
  void handleTextEditEnd(QLineEdit* field);

  // The last accepted value of each level.
  float value(Level level) const { return _values[level]; }
  QLineEdit* field(Level level) const;

  // The message ID that refuses v for the level against the accepted neighbours; empty when
  // v is accepted.
  static std::string refusal(Level level, float v, const std::array<float, kLevelCount>& values);
  // The message ID that refuses the five values read at OK; empty when they stand in order.
  static std::string orderRefusal(const std::array<float, kLevelCount>& values);

private:
  void showValues();
  static void showIntegerPart(QLineEdit* field, float value);
  static float fieldValue(const QLineEdit* field);

  platform::Preferences& _preferences;
  std::array<float, kLevelCount> _values{};
  QPointer<QWidget> _sheetParent;
  QPointer<QDialog> _window;
  std::unique_ptr<Ui::ExposureRangeSettingWindow> _ui;
  INTFormatter* _formatter = nullptr;
};
