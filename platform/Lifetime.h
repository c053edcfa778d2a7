// The lifetime of an object whose workers hand blocks to the main thread. A block handed on
// through it runs only while the object lives: once the object has ended its lifetime, blocks
// still queued are dropped unrun, and a worker waiting in runAndWait is let go with
// std::future_error (broken_promise) instead of waiting for a main thread that is busy
// destroying the object, perhaps waiting for that very worker.
//
// The owner holds one as a member and ends it on the main thread before anything the blocks
// touch goes: first thing in its destructor, or by declaring it after every member the blocks
// use (members go in reverse order). Blocks run on the main thread, and so does the end, so a
// block never sees the object half destroyed.
#pragma once

#include "platform/MainThread.h"

#include <memory>

namespace platform {

class Lifetime {
public:
  // Hands blocks to the given main thread; without one, to MainThread::shared() at each call.
  explicit Lifetime(MainThread* mainThread = nullptr);
  // Ends the lifetime.
  ~Lifetime();
  Lifetime(const Lifetime&) = delete;
  Lifetime& operator=(const Lifetime&) = delete;

  // As MainThread::post, but the block is dropped if the lifetime has ended by its turn.
  void post(MainThread::Block block);
  // As MainThread::runAndWait, but an ended lifetime (before the block or while it waits)
  // throws std::future_error instead of running it.
  void runAndWait(MainThread::Block block);

  // Ends the lifetime; on the main thread. Later calls do nothing.
  void end();
  bool alive() const;

private:
  struct State;
  MainThread& mainThread() const;

  MainThread* _mainThread;
  std::shared_ptr<State> _state;
};

}  // namespace platform
