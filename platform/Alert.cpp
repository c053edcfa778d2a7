/*
 * Resolves an alert request into texts and hands it to the alert in use. AlertRequest looks up its
 * own title, message and buttons and decides what closing without a button means. Alert::shared()
 * picks the installed alert from an atomic pointer and falls back to the console one, which prints
 * title and message and answers closedAnswer().
 */
#include "platform/Alert.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <utility>

namespace platform {

namespace {

// Without windows an alert can only be told: it goes to the console, and nobody has pressed
// a button.
class ConsoleAlert final : public Alert {
public:
  int show(const AlertRequest& request) override {
    const Strings& strings = Strings::shared();
    const std::string title = request.title(strings);
    const std::string message = request.message(strings);
    // Taken after the lookups, so the lock covers just the printing.
    std::lock_guard lock(_mutex);
    std::fprintf(stderr, "alert: %s%s%s\n", title.c_str(), title.empty() ? "" : ": ",
                 message.c_str());
    return request.closedAnswer();
  }

private:
  std::mutex _mutex;
};

ConsoleAlert g_console;
std::atomic<Alert*> g_shared{nullptr};

}  // namespace

std::string AlertRequest::title(const Strings& strings) const {
  if (titleText) return *titleText;
  return titleId.empty() ? std::string() : strings.text(titleId);
}

std::string AlertRequest::message(const Strings& strings) const {
  return messageText ? *messageText : strings.text(messageId);
}

std::vector<std::string> AlertRequest::buttons(const Strings& strings) const {
  std::vector<std::string> texts;
  for (const std::string& id : buttonIds) texts.push_back(strings.text(id));
  if (texts.empty()) texts.push_back(strings.text("OK"));
  return texts;
}

int AlertRequest::closedAnswer() const {
  // For two buttons and no dismissButton the answer is -1; with dismissButton 1 it is 1. One
  // button or none gives 0.
  if (dismissButton) return *dismissButton;
  return buttonIds.size() <= 1 ? 0 : kDismissed;
}

Alert& Alert::shared() {
  Alert* current = g_shared.load(std::memory_order_acquire);
  return current != nullptr ? *current : g_console;
}

Alert* Alert::install(Alert* alert) {
  // Another thread may still be using the former alert, so its owner must keep it alive until such
  // calls return.
  return g_shared.exchange(alert, std::memory_order_acq_rel);
}

int showAlert(std::string titleId, std::string messageId, std::string buttonId) {
  AlertRequest request;
  request.titleId = std::move(titleId);
  request.messageId = std::move(messageId);
  request.buttonIds = {std::move(buttonId)};
  return Alert::shared().show(request);
}

}  // namespace platform
