/*
 * Keeps a record for each matching HID device, opens the selected one and moves bytes between it
 * and the callers. Manager callbacks add and remove records under lockDeviceList. openDevice
 * starts a reader thread that appends incoming reports to sReciveData under lockReadBuf, and
 * deviceDataRecieve waits on _received until enough bytes are there. Locks nest one way:
 * lockDeviceList first, then a record's _fdLock or lockReadBuf. The reader must stay off
 * lockDeviceList, because closeRecord joins it while that lock is held. getPrimaryDeviceName has
 * to select a record before openDevice can open it.
 */
#include "HIDDriver.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

#include "LinkClock.h"
#include "descriptorIO.h"
#include "meterProtocol.h"

HIDDriver::HIDDriver(platform::HidManager& manager) : HIDDriver(manager, Timing{}) {}

HIDDriver::HIDDriver(platform::HidManager& manager, Timing timing)
    : _manager(manager), _timing(timing) {
  initHID();
}

HIDDriver::~HIDDriver() {
  termHID();
}

int HIDDriver::initHID() {
  // A repeated call leaves the list, the buffer and the callbacks as they are, so an open device
  // survives it.
  if (_initialised) return -1;
  _initialised = true;
  {
    std::lock_guard lock(lockReadBuf);
    sReciveData.clear();
  }
  {
    std::lock_guard lock(lockDeviceList);
    deviceList.clear();
  }
  // Registered after the list is cleared; in the other order a device reported in between would be
  // wiped from the list.
  _manager.setCallbacks(
      [this](const platform::HidDeviceProperties& d) { deviceMatchingResult(0, nullptr, d); },
      [this](const platform::HidDeviceProperties& d) {
        deviceRemovalResult(0, nullptr, d.handle);
      });
  return -1;
}

int HIDDriver::termHID() {
  if (!_initialised) return 0;
  _initialised = false;
  // After this no callback runs any more.
  _manager.setCallbacks({}, {});
  // Taken once the callbacks are gone, since a callback still at work needs this same lock to
  // finish.
  std::lock_guard lock(lockDeviceList);
  // Open records are closed before the clear: destroying a std::thread that is still joinable ends
  // the program.
  for (auto& record : deviceList)
    if (record->_isConnection) closeRecord(*record);
  deviceList.clear();
  return 0;
}

std::size_t HIDDriver::makePathString(const platform::HidDeviceProperties& device, char* buffer,
                                      std::size_t size) {
  // For transport "USB", IDs 0x1234 and 0x7002 and handle 0x10 this gives "USB_1234_7002_0x10"
  // with glibc. The handle is part of the text, so the same meter listed under another handle has
  // another path.
  const int n = std::snprintf(buffer, size, "%s_%04hx_%04hx_%p", device.transport.c_str(),
                              static_cast<unsigned short>(device.vendorID),
                              static_cast<unsigned short>(device.productID),
                              reinterpret_cast<void*>(static_cast<std::uintptr_t>(device.handle)));
  if (size > 0) buffer[size - 1] = '\0';
  // snprintf reports the full length even when it cut the text, so the 18 characters above answer
  // 19 whatever the buffer size. A formatting error answers 0.
  return n < 0 ? 0 : static_cast<std::size_t>(n) + 1;
}

std::string HIDDriver::makePathString(const platform::HidDeviceProperties& device) {
  char buffer[kTextBufferSize];
  makePathString(device, buffer, sizeof buffer);
  return buffer;
}

// Runs for each device the manager reports and lists the ones whose IDs belong to a meter. The
// record is filled before the lock is taken, so other threads see it complete or not at all.
void HIDDriver::deviceMatchingResult(int, void*, const platform::HidDeviceProperties& device) {
  if (!meterProtocol::isMeterUsbID(device.vendorID, device.productID)) return;
  auto record = std::make_unique<HIDDeviceInfo>();
  record->setVenderID(device.vendorID);
  record->setProductID(device.productID);
  record->setSerialNumber(device.serialNumber.substr(0, kTextBufferSize - 1).c_str());
  std::uint32_t page = device.deviceUsagePage;
  std::uint32_t usage = device.deviceUsage;
  // Page and usage are taken as a pair: if either one is 0, both come from the primary values, so
  // the two sources are never mixed.
  if (page == 0 || usage == 0) {
    page = device.primaryUsagePage;
    usage = device.primaryUsage;
  }
  record->setUsagePageNumber(page);
  record->setUsageNumber(usage);
  record->setMaxInputReportSize(device.maxInputReportSize);
  record->setMaxOutputReportSize(device.maxOutputReportSize);
  record->setPath(makePathString(device).c_str());
  record->setDeviceHandle(device.handle);
  std::lock_guard lock(lockDeviceList);
  deviceList.push_back(std::move(record));
}

