/*
 * Keeps the list of HID devices and reports arrivals and removals through callbacks. The base
 * class holds the list and the callbacks under separate locks. The hidraw manager fills it by
 * scanning sysfs, once at construction and again on each udev event, and derives report sizes from
 * the report descriptors. The in-process manager lists devices that code attaches and connects an
 * opener to them through a socket pair. Both end by clearing the callbacks.
 */
#include "platform/HidManager.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>

#include <libudev.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <thread>

namespace platform {

// ---------------------------------------------------------------- device set and callbacks

void HidManager::setCallbacks(DeviceCallback matching, DeviceCallback removal) {
  // addDevice and removeDevice hold this lock while they call back, so once setCallbacks returns,
  // no former callback is still running on another thread.
  std::lock_guard callbacks(_callbackLock);
  _matching = std::move(matching);
  _removal = std::move(removal);
  if (_matching) {
    // Devices already listed are reported to the new callback from a copy, so the devices lock is
    // free while it runs.
    for (const auto& device : copyDevices()) _matching(device);
  }
}

std::vector<HidDeviceProperties> HidManager::copyDevices() const {
  std::lock_guard lock(_devicesLock);
  return _devices;
}

std::uint64_t HidManager::reserveHandle() {
  // Draws from the same counter as addDevice, so a reserved handle cannot clash with one assigned
  // there.
  std::lock_guard lock(_devicesLock);
  return _nextHandle++;
}

std::uint64_t HidManager::addDevice(HidDeviceProperties properties) {
  // The callback lock spans the insertion, so setCallbacks never reports a device twice.
  std::lock_guard callbacks(_callbackLock);
  {
    std::lock_guard lock(_devicesLock);
    // Handle 0 means the caller reserved none.
    if (properties.handle == 0) properties.handle = _nextHandle++;
    _devices.push_back(properties);
  }
  if (_matching) _matching(properties);
  return properties.handle;
}

bool HidManager::removeDevice(std::uint64_t handle) {
  std::lock_guard callbacks(_callbackLock);
  HidDeviceProperties removed;
  {
    std::lock_guard lock(_devicesLock);
    auto it = std::find_if(_devices.begin(), _devices.end(),
                           [&](const HidDeviceProperties& d) { return d.handle == handle; });
    // An unknown handle ends here without a callback, so removing a device twice reports it once.
    if (it == _devices.end()) return false;
    // Copied before the erase, because the callback needs the properties after the devices lock is
    // released.
    removed = *it;
    _devices.erase(it);
  }
  if (_removal) _removal(removed);
  return true;
}

bool HidManager::hasDevice(std::uint64_t handle) const {
  std::lock_guard lock(_devicesLock);
  return std::any_of(_devices.begin(), _devices.end(),
                     [&](const HidDeviceProperties& d) { return d.handle == handle; });
}

// ---------------------------------------------------------------- report descriptors

HidrawManager::DescriptorSummary HidrawManager::parseReportDescriptor(
    const std::vector<std::uint8_t>& d) {
  DescriptorSummary summary;
  struct Globals {
    std::uint32_t usagePage = 0, reportSize = 0, reportCount = 0, reportID = 0;
  } globals;
  std::vector<Globals> stack;
  std::vector<std::uint32_t> usages;
  std::vector<std::pair<std::uint32_t, std::uint64_t>> inputBits;  // report ID -> bits
  std::vector<std::pair<std::uint32_t, std::uint64_t>> outputBits;
  int depth = 0;
  bool haveApplication = false;
  bool anyReportID = false;

  std::size_t i = 0;
  while (i < d.size()) {
    // A short item's prefix holds the size in bits 0-1, the type in bits 2-3 and the tag in bits
    // 4-7. The bytes 75 08 give size 1, type 1, tag 7: a report size of 8. With 95 40 (count 64)
    // and then 81 02 (input), that adds 512 bits, or 64 bytes.
    const std::uint8_t prefix = d[i];
    if (prefix == 0xFE) {  // long item: size, tag, data
      if (i + 1 >= d.size()) break;
      // Skips prefix, size byte and tag byte plus the data: a size byte of 2 moves on by 5.
      i += 3 + d[i + 1];
      continue;
    }
    std::size_t size = prefix & 0x3;
    // Size code 3 stands for four data bytes.
    if (size == 3) size = 4;
    if (i + 1 + size > d.size()) break;  // cut short: keep what was read
    std::uint32_t value = 0;
    // Data is little-endian: 34 12 becomes 0x1234.
    for (std::size_t k = 0; k < size; ++k) value |= std::uint32_t(d[i + 1 + k]) << (8 * k);
    const int type = (prefix >> 2) & 0x3;
    const int tag = (prefix >> 4) & 0xF;
    i += 1 + size;

    if (type == 1) {  // global
      switch (tag) {
        case 0x0:
          globals.usagePage = value;
          break;
        case 0x7:
          globals.reportSize = value;
          break;
        case 0x8:
          globals.reportID = value;
          anyReportID = true;
          break;
        case 0x9:
          globals.reportCount = value;
          break;
        case 0xA:
          stack.push_back(globals);
          break;
        case 0xB:
          if (!stack.empty()) {
            globals = stack.back();
            stack.pop_back();
          }
          break;
        default:
          break;
      }
    } else if (type == 2) {  // local
      // A four-byte usage carries its own page in the upper half; a shorter one gets the page
      // current at this point. Page 0xFF00 with usage 1 becomes 0xFF000001.
      if (tag == 0x0) usages.push_back(size == 4 ? value : (globals.usagePage << 16) | value);
    } else if (type == 0) {  // main
      if (tag == 0xA) {      // collection
        // Only the first top-level collection names the device. Without a usage before it, the
        // page comes from the globals and the usage is 0.
        if (depth == 0 && !haveApplication) {
          haveApplication = true;
          const std::uint32_t full = usages.empty() ? (globals.usagePage << 16) : usages.front();
          summary.usagePage = full >> 16;
          summary.usage = full & 0xFFFF;
        }
        ++depth;
      } else if (tag == 0xC) {
        if (depth > 0) --depth;
      } else if (tag == 0x8 || tag == 0x9) {  // input, output
        auto& reports = tag == 0x8 ? inputBits : outputBits;
        // Widened before multiplying, since the product of two 32-bit values can exceed 32 bits.
        const std::uint64_t bits = std::uint64_t(globals.reportSize) * globals.reportCount;
        auto it = std::find_if(reports.begin(), reports.end(),
                               [&](auto& p) { return p.first == globals.reportID; });
        if (it == reports.end())
          reports.emplace_back(globals.reportID, bits);
        else
          it->second += bits;
      }
      // Local items apply to the next main item only, so usages must not carry over.
      usages.clear();
    }
  }
  const auto largest = [&](const auto& reports) {
    std::uint32_t most = 0;
    for (const auto& [id, bits] : reports) {
      // Rounds up to whole bytes and counts the ID byte sent ahead of a numbered report: 12 bits
      // take 2 bytes, or 3 with an ID.
      const std::uint64_t bytes = (bits + 7) / 8 + ((anyReportID && id != 0) ? 1 : 0);
      most = std::max<std::uint32_t>(
          most, static_cast<std::uint32_t>(std::min<std::uint64_t>(bytes, 0xFFFFFFFFu)));
    }
    return most;
  };
  summary.maxInputReportSize = largest(inputBits);
  summary.maxOutputReportSize = largest(outputBits);
  return summary;
}

// ---------------------------------------------------------------- hidraw

namespace {

bool parseHex(std::string_view text, std::int64_t& out) {
  std::uint64_t v = 0;
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v, 16);
  // The whole text must be hexadecimal; an empty text or trailing characters fail and leave out
  // unchanged.
  if (ec != std::errc() || p != text.data() + text.size()) return false;
  out = static_cast<std::int64_t>(v);
  return true;
}

std::string readSmallFile(const std::filesystem::path& path, std::size_t limit) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::string data(limit, '\0');
  in.read(data.data(), static_cast<std::streamsize>(limit));
  // Cuts the buffer to what was read, as the file may be shorter than the limit.
  data.resize(static_cast<std::size_t>(in.gcount()));
  return data;
}

