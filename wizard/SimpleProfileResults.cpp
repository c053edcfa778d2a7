// The wizard's results page (the curves, the five meter values and their legend, brought
// into the curves' range) and the save of the profile.
#include "wizard/SimpleProfileWizard.h"

#include "ui_SimpleProfileWindow.h"

#include "VKRLib_Brivant.h"
#include "app/MainWindowController.h"
#include "library/ProfileLibrary.h"
#include "library/ProfileSaveWindowController.h"
#include "common/VKRUtilities.h"
#include "common/control_additions.h"
#include "platform/Alert.h"
#include "platform/NotificationCenter.h"
#include "views/DeltaEvIndicationView.h"
#include "views/GraphDataObject.h"
#include "views/ProfileGraph.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

namespace {

namespace T = VKRLib_BrivantTypeDefine;

// An exposure difference in whole tenths of an EV, as "%1.1f" shows it: thresholds of the
// page compare these, so a value shown as 0.2 is exactly 0.2.
int tenths(double ev) {
  // Halves round away from zero: 0.25 gives 3 and -0.25 gives -3.
  return static_cast<int>(std::lround(ev * 10.0));
}

// The field holds the rounded level only: 118.4 shows as 118, while the stored meter point keeps
// its fraction.
QString levelText(double level) {
  return QString::asprintf("%1.0f", level);
}

// Going through the integer keeps the text in step with the thresholds and avoids a negative zero:
// -0.04 gives t = 0 and shows as 0.0.
QString evText(double ev) {
  const int t = tenths(ev);
  return QLocale().toString(t / 10.0, 'f', 1);
}

}  // namespace

// The const_cast is there because the engine is reached through the non-const patchParam(). The
// callers take any answer but 0 as "no values"; the correction is fetched and dropped.
int SimpleProfileWizard::readMeterValues(int method, MeterPoints& points) const {
  double correction = 0.0;
  return const_cast<SimpleProfileWizard*>(this)->patchParam().GetExpMeterValue(
      elementKey(), method, &points[kCpm], &points[kDrm], &points[kDrp], &points[kCpp],
      &points[kCnt], &correction);
}

// Both methods receive the same points, so whatever set them apart before is overwritten by the
// first store.
void SimpleProfileWizard::storeMeterValues(const MeterPoints& p) {
  for (auto method : {T::BRIVANT_MEASUREMENT_IL, T::BRIVANT_MEASUREMENT_RL})
    patchParam().SetExpMeterValue(elementKey(), method, p[kCpm], p[kDrm], p[kDrp], p[kCpp],
                                  p[kCnt]);
}

std::optional<double> SimpleProfileWizard::nearestConvertibleLevel(double level,
                                                                   const VKRLib_CurveSet& curves,
                                                                   double* ev) const {
  if (VKRLib_BrivantPatchParameter::Cnv_Level2EV(ev, level, curves) == 0) return level;
  // Searches outward in steps of 1, the lower candidate first: from 118 it tries 117, 119, 116,
  // 120 and so on. A fraction is kept, so 117.5 is followed by 116.5. The exposure in ev belongs
  // to the level that is returned.
  for (int d = 1; d <= 254; ++d)
    for (double candidate : {level - d, level + d})
      if (VKRLib_BrivantPatchParameter::Cnv_Level2EV(ev, candidate, curves) == 0) return candidate;
  return std::nullopt;
}

// Empties the page only; the meter values stored in the profile are not touched.
void SimpleProfileWizard::clearMeterValues() {
  Ui::SimpleProfileWindow& u = ui();
  for (QLineEdit* field : valueFields()) field->clear();
  DeltaEvIndicationView* legend = u._deltaEvIndView;
  legend->setCPMValueString(QString());
  legend->setDRMValueString(QString());
  legend->setDRPValueString(QString());
  legend->setCPPValueStirng(QString());
  legend->setDRValueString(QString());
  legend->setCRValueString(QString());
  legend->update();
  // showMeterValues switches the lines on again once there are values to mark.
  u._graphView->setReferenceLinesEnabled(false);
}

