// The time the meter link runs on: every time-out, pause and limit of the transports and of
// the command layer is measured and waited out on this clock. Programs use real time; a test
// rig may install a clock of its own for the whole process, before it makes a link, and
// take it away again after the last link is gone.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

class LinkClock {
public:
  using TimePoint = std::chrono::steady_clock::time_point;
  using Duration = std::chrono::steady_clock::duration;

  virtual ~LinkClock() = default;
  virtual TimePoint now() = 0;
  virtual void sleepFor(Duration length) = 0;
  // With the lock held by the caller: waits until the condition holds or the deadline has
  // come, while whoever changes what the condition reads notifies the condition variable
  // under the lock. Answers the condition.
  virtual bool waitUntil(std::condition_variable& changed, std::unique_lock<std::mutex>& lock,
                         TimePoint deadline, const std::function<bool()>& condition) = 0;

  // The installed clock, real time when none is.
  static LinkClock& current();
  // Installs a clock (not owned; nullptr: real time again); answers the one before.
  static LinkClock* install(LinkClock* clock);

  template <typename Rep, typename Period>
  static Duration span(std::chrono::duration<Rep, Period> length) {
    return std::chrono::duration_cast<Duration>(length);
  }
};
