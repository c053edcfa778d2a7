// Link timings for tests against the simulated meter: the simulator answers at once, so the
// waits the real meter needs are cut to what a loaded machine still meets.
#pragma once

#include "HIDDriver.h"
#include "USB/deviceDataStream.h"
#include "usbSerialDriver.h"

#include <filesystem>

namespace metersim {

// How long a reply of the simulated meter may take: it answers at once, but a busy machine may
// hold its thread back; a reply that is never to come (an injected fault) costs this much.
inline constexpr std::chrono::duration<double> kQuickReplyBound{2.0};

inline deviceDataStream::Options quickStreamOptions(const std::filesystem::path& deviceFolder) {
  using namespace std::chrono_literals;
  deviceDataStream::Options o;
  o.deviceFolder = deviceFolder;
  o.timing.busyRetryInterval = 0.01s;
  o.timing.busyRetryLimit = 1.0s;
  o.timing.radioPause = 0.0s;
  o.timing.radioPollInterval = 0.005s;
  o.timing.radioSettledLimit = 0.02s;
  o.timing.radioUnknownLimit = 0.5s;
  o.timing.commitPollLimit = 5.0s;
  o.timing.lateReplyGrace = 0.25s;
  return o;
}

inline HIDDriver::Timing quickHidTiming() {
  using namespace std::chrono_literals;
  HIDDriver::Timing t;
  t.receiveTimeout = kQuickReplyBound;
  t.openSettle = 0.0s;
  return t;
}

inline usbSerialDriver::Timing quickSerialTiming() {
  using namespace std::chrono_literals;
  usbSerialDriver::Timing t;
  t.receiveTimeout = kQuickReplyBound;
  return t;
}

}  // namespace metersim