// The order is a rule that other methods compute with: level and exposure alternate, so point k
// has its level at 2k and its exposure at 2k + 1, and the same kind of value of a neighbouring
// point lies 2 away. _kept uses the same layout, and the points must follow the meter point
// indices from kCpm to kCpp.
std::array<QLineEdit*, 10> SimpleProfileWizard::valueFields() const {
  Ui::SimpleProfileWindow& u = ui();
  return {u._clipingPointMLevetText, u._clipingPointMDeltaText, u._dynamicRangeMLevetText,
          u._dynamicRangeMDeltaText, u._compensationLevetText,  u._compensationDeltaText,
          u._dynamicRangePLevetText, u._dynamicRangePDeltaText, u._clipingPointPLevetText,
          u._clipingPointPDeltaText};
}

// Reads the stored values, not the fields, so a change must go through storeMeterValues before the
// legend can show it.
void SimpleProfileWizard::updateDeltaEvIndication() {
  MeterPoints p;
  DeltaEvIndicationView* legend = ui()._deltaEvIndView;
  if (readMeterValues(T::BRIVANT_MEASUREMENT_IL, p) != 0) {
    clearMeterValues();
    return;
  }
  // "+" for every value above 0, also one shown as 0.0.
  auto signedEv = [](double x) { return (x > 0 ? "+" : "") + evText(x) + "EV"; };
  legend->setCPMValueString(signedEv(p[kCpm].x));
  legend->setDRMValueString(signedEv(p[kDrm].x));
  legend->setDRPValueString(signedEv(p[kDrp].x));
  legend->setCPPValueStirng(signedEv(p[kCpp].x));
  // The spans come from the unrounded exposures and can differ by a tenth from what the shown
  // values suggest: 2.94 and -2.74 show as 2.9 and -2.7, but their span of 5.68 shows as 5.7.
  legend->setDRValueString(evText(p[kDrp].x - p[kDrm].x) + "EV");
  legend->setCRValueString(evText(p[kCpp].x - p[kCpm].x) + "EV");
  legend->update();
}

void SimpleProfileWizard::showMeterValues(const MeterPoints& p) {
  const auto fields = valueFields();
  for (int k = 0; k < kMeterPoints; ++k) {
    fields[2 * k]->setText(levelText(p[k].y));
    fields[2 * k + 1]->setText(evText(p[k].x));
  }
  // The legend reads the profile, so p must have been stored before this method is called.
  updateDeltaEvIndication();
  ProfileGraph* graph = ui()._graphView;
  graph->setCenterLevel(static_cast<float>(p[kCnt].y));
  graph->setClippingPointLevelP(static_cast<float>(p[kCpp].y));
  graph->setClippingPointLevelM(static_cast<float>(p[kCpm].y));
  graph->setDynamicRangeLevelP(static_cast<float>(p[kDrp].y));
  graph->setDynamicRangeLevelM(static_cast<float>(p[kDrm].y));
  // The marker set last lies on top.
  const bool minusOuterFirst = tenths(p[kDrm].x) <= -2 || tenths(p[kCpm].x) <= -2;
  // With both minus points at -0.1 neither reaches -0.2, so CPM is set last and lies on top. Once
  // either is at -0.2 or further out, CPM is set first and DRM covers it. The plus side mirrors
  // this.
  if (minusOuterFirst) graph->setClippingPointM(static_cast<float>(p[kCpm].x));
  graph->setDynamicRangeM(static_cast<float>(p[kDrm].x));
  if (!minusOuterFirst) graph->setClippingPointM(static_cast<float>(p[kCpm].x));
  const bool plusOuterFirst = tenths(p[kDrp].x) >= 2 || tenths(p[kCpp].x) >= 2;
  if (plusOuterFirst) graph->setClippingPointP(static_cast<float>(p[kCpp].x));
  graph->setDynamicRangeP(static_cast<float>(p[kDrp].x));
  if (!plusOuterFirst) graph->setClippingPointP(static_cast<float>(p[kCpp].x));
  graph->setReferenceLinesEnabled(true);
  // Must follow the setText calls: the texts just written become the baseline that tells a real
  // edit from an untouched field.
  readKeptValues();
  rememberGraphMarkers();
}

bool SimpleProfileWizard::graphDumpRequested() const {
  // The hidden dump for the developers: exactly Shift and Control held (the desktop's
  // counterpart of Shift and Command), no other modifier.
  constexpr Qt::KeyboardModifiers kMask =
      Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
  // The mask drops flags such as the keypad's, which would spoil the exact comparison below.
  const Qt::KeyboardModifiers held =
      (_modifierQuery ? _modifierQuery() : QGuiApplication::queryKeyboardModifiers()) & kMask;
  return held == (Qt::ShiftModifier | Qt::ControlModifier);
}