// Keeps printable ASCII only, at most 255 characters (the size of the property buffers).
std::string asciiProperty(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (out.size() == 255) break;
    if (c >= 0x20 && c < 0x7F) out.push_back(c);
  }
  return out;
}

}  // namespace

bool HidrawManager::readDeviceProperties(const std::filesystem::path& entry,
                                         const std::filesystem::path& devRoot,
                                         HidDeviceProperties& p) {
  const std::string uevent = readSmallFile(entry / "device" / "uevent", 64 * 1024);
  if (uevent.empty()) return false;
  bool haveID = false;
  std::size_t start = 0;
  while (start < uevent.size()) {
    std::size_t end = uevent.find('\n', start);
    if (end == std::string::npos) end = uevent.size();
    std::string_view line(uevent.data() + start, end - start);
    start = end + 1;
    if (line.starts_with("HID_ID=")) {
      // bus:vendor:product, each hexadecimal
      std::string_view v = line.substr(7);
      auto c1 = v.find(':');
      // With no first colon this search starts at npos and finds nothing, so the check below
      // covers both cases.
      auto c2 = v.find(':', c1 == std::string_view::npos ? c1 : c1 + 1);
      if (c1 == std::string_view::npos || c2 == std::string_view::npos) return false;
      std::int64_t bus = 0;
      if (!parseHex(v.substr(0, c1), bus) || !parseHex(v.substr(c1 + 1, c2 - c1 - 1), p.vendorID) ||
          !parseHex(v.substr(c2 + 1), p.productID))
        return false;
      // The fields are wider than the IDs: in 0003:00001234:0000ABCD the vendor is 0x1234 and the
      // product 0xABCD.
      p.vendorID &= 0xFFFF;
      p.productID &= 0xFFFF;
      p.transport = bus == 0x03 ? "USB" : bus == 0x05 ? "Bluetooth" : bus == 0x18 ? "I2C" : "";
      haveID = true;
    } else if (line.starts_with("HID_UNIQ=")) {
      p.serialNumber = asciiProperty(line.substr(9));
    }
  }
  if (!haveID) return false;
  const std::string descriptor = readSmallFile(entry / "device" / "report_descriptor", 4096);
  // An unreadable descriptor parses as an empty one: the device is still listed, with report sizes
  // of 0.
  const auto summary =
      parseReportDescriptor(std::vector<std::uint8_t>(descriptor.begin(), descriptor.end()));
  p.deviceUsagePage = p.primaryUsagePage = summary.usagePage;
  p.deviceUsage = p.primaryUsage = summary.usage;
  p.maxInputReportSize = summary.maxInputReportSize;
  p.maxOutputReportSize = summary.maxOutputReportSize;
  p.node = (devRoot / entry.filename()).string();
  return true;
}

