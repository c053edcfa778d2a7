// A label whose frame can be turned as the desktop's frame rotation turns it: positive angles
// counter-clockwise on the screen. The results page turns its level-axis title by 90 degrees,
// so that it reads from the bottom up beside the graph's level axis. The widget's own
// rectangle is the area the turned text covers. Texts are plain text.
#pragma once

#include <QLabel>

class RotatedLabel : public QLabel {
public:
  explicit RotatedLabel(QWidget* parent = nullptr);

  // 0 or 90 degrees; other angles draw unturned.
  void setFrameRotation(int degrees);
  int frameRotation() const { return _degrees; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  int _degrees = 0;
};
