// One listed HID meter: its identity and, while it is open, its descriptor and reader thread.
// Identity and flags are guarded by the driver's device-list lock; the descriptor by the
// record's own descriptor lock (the reader closes it when the device goes away).
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "platform/OwnedFd.h"

class HIDDeviceInfo {
public:
  HIDDeviceInfo() = default;
  HIDDeviceInfo(const HIDDeviceInfo&) = delete;
  HIDDeviceInfo& operator=(const HIDDeviceInfo&) = delete;

  const std::string& path() const { return _path; }
  void setPath(const char* text) { _path = text ? text : ""; }
  std::int64_t venderID() const { return _venderID; }
  void setVenderID(std::int64_t v) { _venderID = v; }
  std::int64_t productID() const { return _productID; }
  void setProductID(std::int64_t v) { _productID = v; }
  const std::string& serialNumber() const { return _serialNumber; }
  void setSerialNumber(const char* text) { _serialNumber = text ? text : ""; }
  std::uint32_t usagePageNumber() const { return _usagePageNumber; }
  void setUsagePageNumber(std::uint32_t v) { _usagePageNumber = v; }
  std::uint32_t usageNumber() const { return _usageNumber; }
  void setUsageNumber(std::uint32_t v) { _usageNumber = v; }
  std::uint64_t deviceHandle() const { return _deviceHandle; }
  void setDeviceHandle(std::uint64_t v) { _deviceHandle = v; }
  std::uint32_t maxInputReportSize() const { return _maxInputReportSize; }
  void setMaxInputReportSize(std::uint32_t v) { _maxInputReportSize = v; }
  std::uint32_t maxOutputReportSize() const { return _maxOutputReportSize; }
  void setMaxOutputReportSize(std::uint32_t v) { _maxOutputReportSize = v; }
  bool isSelected() const { return _isSelected; }
  void setIsSelected(bool v) { _isSelected = v; }
  bool isConnection() const { return _isConnection; }
  void setIsConnection(bool v) { _isConnection = v; }
  // Name of the record's reader: "HIDDRIVER_" and the device handle.
  const std::string& runLoopPath() const { return _runLoopPath; }
  void setRunLoopPath(std::string v) { _runLoopPath = std::move(v); }
  bool isThreadLoop() const { return _isThreadLoop.load(); }
  void setIsThreadLoop(bool v) { _isThreadLoop.store(v); }

private:
  friend class HIDDriver;

  std::string _path;
  std::int64_t _venderID = 0;
  std::int64_t _productID = 0;
  std::string _serialNumber;
  std::uint32_t _usagePageNumber = 0;
  std::uint32_t _usageNumber = 0;
  std::uint64_t _deviceHandle = 0;
  std::uint32_t _maxInputReportSize = 0;
  std::uint32_t _maxOutputReportSize = 0;
  bool _isSelected = false;
  bool _isConnection = false;
  std::string _runLoopPath;
  std::atomic<bool> _isThreadLoop{false};

  // While open: the device's descriptor, the stop signal of its reader, the reader.
  std::mutex _fdLock;
  platform::OwnedFd _fd;
  platform::OwnedFd _stopEvent;
  std::thread _runLoopThread;
  // Set by the reader when the device went away (end of file, error, hang-up).
  std::atomic<bool> _linkLost{false};
};
