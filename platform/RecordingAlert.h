// An alert that shows nothing: it keeps every request and answers a button chosen
// beforehand. For tests of code that raises alerts, from any thread.
#pragma once

#include "platform/Alert.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <vector>

namespace platform {

class RecordingAlert final : public Alert {
public:
  int show(const AlertRequest& request) override;

  // The button index answered by the following alerts (0 at first).
  void setAnswer(int buttonIndex);
  std::vector<AlertRequest> requests() const;
  // Waits up to the timeout until at least count alerts were shown; answers whether they were.
  bool waitForCount(std::size_t count, std::chrono::milliseconds timeout) const;

private:
  mutable std::mutex _mutex;
  mutable std::condition_variable _shown;
  std::vector<AlertRequest> _requests;
  int _answer = 0;
};

}  // namespace platform