// Looks the device up by handle, and an unknown handle is ignored. That is normal, because devices
// that are no meters were never listed.
void HIDDriver::deviceRemovalResult(int, void*, std::uint64_t device) {
  std::lock_guard lock(lockDeviceList);
  auto it = std::find_if(deviceList.begin(), deviceList.end(),
                         [&](auto& r) { return r->_deviceHandle == device; });
  if (it == deviceList.end()) return;
  // A meter unplugged while open is closed here, so its descriptor and reader go with it.
  if ((*it)->_isConnection) closeRecord(**it);
  deviceList.erase(it);
}

void HIDDriver::deviceGet(int result, void* sender) {
  std::optional<std::uint64_t> handle;
  {
    // The handle is copied out and the lock released before deviceRemovalResult is called; that
    // method takes the same non-recursive mutex and would deadlock otherwise.
    std::lock_guard lock(lockDeviceList);
    for (auto& r : deviceList)
      if (r->_isSelected) {
        handle = r->_deviceHandle;
        break;
      }
  }
  if (handle) deviceRemovalResult(result, sender, *handle);
}

bool HIDDriver::driverCheck(const std::string& path) const {
  std::lock_guard lock(lockDeviceList);
  return std::any_of(deviceList.begin(), deviceList.end(),
                     [&](auto& r) { return r->_path == path; });
}

bool HIDDriver::deviceCheck() const {
  std::lock_guard lock(lockDeviceList);
  return !deviceList.empty();
}

std::uint64_t HIDDriver::deviceCount() const {
  std::lock_guard lock(lockDeviceList);
  return deviceList.size();
}

std::optional<std::string> HIDDriver::getPrimaryDeviceName() {
  std::lock_guard lock(lockDeviceList);
  if (deviceList.empty()) return std::nullopt;
  // New records are appended, so the front one is the meter listed longest. The mark is what
  // openDevice and deviceGet look for later.
  deviceList.front()->_isSelected = true;
  return deviceList.front()->_path;
}

bool HIDDriver::getOpenStauts() const {
  std::lock_guard lock(lockDeviceList);
  // A record whose reader lost the device stays marked as connected until it is closed, so the
  // lost flag has to be tested as well.
  return std::any_of(deviceList.begin(), deviceList.end(),
                     [](auto& r) { return r->_isConnection && !r->_linkLost.load(); });
}

std::vector<std::string> HIDDriver::listedPaths() const {
  std::lock_guard lock(lockDeviceList);
  std::vector<std::string> paths;
  for (auto& r : deviceList) paths.push_back(r->_path);
  return paths;
}

std::size_t HIDDriver::runningReaders() const {
  return _runningReaders.load();
}

std::string HIDDriver::deviceNode(const std::string& path) const {
  // Paths are rebuilt from the manager's current devices instead of the records, which is why
  // lockDeviceList is not needed here.
  for (const auto& device : _manager.copyDevices())
    if (makePathString(device) == path) return device.node;
  return {};
}

