// The look the graph shares with its legends and the printed pages: the five curve colours
// and the dash of a calculated curve.
#pragma once

#include <QColor>
#include <QPen>
#include <QVector>

namespace views {

constexpr int kGraphCurveCount = 5;

// Curve 1 to 5 (violet, pink, yellow, azure, forest green); black for any other number.
QColor curveColor(int curve);

// A calculated curve is stroked 5 on, 2 off, starting 1 into the pattern.
inline const QVector<qreal>& calculatedDashPattern() {
  static const QVector<qreal> pattern{5, 2};
  return pattern;
}
constexpr qreal kCalculatedDashPhase = 1;

// A pen of the width with a dash pattern and phase given in points, as a line of that width
// is dashed: Qt counts dashes in pen widths, and its default square cap would lengthen every
// dash, so the ends are flat.
QPen dashedPen(const QColor& color, qreal width, const QVector<qreal>& pattern, qreal phase);
// A solid pen with flat ends and mitred joins.
QPen solidPen(const QColor& color, qreal width);

}  // namespace views
