// The progress bar of the meter flows as the command layer sees it: every change reaches the
// bar on the main thread, posted without waiting, so a transfer never waits for the screen.
// Changes still on their way when the indicator goes are dropped with it.
#pragma once

#include "USB/deviceProgressIndicator.h"
#include "platform/Lifetime.h"

#include <QPointer>
#include <QProgressBar>

#include <functional>

namespace app {

class ProgressIndicator final : public deviceProgressIndicator {
public:
  // The bar of the progress sheet that runs now (none: changes are dropped). Main thread.
  void setProgressBar(QProgressBar* bar);

  void progressSetMinMax(double minimum, double maximum) override;
  void progressSetMaximum(double maximum) override;
  void progressSetValue(double value) override;
  void progressSetDeterminate(bool determinate) override;

private:
  void onBar(std::function<void(QProgressBar&)> change);
  // Only touched on the main thread.
  QPointer<QProgressBar> _bar;
  // The bar's maximum while it counts; an idle bar shows as busy (0 to 0).
  int _maximum = 100;
  // Last: the posted changes are dropped before the fields they touch go.
  platform::Lifetime _lifetime;
};

}  // namespace app