// Copies the selected path, opens the device without holding the list lock, then finds the record
// again, since the list may have changed meanwhile. Answers true at once when the selected device
// is already open and its link is alive.
bool HIDDriver::openDevice() {
  std::string path;
  {
    std::lock_guard lock(lockDeviceList);
    for (auto& r : deviceList)
      if (r->_isSelected) {
        if (r->_isConnection && !r->_linkLost) return true;  // already open
        path = r->_path;
        break;
      }
  }
  if (path.empty()) return false;

  for (const auto& device : _manager.copyDevices()) {
    if (makePathString(device) != path) continue;
    platform::OwnedFd fd = _manager.openDevice(device.handle);
    if (!fd) continue;  // try the next device with this path
    platform::OwnedFd stop = descriptorIO::makeStopEvent();
    if (!stop) return false;

    std::lock_guard lock(lockDeviceList);
    auto it = std::find_if(deviceList.begin(), deviceList.end(),
                           [&](auto& r) { return r->_path == path; });
    if (it == deviceList.end()) return false;  // unplugged meanwhile
    HIDDeviceInfo& record = **it;
    if (record._isConnection) closeRecord(record);  // a reader that lost its device
    char name[kTextBufferSize];
    std::snprintf(name, sizeof name, "HIDDRIVER_%p",
                  reinterpret_cast<void*>(static_cast<std::uintptr_t>(device.handle)));
    record.setRunLoopPath(name);
    record._deviceHandle = device.handle;
    {
      std::lock_guard fdLock(record._fdLock);
      record._fd = std::move(fd);
    }
    // The descriptor, the stop event and the flags must all be in place before the thread starts,
    // because the reader uses them from its first step.
    record._stopEvent = std::move(stop);
    record._linkLost = false;
    record._isConnection = true;
    {
      std::lock_guard buf(lockReadBuf);
      sReciveData.clear();
      // Set before the reader starts. A reader that loses the device at once sets it to false, and
      // a later true would leave receives waiting for their full time-out.
      _receiving = true;
    }
    record._isThreadLoop = true;
    // Counted before the thread exists; the reader's own decrement could otherwise come first and
    // wrap the unsigned count.
    ++_runningReaders;
    // The thread keeps a plain pointer to the record. It stays valid when the vector grows,
    // because the records live behind unique_ptr, and closeRecord joins the thread before a record
    // is erased.
    record._runLoopThread = std::thread([this, r = &record] { hidReadThread(r); });
    break;
  }
  // The list lock ended with the loop body, so getOpenStauts can take it again. This also catches
  // a link that was lost right after the open.
  if (!getOpenStauts()) return false;  // nothing opened: the meter is not reachable
  if (_timing.openSettle.count() > 0)
    LinkClock::current().sleepFor(LinkClock::span(_timing.openSettle));
  return true;
}

// Body of the reader thread. The descriptor is read without _fdLock, which works because it is
// replaced only before this thread starts and closed only by this thread or after it was joined.
// The clamp turns an announced size of 0 into 64 and one of 65535 into 16384.
void HIDDriver::hidReadThread(HIDDeviceInfo* info) {
  const bool lost = descriptorIO::readUntilStopped(
                        info->_fd.get(), info->_stopEvent.get(),
                        std::clamp<std::size_t>(info->_maxInputReportSize, kMinInputBufferSize,
                                                kMaxInputBufferSize),
                        [info] { return info->_isThreadLoop.load(); },
                        [this](const std::uint8_t* report, std::size_t n) {
                          deviceInputValueResult(report, n);
                        }) == descriptorIO::ReaderEnd::DeviceGone;
  if (lost) {
    // Close the link here: the descriptor goes, and waiting receives end at once.
    info->_linkLost = true;
    // A send holds this lock while it writes, so the descriptor can't be closed, and its number
    // reused, in the middle of a report.
    std::lock_guard fdLock(info->_fdLock);
    info->_fd.reset();
  }
  std::lock_guard buf(lockReadBuf);
  // Lowered under lockReadBuf so that waitUntilNoReaders can't miss the notification between its
  // test and its wait.
  --_runningReaders;
  if (lost) _receiving = false;
  _received.notify_all();
}

bool HIDDriver::waitUntilNoReaders(std::chrono::duration<double> limit) const {
  std::unique_lock buf(lockReadBuf);
  // The limit runs in real time, even when another LinkClock is installed.
  return _received.wait_for(buf, limit, [&] { return _runningReaders.load() == 0; });
}

void HIDDriver::deviceInputValueResult(const std::uint8_t* report, std::size_t length) {
  std::lock_guard buf(lockReadBuf);
  // Reports are stored back to back with their report ID bytes; deviceDataRecieve strips the ID
  // when it takes a reply.
  sReciveData.insert(sReciveData.end(), report, report + length);
  _accsessReceiveDataSize += length;
  _received.notify_all();
}

// Stops the reader, then closes the descriptor. The flag alone would not wake a reader blocked in
// poll, so the stop event is signalled too. _fdLock is taken only after the join, because a reader
// that has just lost its device needs it to finish.
void HIDDriver::closeRecord(HIDDeviceInfo& info) {
  info._isThreadLoop = false;
  descriptorIO::signalStop(info._stopEvent);
  if (info._runLoopThread.joinable()) info._runLoopThread.join();
  {
    std::lock_guard fdLock(info._fdLock);
    info._fd.reset();
  }
  info._stopEvent.reset();
  {
    std::lock_guard buf(lockReadBuf);
    // Bytes of the closed link must not answer a command on the next one. The notification lets a
    // waiting receive give up now instead of at its deadline.
    sReciveData.clear();
    _receiving = false;
    _received.notify_all();
  }
  info._isConnection = false;
}

