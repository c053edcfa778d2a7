// Runs the event loop until a condition holds, for the window tests whose work ends on
// another thread and comes back through the main thread.
#pragma once

#include <QCoreApplication>

#include <chrono>
#include <functional>

namespace vkr_test {

// False when the bound passed first; only a hang reaches it.
inline bool processUntil(const std::function<bool()>& condition,
                         std::chrono::milliseconds bound = std::chrono::seconds(20)) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

}  // namespace vkr_test
