// The marker slider: the profile graph's handle strip without the plot, a four-handle slider
// on the −10 to +10 EV scale. Its handles are always shown and always draggable; every move
// posts "SliderView<marker>ValueChanged" and the release "SliderView<marker>ValueMouseUp"
// (object nil) on the default notification center, the value stored before the post.
#pragma once

#include "views/MarkerStripView.h"

class SliderView : public MarkerStripView {
public:
  explicit SliderView(QWidget* parent = nullptr);

  int horizoneStep() const { return _horizoneStep; }

  static constexpr int kInitialHorizoneStep = 21;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  int _horizoneStep = kInitialHorizoneStep;
};