void HIDDriver::closeDevice() {
  std::lock_guard lock(lockDeviceList);
  for (auto& r : deviceList)
    if (r->_isConnection) closeRecord(*r);
}

bool HIDDriver::deviceDataSend(const std::string& command) {
  // A command longer than one report goes out as several reports of at most 63 characters
  // each, so the report buffer is never overrun.
  return sendInReports(command, meterProtocol::kMaxCharactersPerReport);
}

bool HIDDriver::sendInReports(const std::string& command, std::size_t charactersPerReport) {
  // Also keeps the loop below finite: an empty line from deviceDataSendReport would bring a step
  // of 0.
  if (command.empty()) return false;
  for (unsigned char c : command)
    if (c >= 0x80) return false;  // commands are ASCII
  // One buffer for every report of the command: the report ID, then up to
  // charactersPerReport characters.
  std::vector<std::uint8_t> buffer(std::min(charactersPerReport, command.size()) + 1);
  buffer[0] = meterProtocol::kOutputReportID;
  // Held through all writes, so no record is closed or erased during a command.
  std::lock_guard lock(lockDeviceList);
  bool sent = false;
  for (auto& r : deviceList) {
    if (!r->_isConnection || r->_linkLost) continue;
    std::lock_guard fdLock(r->_fdLock);
    // The reader may have closed the descriptor between the test of _linkLost and this lock.
    if (!r->_fd) return false;
    // With 63 characters per report, a command of 100 goes out as 63 and 37 characters, written as
    // 64 and 38 bytes. Each report has its own time limit, and a failure part way leaves the
    // earlier reports sent.
    for (std::size_t at = 0; at < command.size(); at += charactersPerReport) {
      const std::size_t len = std::min(charactersPerReport, command.size() - at);
      std::memcpy(buffer.data() + 1, command.data() + at, len);
      if (!descriptorIO::writeBounded(r->_fd.get(), buffer.data(), len + 1, _timing.receiveTimeout,
                                      true))
        return false;
      _accsessWriteDataSize += len + 1;
    }
    sent = true;
  }
  return sent;
}

std::size_t HIDDriver::outputReportSize() const {
  std::lock_guard lock(lockDeviceList);
  for (auto& r : deviceList)
    if (r->_isConnection && r->_maxOutputReportSize > 0) return r->_maxOutputReportSize;
  return meterProtocol::kOutputReportBufferSize;
}

bool HIDDriver::deviceDataSendReport(const std::string& line) {
  // The report is the line's own length: report ID, then its characters.
  if (line.size() + 1 > outputReportSize()) return false;
  return sendInReports(line, line.size());
}

std::optional<std::vector<std::uint8_t>> HIDDriver::deviceDataRecieve(std::size_t n) {
  return deviceDataRecieve(n, _timing.receiveTimeout);
}

std::optional<std::vector<std::uint8_t>> HIDDriver::deviceDataRecieve(
    std::size_t n, std::chrono::duration<double> timeout) {
  if (!getOpenStauts()) return std::nullopt;
  LinkClock& clock = LinkClock::current();
  const auto deadline = clock.now() + LinkClock::span(timeout);
  std::unique_lock buf(lockReadBuf);
  // A reply is one report: its leading report ID byte and n characters.
  clock.waitUntil(_received, buf, deadline, [&] { return !_receiving || sReciveData.size() > n; });
  // One byte more than n is needed: for n = 6 the buffer must hold 7, the report ID and six
  // characters. After a time-out a partial reply stays in the buffer until it is discarded or
  // completed.
  if (sReciveData.size() <= n) return std::nullopt;
  std::vector<std::uint8_t> reply(sReciveData.begin() + 1, sReciveData.begin() + 1 + n);
  // Removes the ID and the reply but keeps what follows, so a second report already received
  // serves the next call.
  sReciveData.erase(sReciveData.begin(), sReciveData.begin() + 1 + n);
  _accsessReadDataSize += n;
  return reply;
}

std::optional<std::string> HIDDriver::deviceRecieveString(std::size_t n) {
  auto bytes = deviceDataRecieve(n);
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

void HIDDriver::discardReceived() {
  std::lock_guard buf(lockReadBuf);
  sReciveData.clear();
}
