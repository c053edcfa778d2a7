// Time as Velflash's meter side sees it: the protocol's fixed pauses and the poll's interval
// go through one clock, so that tests can run them in virtual time.
#pragma once

#include <chrono>
#include <mutex>

namespace flasher {

using Seconds = std::chrono::duration<double>;

class Clock {
public:
  virtual ~Clock() = default;
  // Monotonic time since some fixed start.
  virtual Seconds now() const = 0;
  // Pauses the calling thread for the given time.
  virtual void sleep(double seconds) = 0;
};

// Real time: steady_clock and a real sleep.
class SteadyClock final : public Clock {
public:
  Seconds now() const override;
  void sleep(double seconds) override;
};

// Virtual time: a pause returns at once and moves the time on by its length, and the time
// moves on by nothing else. Callable from any thread.
class VirtualClock final : public Clock {
public:
  Seconds now() const override;
  void sleep(double seconds) override;
  // Every pause taken, added up.
  Seconds slept() const;

private:
  mutable std::mutex _lock;
  Seconds _now{0};
  Seconds _slept{0};
};

}  // namespace flasher
