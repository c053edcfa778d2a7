#include "views/GraphStyle.h"

namespace views {

QColor curveColor(int curve) {
  switch (curve) {
    case 1:
      return QColor::fromRgbF(0.4f, 0, 1);
    case 2:
      return QColor::fromRgbF(1, 105 / 255.0f, 180 / 255.0f);
    case 3:
      return QColor::fromRgbF(1, 1, 0);
    case 4:
      return QColor::fromRgbF(0, 127 / 255.0f, 1);
    case 5:
      return QColor::fromRgbF(34 / 255.0f, 139 / 255.0f, 34 / 255.0f);
    default:
      return QColor(Qt::black);
  }
}

QPen solidPen(const QColor& color, qreal width) {
  QPen pen(color, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
  return pen;
}

QPen dashedPen(const QColor& color, qreal width, const QVector<qreal>& pattern, qreal phase) {
  QPen pen = solidPen(color, width);
  if (pattern.isEmpty()) return pen;
  // A zero-width pen is a one-pixel line, which Qt also dashes in units of one.
  const qreal unit = width > 0 ? width : 1;
  QVector<qreal> inWidths;
  inWidths.reserve(pattern.size());
  for (qreal length : pattern) inWidths.append(length / unit);
  // An odd pattern repeats with on and off exchanged, as a whole pattern twice over.
  if (inWidths.size() % 2) inWidths += QVector<qreal>(inWidths);
  pen.setDashPattern(inWidths);
  pen.setDashOffset(phase / unit);
  return pen;
}

}  // namespace views
