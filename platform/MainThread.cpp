#include "platform/MainThread.h"

#include <atomic>
#include <exception>
#include <future>
#include <memory>
#include <stdexcept>
#include <utility>

namespace platform {

namespace {
std::atomic<MainThread*> g_shared{nullptr};

// What a thread wrote before it posted a block is the block's to read. The queue that carries
// the block (Qt's events) locks with futexes of its own, which ThreadSanitizer does not see,
// so under it the hand-over is also made through an atomic that the poster releases and the
// block acquires; otherwise every result handed over looks like a race.
MainThread::Block handedOver(MainThread::Block block) {
#if defined(__SANITIZE_THREAD__)
  auto posted = std::make_shared<std::atomic<bool>>(false);
  MainThread::Block carried = [block = std::move(block), posted] {
    (void)posted->load(std::memory_order_acquire);
    block();
  };
  posted->store(true, std::memory_order_release);
  return carried;
#else
  return block;
#endif
}
}  // namespace

void MainThread::post(Block block) {
  if (!block) return;
  if (isMainThread()) {
    block();
    return;
  }
  enqueue(handedOver(std::move(block)));
}

void MainThread::runAndWait(Block block) {
  if (!block) return;
  if (isMainThread()) {
    block();
    return;
  }
  // The promise travels with the block; if the main thread drops the block unrun, the
  // promise dies with it and the wait below ends with broken_promise instead of hanging.
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> finished = done->get_future();
  enqueue(handedOver([block = std::move(block), done]() mutable {
    try {
      block();
      done->set_value();
    } catch (...) {
      done->set_exception(std::current_exception());
    }
  }));
  // The enqueued closure may be the last owner of the promise; drop ours so that dropping
  // the closure breaks the promise.
  done.reset();
  finished.get();
}

MainThread& MainThread::shared() {
  MainThread* current = g_shared.load(std::memory_order_acquire);
  if (current == nullptr) throw std::logic_error("no main thread installed");
  return *current;
}

MainThread* MainThread::install(MainThread* mainThread) {
  return g_shared.exchange(mainThread, std::memory_order_acq_rel);
}

}  // namespace platform
