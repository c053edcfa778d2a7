// Alerts as modal message boxes, their texts looked up by message ID, shown on the main
// thread; a caller on another thread waits for the user's answer.
#pragma once

#include "platform/Alert.h"
#include "platform/MainThread.h"
#include "platform/Strings.h"

namespace platform {

class QtAlert final : public Alert {
public:
  QtAlert(const Strings& strings, MainThread& mainThread);

  int show(const AlertRequest& request) override;

private:
  int run(const AlertRequest& request) const;  // on the main thread

  const Strings& _strings;
  MainThread& _mainThread;
};

}  // namespace platform
