// What the profile windows (the two comparison windows and the profile editor) share and what
// can be checked without a window: the profile pop-up lists, the rule that picks measured or
// calculated curves, the marks of ISO items that hold measured values and the number texts.
//
// A profile pop-up keeps each item's real file in the item itself (kItemPathRole), as the
// library listed it: the library's names ignore letter case and our file system does not, so
// a path made again from the item's title could name another file or none.
#pragma once

#include "library/ProfileLibrary.h"
#include "engine/VKRLib_BrivantPatchParameter.h"
#include "views/GraphDataObject.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <optional>
#include <vector>

class DeltaEvIndicationView;
class QComboBox;

namespace profile_windows {

// Posted by a window with itself as object when the user chose a profile in one of its
// pop-ups; each window loads only on its own posts.
inline constexpr const char* kProfileDidSelectedForRef = "ProfileDidSelectedForRef";
// The title of the "no profile" item of the comparison and edit windows.
inline constexpr const char* kNoProfileId = "00132";
// Item 0 of the single-profile window's profile pop-up and of the ISO pop-ups that may show
// no curve. The printed pages turn a curve off for exactly this title.
inline constexpr const char* kNoItemTitle = "-----";

// Item data of a profile pop-up: the file's real path and whether it is the built-in profile.
inline constexpr int kItemPathRole = Qt::UserRole;
inline constexpr int kItemBuiltInRole = Qt::UserRole + 1;

// Which profiles a window lists.
struct ProfileListRule {
  QString itemZero;  // the title of item 0
  bool listBuiltIn = true;
  // Version 3 files of this class only; none: either class.
  std::optional<short> profileClass;
};

struct ProfileListEntry {
  QString title;  // the name without extension
  QString path;   // the real file
  bool builtIn = false;
};

// The built-in profile (when the bundle holds it and the rule lists it), then the library's
// version-3 profiles that pass the rule, in the library's order. A file whose name is the
// title of item 0 is left out: two items of one title could not be told apart.
std::vector<ProfileListEntry> profileListEntries(const ProfileLibrary& library,
                                                 const ProfileListRule& rule);
// Empties the pop-up, adds item 0 and the entries, and selects item 0.
void fillProfilePopup(QComboBox& popup, const QString& itemZero,
                      const std::vector<ProfileListEntry>& entries);
// The selected entry of a profile pop-up; none at item 0.
std::optional<ProfileListEntry> chosenEntry(const QComboBox& popup);

// Reads a profile file into the profile (emptied first); the reader's status, 0 success.
int readProfileFile(const QString& path, VKRLib_BrivantPatchParameter& profile);
// Writes the profile to a file; a failed write is alerted. The writer fills a file beside the
// old one and renames it over it: a failed write leaves the old file as it was.
bool writeProfileFile(const QString& path, VKRLib_BrivantPatchParameter& profile);

// The 67 ISO speeds as item titles, slowest first.
QStringList isoSpeedTitles();
// Fills an ISO pop-up with the 67 speeds, after an item "-----" when the pop-up may show no
// curve; selects the first item.
void fillIsoPopup(QComboBox& popup, bool withNoIsoItem);
// The ISO of an item title: its integer value; 0 (which no profile element has) for a title
// that is no number.
int isoOfTitle(const QString& title);
// The identifier of a light source (0 continuous, 1 flash) and ISO.
VKRLib_BrivantPatchIdentifier identifierFor(int sourceLight, int iso);

// One curve for the graph: the measured curves of the identifier's element, else curves
// calculated from the neighbouring ISO speeds, else none. isCalcData is what the graph's
// dashed flag takes: calculated, or the built-in profile.
struct CurveData {
  GraphDataArray points;
  bool calculated = false;
  bool isCalcData = false;
};
std::optional<CurveData> measuredOrCalculated(VKRLib_BrivantPatchParameter& profile,
                                              VKRLib_BrivantPatchIdentifier identifier, int method,
                                              bool builtIn);

// Moves each meter value that lies off the curves (outside them or in a gap) to the nearest EV
// the curves hold, at that EV's level.
void moveOntoCurves(std::initializer_list<VKRLib_Vector2*> points, const VKRLib_CurveSet& curves);

// Whether the element of the identifier holds the five measured values for the method.
bool hasMeasuredValues(VKRLib_BrivantPatchParameter& profile,
                       const VKRLib_BrivantPatchIdentifier& identifier, int method);
// Marks the items of an ISO pop-up whose speed holds measured values (bold and blue), the
// others plain, at the font's pixel size. The built-in profile marks none.
void markIsoItems(QComboBox& popup, VKRLib_BrivantPatchParameter& profile, int sourceLight,
                  int method, bool builtIn, int pixelSize);
// The blue of a marked ISO title.
QColor markedIsoColor();

// The ISO tables (the single-profile window's and the manual-entry window's): the message IDs of
// their column titles (ISO, centre, CPM, DRM, DRP, CPP) and the grey behind every third row,
// from the first.
inline constexpr const char* kTableHeaderIds[] = {"00114", "00146", "00122",
                                                  "00121", "00119", "00118"};
inline constexpr int kShadedRowStep = 3;
QColor shadedRowColor();

// Number texts in the user's locale.
// "%1.0f": a level.
QString levelText(double level);
// "%1.1f" as it stands: a delta EV beside the graph.
QString deltaText(double ev);
// "%1.1f" with "-0.0" shown as "0.0" and a "+" before a value shown above zero: the values of
// the tables and legends.
QString signedValueText(double ev);
// The legend's texts: "+" before a value above zero, "%1.1f", then "EV".
QString indicatorText(double ev);

// Shows the four delta EVs in the legend (indicatorText), with the dynamic range (DRP - DRM) and
// the clipping range (CPP - CPM) as "%1.1f" then "EV"; marks it for redisplay.
void showLegend(DeltaEvIndicationView& legend, double cpm, double drm, double drp, double cpp);
// Empties the legend's value texts; marks it for redisplay.
void clearLegend(DeltaEvIndicationView& legend);

}  // namespace profile_windows
