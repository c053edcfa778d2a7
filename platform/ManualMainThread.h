// A main thread without an event loop: blocks wait in a queue until the owning thread drains
// it. Tests use it in place of the Qt adapter; so can a program without windows.
#pragma once

#include "platform/MainThread.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>

namespace platform {

class ManualMainThread final : public MainThread {
public:
  // The constructing thread is the main thread.
  ManualMainThread();
  // Blocks still queued are dropped; a thread waiting in runAndWait gets std::future_error.
  ~ManualMainThread() override;

  bool isMainThread() const override;

  // Runs every queued block, including those queued while draining; answers how many ran.
  // Call on the main thread.
  std::size_t drain();
  // Waits up to the timeout for a block and runs it; answers whether one ran.
  // Call on the main thread.
  bool runNext(std::chrono::milliseconds timeout);
  // Number of blocks waiting.
  std::size_t pending() const;
  // Waits up to the timeout until at least count blocks are waiting; answers whether they are.
  bool waitForPending(std::size_t count, std::chrono::milliseconds timeout) const;

protected:
  void enqueue(Block block) override;

private:
  bool takeNext(Block& block, std::chrono::milliseconds timeout);

  const std::thread::id _mainId;
  mutable std::mutex _mutex;
  mutable std::condition_variable _queued;
  std::deque<Block> _queue;
};

}  // namespace platform
