/*
 * Carries a profile from its file to what a window shows: which profiles a pop-up offers, which
 * curves an ISO speed gets, and how numbers are written. profileListEntries builds the entries,
 * fillProfilePopup stores each path in its item, and chosenEntry reads it back for the caller to
 * pass to readProfileFile. The functions keep no state of their own; what has to last lives in the
 * pop-up items, the legend or the profile passed in. Marks and texts therefore stay as they were
 * until the caller asks for them again.
 */
#include "profiles/ProfileWindowCommon.h"

#include "library/ProfileLibrary.h"
#include "library/ProfileListing.h"
#include "common/VKRUtilities.h"
#include "common/cppstring_additions.h"
#include "engine/VKRLib_Brivant.h"
#include "engine/VKRLib_ExposureSteps.h"
#include "platform/Alert.h"
#include "views/DeltaEvIndicationView.h"
#include "views/PrintPageSupport.h"

#include <QComboBox>
#include <QFont>
#include <QLocale>

namespace profile_windows {

std::vector<ProfileListEntry> profileListEntries(const ProfileLibrary& library,
                                                 const ProfileListRule& rule) {
  std::vector<ProfileListEntry> entries;
  if (rule.listBuiltIn) {
    // The built-in profile skips the version and class tests below, so profileClass does not
    // filter it; only listBuiltIn keeps it out.
    if (const auto builtIn = builtInProfilePath())
      entries.push_back({QLatin1String(VKRUtilities::kBuiltInProfileBaseName),
                         QString::fromStdString(builtIn->string()), true});
  }
  const std::string itemZero = rule.itemZero.toStdString();
  for (const auto& file : library.list()) {
    if (ProfileLibrary::sameName(file.name, itemZero)) continue;
    const QString path = QString::fromStdString(file.path.string());
    std::int16_t version = -1, profileClass = -1;
    // A file whose header cannot be read is passed over without an alert, just like one of another
    // version, so one bad file does not stop the listing.
    if (VKRUtilities::getPpfProfileInfo(path, &version, &profileClass) != 0 || version != 3)
      continue;
    if (rule.profileClass && profileClass != *rule.profileClass) continue;
    entries.push_back({QString::fromStdString(file.name), path, false});
  }
  return entries;
}

void fillProfilePopup(QComboBox& popup, const QString& itemZero,
                      const std::vector<ProfileListEntry>& entries) {
  // Clearing, adding the first item and selecting would each emit index signals, and a connected
  // slot would then run on a half-filled list. Because the final selection is silent too, a caller
  // that needs a reaction to it has to start that itself.
  const QSignalBlocker quiet(popup);
  popup.clear();
  popup.addItem(itemZero);
  for (const auto& entry : entries) {
    popup.addItem(entry.title);
    popup.setItemData(popup.count() - 1, entry.path, kItemPathRole);
    popup.setItemData(popup.count() - 1, entry.builtIn, kItemBuiltInRole);
  }
  popup.setCurrentIndex(0);
}

std::optional<ProfileListEntry> chosenEntry(const QComboBox& popup) {
  const int index = popup.currentIndex();
  // An empty pop-up reports index -1, so this test covers both that case and item 0.
  if (index <= 0) return std::nullopt;
  return ProfileListEntry{popup.itemText(index), popup.itemData(index, kItemPathRole).toString(),
                          popup.itemData(index, kItemBuiltInRole).toBool()};
}

int readProfileFile(const QString& path, VKRLib_BrivantPatchParameter& profile) {
  VKRLib_PathSpecA spec;
  VKRUtilities::islYPathSpec(&spec, path);
  return VKRLib_Brivant::ReadPatchParamFile(&spec, &profile);
}

// Shows the alert itself, so a caller only has to act on the result and should not report the
// failure a second time.
bool writeProfileFile(const QString& path, VKRLib_BrivantPatchParameter& profile) {
  VKRLib_PathSpecA spec;
  VKRUtilities::islYPathSpec(&spec, path);
  if (VKRLib_Brivant::WritePatchParamFile(&spec, &profile) == 0) return true;
  platform::showAlert("20000", ProfileLibrary::kNotWrittenId, "OK");
  return false;
}

QStringList isoSpeedTitles() {
  QStringList titles;
  for (int i = 0; i < VKRLIB_ISO_SPEED_COUNT; ++i)
    titles << QString::number(G_tIsoSpeedRangeListBuffer[i].iso);
  return titles;
}

void fillIsoPopup(QComboBox& popup, bool withNoIsoItem) {
  // Quiet for the same reason as in fillProfilePopup: refilling must not look like a choice made
  // by the user.
  const QSignalBlocker quiet(popup);
  popup.clear();
  if (withNoIsoItem) popup.addItem(QLatin1String(kNoItemTitle));
  popup.addItems(isoSpeedTitles());
  popup.setCurrentIndex(0);
}

int isoOfTitle(const QString& title) {
  return cppstring_additions::plainIntValue(title);
}

VKRLib_BrivantPatchIdentifier identifierFor(int sourceLight, int iso) {
  VKRLib_BrivantPatchIdentifier identifier;
  identifier.SetSourceLight(sourceLight);
  identifier.SetISOSpeed(iso);
  return identifier;
}

// A measured element wins; the calculation is tried only when GetComponent fails, and no curve is
// returned when both fail. The two flags can differ: measured curves of the built-in profile give
// calculated false but isCalcData true.
std::optional<CurveData> measuredOrCalculated(VKRLib_BrivantPatchParameter& profile,
                                              VKRLib_BrivantPatchIdentifier identifier, int method,
                                              bool builtIn) {
  VKRLib_CurveSet curves, curves4Cnv;
  CurveData data;
  if (profile.GetComponent(identifier, method, &curves, &curves4Cnv) == 0) {
    data.calculated = false;
  } else {
    // The calculation starts from an empty set, whatever the failed lookup left in it.
    curves = VKRLib_CurveSet();
    if (profile.GetCalcComponent(identifier, method, &curves) != 0) return std::nullopt;
    data.calculated = true;
  }
  data.points = views::graphDataFromCurveSet(curves);
  data.isCalcData = data.calculated || builtIn;
  return data;
}

void moveOntoCurves(std::initializer_list<VKRLib_Vector2*> points, const VKRLib_CurveSet& curves) {
  for (VKRLib_Vector2* point : points) {
    double level = 0;
    // An EV that converts to a level lies on the curves, so the point is left wholly untouched,
    // including a level that differs from the curve's. Only the others are moved.
    if (VKRLib_BrivantPatchParameter::Cnv_EV2Level(&level, point->x, curves) == 0) continue;
    double ev = point->x;
    // With no nearest EV to be had, the point keeps both coordinates.
    if (CImageCalc::GetNearestEVValue(&ev, point->x, curves) != 0) continue;
    point->x = ev;
    if (VKRLib_BrivantPatchParameter::Cnv_EV2Level(&level, ev, curves) == 0) point->y = level;
  }
}

bool hasMeasuredValues(VKRLib_BrivantPatchParameter& profile,
                       const VKRLib_BrivantPatchIdentifier& identifier, int method) {
  VKRLib_Vector2 cpm, drm, drp, cpp, center;
  double correction = 0;
  // The values read are thrown away; only the status matters here.
  return profile.GetExpMeterValue(identifier, method, &cpm, &drm, &drp, &cpp, &center,
                                  &correction) == 0;
}

QColor markedIsoColor() {
  return QColor(Qt::blue);
}

QColor shadedRowColor() {
  return QColor::fromRgbF(0.9f, 0.9f, 0.9f, 1.0f);
}

// The marks are stored in the items and do not follow the profile, so this has to run again after
// a change of light source, method or measured values, and after the pop-up is refilled. The item
// "-----" reads as ISO 0, which no element has, and so stays plain.
void markIsoItems(QComboBox& popup, VKRLib_BrivantPatchParameter& profile, int sourceLight,
                  int method, bool builtIn, int pixelSize) {
  QFont font = popup.font();
  font.setPixelSize(pixelSize);
  QFont bold = font;
  bold.setBold(true);
  for (int i = 0; i < popup.count(); ++i) {
    const bool marked =
        !builtIn && hasMeasuredValues(
                        profile, identifierFor(sourceLight, isoOfTitle(popup.itemText(i))), method);
    popup.setItemData(i, marked ? bold : font, Qt::FontRole);
    // The empty variant removes the blue left by an earlier call; the plain font above does the
    // same for bold.
    popup.setItemData(i, marked ? QVariant(markedIsoColor()) : QVariant(), Qt::ForegroundRole);
  }
}

QString levelText(double level) {
  return cppstring_additions::stringWithLocalDouble(level, 0).value_or(QString());
}

QString deltaText(double ev) {
  return views::printValue(ev);
}

QString signedValueText(double ev) {
  // The text is parsed with the locale it was written in, so a decimal comma does not hide the
  // sign. 2.54 becomes "+2.5", while -0.04 first turns from "-0.0" into "0.0" and gets no plus.
  const QString text = views::getMinusValueString(views::printValue(ev));
  // The value as shown decides the sign, so 0.04 stays "0.0".
  return QLocale().toDouble(text) > 0 ? QStringLiteral("+") + text : text;
}

QString indicatorText(double ev) {
  return views::signedPrintValue(ev) + QStringLiteral("EV");
}

// The ranges are taken from the unrounded values and can differ by a tenth from what the shown
// limits suggest: DRM -2.54 and DRP 2.54 show as -2.5 and +2.5, but their range of 5.08 shows as
// 5.1.
void showLegend(DeltaEvIndicationView& legend, double cpm, double drm, double drp, double cpp) {
  const auto range = [](double value) { return deltaText(value) + QStringLiteral("EV"); };
  legend.setCPMValueString(indicatorText(cpm));
  legend.setDRMValueString(indicatorText(drm));
  legend.setDRPValueString(indicatorText(drp));
  legend.setCPPValueStirng(indicatorText(cpp));
  legend.setDRValueString(range(drp - drm));
  legend.setCRValueString(range(cpp - cpm));
  legend.update();
}

void clearLegend(DeltaEvIndicationView& legend) {
  legend.setCPMValueString(QString());
  legend.setDRMValueString(QString());
  legend.setDRPValueString(QString());
  legend.setCPPValueStirng(QString());
  legend.setDRValueString(QString());
  legend.setCRValueString(QString());
  legend.update();
}

}  // namespace profile_windows
