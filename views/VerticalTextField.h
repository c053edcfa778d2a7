// A text field whose text is turned by −90 degrees (it reads from top to bottom): the title of
// the level axis on the printed graph pages. The widget's own rectangle is the area the turned
// text covers, so the interface file places it where the title must appear, its width being
// the text's height. Texts are shown as plain text.
#pragma once

#include <QLabel>

class VerticalTextField : public QLabel {
public:
  explicit VerticalTextField(QWidget* parent = nullptr);

  // White under the text (YES) or the window's background colour (NO, the start).
  void setIsBGWhite(bool white) { _isBGWhite = white; }
  bool isBGWhite() const { return _isBGWhite; }

  // The text's layout box in the turned coordinates: as long as the widget is high and as high
  // as it is wide.
  QRectF turnedBounds() const;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  bool _isBGWhite = false;
};
