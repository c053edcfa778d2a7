#include "platform/NotificationCenter.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

namespace platform {

struct ObserverToken::Entry {
  std::string name;
  const void* object = nullptr;
  NotificationCenter::Callback callback;
  // Held while the callback runs and while the entry is removed, so that a removal waits for
  // a call in progress on another thread. Recursive: an observer may remove itself.
  std::recursive_mutex callMutex;
  bool alive = true;  // guarded by callMutex
};

struct ObserverToken::State {
  std::mutex mutex;
  std::vector<std::shared_ptr<Entry>> entries;

  void remove(const std::shared_ptr<Entry>& entry) {
    {
      std::lock_guard call(entry->callMutex);
      entry->alive = false;
    }
    std::lock_guard lock(mutex);
    std::erase(entries, entry);
  }
};

ObserverToken::ObserverToken(std::weak_ptr<State> state, std::shared_ptr<Entry> entry)
    : _state(std::move(state)), _entry(std::move(entry)) {}

ObserverToken::ObserverToken(ObserverToken&& other) noexcept
    : _state(std::move(other._state)), _entry(std::move(other._entry)) {}

ObserverToken& ObserverToken::operator=(ObserverToken&& other) noexcept {
  if (this != &other) {
    reset();
    _state = std::move(other._state);
    _entry = std::move(other._entry);
  }
  return *this;
}

ObserverToken::~ObserverToken() {
  reset();
}

void ObserverToken::reset() {
  std::shared_ptr<Entry> entry = std::move(_entry);
  _entry.reset();
  if (!entry) return;
  if (auto state = _state.lock()) {
    state->remove(entry);
  } else {
    // The center is gone; still make sure no delivery in flight calls it again.
    std::lock_guard call(entry->callMutex);
    entry->alive = false;
  }
  _state.reset();
}

bool ObserverToken::active() const {
  return _entry != nullptr && !_state.expired();
}

NotificationCenter::NotificationCenter() : _state(std::make_shared<ObserverToken::State>()) {}

NotificationCenter::~NotificationCenter() = default;

NotificationCenter& NotificationCenter::defaultCenter() {
  static NotificationCenter center;
  return center;
}

ObserverToken NotificationCenter::addObserver(std::string name, Callback callback,
                                              const void* object) {
  auto entry = std::make_shared<ObserverToken::Entry>();
  entry->name = std::move(name);
  entry->object = object;
  entry->callback = std::move(callback);
  {
    std::lock_guard lock(_state->mutex);
    _state->entries.push_back(entry);
  }
  return ObserverToken(_state, std::move(entry));
}

void NotificationCenter::postNotification(const Notification& notification) {
  // Deliver to the observers registered when the post began; the list may change meanwhile.
  std::vector<std::shared_ptr<ObserverToken::Entry>> targets;
  {
    std::lock_guard lock(_state->mutex);
    for (const auto& entry : _state->entries) {
      if (entry->name == notification.name &&
          (entry->object == nullptr || entry->object == notification.object)) {
        targets.push_back(entry);
      }
    }
  }
  for (const auto& entry : targets) {
    std::lock_guard call(entry->callMutex);
    if (entry->alive && entry->callback) entry->callback(notification);
  }
}

void NotificationCenter::postNotificationName(std::string name, const void* object,
                                              UserInfo userInfo) {
  postNotification(Notification{std::move(name), object, std::move(userInfo)});
}

}  // namespace platform
