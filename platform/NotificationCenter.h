// Notifications by name, delivered synchronously on the posting thread. An observer stays
// registered as long as its token lives.
#pragma once

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

using UserInfo = std::map<std::string, std::any, std::less<>>;

struct Notification {
  std::string name;
  // The sender, compared by address only; nullptr when the poster named none.
  const void* object = nullptr;
  UserInfo userInfo;

  // The user-info value under the key when it holds a T; nullptr otherwise.
  template <class T>
  const T* value(std::string_view key) const {
    auto it = userInfo.find(key);
    return it == userInfo.end() ? nullptr : std::any_cast<T>(&it->second);
  }
};

class NotificationCenter;

// Removes its observer when destroyed or reset; movable, not copyable. A token may outlive
// its center.
class ObserverToken {
public:
  ObserverToken() = default;
  ObserverToken(ObserverToken&& other) noexcept;
  ObserverToken& operator=(ObserverToken&& other) noexcept;
  ObserverToken(const ObserverToken&) = delete;
  ObserverToken& operator=(const ObserverToken&) = delete;
  ~ObserverToken();

  // Removes the observer now. Once this returns the observer is not called again; a call in
  // progress on another thread is finished first.
  void reset();
  bool active() const;

private:
  friend class NotificationCenter;
  struct Entry;
  struct State;
  ObserverToken(std::weak_ptr<State> state, std::shared_ptr<Entry> entry);

  std::weak_ptr<State> _state;
  std::shared_ptr<Entry> _entry;
};

class NotificationCenter {
public:
  using Callback = std::function<void(const Notification&)>;

  NotificationCenter();
  ~NotificationCenter();
  NotificationCenter(const NotificationCenter&) = delete;
  NotificationCenter& operator=(const NotificationCenter&) = delete;

  // The program's one center.
  static NotificationCenter& defaultCenter();

  // Calls the callback for every notification of that name; with an object, only for those
  // posted by that object.
  [[nodiscard]] ObserverToken addObserver(std::string name, Callback callback,
                                          const void* object = nullptr);

  // Delivers to every matching observer, in the order they were added, before returning.
  // Observers may add or remove observers (themselves too) while being called: one removed
  // during a delivery is not called after its removal; one added is called from the next post.
  void postNotification(const Notification& notification);
  void postNotificationName(std::string name, const void* object = nullptr, UserInfo userInfo = {});

private:
  std::shared_ptr<ObserverToken::State> _state;
};

}  // namespace platform
