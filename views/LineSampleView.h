// The legend entry of one graph curve: a short horizontal line through the middle of the view
// in the curve's colour, width and dash. The owner sets them once its interface has loaded;
// no setter redraws.
#pragma once

#include <QColor>
#include <QLineF>
#include <QVector>
#include <QWidget>

#include <optional>

class LineSampleView : public QWidget {
public:
  explicit LineSampleView(QWidget* parent = nullptr);

  // The line's colour and width (in points).
  void setColor(const QColor& color, float lineWidth);
  // The dash pattern (lengths in points, count of them) and its phase; the view keeps a copy.
  void setLineDash(const qreal* pattern, int count, float phase);

  const std::optional<QColor>& color() const { return _color; }
  float lineWidth() const { return _lineWidth; }
  const QVector<qreal>& lineDash() const { return _dash; }
  float lineDashPhase() const { return _phase; }
  // The line, made once from the view's first size: through the middle from edge to edge, in
  // unflipped view coordinates. A later change of size keeps it.
  const std::optional<QLineF>& path() const { return _path; }

protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

private:
  void makePath();

  std::optional<QColor> _color;
  std::optional<QLineF> _path;
  float _lineWidth = 1;
  QVector<qreal> _dash;
  float _phase = 0;
};
