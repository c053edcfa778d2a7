/*
 * Hands out the process-wide clock of the meter link, which is steady_clock with real sleeps and
 * waits unless another clock is installed.
 */
#include "LinkClock.h"

#include <atomic>
#include <thread>

namespace {

class RealClock final : public LinkClock {
public:
  TimePoint now() override { return std::chrono::steady_clock::now(); }
  void sleepFor(Duration length) override { std::this_thread::sleep_for(length); }
  bool waitUntil(std::condition_variable& changed, std::unique_lock<std::mutex>& lock,
                 TimePoint deadline, const std::function<bool()>& condition) override {
    return changed.wait_until(lock, deadline, condition);
  }
};

RealClock g_real;
std::atomic<LinkClock*> g_installed{nullptr};

}  // namespace

LinkClock& LinkClock::current() {
  LinkClock* clock = g_installed.load();
  return clock ? *clock : g_real;
}

// The exchange swaps atomically and hands back the previous pointer, so a caller can put it back
// afterwards.
LinkClock* LinkClock::install(LinkClock* clock) {
  return g_installed.exchange(clock);
}
