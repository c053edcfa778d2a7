#include "platform/Lifetime.h"

#include <future>
#include <mutex>
#include <utility>
#include <vector>

namespace platform {

namespace {

// One worker's wait: answered once, by the block or by the end of the lifetime, whichever
// comes first. Dropping it unanswered (the main thread drops the block) breaks the promise.
struct Wait {
  std::mutex mutex;
  bool answered = false;
  std::promise<void> promise;

  void answer(std::exception_ptr error) {
    std::lock_guard lock(mutex);
    if (answered) return;
    answered = true;
    if (error)
      promise.set_exception(error);
    else
      promise.set_value();
  }
};

std::exception_ptr brokenPromise() {
  return std::make_exception_ptr(std::future_error(std::future_errc::broken_promise));
}

}  // namespace

struct Lifetime::State {
  mutable std::mutex mutex;
  bool alive = true;
  // The waits still out; the posted blocks own them.
  std::vector<std::weak_ptr<Wait>> waits;

  bool isAlive() const {
    std::lock_guard lock(mutex);
    return alive;
  }
};

Lifetime::Lifetime(MainThread* mainThread)
    : _mainThread(mainThread), _state(std::make_shared<State>()) {}

Lifetime::~Lifetime() {
  end();
}

MainThread& Lifetime::mainThread() const {
  return _mainThread != nullptr ? *_mainThread : MainThread::shared();
}

void Lifetime::post(MainThread::Block block) {
  if (!block || !alive()) return;
  mainThread().post([state = _state, block = std::move(block)] {
    if (state->isAlive()) block();
  });
}

void Lifetime::runAndWait(MainThread::Block block) {
  if (!block) return;
  MainThread& main = mainThread();
  if (main.isMainThread()) {
    if (!alive()) throw std::future_error(std::future_errc::broken_promise);
    block();
    return;
  }
  auto wait = std::make_shared<Wait>();
  std::future<void> answered = wait->promise.get_future();
  {
    std::lock_guard lock(_state->mutex);
    if (!_state->alive) throw std::future_error(std::future_errc::broken_promise);
    std::erase_if(_state->waits, [](const std::weak_ptr<Wait>& w) { return w.expired(); });
    _state->waits.push_back(wait);
  }
  main.post([state = _state, wait, block = std::move(block)] {
    if (!state->isAlive()) return;  // the end has answered the wait already
    try {
      block();
      wait->answer(nullptr);
    } catch (...) {
      wait->answer(std::current_exception());
    }
  });
  // The posted block is now the only owner of the wait: dropped unrun, it breaks the promise.
  wait.reset();
  answered.get();
}

void Lifetime::end() {
  std::vector<std::weak_ptr<Wait>> waits;
  {
    std::lock_guard lock(_state->mutex);
    if (!_state->alive) return;
    _state->alive = false;
    waits.swap(_state->waits);
  }
  for (const auto& w : waits)
    if (auto wait = w.lock()) wait->answer(brokenPromise());
}

bool Lifetime::alive() const {
  return _state->isAlive();
}

}  // namespace platform
