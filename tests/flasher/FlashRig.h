// Velflash's meter side wired to the simulated meter over a pseudo-terminal (or the
// in-process HID manager), with every pause in virtual time: the meter stamps what it
// receives with the same virtual clock, so the protocol's gaps can be checked exactly.
#pragma once

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "LinkRig.h"
#include "flasher/FlashClock.h"
#include "flasher/Q612FWDownloader.h"
#include "platform/RecordingAlert.h"

namespace flashrig {

using linkrig::Seconds;

struct FlashRig {
  explicit FlashRig(std::int32_t meterID, Seconds receive = linkrig::kReceiveTimeout)
      : meter(metersim::makeMeterState(meterID)),
        serial(linkrig::fastSerial(receive)),
        hid(hidManager, linkrig::fastHid(receive)),
        stream(serial, hid, options()),
        downloader(stream, clock, alert) {
    meter.setTimeSource([this] { return clock.now(); });
  }
  ~FlashRig() { stream.deviseClose(); }

  deviceDataStream::Options options() {
    auto o = linkrig::fastOptions(dev.path());
    // Virtual time moves on only once the meter has the command, so its time stamps fall
    // where they would in real time.
    o.pause = [this](const std::string& command, double s) {
      if (auto at = meter.waitForCommand(command, _seen, Seconds{2.0})) _seen = *at + 1;
      clock.sleep(s);
    };
    return o;
  }
  void plugSerial() {
    port = std::make_unique<metersim::SerialPort>(meter, dev.path() / linkrig::kLinkName);
  }
  void plugHid(platform::HidDeviceProperties p = metersim::HidEndpoint::meterProperties()) {
    endpoint = std::make_unique<metersim::HidEndpoint>(meter, hidManager, std::move(p));
  }
  std::string file(const std::string& name, const std::string& content) {
    const auto path = dev.path() / name;
    std::ofstream(path, std::ios::binary) << content;
    return path.string();
  }
  // What the meter received after the link checks.
  std::vector<std::string> sent() const {
    std::vector<std::string> out;
    for (auto& c : meter.transcript())
      if (c != "[") out.push_back(c);
    return out;
  }

  std::size_t _seen = 0;  // transcript entries the pauses have waited for
  linkrig::TempFolder dev;
  flasher::VirtualClock clock;
  platform::RecordingAlert alert;
  metersim::Meter meter;
  std::unique_ptr<metersim::SerialPort> port;
  platform::InProcessHidManager hidManager;
  std::unique_ptr<metersim::HidEndpoint> endpoint;
  usbSerialDriver serial;
  HIDDriver hid;
  deviceDataStream stream;
  flasher::Q612FWDownloader downloader;
};

// A small main firmware file: erase, program mode, data lines, an echo line, completion.
inline std::string mainFirmware(const std::string& program = "P0000F", int dataLines = 3) {
  std::string s = "Q00001\r\n" + program + "\r\n";
  for (int i = 0; i < dataLines; ++i) s += "S1" + std::to_string(1000 + i) + "ABCDEF0123\r\n";
  s += "Q12340\r\nQ000F1\r\n";
  return s;
}

}  // namespace flashrig