// Rebuilds the page in a fixed order: curves, centre, the four other points, then the graph.
// Points are stored between the steps because the engine builds its curves around the stored
// centre. Answers -1 without meter values, the engine's code when the curves failed, and otherwise
// 0. editTextChanged calls it again after a change of the centre, so it must cope with repeated
// calls.
int SimpleProfileWizard::createGraphData() {
  const bool dump = graphDumpRequested();
  if (dump) {
    std::fputs(kGraphDumpTitle, stdout);
    std::fputc('\n', stdout);
  }
  const VKRLib_BrivantPatchIdentifier key = elementKey();
  // The answer is kept for later: meter values are shown even when the curves could not be built.
  const int component =
      patchParam().GetComponent(key, T::BRIVANT_MEASUREMENT_IL, &_curves, &_curves4Cnv);
  MeterPoints p;
  // Both methods must have values. The second read overwrites the first, so the RL points are the
  // ones carried on, and the store below gives them to both methods.
  if (readMeterValues(T::BRIVANT_MEASUREMENT_IL, p) != 0 ||
      readMeterValues(T::BRIVANT_MEASUREMENT_RL, p) != 0) {
    clearMeterValues();
    return -1;
  }
  bool changed = false;
  double ev = 0.0;
  // The centre's exposure difference is 0 by definition: the curves are placed around it.
  p[kCnt].x = 0.0;
  // The curves are rebuilt only when the centre really moved. If no level near it can be
  // converted, the centre stays where it is.
  if (const auto centre = nearestConvertibleLevel(p[kCnt].y, _curves, &ev);
      centre && *centre != p[kCnt].y) {
    p[kCnt] = VKRLib_Vector2(0.0, *centre);
    storeMeterValues(p);
    patchParam().GetComponent(key, T::BRIVANT_MEASUREMENT_IL, &_curves, &_curves4Cnv);
  }
  // Every level takes its exposure on the curves as they stand now, not on the ones it was
  // first converted on: a moved centre moves the curves, and with them every value.
  for (int k : {kCpm, kDrm, kDrp, kCpp}) {
    double x = 0.0;
    if (VKRLib_BrivantPatchParameter::Cnv_Level2EV(&x, p[k].y, _curves4Cnv) == 0) {
      p[k].x = x;
      continue;
    }
    // Set even when no nearby level is found, so that the user is told about a level the curves do
    // not reach.
    changed = true;
    if (const auto level = nearestConvertibleLevel(p[k].y, _curves4Cnv, &x))
      p[k] = VKRLib_Vector2(x, *level);
  }
  // The points were converted one by one, and noisy curves can put them out of order, so the order
  // is restored before the store.
  keepOrderAroundCentre(p);
  storeMeterValues(p);
  showMeterValues(p);
  // The fields and markers are already filled here; only the graph's curve data stays as it was.
  if (component != 0) return component;
  GraphDataArray data = views::graphDataFromCurveSet(_curves);
  if (dump) {
    // Numbers in the C locale whatever the user's: the dump is read by programs.
    for (int i = 0; i < _curves.m_nCount; ++i)
      for (int j = 0; j < _curves.m_pArray[i].m_nPointCount; ++j) {
        const auto& point = _curves.m_pArray[i].m_pPoints[j];
        std::fputs(QString::asprintf("%lg, %lg\n", point.x, point.y).toLatin1().constData(), stdout);
      }
    std::fflush(stdout);
  }
  if (!data.empty()) {
    // The shots come in the order they were measured, not by exposure: the ends of the
    // curves are their lowest and highest points, wherever those lie in the array.
    const auto byEv = [](const GraphDataObject& a, const GraphDataObject& b) {
      return a.getDeltaEv() < b.getDeltaEv();
    };
    const auto byLevel = [](const GraphDataObject& a, const GraphDataObject& b) {
      return a.getLevel() < b.getLevel();
    };
    // The two ends also serve editTextChanged as the outer limits for CPM and CPP. They are copied
    // into members because data is moved away further down.
    const auto [first, last] = std::minmax_element(data.begin(), data.end(), byEv);
    _minEffectiveLevel = first->getLevel();
    _minEffectiveDeltaEv = first->getDeltaEv();
    _maxEffectiveLevel = last->getLevel();
    _maxEffectiveDeltaEv = last->getDeltaEv();
    // Values beyond the curves' ends move to the ends.
    auto moveTo = [&](int k, double level) {
      double x = p[k].x;
      VKRLib_BrivantPatchParameter::Cnv_Level2EV(&x, level, _curves4Cnv);
      p[k] = VKRLib_Vector2(x, level);
      changed = true;
    };
    // Searched separately by level, since with noisy shots the lowest level need not belong to the
    // lowest exposure.
    const auto [low, high] = std::minmax_element(data.begin(), data.end(), byLevel);
    const double lowest = low->getLevel(), highest = high->getLevel();
    // With a lowest level of 22, a CPM at 20 moves up to 22 while a DRM at 35 stays. If DRM were
    // below 22 as well, both would end on the same level.
    if (p[kDrm].y < lowest) moveTo(kDrm, lowest);
    if (p[kCpm].y < lowest) moveTo(kCpm, lowest);
    if (p[kDrp].y > highest) moveTo(kDrp, highest);
    if (p[kCpp].y > highest) moveTo(kCpp, highest);
    if (changed) {
      keepOrderAroundCentre(p);
      storeMeterValues(p);
    }
  }
  // data is moved from here, so nothing below may read it.
  ui()._graphView->set1stGraphData(std::move(data));
  // The first showing came before the points were moved to the curves' ends, so the page is filled
  // once more. The alert follows, when the new values are already visible.
  if (changed) {
    showMeterValues(p);
    platform::showAlert("20011", "03044", "00010");
  }
  return 0;
}

