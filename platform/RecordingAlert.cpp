/*
 * Records raised alerts in a list under one mutex and returns the preset answer without blocking,
 * while waitForCount() sleeps until the list is long enough.
 */
#include "platform/RecordingAlert.h"

namespace platform {

int RecordingAlert::show(const AlertRequest& request) {
  int answer;
  {
    std::lock_guard lock(_mutex);
    _requests.push_back(request);
    answer = _answer;
  }
  _shown.notify_all();
  return answer;
}

void RecordingAlert::setAnswer(int buttonIndex) {
  std::lock_guard lock(_mutex);
  _answer = buttonIndex;
}

std::vector<AlertRequest> RecordingAlert::requests() const {
  std::lock_guard lock(_mutex);
  return _requests;
}

bool RecordingAlert::waitForCount(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(_mutex);
  // The predicate is tested before the first sleep, so alerts recorded earlier count.
  return _shown.wait_for(lock, timeout, [&] { return _requests.size() >= count; });
}

}  // namespace platform
