// The wizard's calculation: every checked shot measured into the element of the settings'
// key, under a progress sheet, and the element's first meter values from the user's
// exposure-range levels.
#include "wizard/CalcPatchProgress.h"
#include "wizard/ExposureRangeSettingWindowController.h"
#include "wizard/SimpleProfileWizard.h"

#include "VKRLib_Brivant.h"
#include "VKRLib_Image.h"
#include "platform/Preferences.h"
#include "platform/qt/Dismissal.h"

#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace {

namespace fs = std::filesystem;
namespace T = VKRLib_BrivantTypeDefine;
using Range = ExposureRangeSettingWindowController;

}  // namespace

VKRLib_BrivantPatchIdentifier SimpleProfileWizard::elementKey() const {
  VKRLib_BrivantPatchIdentifier key = patchIdentifier();
  key.SetPatchType(target());
  return key;
}

void SimpleProfileWizard::buildProgressSheet() {
  _progressSheet = std::make_unique<QDialog>(window());
  _progressSheet->setObjectName("CalcProgressSheet");
  _progressSheet->setWindowModality(Qt::WindowModal);
  // The calculation cannot be broken off: the sheet ends with it only.
  platform::setDismissAnswer(*_progressSheet, platform::kStaysOpen);
  auto* layout = new QVBoxLayout(_progressSheet.get());
  layout->addWidget(new QLabel(text("03039")));
  _progressIndicator = new QProgressBar;
  _progressIndicator->setRange(0, kProgressSteps);
  _progressIndicator->setTextVisible(false);
  _progressIndicator->setMinimumWidth(300);
  layout->addWidget(_progressIndicator);
}

void SimpleProfileWizard::beginProgressSheet() {
  _progressIndicator->setValue(0);
  // The calculation holds the main thread: the sheet is shown and painted before it.
  _progressSheet->open();
  _progressSheet->repaint();
}

void SimpleProfileWizard::endProgressSheet() {
  _progressSheet->done(0);
}

int SimpleProfileWizard::calcPatchParamWithArray() {
  const VKRLib_BrivantPatchIdentifier key = elementKey();
  // Whatever the former element of the key holds, its shots go: a recalculation starts empty.
  patchParam().DeleteElem(key);
  int result = 0;
  CalcPatchProgress progress;
  progress.SetProgressIndicator([bar = _progressIndicator](double value) {
    bar->setValue(static_cast<int>(std::lround(value * kProgressSteps / 100.0)));
    bar->repaint();
  });
  auto& records = patchArray();
  const int count = static_cast<int>(records.size());
  progress.SetDivNum(count);
  _shown.reset();
  for (int i = 0; i < count; ++i) {
    const PatchDataObject& r = *records[count - 1 - i];
    progress.SetDivIndex(i);
    progress.SetPos(100);
    std::error_code error;
    const fs::path file(r.patchFilePath().toStdString());
    VKRLib_Image probe;
    probe.Init();
    if (!fs::exists(file, error) || fs::is_directory(file, error) ||
        probe.Read(file.wstring(), kReadExif, kDisplayWidth, kDisplayHeight, nullptr, nullptr) != 0)
      return -1;
    probe.Dispose();
    VKRLib_Point corners[4];
    bool placed = true;
    for (int k = 0; k < 4; ++k) {
      const auto full = r.fullSizePoint(k + 1);
      placed = placed && full.has_value();
      if (full) corners[k] = {full->x(), full->y()};
    }
    // Corners without a scale of their own have no place in the photograph.
    if (!placed) {
      result = -1;
      continue;
    }
    VKRLib_BrivantExifIdentifier exif;
    exif.SetExifISOSpeed(r.exifISO());
    exif.SetExifShutterSpeed(r.exifShutter());
    exif.SetExifApertureValue(r.exifAperture());
    exif.SetExifFrameRate(r.exifFrameRate());
    exif.SetExifOpenAngle(r.exifOpenAngle());
    exif.SetQuantLight(static_cast<double>(r.lightOutput()));
    const int measured =
        VKRLib_Brivant::CalcPatch(file.wstring(), corners[0], corners[1], corners[2], corners[3],
                                  patchKind(), key, exif, &patchParam());
    if (measured != 0) result = measured;
  }
  return result;
}

int SimpleProfileWizard::setExpMeterValues() {
  const VKRLib_BrivantPatchIdentifier key = elementKey();
  auto level = [this](Range::Level which) {
    return static_cast<float>(preferences().doubleForKey(Range::kLevelKeys[which]));
  };
  int result = 0;
  for (T::_BRIVANT_MEASUREMENT_METHOD method :
       {T::BRIVANT_MEASUREMENT_RL, T::BRIVANT_MEASUREMENT_IL}) {
    const float centre = level(Range::kCenter);
    MeterPoints p;
    p[kCpm] = VKRLib_Vector2(0.0, level(Range::kCPM));
    p[kDrm] = VKRLib_Vector2(0.0, level(Range::kDRM));
    p[kCnt] = VKRLib_Vector2(0.0, centre);
    p[kDrp] = VKRLib_Vector2(0.0, level(Range::kDRP));
    p[kCpp] = VKRLib_Vector2(0.0, level(Range::kCPP));
    // The curves are placed so that the centre's level falls at 0 EV: the centre is stored
    // first, and only the curves built around it give the other levels their exposures.
    patchParam().SetExpMeterValue(key, method, p[kCpm], p[kDrm], p[kDrp], p[kCpp], p[kCnt]);
    const int component = patchParam().GetComponent(key, method, &_curves, &_curves4Cnv);
    if (component != 0) {
      result = component;
      continue;
    }
    convertOnCurves(p);
    patchParam().SetExpMeterValue(key, method, p[kCpm], p[kDrm], p[kDrp], p[kCpp], p[kCnt]);
  }
  return result;
}

void SimpleProfileWizard::convertOnCurves(MeterPoints& p) const {
  double minX = 0.0, maxX = 0.0;
  VKRLib_BrivantPatchParameter::GetMinMaxX(_curves4Cnv, &minX, &maxX);
  p[kCnt].x = 0.0;
  for (int k : {kCpm, kDrm, kDrp, kCpp}) {
    double converted = 0.0;
    if (VKRLib_BrivantPatchParameter::Cnv_Level2EV(&converted, p[k].y, _curves4Cnv) == 0)
      p[k].x = converted;
    else
      // A level beyond the curves has no exposure of its own: it starts at the nearer end
      // of the curves, and the results page brings it into their range.
      p[k].x = p[k].y < p[kCnt].y ? std::min(minX, 0.0) : std::max(maxX, 0.0);
  }
  keepOrderAroundCentre(p);
}

void SimpleProfileWizard::keepOrderAroundCentre(MeterPoints& p) {
  // The meter takes CPM <= DRM <= 0 <= DRP <= CPP only; curves that cross a level twice
  // (noise, or shots that disagree) must not hand it anything else.
  p[kCnt].x = 0.0;
  p[kDrm].x = std::min(p[kDrm].x, 0.0);
  p[kCpm].x = std::min(p[kCpm].x, p[kDrm].x);
  p[kDrp].x = std::max(p[kDrp].x, 0.0);
  p[kCpp].x = std::max(p[kCpp].x, p[kDrp].x);
}
