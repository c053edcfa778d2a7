/*
 * Keeps joined holders as raw pointers in join order, and times the meter's release at quit.
 * join() returns a move-only Membership whose end takes its holder off the list, so the registry
 * must outlive it. QuitWait::run() uses none of this, only its own clock and callbacks.
 */
#include "windowbase/QuitSequence.h"

#include <algorithm>

namespace app {

UnsavedWorkRegistry::Membership::Membership(UnsavedWorkRegistry* registry,
                                            UnsavedWorkHolder* holder)
    : _registry(registry), _holder(holder) {}

UnsavedWorkRegistry::Membership::Membership(Membership&& other) noexcept
    : _registry(other._registry), _holder(other._holder) {
  other._registry = nullptr;
  other._holder = nullptr;
}

UnsavedWorkRegistry::Membership& UnsavedWorkRegistry::Membership::operator=(
    Membership&& other) noexcept {
  if (this != &other) {
    reset();
    // reset() left both fields null, so the swaps empty other.
    std::swap(_registry, other._registry);
    std::swap(_holder, other._holder);
  }
  return *this;
}

UnsavedWorkRegistry::Membership::~Membership() {
  reset();
}

void UnsavedWorkRegistry::Membership::reset() {
  if (_registry) _registry->leave(_holder);
  _registry = nullptr;
  _holder = nullptr;
}

UnsavedWorkRegistry::Membership UnsavedWorkRegistry::join(UnsavedWorkHolder* holder) {
  _holders.push_back(holder);
  return Membership(this, holder);
}

void UnsavedWorkRegistry::leave(UnsavedWorkHolder* holder) {
  auto it = std::find(_holders.begin(), _holders.end(), holder);
  if (it != _holders.end()) _holders.erase(it);
}

UnsavedWorkHolder* UnsavedWorkRegistry::holderToAsk(const UnsavedWorkHolder* activeHolder) const {
  // An active holder that has joined is returned even without unsaved work.
  for (UnsavedWorkHolder* holder : _holders)
    if (holder == activeHolder) return holder;
  for (UnsavedWorkHolder* holder : _holders)
    if (holder->hasUnsavedWork()) return holder;
  return nullptr;
}

std::size_t QuitWait::run(std::chrono::steady_clock::time_point start) const {
  const auto deadline = start + duration;
  std::size_t closes = 0;
  while (true) {
    runLoopFor(step);
    // Steps of exactly 100 ms over 2500 ms give 25 closes here, as 2500 is not past the deadline,
    // and 26 returned.
    if (now() > deadline) break;
    closeMeter();
    ++closes;
  }
  closeMeter();
  return closes + 1;
}

}  // namespace app
