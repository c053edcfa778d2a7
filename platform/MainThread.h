// The one way for any thread to reach the main thread: post a block (asynchronous; it runs
// at once when the caller already is the main thread) or run a block there and wait for it.
// Plain code calls it without knowing Qt; the program installs its adapter at start-up.
#pragma once

#include <functional>

namespace platform {

class MainThread {
public:
  using Block = std::function<void()>;

  virtual ~MainThread() = default;

  // True when the calling thread is the main thread.
  virtual bool isMainThread() const = 0;

  // Runs the block on the main thread: at once when called there, otherwise later, in the
  // order posted.
  void post(Block block);

  // Runs the block on the main thread and returns when it has finished; at once when called
  // there. An exception thrown by the block is rethrown here. A block the main thread drops
  // without running (the application is gone) ends the wait with std::future_error.
  void runAndWait(Block block);

  // The process-wide instance the program installed; throws std::logic_error when none is.
  static MainThread& shared();
  // Installs the process-wide instance (not owned; nullptr removes it); answers the former one.
  static MainThread* install(MainThread* mainThread);

protected:
  // Queues the block to run later on the main thread; never runs it on the caller's stack.
  virtual void enqueue(Block block) = 0;
};

}  // namespace platform
