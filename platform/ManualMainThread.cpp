#include "platform/ManualMainThread.h"

#include <utility>

namespace platform {

ManualMainThread::ManualMainThread() : _mainId(std::this_thread::get_id()) {}

ManualMainThread::~ManualMainThread() {
  std::deque<Block> dropped;
  {
    std::lock_guard lock(_mutex);
    dropped.swap(_queue);
  }
  // Destroyed outside the lock: a dropped block's captures may wake a waiting thread.
}

bool ManualMainThread::isMainThread() const {
  return std::this_thread::get_id() == _mainId;
}

void ManualMainThread::enqueue(Block block) {
  // Notified under the lock: the destructor takes the lock before it drops the queue, so the
  // condition variable is never destroyed while a poster is still inside notify_all().
  std::lock_guard lock(_mutex);
  _queue.push_back(std::move(block));
  _queued.notify_all();
}

bool ManualMainThread::takeNext(Block& block, std::chrono::milliseconds timeout) {
  std::unique_lock lock(_mutex);
  if (!_queued.wait_for(lock, timeout, [this] { return !_queue.empty(); })) return false;
  block = std::move(_queue.front());
  _queue.pop_front();
  return true;
}

std::size_t ManualMainThread::drain() {
  std::size_t count = 0;
  Block block;
  while (takeNext(block, std::chrono::milliseconds(0))) {
    // Run with the queue unlocked: the block may post more blocks.
    block();
    block = nullptr;
    ++count;
  }
  return count;
}

bool ManualMainThread::runNext(std::chrono::milliseconds timeout) {
  Block block;
  if (!takeNext(block, timeout)) return false;
  block();
  return true;
}

std::size_t ManualMainThread::pending() const {
  std::lock_guard lock(_mutex);
  return _queue.size();
}

bool ManualMainThread::waitForPending(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(_mutex);
  return _queued.wait_for(lock, timeout, [&] { return _queue.size() >= count; });
}

}  // namespace platform