// Owns the watching thread and the udev objects it uses. The destructor wakes the thread through
// the eventfd and joins it before releasing those objects. It also copes with a Monitor whose
// setup stopped halfway.
struct HidrawManager::Monitor {
  udev* context = nullptr;
  udev_monitor* monitor = nullptr;
  OwnedFd stop;
  std::thread thread;

  ~Monitor() {
    if (thread.joinable()) {
      const std::uint64_t one = 1;
      [[maybe_unused]] auto n = ::write(stop.get(), &one, sizeof one);
      thread.join();
    }
    if (monitor) udev_monitor_unref(monitor);
    if (context) udev_unref(context);
  }
};

HidrawManager::HidrawManager(std::filesystem::path sysRoot, std::filesystem::path devRoot,
                             bool monitor)
    : _sysRoot(std::move(sysRoot)), _devRoot(std::move(devRoot)) {
  // Scans before the thread exists, so devices found now are listed when the constructor returns.
  rescan();
  if (!monitor) return;
  auto m = std::make_unique<Monitor>();
  m->context = udev_new();
  if (m->context) m->monitor = udev_monitor_new_from_netlink(m->context, "udev");
  if (!m->monitor ||
      udev_monitor_filter_add_match_subsystem_devtype(m->monitor, "hidraw", nullptr) < 0 ||
      udev_monitor_enable_receiving(m->monitor) < 0) {
    return;  // no udev here: the devices present at start stay listed
  }
  m->stop = OwnedFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!m->stop) return;
  // The thread keeps a plain pointer because m is moved into _monitor below; the Monitor itself
  // stays at the same address.
  Monitor* raw = m.get();
  m->thread = std::thread([this, raw] {
    const int udevFd = udev_monitor_get_fd(raw->monitor);
    for (;;) {
      pollfd fds[2] = {{udevFd, POLLIN, 0}, {raw->stop.get(), POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (fds[1].revents) return;
      if (fds[0].revents & POLLIN) {
        // The event is received only to empty the socket, or poll would return at once again. Its
        // content is not needed, as rescan compares the whole folder.
        if (udev_device* dev = udev_monitor_receive_device(raw->monitor)) udev_device_unref(dev);
        rescan();
      } else if (fds[0].revents) {
        // An error without data ends the thread; polling on would spin.
        return;
      }
    }
  });
  _monitor = std::move(m);
}

HidrawManager::~HidrawManager() {
  // Joins the thread first, since it calls rescan on this object.
  _monitor.reset();
  setCallbacks({}, {});
}

void HidrawManager::rescan() {
  // One scan at a time: _known is compared and changed throughout.
  std::lock_guard scan(_scanLock);
  std::vector<std::pair<std::string, HidDeviceProperties>> present;
  std::error_code ec;
  const auto classDir = _sysRoot / "class" / "hidraw";
  // If the folder cannot be opened, nothing counts as present and the known devices are reported
  // as removed.
  for (auto it = std::filesystem::directory_iterator(classDir, ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    HidDeviceProperties p;
    if (!readDeviceProperties(it->path(), _devRoot, p)) continue;
    // The identity includes vendor, product and serial number, so that another device
    // taking over the same node name between two scans counts as a new one.
    std::string key = it->path().filename().string() + "|" + std::to_string(p.vendorID) + "|" +
                      std::to_string(p.productID) + "|" + p.serialNumber;
    present.emplace_back(std::move(key), std::move(p));
  }
  std::sort(present.begin(), present.end(), [](auto& a, auto& b) { return a.first < b.first; });

  // Removals go first, so a device that took over a node name is reported after the former one has
  // gone.
  for (auto it = _known.begin(); it != _known.end();) {
    bool still =
        std::any_of(present.begin(), present.end(), [&](auto& p) { return p.first == it->first; });
    if (still) {
      ++it;
      continue;
    }
    const auto handle = it->second;
    it = _known.erase(it);
    removeDevice(handle);
  }
  for (auto& entry : present) {
    const std::string& key = entry.first;
    bool known = std::any_of(_known.begin(), _known.end(), [&](auto& k) { return k.first == key; });
    if (known) continue;
    // The handle is kept beside the key, because a later scan needs it to remove the device.
    _known.emplace_back(key, addDevice(entry.second));
  }
}

OwnedFd HidrawManager::openDevice(std::uint64_t handle) {
  std::string node;
  for (const auto& d : copyDevices())
    if (d.handle == handle) node = d.node;
  // Empty when the handle is no longer listed, for instance after the device was unplugged.
  if (node.empty()) return {};
  return OwnedFd(::open(node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
}

// ---------------------------------------------------------------- in-process devices

InProcessHidManager::~InProcessHidManager() {
  setCallbacks({}, {});
}

std::uint64_t InProcessHidManager::attach(HidDeviceProperties properties, OpenHandler onOpen) {
  properties.node.clear();
  // The handler is registered before the device is reported, so a matching callback that
  // opens at once finds it.
  properties.handle = reserveHandle();
  {
    std::lock_guard lock(_handlersLock);
    // Shared ownership lets openDevice finish a call to the handler even if detach drops it
    // meanwhile.
    _handlers.emplace_back(properties.handle, std::make_shared<OpenHandler>(std::move(onOpen)));
  }
  return addDevice(std::move(properties));
}

void InProcessHidManager::detach(std::uint64_t handle) {
  {
    std::lock_guard lock(_handlersLock);
    // The handler goes before the device, so an opening that starts during the removal finds none.
    std::erase_if(_handlers, [&](auto& e) { return e.first == handle; });
  }
  removeDevice(handle);
}

OwnedFd InProcessHidManager::openDevice(std::uint64_t handle) {
  std::shared_ptr<OpenHandler> handler;
  {
    std::lock_guard lock(_handlersLock);
    for (auto& [h, ptr] : _handlers)
      if (h == handle) handler = ptr;
  }
  // The handler is called outside the lock. It must be registered, its device listed and the
  // function itself not empty.
  if (!handler || !hasDevice(handle) || !*handler) return {};
  int pair[2];
  // Sequenced packets keep message boundaries, so each report written on one side arrives as one
  // message on the other.
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pair) != 0) return {};
  OwnedFd hostSide(pair[0]);
  OwnedFd deviceSide(pair[1]);
  // The handler takes over the device's end; if it refuses, the caller gets an empty descriptor.
  if (!(*handler)(std::move(deviceSide))) return {};
  return hostSide;
}

}  // namespace platform
