// Modal alerts built from message IDs, for code that knows no windows. Alerts are shown on
// the main thread; a caller on another thread waits until the user has closed the alert.
#pragma once

#include "platform/Strings.h"

#include <optional>
#include <string>
#include <vector>

namespace platform {

// The answer of a question the user dismissed (Escape, the close box) without pressing a
// button, where no button stands for dismissing it: no button's index or code.
inline constexpr int kDismissed = -1;

struct AlertRequest {
  // Message IDs. An empty title shows none (the utilities' failure alerts).
  std::string titleId = "20000";
  std::string messageId;
  // Button IDs, the first one the default; none given shows "OK".
  std::vector<std::string> buttonIds = {"OK"};
  // Shown as they stand in place of the texts of titleId and messageId: a profile's name as
  // the title, or a message text with a list appended.
  std::optional<std::string> titleText;
  std::optional<std::string> messageText;

  // The button that Escape and the close box count as: the alternate (cancel) answer of a
  // question. Unset: the only button of a one-button alert; for a question, kDismissed.
  std::optional<int> dismissButton;

  // The texts to show, looked up in the table.
  std::string title(const Strings& strings) const;
  std::string message(const Strings& strings) const;
  std::vector<std::string> buttons(const Strings& strings) const;
  // The answer of an alert closed without a button (see dismissButton).
  int closedAnswer() const;
};

class Alert {
public:
  virtual ~Alert() = default;

  // Shows the alert and answers the index of the button pressed (0 for the first). Callable
  // from any thread; returns when the alert has been closed. An alert dismissed without a
  // button, or one that cannot be shown at all, answers closedAnswer().
  virtual int show(const AlertRequest& request) = 0;

  // The alert the program installed at start-up; until then alerts go to the console and
  // answer as if closed without a button.
  static Alert& shared();
  // Installs the process-wide alert (not owned; nullptr removes it); answers the former one.
  static Alert* install(Alert* alert);
};

// Alert::shared().show({title, message, {button}}).
int showAlert(std::string titleId, std::string messageId, std::string buttonId = "OK");

}  // namespace platform
