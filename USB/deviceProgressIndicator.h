// The progress bar of the window that runs a meter operation, as the command layer sees it.
// The layer calls these on the transfer's own thread; an implementation hands the change to
// the main thread without waiting (platform::MainThread::post), so a transfer never waits
// for the interface. Each call carries the value to show, taken when the step was counted.
#pragma once

class deviceProgressIndicator {
public:
  virtual ~deviceProgressIndicator() = default;

  virtual void progressSetMinMax(double minimum, double maximum) = 0;
  virtual void progressSetMaximum(double maximum) = 0;
  virtual void progressSetValue(double value) = 0;
  // true: determinate (counting); false: indeterminate (idle).
  virtual void progressSetDeterminate(bool determinate) = 0;
};
