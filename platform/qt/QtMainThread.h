// The main thread of a Qt program: blocks travel as queued invocations on the application
// object and run in its event loop.
#pragma once

#include "platform/MainThread.h"

namespace platform {

class QtMainThread final : public MainThread {
public:
  // Needs the QCoreApplication (or QApplication) to exist.
  QtMainThread();

  bool isMainThread() const override;

protected:
  void enqueue(Block block) override;
};

}  // namespace platform
