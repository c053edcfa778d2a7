/*
 * Turns meter values into printed texts, fetches curves from the engine and gives the printable
 * pages their white ground and fonts.
 */
#include "views/PrintPageSupport.h"

#include "views/ViewSupport.h"

#include "VKRLib_BrivantPatchParameter.h"
#include "VKRUtilities.h"
#include "cppstring_additions.h"
#include "platform/qt/Localize.h"

#include <QLabel>
#include <QPainter>

namespace views {

QString printValue(double value) {
  return cppstring_additions::stringWithLocalDouble(value, 1).value_or(QString());
}

// The sign follows the value, so 0 stays bare, and an empty text stays empty instead of becoming a
// lone plus.
QString signedPrintValue(double value) {
  const QString text = printValue(value);
  return value > 0 && !text.isEmpty() ? QStringLiteral("+") + text : text;
}

// Rounding leaves such a sign: -0.04 with one decimal is "-0.0".
QString getMinusValueString(const QString& text) {
  if (text == QLatin1String("-0.0")) return QStringLiteral("0.0");
  if (text == QLatin1String("-0,0")) return QStringLiteral("0,0");
  return text;
}

bool isBuiltInProfileName(const QString& name) {
  return name.compare(QLatin1String(VKRUtilities::kBuiltInProfileBaseName), Qt::CaseInsensitive) ==
         0;
}

PageCurve pageCurve(VKRLib_BrivantPatchParameter* profile,
                    const VKRLib_BrivantPatchIdentifier& identifier, int measurementMethod) {
  PageCurve curve;
  if (!profile) return curve;
  VKRLib_CurveSet curves;
  // Both calls answer 0 on success. Interpolation is tried only after the measured curves failed,
  // and when both fail points stays empty, which callers take as no curve.
  if (profile->GetComponent(identifier, measurementMethod, &curves, nullptr) == 0) {
    curve.points = graphDataFromCurveSet(curves);
  } else if (profile->GetCalcComponent(identifier, measurementMethod, &curves) == 0) {
    curve.points = graphDataFromCurveSet(curves);
    curve.calculated = true;
  }
  // Runs after either outcome, once graphDataFromCurveSet() has read the curves.
  curves.DeleteFunc();
  return curve;
}

PrintPage::PrintPage(QWidget* parent) : QWidget(parent) {
  // The page is drawn on paper: white whatever the desktop's colours.
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::white);
  palette.setColor(QPalette::WindowText, Qt::black);
  palette.setColor(QPalette::Text, Qt::black);
  setPalette(palette);
}

void PrintPage::finishInterface() {
  platform::localize(this);
  for (QLabel* label : findChildren<QLabel*>()) {
    label->setTextFormat(Qt::PlainText);
    const QFont given = label->font();
    // pointSizeF() is -1 for a font given in pixels; the pixel size is used then.
    label->setFont(
        helvetica(given.pointSizeF() > 0 ? given.pointSizeF() : given.pixelSize(), given.bold()));
  }
}

void PrintPage::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
}

}  // namespace views
