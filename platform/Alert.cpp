#include "platform/Alert.h"

#include "platform/Strings.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <utility>

namespace platform {

namespace {

// Without windows an alert can only be told: it goes to the console, and the default button
// is taken as the answer.
class ConsoleAlert final : public Alert {
public:
  int show(const AlertRequest& request) override {
    const Strings& strings = Strings::shared();
    std::string title = request.titleText ? *request.titleText
                        : request.titleId.empty() ? std::string()
                                                  : strings.text(request.titleId);
    std::string message = request.messageText ? *request.messageText : strings.text(request.messageId);
    std::lock_guard lock(_mutex);
    std::fprintf(stderr, "alert: %s%s%s\n", title.c_str(), title.empty() ? "" : ": ", message.c_str());
    return 0;
  }

private:
  std::mutex _mutex;
};

ConsoleAlert g_console;
std::atomic<Alert*> g_shared{nullptr};

}  // namespace

Alert& Alert::shared() {
  Alert* current = g_shared.load(std::memory_order_acquire);
  return current != nullptr ? *current : g_console;
}

Alert* Alert::install(Alert* alert) { return g_shared.exchange(alert, std::memory_order_acq_rel); }

int showAlert(std::string titleId, std::string messageId, std::string buttonId) {
  AlertRequest request;
  request.titleId = std::move(titleId);
  request.messageId = std::move(messageId);
  request.buttonIds = {std::move(buttonId)};
  return Alert::shared().show(request);
}

}  // namespace platform