// ----- saving -----

void SimpleProfileWizard::savePatchParam() {
  auto* sheet = new ProfileSaveWindowController(ProfileLibrary(_profileFolder), window());
  // Qt deletes the sheet by itself after it closes. That deletion waits for the event loop, so the
  // reference passed to the finished handler is still valid, but the pointer must not be kept
  // longer; the handler clears _saveSheet first.
  sheet->setAttribute(Qt::WA_DeleteOnClose);
  if (!addProfileName().isEmpty()) sheet->setProfileName(addProfileName());
  sheet->createProfileList();
  connect(sheet, &QDialog::finished, this,
          [this, sheet](int code) { didEndSavePatchParamSheet(code, *sheet); });
  _saveSheet = sheet;
  sheet->open();
}

void SimpleProfileWizard::didEndSavePatchParamSheet(int code, ProfileSaveWindowController& sheet) {
  _saveSheet = nullptr;
  if (code != QDialog::Accepted) return;
  const ProfileLibrary library(_profileFolder);
  // An existing file of the name, in whatever case, is the one replaced.
  const std::filesystem::path path = library.pathForWriting(sheet.profileName().toStdString());
  // With an addition started and any step but the results one, the backup is written instead of
  // the working profile. The const_cast is needed because the fields below are set on whichever
  // profile is chosen.
  VKRLib_BrivantPatchParameter& profile =
      addProfileStarted() && operatioMode() != wizard::kResultsStep
          ? const_cast<VKRLib_BrivantPatchParameter&>(backupPatchParam())
          : patchParam();
  profile.version = 3;
  profile.profileClass = 0;
  int count = 0;
  profile.GetElementCount(&count);
  // The profile has one pair of light values for all elements, so the last element's pair is the
  // one that remains. A profile without elements keeps what it had.
  for (int i = 0; i < count; ++i) {
    const VKRLib_BrivantPatchIdentifier& id = profile.GetElement(i)->Identifier();
    profile.QuantLight_CINE_I = id.GetQuantLight_CINE_I();
    profile.QuantLight_CINE_R = id.GetQuantLight_CINE_R();
    profile.SetPatchType(target());
  }
  // Passing an error code keeps create_directories from throwing; a folder that could not be made
  // shows up as a failed write below.
  std::error_code error;
  std::filesystem::create_directories(path.parent_path(), error);
  VKRLib_PathSpecA spec(path.string().c_str());
  // The engine writes beside the file and renames over it: a failure leaves the old one.
  if (VKRLib_Brivant::WritePatchParamFile(&spec, &profile) != 0) {
    platform::showAlert("20000", ProfileLibrary::kNotWrittenId, "OK");
    // The wizard's window stays open with its values, so the save can be tried again.
    return;
  }
  // Reached only after a successful write, so observers that reload will find the new file.
  platform::NotificationCenter::defaultCenter().postNotificationName(
      app::notifications::kProfileDidSaved);
  closeWindow();
}

