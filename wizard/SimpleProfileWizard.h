// The wizard with its shot pages: the folder choice and the check of each shot's exposure
// (step 4), and the corner marks (step 5), built on the window and step machine of
// SimpleProfileWindowController through its seams. The main window opens this class.
//
// The strip's notifications are observed for the window's own strip only. Each shot keeps
// the display scale of its own picture, so shots of different pixel sizes or orientation get
// their own full-size corners; a shot whose picture cannot be read shows that it could not be
// read and takes no corners. A click on empty strip space, which selects nothing, is ignored.
#pragma once

#include "wizard/ShotFolder.h"
#include "wizard/SimpleProfileWindowController.h"

#include "platform/NotificationCenter.h"

#include <QString>

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <memory>
#include <vector>

class FrameAngleFormatter;
class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QProgressBar;
class QStackedWidget;
class ProfileSaveWindowController;

class SimpleProfileWizard : public SimpleProfileWindowController {
  Q_OBJECT
public:
  // Fit box of the shown shot and of the corner search, in pixels.
  static constexpr int kDisplayWidth = 500;
  static constexpr int kDisplayHeight = 300;
  // Read types of the engine's image reader.
  static constexpr int kReadDisplay = 0x101;
  static constexpr int kReadExif = 0x100;
  static constexpr int kReadSearch = 0x1;
  // The corner search's box, in display boxes (see autoAjustMark).
  static constexpr int kSearchBoxFactor = 2;
  // Message ID of the note shown in place of a picture that cannot be read.
  static constexpr const char* kUnreadablePictureId = "03070";
  // Message ID of the refusal of a checked file that is no readable photograph.
  static constexpr const char* kNotAPhotographId = "03078";
  // Message ID of the exposure sheet's explanation.
  static constexpr const char* kExifSheetMessageId = "03077";

  // The folder panel: calls done with 1 and the chosen folder, or 0 when cancelled.
  using FolderChooser =
      std::function<void(QWidget* parent, std::function<void(int code, const QString& folder)>)>;

  explicit SimpleProfileWizard(platform::Preferences* preferences = nullptr);
  ~SimpleProfileWizard() override;

  void loadWindow() override;
  void setFolderChooser(FolderChooser chooser) { _folderChooser = std::move(chooser); }
  wizard::ThumbnailLoader& thumbnailLoader() { return _thumbnails; }

  // --- the folder and the shots ---
  void openTargetDidEnd(int code, const QString& folder);
  int getCheckCount() const;
  // The engine's target kind for the chosen target.
  int patchKind() const;
  PatchDataObject* record(const QString& fileName) const;
  void handleSelectThumbnail();
  void handleCheckMarkThumbnail();
  void handleMouseDownThumbnail();
  void handleThumbnailMax();
  // End of editing in the light-output field: a value beyond kMaxLightOutput either way is
  // refused with "10008" and the selected shot's stored value is put back; the value then
  // shown is stored on the selected shot.
  void lightOutCorrectEditting();
  // The view's corners are stored on the selected shot's record.
  void setPatchAction();
  // The one-time corner search on the record at index; true when the target was found.
  bool autoAjustMark(std::size_t index);
  // The scale of the picture shown now (display pixels per full-size pixel); 0 with none.
  double shownScale() const { return _shownScale; }
  bool pictureUnreadable() const { return _pictureUnreadable; }

  // --- the exposure sheet ---
  QDialog* exifSheet() const { return _exifSheet.get(); }
  QComboBox* exifShutterPopUp() const { return _exifShutterPopUp; }
  QComboBox* exifAperturePopUp() const { return _exifAperturePopUp; }
  QComboBox* exifFrameRateComboBox() const { return _exifFrameRateCB; }
  QComboBox* exifOpenAngleComboBox() const { return _exifOpenAngleCB; }
  QLabel* exifMessageText() const { return _exifMessageText; }
  QLineEdit* exifFrameRateField() const { return _exifFrameRateField; }
  QLineEdit* exifOpenAngleField() const { return _exifOpenAngleField; }
  QLabel* exifShutterText() const { return _exifShutterText; }
  QLabel* exifApertureText() const { return _exifApertureText; }
  void endExifSettingAction(bool ok);

  // --- the calculation ---
  // The progress sheet and its bar (0 to kProgressSteps).
  QDialog* progressSheet() const { return _progressSheet.get(); }
  QProgressBar* progressBar() const { return _progressIndicator; }
  static constexpr int kProgressSteps = 1000;
  // The measured curves of the method filled last, untrimmed and with their flat ends
  // trimmed; level and EV conversions use the trimmed ones.
  const VKRLib_CurveSet& curves() const { return _curves; }
  const VKRLib_CurveSet& curves4Cnv() const { return _curves4Cnv; }
  // The element's key: the settings' identifier with the target as patch type.
  VKRLib_BrivantPatchIdentifier elementKey() const;

