/*
 * Holds the process-wide text table in an atomic pointer, so finding it takes no lock; with none
 * installed, an identity table returns the ID itself.
 */
#include "platform/Strings.h"

#include <atomic>

namespace platform {

namespace {

class IdentityStrings final : public Strings {
public:
  std::string text(std::string_view id) const override { return std::string(id); }
};

const IdentityStrings g_identity;
std::atomic<const Strings*> g_shared{nullptr};

}  // namespace

const Strings& Strings::shared() {
  const Strings* current = g_shared.load(std::memory_order_acquire);
  return current != nullptr ? *current : g_identity;
}

const Strings* Strings::install(const Strings* strings) {
  // Another thread may still be using the former table when this returns.
  return g_shared.exchange(strings, std::memory_order_acq_rel);
}

std::string localizedString(std::string_view id) {
  return Strings::shared().text(id);
}

}  // namespace platform