// ----- editing -----

namespace {

// Differences compared in whole units of the threshold's own precision, so that a value
// typed exactly on a threshold is on it: levels in tenths, exposure differences in
// hundredths.
long units(double value, double perUnit) {
  return std::lround(value / perUnit);
}

// kRestore brings the former value back, kSnap moves the value onto the bound and kStands keeps it
// as typed.
enum class Beyond { kRestore, kSnap, kStands };

// By how much v lies beyond the bound, against the threshold: "or more" (inclusive) or
// "more than".
Beyond judge(double v, double bound, bool below, double threshold, bool inclusive, double perUnit) {
  // In tenths, 34.6 under a bound of 35 is 350 - 346 = 4, less than the limit of 5, so it snaps to
  // 35. At 34.5 the distance is exactly 5: restored when inclusive, snapped when not.
  const long by =
      below ? units(bound, perUnit) - units(v, perUnit) : units(v, perUnit) - units(bound, perUnit);
  // A distance that rounds away counts as none: 34.96 under 35 is 350 against 350 in tenths and
  // stands.
  if (by <= 0) return Beyond::kStands;
  const long limit = units(threshold, perUnit);
  return (inclusive ? by >= limit : by > limit) ? Beyond::kRestore : Beyond::kSnap;
}

}  // namespace

// Takes the texts as shown, rounded and as float. Edits are compared with these in float too;
// comparing at double precision would make untouched fields look edited.
void SimpleProfileWizard::readKeptValues() {
  const auto fields = valueFields();
  for (std::size_t i = 0; i < fields.size(); ++i)
    _kept[i] = static_cast<float>(control_additions::localizedDoubleValue(fields[i]));
}

SimpleProfileWizard::MeterPoints SimpleProfileWizard::keptPoints() const {
  MeterPoints points;
  // A point holds the exposure in x and the level in y, the reverse of the field order. The result
  // has display precision only, so it serves where the profile has no values to read.
  for (int k = 0; k < kMeterPoints; ++k) points[k] = VKRLib_Vector2(_kept[2 * k + 1], _kept[2 * k]);
  return points;
}

void SimpleProfileWizard::showMarker(int k, const VKRLib_Vector2& point) {
  ProfileGraph* graph = ui()._graphView;
  const auto level = static_cast<float>(point.y);
  const auto ev = static_cast<float>(point.x);
  switch (k) {
    case kCpm:
      graph->setClippingPointLevelM(level), graph->setClippingPointM(ev);
      break;
    case kDrm:
      graph->setDynamicRangeLevelM(level), graph->setDynamicRangeM(ev);
      break;
    case kDrp:
      graph->setDynamicRangeLevelP(level), graph->setDynamicRangeP(ev);
      break;
    case kCpp:
      graph->setClippingPointLevelP(level), graph->setClippingPointP(ev);
      break;
    default:
      // The centre has no exposure to set: it stands at 0 EV.
      graph->setCenterLevel(level);
      break;
  }
}