  // --- the results page ---
  // The five meter values in the order CPM, DRM, centre, DRP, CPP.
  enum { kCpm = 0, kDrm, kCnt, kDrp, kCpp, kMeterPoints };
  void updateDeltaEvIndication();
  // The editing rules on one of the nine editable value fields.
  void editTextChanged(QLineEdit* field);
  // A drag of the marker (kCpm, kDrm, kDrp or kCpp) of the window's own graph.
  void graphMeterValueChanged(int k);
  // The exposure range a centre change may not push CPM and CPP beyond, in EV.
  static constexpr double kExpRange = 7.0, kExpansionExpRange = 10.0;
  double expRangeMax() const { return exposureRangeMode() == 2 ? kExpansionExpRange : kExpRange; }
  double expRangeMin() const { return -expRangeMax(); }
  double minEffectiveLevel() const { return _minEffectiveLevel; }
  double maxEffectiveLevel() const { return _maxEffectiveLevel; }
  double minEffectiveDeltaEv() const { return _minEffectiveDeltaEv; }
  double maxEffectiveDeltaEv() const { return _maxEffectiveDeltaEv; }

  // The hidden curve dump: with Shift and Control held (and no other modifier) while the
  // results page is built, kGraphDumpTitle and one "x, level" line per curve point go to the
  // standard output. The modifiers come from the desktop unless a test says.
  static constexpr const char* kGraphDumpTitle = "BRIVANT VKR Graph Data";
  void setModifierQuery(std::function<Qt::KeyboardModifiers()> query) {
    _modifierQuery = std::move(query);
  }

  // --- saving ---
  // The library folder profiles are saved in (the user's library unless a test says).
  void setProfileFolder(std::filesystem::path folder) { _profileFolder = std::move(folder); }
  ProfileSaveWindowController* saveSheet() const { return _saveSheet; }
  void didEndSavePatchParamSheet(int code, ProfileSaveWindowController& sheet);

protected:
  void openTarget() override;
  bool CalcPatchPoint() override;
  void LightOutputSet() override;
  void setISTccbAndImage(std::unique_ptr<VKRLib_Image> image) override;
  void beginProgressSheet() override;
  void endProgressSheet() override;
  int calcPatchParamWithArray() override;
  int setExpMeterValues() override;
  int createGraphData() override;
  void savePatchParam() override;

private:
  void showShot(const QString& path);
  void fillPanelFromRecord(const PatchDataObject& record);
  void fillPanelFromImage();
  void showLightOutput(float ev);
  void buildExifSheet();
  void openExifSheet(PatchDataObject& record);
  // The record of the strip's selected shot; none without a selection or its record.
  PatchDataObject* selectedRecord() const;
  void removeRecord(const QString& fileName);
  bool goneOrFolder(const QString& path);
  void buildProgressSheet();

  using MeterPoints = std::array<VKRLib_Vector2, kMeterPoints>;
  // Every level that the trimmed curves convert takes its exposure there, the centre 0 by
  // definition, and the order around the centre is kept.
  void convertOnCurves(MeterPoints& points) const;
  static void keepOrderAroundCentre(MeterPoints& points);
  int readMeterValues(int method, MeterPoints& points) const;
  void storeMeterValues(const MeterPoints& points);
  std::optional<double> nearestConvertibleLevel(double level, const VKRLib_CurveSet& curves,
                                                double* ev) const;
  void clearMeterValues();
  bool graphDumpRequested() const;
  void showMeterValues(const MeterPoints& points);
  // Level and EV fields in the order CPM, DRM, centre, DRP, CPP, each level then EV.
  std::array<QLineEdit*, 10> valueFields() const;
  void readKeptValues();
  // The five points as the fields last showed them (_kept).
  MeterPoints keptPoints() const;
  void observeGraph();
  float graphMarkerValue(int k) const;
  void rememberGraphMarkers();
  void showMarker(int k, const VKRLib_Vector2& point);

  FolderChooser _folderChooser;
  wizard::ThumbnailLoader _thumbnails;
  std::vector<platform::ObserverToken> _observers;
  std::unique_ptr<VKRLib_Image> _shown;
  double _shownScale = 0.0;
  bool _pictureUnreadable = false;
  QString _exifSheetFile;
  double _exifSettingFrameRate = 24.0;
  double _exifSettingOpenAngle = 180.0;
  std::unique_ptr<QDialog> _exifSheet;
  QLabel* _exifFileText = nullptr;
  QLineEdit* _exifIsoField = nullptr;
  QStackedWidget* _exifPages = nullptr;
  QLabel* _exifShutterText = nullptr;
  QComboBox* _exifShutterPopUp = nullptr;
  QLabel* _exifApertureText = nullptr;
  QComboBox* _exifAperturePopUp = nullptr;
  QComboBox* _exifFrameRateCB = nullptr;
  QComboBox* _exifOpenAngleCB = nullptr;
  QLineEdit* _exifFrameRateField = nullptr;
  QLineEdit* _exifOpenAngleField = nullptr;
  QLabel* _exifMessageText = nullptr;
  FrameAngleFormatter* _exifCineFormatter = nullptr;
  std::unique_ptr<QDialog> _progressSheet;
  QProgressBar* _progressIndicator = nullptr;
  VKRLib_CurveSet _curves;
  VKRLib_CurveSet _curves4Cnv;
  double _minEffectiveLevel = 0, _minEffectiveDeltaEv = 0;
  double _maxEffectiveLevel = 0, _maxEffectiveDeltaEv = 0;
  // The values last shown, read back from the fields, in valueFields() order.
  std::array<float, 10> _kept{};
  // The graph's marker values as this window last set or followed them, by point.
  std::array<float, 5> _graphSeen{};
  std::filesystem::path _profileFolder;
  ProfileSaveWindowController* _saveSheet = nullptr;
  std::function<Qt::KeyboardModifiers()> _modifierQuery;
};
