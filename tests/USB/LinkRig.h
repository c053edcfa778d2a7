// A meter link wired to the simulated meter, over a pseudo-terminal or the in-process HID
// manager, with time-outs shortened so the faults end quickly.
#pragma once

#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "HIDDriver.h"
#include "MeterSimulator.h"
#include "deviceDataStream.h"
#include "deviceMeterImage.h"
#include "deviceProgressIndicator.h"
#include "platform/HidManager.h"
#include "usbSerialDriver.h"

namespace linkrig {

using Seconds = std::chrono::duration<double>;
using Clock = std::chrono::steady_clock;

inline constexpr Seconds kReceiveTimeout{0.4};
inline constexpr Seconds kLateReplyGrace{0.4};
inline constexpr Seconds kCommitLimit{0.4};
// Upper bound for anything that should end at once or within one time-out.
inline constexpr Seconds kPrompt{kReceiveTimeout + kLateReplyGrace + Seconds{1.0}};
// How long the meter stays busy or the radio unknown before the link gives up asking: long
// enough that a short busy spell ends within it on a loaded machine.
inline constexpr Seconds kRetryLimit{2.0};
// A time-out that no correct run comes near, for tests where something else must end the
// exchange, and the bound that tells such a test it has already failed.
inline constexpr Seconds kLongTimeout{60.0};
inline constexpr Seconds kFailedBound{20.0};

inline double since(Clock::time_point start) {
  return Seconds(Clock::now() - start).count();
}

class TempFolder {
public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vkr-usb-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

private:
  std::filesystem::path path_;
};

// The few fields of the meter image the command layer reads and writes.
class FakeMeterImage : public deviceMeterImage {
public:
  std::int32_t getRfModuleUmu() const override { return umu; }
  std::int32_t getRfModuleSyuBT() const override { return syuBT; }
  std::optional<std::string> getFirmWareVersion() const override {
    std::lock_guard lock(m);
    return firmware;
  }
  std::int32_t getConnectionModelType() const override { return modelType; }
  void setRfModuleUmu(std::int32_t v) override { umu = v; }
  void setRfModuleSyuBT(std::int32_t v) override { syuBT = v; }
  void setFirmWareVersion(std::optional<std::string> v) {
    std::lock_guard lock(m);
    firmware = std::move(v);
  }

  std::atomic<std::int32_t> umu{0}, syuBT{0}, modelType{0};

private:
  mutable std::mutex m;
  std::optional<std::string> firmware;
};

inline std::int32_t modelTypeOf(std::int32_t id) {
  if (id == 2 || id == 3) return 1;
  if (id >= 10 && id <= 13) return 2;
  if (id == 20) return 3;
  return 0;
}

class RecordingProgress : public deviceProgressIndicator {
public:
  void progressSetMinMax(double, double maximum) override { this->maximum = maximum; }
  void progressSetMaximum(double maximum) override { this->maximum = maximum; }
  void progressSetValue(double value) override { this->value = value; }
  void progressSetDeterminate(bool d) override { determinate = d; }
  std::atomic<double> maximum{0}, value{0};
  std::atomic<bool> determinate{false};
};

inline deviceDataStream::Options fastOptions(const std::filesystem::path& folder) {
  deviceDataStream::Options o;
  o.deviceFolder = folder;
  o.timing.busyRetryInterval = Seconds{0.01};
  o.timing.busyRetryLimit = kRetryLimit;
  o.timing.radioPause = Seconds{0.01};
  o.timing.radioPollInterval = Seconds{0.01};
  o.timing.radioSettledLimit = Seconds{0.05};
  o.timing.radioUnknownLimit = kRetryLimit;
  o.timing.commitPollLimit = kCommitLimit;
  o.timing.lateReplyGrace = kLateReplyGrace;
  return o;
}

inline usbSerialDriver::Timing fastSerial(Seconds receive = kReceiveTimeout) {
  usbSerialDriver::Timing t;
  t.receiveTimeout = receive;
  t.presenceCheckInterval = Seconds{0.02};
  t.writeTimeout = Seconds{1.0};
  return t;
}

inline HIDDriver::Timing fastHid(Seconds receive = kReceiveTimeout) {
  HIDDriver::Timing t;
  t.receiveTimeout = receive;
  t.openSettle = Seconds{0};
  return t;
}

inline const char* kLinkName = "cu.BRIVANT_Lightmeter-1";

// Members are destroyed from the last up: the stream and drivers go before the meter.
struct Rig {
  explicit Rig(std::int32_t meterID, Seconds receive = kReceiveTimeout)
      : meter(metersim::makeMeterState(meterID)),
        serial(fastSerial(receive)),
        hid(hidManager, fastHid(receive)),
        stream(serial, hid, fastOptions(dev.path())) {
    image.modelType = modelTypeOf(meterID);
    image.setFirmWareVersion("17");
    stream.setMediaData(&image);
    stream.setProgressInstances(&progress);
  }
  ~Rig() { stream.deviseClose(); }

  std::filesystem::path linkPath() const { return dev.path() / kLinkName; }
  void plugSerial() {
    port.reset();
    port = std::make_unique<metersim::SerialPort>(meter, linkPath());
  }
  void plugHid(platform::HidDeviceProperties p = metersim::HidEndpoint::meterProperties()) {
    endpoint.reset();
    endpoint = std::make_unique<metersim::HidEndpoint>(meter, hidManager, std::move(p));
  }
  // Chooses the meter, opens the link and identifies the meter.
  bool open() {
    std::uint64_t count = 0;
    std::string code;
    return stream.deviseOpenCheck(&count) && stream.deviseOpen() && stream.getMeterID(code);
  }
  std::size_t readers() const { return hid.runningReaders() + (serial.readerRunning() ? 1 : 0); }

  TempFolder dev;
  metersim::Meter meter;
  std::unique_ptr<metersim::SerialPort> port;
  platform::InProcessHidManager hidManager;
  std::unique_ptr<metersim::HidEndpoint> endpoint;
  usbSerialDriver serial;
  HIDDriver hid;
  FakeMeterImage image;
  RecordingProgress progress;
  deviceDataStream stream;
};

}  // namespace linkrig
