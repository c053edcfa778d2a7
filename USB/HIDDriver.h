// The USB HID transport: lists the meters among the HID devices (the meter maker's vendor ID
// with product ID 0x7002 or 0x7004), opens the one the command layer chose, sends commands
// as output reports with report ID 1 and gathers its input reports into a receive buffer,
// from which replies of a fixed length are taken. It knows nothing of the meter's commands.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "HIDDeviceInfo.h"
#include "platform/HidManager.h"

class HIDDriver {
public:
  struct Timing {
    // 1.0 s in Velmora, 10.0 s in Velflash.
    std::chrono::duration<double> receiveTimeout{1.0};
    // Pause after an open before the first command.
    std::chrono::duration<double> openSettle{1.0};
  };
  static constexpr std::size_t kTextBufferSize = 256;
  // The reader's input buffer: the device's announced input report size, but at least one
  // reply report and at most the largest report a hidraw node hands out, whatever size the
  // device's descriptor claims.
  static constexpr std::size_t kMinInputBufferSize = 64;
  static constexpr std::size_t kMaxInputBufferSize = 16384;

  explicit HIDDriver(platform::HidManager& manager);
  HIDDriver(platform::HidManager& manager, Timing timing);
  ~HIDDriver();
  HIDDriver(const HIDDriver&) = delete;
  HIDDriver& operator=(const HIDDriver&) = delete;

  int initHID();
  int termHID();

  // Manager callbacks.
  void deviceMatchingResult(int result, void* sender, const platform::HidDeviceProperties& device);
  void deviceRemovalResult(int result, void* sender, std::uint64_t device);
  // Forgets the selected device as if it had been removed.
  void deviceGet(int result, void* sender);

  bool driverCheck(const std::string& path) const;
  bool deviceCheck() const;
  std::uint64_t deviceCount() const;
  std::optional<std::string> getPrimaryDeviceName();
  bool getOpenStauts() const;
  bool openDevice();
  // The device node of the listed device with this path ("/dev/hidraw3"); empty when the
  // device is not listed or has no node (an in-process device).
  std::string deviceNode(const std::string& path) const;
  void closeDevice();
  // A command of any length, split into reports of at most 63 characters.
  bool deviceDataSend(const std::string& command);
  // A command or firmware line as ONE output report of its own length plus the report ID;
  // refused when that is longer than the open device's output report.
  bool deviceDataSendReport(const std::string& line);
  // The open device's output report size in bytes (report ID included); 64 when the device
  // does not say.
  std::size_t outputReportSize() const;
  std::optional<std::vector<std::uint8_t>> deviceDataRecieve(std::size_t n);
  std::optional<std::vector<std::uint8_t>> deviceDataRecieve(std::size_t n,
                                                             std::chrono::duration<double> timeout);
  std::optional<std::string> deviceRecieveString(std::size_t n);

  // Drops every received byte that nobody took.
  void discardReceived();

  // "%s_%04hx_%04hx_%p" over transport, vendor ID, product ID and the device handle, cut to
  // the buffer and NUL-terminated; answers the formatted length + 1.
  static std::size_t makePathString(const platform::HidDeviceProperties& device, char* buffer,
                                    std::size_t size);
  static std::string makePathString(const platform::HidDeviceProperties& device);

  // For tests and statistics.
  std::vector<std::string> listedPaths() const;
  std::size_t runningReaders() const;
  // Waits until no reader thread runs; false after the limit.
  bool waitUntilNoReaders(std::chrono::duration<double> limit) const;
  std::uint64_t accsessWriteDataSize() const { return _accsessWriteDataSize.load(); }
  std::uint64_t accsessReceiveDataSize() const { return _accsessReceiveDataSize.load(); }
  std::uint64_t accsessReadDataSize() const { return _accsessReadDataSize.load(); }

private:
  void hidReadThread(HIDDeviceInfo* info);
  void closeRecord(HIDDeviceInfo& info);  // lockDeviceList held
  void deviceInputValueResult(const std::uint8_t* report, std::size_t length);
  bool sendInReports(const std::string& command, std::size_t charactersPerReport);

  platform::HidManager& _manager;
  Timing _timing;

  mutable std::mutex lockReadBuf;
  // With lockReadBuf: bytes came, the link ended or a reader finished.
  mutable std::condition_variable _received;
  std::vector<std::uint8_t> sReciveData;
  bool _receiving = false;  // a device is open and its reader is alive

  mutable std::mutex lockDeviceList;
  std::vector<std::unique_ptr<HIDDeviceInfo>> deviceList;

  std::atomic<std::uint64_t> _accsessReadDataSize{0};
  std::atomic<std::uint64_t> _accsessWriteDataSize{0};
  std::atomic<std::uint64_t> _accsessReceiveDataSize{0};
  std::atomic<std::size_t> _runningReaders{0};
  bool _initialised = false;
};