// Handles the text of a value field, also when a released marker leads here. The value is checked
// against its neighbours, put back or snapped if it lies beyond them, converted on the curves so
// that its partner field follows, and stored for both methods. A new centre level goes further:
// the curves are rebuilt around it, and the former points return if the result does not fit the
// meter's range. Without curves nothing can be converted, so the method ends at once.
void SimpleProfileWizard::editTextChanged(QLineEdit* field) {
  if (_curves.m_nCount == 0) return;
  const auto fields = valueFields();
  const auto at = std::find(fields.begin(), fields.end(), field);
  if (at == fields.end()) return;
  // Index 6, for example, gives k = 3 and an even index: the level of DRP. Index 7 is the exposure
  // of the same point.
  const int index = static_cast<int>(at - fields.begin());
  const int k = index / 2;
  const bool isLevel = index % 2 == 0;
  MeterPoints p;
  const bool read = readMeterValues(T::BRIVANT_MEASUREMENT_IL, p) == 0;
  if (!read) p = keptPoints();
  double v = control_additions::localizedDoubleValue(field);
  const bool centreLevel = k == kCnt && isLevel;
  // An untouched field is skipped, because its rounded text would otherwise replace the finer
  // stored value. The centre's level goes through regardless.
  if (centreLevel || static_cast<float>(v) != _kept[index]) {
    const double current = isLevel ? p[k].y : p[k].x;
    Beyond verdict = Beyond::kStands;
    double bound = 0;
    if (isLevel) {
      // The neighbours as the user sees them.
      const double lower = k == kCpm ? _minEffectiveLevel : _kept[index - 2];
      // The same value of the next point lies 2 further on. The outermost points have no neighbour
      // on one side and take the curves' end instead, which also keeps the index inside _kept.
      const double upper = k == kCpp ? _maxEffectiveLevel : _kept[index + 2];
      if (v < lower) {
        bound = lower;
        verdict = k == kCpm ? Beyond::kRestore : judge(v, lower, true, 0.5, true, 0.1);
      } else if (v > upper) {
        bound = upper;
        // Above a neighbour, exactly 0.5 too much still snaps; below one, exactly 0.5 is already
        // restored. Past the curves' end there is no snapping at all.
        verdict = k == kCpp ? Beyond::kRestore : judge(v, upper, false, 0.5, false, 0.1);
      }
    } else {
      const double lower = k == kCpm ? _minEffectiveDeltaEv : _kept[index - 2];
      const double upper = k == kCpp ? _maxEffectiveDeltaEv : _kept[index + 2];
      // "More than" below for DRM and above for DRP; "or more" everywhere else.
      if (v < lower) {
        bound = lower;
        // For DRP above a centre at 0.0, -0.03 is 3 hundredths off and snaps to 0.0, while -0.05
        // reaches the limit and is restored. For DRM, exactly 0.05 below CPM still snaps.
        verdict = k == kCpm ? Beyond::kRestore : judge(v, lower, true, 0.05, k != kDrm, 0.01);
      } else if (v > upper) {
        bound = upper;
        verdict = k == kCpp ? Beyond::kRestore : judge(v, upper, false, 0.05, k != kDrp, 0.01);
      }
    }
    if (verdict != Beyond::kStands) {
      v = verdict == Beyond::kRestore ? current : bound;
      field->setText(isLevel ? levelText(v) : evText(v));
    }
    if (centreLevel) {
      // Only the level is taken here. The other points depend on curves that must first be rebuilt
      // around the new centre, which happens at the end of the method.
      p[kCnt] = VKRLib_Vector2(0.0, v);
    } else if (isLevel) {
      double x = 0.0;
      if (VKRLib_BrivantPatchParameter::Cnv_Level2EV(&x, v, _curves4Cnv) == 0) {
        fields[index + 1]->setText(evText(x));
        p[k] = VKRLib_Vector2(x, v);
        showMarker(k, p[k]);
      }
      readKeptValues();
    } else {
      double level = 0.0;
      bool found = false;
      // A shown exposure is rounded to a tenth and may lie just past the end of the curves. If
      // they end at 2.96, the field shows 3.0, which cannot be converted, but 2.95 can. The point
      // still takes v itself as its exposure.
      for (double at : {v, v - 0.05, v + 0.04})
        if (!found && VKRLib_BrivantPatchParameter::Cnv_EV2Level(&level, at, _curves4Cnv) == 0)
          found = true;
      if (found) {
        fields[index - 1]->setText(levelText(level));
        p[k] = VKRLib_Vector2(v, level);
        showMarker(k, p[k]);
        readKeptValues();
      } else {
        // No level fits the exposure, so both fields of the pair go back to their last kept texts.
        fields[index - 1]->setText(levelText(_kept[index - 1]));
        field->setText(evText(_kept[index]));
      }
    }
  }
  // Must come before createGraphData, which starts from the stored points.
  storeMeterValues(p);
  if (centreLevel && static_cast<float>(v) != _kept[index]) {
    // _kept still holds the old centre, because the centre branch does not refresh it. The copy
    // has to be taken now, since createGraphData overwrites _kept when it shows the new values.
    MeterPoints before = keptPoints();
    before[kCnt].x = 0.0;
    createGraphData();
    MeterPoints now;
    bool stands = readMeterValues(T::BRIVANT_MEASUREMENT_IL, now) == 0;
    if (stands) {
      for (int j : {kCpm, kDrm, kDrp, kCpp}) {
        double x = 0.0;
        if (VKRLib_BrivantPatchParameter::Cnv_Level2EV(&x, now[j].y, _curves4Cnv) == 0)
          now[j].x = x;
      }
      storeMeterValues(now);
      // round() as the meter rounds: half away from zero.
      stands =
          std::lround(now[kCpm].x) >= expRangeMin() && std::lround(now[kCpp].x) <= expRangeMax();
    }
    // Undoes the change: the old points are stored first, so that the rebuild places the curves
    // around the old centre again.
    if (!stands) {
      storeMeterValues(before);
      createGraphData();
      fields[index]->setText(levelText(before[kCnt].y));
    }
    // Read back from the profile, since the rebuild may have moved points, whichever way the check
    // went.
    MeterPoints shown;
    if (readMeterValues(T::BRIVANT_MEASUREMENT_IL, shown) == 0) showMeterValues(shown);
  }
  updateDeltaEvIndication();
}

