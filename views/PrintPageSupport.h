// What the printable pages share: the number texts of meter values, the reserved name of the
// built-in profile, one curve of a profile as the pages ask the engine for it, and the page
// widget itself, which fills white and lays its texts out in pixel-sized fonts.
#pragma once

#include "views/GraphDataObject.h"

#include <QString>
#include <QWidget>

#include <optional>

class VKRLib_BrivantPatchIdentifier;
class VKRLib_BrivantPatchParameter;

namespace views {

// A value as the pages print it: one decimal in the user's locale ("-2.5", "0,3"); empty for a
// value that is not finite.
QString printValue(double value);
// The same with "+" in front of a value above 0.
QString signedPrintValue(double value);
// "-0.0" as "0.0" and "-0,0" as "0,0"; any other text as it is.
QString getMinusValueString(const QString& text);

// The built-in profile's name, in any letter case.
bool isBuiltInProfileName(const QString& name);

// One curve of a profile as a page draws it: the measured curves of the identifier's ISO and
// light source, else the curves the engine interpolates for it (calculated), else none.
struct PageCurve {
  std::optional<GraphDataArray> points;
  bool calculated = false;
};
PageCurve pageCurve(VKRLib_BrivantPatchParameter* profile,
                    const VKRLib_BrivantPatchIdentifier& identifier, int measurementMethod);

// A printable page: white, of the fixed size its interface gives, never shown on screen. Its
// labels take their fonts from the interface as pixel sizes (a size of 9 is 9 points on
// paper), so a page lays out alike on the screen, in the preview and on the printer.
class PrintPage : public QWidget {
public:
  explicit PrintPage(QWidget* parent = nullptr);

protected:
  // Once the interface is set up: the message IDs of the titles become their texts, every
  // label shows plain text in the Helvetica substitute at its size.
  void finishInterface();
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace views
