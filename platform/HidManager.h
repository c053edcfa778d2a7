// Our HID manager: lists the attached HID devices with their identity, reports attach and
// removal, and opens a device as a descriptor that reads one input report per read and
// writes one output report per write (report ID in the first byte, as a raw HID node does).
// Two managers: the Linux one over hidraw (identity from sysfs, attach and removal from a
// udev monitor) and an in-process one whose devices the test equipment plugs in.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/OwnedFd.h"

namespace platform {

struct HidDeviceProperties {
  // Unique for each attach during the run; a device plugged in again gets a new one.
  std::uint64_t handle = 0;
  std::string transport;  // "USB", "Bluetooth", or empty when unknown
  std::int64_t vendorID = 0;
  std::int64_t productID = 0;
  std::string serialNumber;
  std::uint32_t deviceUsagePage = 0;
  std::uint32_t deviceUsage = 0;
  std::uint32_t primaryUsagePage = 0;
  std::uint32_t primaryUsage = 0;
  // Longest input report in bytes, report ID included.
  std::uint32_t maxInputReportSize = 0;
  // Longest output report in bytes, report ID included; 0 when not known.
  std::uint32_t maxOutputReportSize = 0;
  // Device node ("/dev/hidraw3"); empty for in-process devices.
  std::string node;
};

class HidManager {
public:
  using DeviceCallback = std::function<void(const HidDeviceProperties&)>;

  virtual ~HidManager() = default;

  // Matching is called once for every device already attached (before this returns) and for
  // every device attached later; removal for every device that goes. Calls come one at a
  // time, on the manager's own thread or on the thread that plugs an in-process device. They
  // run under the manager's callback lock (that is what keeps them one at a time and makes
  // unregistering final), so a callback may list and open devices but must not register
  // callbacks. Passing empty callbacks unregisters them; after that returns, no callback
  // runs any more.
  void setCallbacks(DeviceCallback matching, DeviceCallback removal);

  // The currently attached devices, in order of arrival.
  std::vector<HidDeviceProperties> copyDevices() const;

  // Opens the device; an invalid descriptor when it is gone or refuses. The descriptor is
  // non-blocking; poll it for input. End of file or an error means the device went away.
  virtual OwnedFd openDevice(std::uint64_t handle) = 0;

protected:
  // For the managers: keep the device set and tell the callbacks. addDevice takes the
  // handle of the properties when one was reserved, else assigns one; it answers the handle.
  std::uint64_t reserveHandle();
  std::uint64_t addDevice(HidDeviceProperties properties);
  bool removeDevice(std::uint64_t handle);
  bool hasDevice(std::uint64_t handle) const;

private:
  mutable std::mutex _devicesLock;
  std::vector<HidDeviceProperties> _devices;
  std::uint64_t _nextHandle = 1;
  // Held while a callback runs, so that calls come one at a time and unregistering waits.
  std::recursive_mutex _callbackLock;
  DeviceCallback _matching;
  DeviceCallback _removal;
};

// The Linux manager. Devices are the entries of <sysRoot>/class/hidraw; each entry's
// device/uevent gives bus, vendor and product ID and serial number, device/report_descriptor
// the usage and the input report size; the node is <devRoot>/<entry name>.
class HidrawManager : public HidManager {
public:
  // monitor: follow attach and removal through udev (off for a test folder, where the test
  // calls rescan itself).
  explicit HidrawManager(std::filesystem::path sysRoot = "/sys",
                         std::filesystem::path devRoot = "/dev", bool monitor = true);
  ~HidrawManager() override;

  // Compares the folder with the listed devices: reports new entries and vanished ones.
  void rescan();

  OwnedFd openDevice(std::uint64_t handle) override;

  // Reads one entry of the class folder; false when it is no readable HID device.
  static bool readDeviceProperties(const std::filesystem::path& entry,
                                   const std::filesystem::path& devRoot,
                                   HidDeviceProperties& properties);
  // Usage page, usage and longest input report of a report descriptor.
  struct DescriptorSummary {
    std::uint32_t usagePage = 0;
    std::uint32_t usage = 0;
    std::uint32_t maxInputReportSize = 0;
    std::uint32_t maxOutputReportSize = 0;
  };
  static DescriptorSummary parseReportDescriptor(const std::vector<std::uint8_t>& descriptor);

private:
  struct Monitor;
  std::filesystem::path _sysRoot;
  std::filesystem::path _devRoot;
  std::mutex _scanLock;
  // entry name + identity text -> handle
  std::vector<std::pair<std::string, std::uint64_t>> _known;
  std::unique_ptr<Monitor> _monitor;
};

// Devices plugged in by the test equipment. Opening one makes a connected pair of report
// descriptors (datagram sockets keep one report per read); the device's side goes to its
// open handler, which serves it. A handler that answers false refuses the open.
class InProcessHidManager : public HidManager {
public:
  using OpenHandler = std::function<bool(OwnedFd deviceSide)>;

  ~InProcessHidManager() override;

  // Plugs a device in; handle and node of the properties are set here. Answers the handle.
  std::uint64_t attach(HidDeviceProperties properties, OpenHandler onOpen);
  // Unplugs it (removal is reported before this returns). Unknown handles are ignored.
  void detach(std::uint64_t handle);

  OwnedFd openDevice(std::uint64_t handle) override;

private:
  std::mutex _handlersLock;
  std::vector<std::pair<std::uint64_t, std::shared_ptr<OpenHandler>>> _handlers;
};

}  // namespace platform