// ----- marker drags -----

float SimpleProfileWizard::graphMarkerValue(int k) const {
  const ProfileGraph* graph = ui()._graphView;
  switch (k) {
    case kCpm:
      return graph->clippingPointM();
    case kDrm:
      return graph->dynamicRangeM();
    case kDrp:
      return graph->dynamicRangeP();
    // The callers pass only the four outer points; the centre would land here and receive CPP's
    // exposure.
    default:
      return graph->clippingPointP();
  }
}

// Notes where the program itself put the markers, so that graphMeterValueChanged can tell a drag
// from a marker that stands still.
void SimpleProfileWizard::rememberGraphMarkers() {
  for (int k : {kCpm, kDrm, kDrp, kCpp}) _graphSeen[k] = graphMarkerValue(k);
}

// Two notifications per marker: one follows the drag, the other hands the exposure field to
// editTextChanged when the button is released. The names are put together, as in
// "GraphCPPValueChanged", and must match what the graph posts.
void SimpleProfileWizard::observeGraph() {
  auto& center = platform::NotificationCenter::defaultCenter();
  const std::pair<const char*, int> markers[] = {
      {"CPP", kCpp}, {"CPM", kCpm}, {"DRP", kDrp}, {"DRM", kDrm}};
  for (const auto& [name, k] : markers) {
    _observers.push_back(
        center.addObserver(std::string("Graph") + name + "ValueChanged",
                           [this, k = k](const auto&) { graphMeterValueChanged(k); }));
    _observers.push_back(center.addObserver(std::string("Graph") + name + "ValueMouseUp",
                                            [this, k = k](const auto&) {
                                              if (_curves.m_nCount > 0)
                                                editTextChanged(valueFields()[2 * k + 1]);
                                            }));
  }
}

void SimpleProfileWizard::graphMeterValueChanged(int k) {
  // The graphs post without naming themselves: a marker of this window's graph that has not
  // moved means another window's graph was dragged.
  const float x = graphMarkerValue(k);
  // Exact float comparison works here because the remembered value came from the same getter.
  if (x == _graphSeen[k] || _curves.m_nCount == 0) return;
  _graphSeen[k] = x;
  MeterPoints p;
  const bool read = readMeterValues(T::BRIVANT_MEASUREMENT_IL, p) == 0;
  const auto fields = valueFields();
  double level = 0.0;
  // During the drag the fields, the marker and the stored point follow directly, without the
  // neighbour checks. _kept follows too, so on release editTextChanged usually finds the text
  // unchanged and merely stores again.
  if (VKRLib_BrivantPatchParameter::Cnv_EV2Level(&level, x, _curves) == 0) {
    fields[2 * k]->setText(levelText(level));
    fields[2 * k + 1]->setText(evText(x));
    showMarker(k, VKRLib_Vector2(x, level));
    readKeptValues();
    p[k] = VKRLib_Vector2(x, level);
  } else {
    // The field keeps its last convertible text. With 0 as the kept value, any other text counts
    // as edited, so the release goes through the full check and conversion.
    _kept[2 * k + 1] = 0.0f;
  }
  // Comes after _kept was refreshed, so the fallback points include the drag.
  if (!read) p = keptPoints();
  storeMeterValues(p);
  updateDeltaEvIndication();
}
