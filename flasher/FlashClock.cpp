/*
 * Tells time and pauses, either for real on the steady clock or by adding the pause to two totals
 * under one lock; a length of zero or less does nothing in both.
 */
#include "FlashClock.h"

#include <thread>

namespace flasher {

Seconds SteadyClock::now() const {
  return std::chrono::steady_clock::now().time_since_epoch();
}

void SteadyClock::sleep(double seconds) {
  if (seconds > 0) std::this_thread::sleep_for(Seconds(seconds));
}

Seconds VirtualClock::now() const {
  std::lock_guard lock(_lock);
  return _now;
}

void VirtualClock::sleep(double seconds) {
  if (seconds <= 0) return;
  std::lock_guard lock(_lock);
  _now += Seconds(seconds);
  _slept += Seconds(seconds);
}

Seconds VirtualClock::slept() const {
  std::lock_guard lock(_lock);
  return _slept;
}

}  // namespace flasher
