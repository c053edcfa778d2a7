/*
 * Turns the command layer's progress calls into QProgressBar calls: values are converted to int in
 * the caller's thread, and the bar is looked up only when the posted step runs.
 */
#include "meterflows/ProgressIndicator.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace app {

namespace {

int barValue(double value) {
  // NaN and infinities give 0, as casting them to int is undefined; -3 gives 0 and 41.9 gives 41.
  if (!std::isfinite(value)) return 0;
  constexpr double kMax = std::numeric_limits<int>::max();
  return static_cast<int>(std::clamp(value, 0.0, kMax));
}

}  // namespace

void ProgressIndicator::setProgressBar(QProgressBar* bar) {
  _bar = bar;
}

void ProgressIndicator::onBar(std::function<void(QProgressBar&)> change) {
  _lifetime.post([this, change = std::move(change)] {
    if (_bar) change(*_bar);
  });
}

void ProgressIndicator::progressSetMinMax(double minimum, double maximum) {
  onBar([this, lo = barValue(minimum), hi = barValue(maximum)](QProgressBar& bar) {
    _maximum = hi;
    bar.setRange(lo, hi);
  });
}

void ProgressIndicator::progressSetMaximum(double maximum) {
  onBar([this, hi = barValue(maximum)](QProgressBar& bar) {
    _maximum = hi;
    bar.setMaximum(hi);
  });
}

void ProgressIndicator::progressSetValue(double value) {
  onBar([v = barValue(value)](QProgressBar& bar) { bar.setValue(v); });
}

void ProgressIndicator::progressSetDeterminate(bool determinate) {
  onBar([this, determinate](QProgressBar& bar) {
    if (determinate) {
      // _maximum survives the busy state: after a maximum of 250, the bar returns to 0 to 250.
      bar.setRange(0, _maximum);
    } else {
      bar.setRange(0, 0);
    }
  });
}

}  // namespace app
