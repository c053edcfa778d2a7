// Any bytes as what the kernel shows of a hidraw device, read two ways.
//
// As they stand: the first part as the device's uevent text, the rest as its report
// descriptor, laid out as a class folder entry. The readers must refuse or read them without
// reading past what is there; what they read must be what a device can have, and the
// descriptor's usage and report sizes must be those the descriptor parser gives for it.
//
// As a recipe: the bytes are steps that write a well-formed descriptor item by item (usage
// page, usage, collections, report size, count and ID, input, output and feature items,
// push and pop, long items), while a model of the descriptor keeps what a host must find in
// it: the application collection's usage and the longest input and output report in bytes,
// report ID included. The parser must find exactly that.
#include "FuzzSupport.h"
#include "platform/HidManager.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

void put(const fs::path& file, const std::uint8_t* data, std::size_t size) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

using Summary = platform::HidrawManager::DescriptorSummary;

bool same(const Summary& a, const Summary& b) {
  return a.usagePage == b.usagePage && a.usage == b.usage &&
         a.maxInputReportSize == b.maxInputReportSize &&
         a.maxOutputReportSize == b.maxOutputReportSize;
}

// Writes a descriptor from the recipe and keeps what it must mean.
class Recipe {
public:
  Recipe(const std::uint8_t* data, std::size_t size) : _data(data), _size(size) {
    while (_at < _size) step();
  }
  const std::vector<std::uint8_t>& descriptor() const { return _out; }
  // The usage is checked only where the descriptor leaves no doubt (see collection()).
  bool usageKnown() const { return _usageKnown; }
  Summary expected() const {
    Summary s;
    s.usagePage = _appUsage >> 16;
    s.usage = _appUsage & 0xFFFF;
    s.maxInputReportSize = largest(_inputBits);
    s.maxOutputReportSize = largest(_outputBits);
    return s;
  }

private:
  struct Globals {
    std::uint32_t usagePage = 0, reportSize = 0, reportCount = 0, reportID = 0;
  };
  struct Usage {
    std::uint32_t full;
    std::uint32_t pageThen;
    bool extended;
  };

  std::uint8_t byte() { return _at < _size ? _data[_at++] : 0; }
  // A short item of the type and tag; its value takes 0, 1, 2 or 4 bytes of the recipe.
  std::uint32_t item(int type, int tag, int sizeCode) {
    const std::size_t n = sizeCode == 3 ? 4 : static_cast<std::size_t>(sizeCode);
    _out.push_back(static_cast<std::uint8_t>((tag << 4) | (type << 2) | sizeCode));
    std::uint32_t value = 0;
    for (std::size_t k = 0; k < n; ++k) {
      const std::uint8_t b = byte();
      _out.push_back(b);
      value |= std::uint32_t(b) << (8 * k);
    }
    return value;
  }
  void step() {
    const std::uint8_t op = byte();
    const int sizeCode = (op >> 4) & 3;
    switch ((op & 0x0F) % 12) {
      case 0:
        _globals.usagePage = item(1, 0x0, sizeCode);
        break;
      case 1: {
        const std::uint32_t v = item(2, 0x0, sizeCode);
        const bool extended = sizeCode == 3;
        _usages.push_back(
            {extended ? v : (_globals.usagePage << 16) | v, _globals.usagePage, extended});
        break;
      }
      case 2:
        item(0, 0xA, sizeCode);
        collection();
        _usages.clear();
        break;
      case 3:
        item(0, 0xC, 0);
        if (_depth > 0) --_depth;
        _usages.clear();
        break;
      case 4:
        _globals.reportSize = item(1, 0x7, sizeCode);
        break;
      case 5:
        _globals.reportCount = item(1, 0x9, sizeCode);
        break;
      case 6:
        _globals.reportID = item(1, 0x8, sizeCode);
        _anyReportID = true;
        break;
      case 7:
      case 8:
        item(0, (op & 0x0F) == 7 ? 0x8 : 0x9, sizeCode);
        (((op & 0x0F) == 7) ? _inputBits : _outputBits)[_globals.reportID] +=
            static_cast<unsigned __int128>(_globals.reportSize) * _globals.reportCount;
        _usages.clear();
        break;
      case 9:
        item(0, 0xB, sizeCode);  // feature: neither an input nor an output report
        _usages.clear();
        break;
      case 10:
        if (op & 0x40) {
          item(1, 0xA, 0);
          _stack.push_back(_globals);
        } else {
          item(1, 0xB, 0);
          if (!_stack.empty()) {
            _globals = _stack.back();
            _stack.pop_back();
          }
        }
        break;
      case 11: {
        // A long item: its data is skipped whatever it holds.
        const std::uint8_t n = byte() % 16;
        _out.push_back(0xFE);
        _out.push_back(n);
        _out.push_back(byte());
        for (int k = 0; k < n; ++k) _out.push_back(byte());
        break;
      }
    }
  }
  void collection() {
    if (_depth++ != 0 || _haveApplication) return;
    _haveApplication = true;
    if (_usages.empty()) {
      _appUsage = _globals.usagePage << 16;
      return;
    }
    // A short usage met before a later usage page: hosts differ on the page it belongs to.
    const Usage& u = _usages.front();
    _usageKnown = u.extended || u.pageThen == _globals.usagePage;
    _appUsage = u.full;
  }
  std::uint32_t largest(const std::map<std::uint32_t, unsigned __int128>& reports) const {
    unsigned __int128 most = 0;
    for (const auto& [id, bits] : reports)
      most = std::max(most, (bits + 7) / 8 + ((_anyReportID && id != 0) ? 1 : 0));
    return static_cast<std::uint32_t>(std::min<unsigned __int128>(most, 0xFFFFFFFFu));
  }

  const std::uint8_t* _data;
  std::size_t _size;
  std::size_t _at = 0;
  std::vector<std::uint8_t> _out;
  Globals _globals;
  std::vector<Globals> _stack;
  std::vector<Usage> _usages;
  std::map<std::uint32_t, unsigned __int128> _inputBits, _outputBits;
  int _depth = 0;
  bool _haveApplication = false;
  bool _anyReportID = false;
  bool _usageKnown = true;
  std::uint32_t _appUsage = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fuzz_support::RunFolder folder("velmora-hid-fuzz");
  static const bool laidOut = [] {
    std::filesystem::create_directories(folder.path() / "sys/hidraw0/device");
    std::filesystem::create_directories(folder.path() / "dev");
    std::ofstream(folder.path() / "dev/hidraw0") << "";
    return true;
  }();
  (void)laidOut;

  const Recipe recipe(data, size);
  const Summary parsed = platform::HidrawManager::parseReportDescriptor(recipe.descriptor());
  Summary expected = recipe.expected();
  if (!recipe.usageKnown()) {
    expected.usagePage = parsed.usagePage;
    expected.usage = parsed.usage;
  }
  if (!same(parsed, expected)) std::abort();

  const std::size_t split = size ? data[0] % (size + 1) : 0;
  put(folder.path() / "sys/hidraw0/device/uevent", data, split);
  put(folder.path() / "sys/hidraw0/device/report_descriptor", data + split, size - split);
  platform::HidDeviceProperties properties;
  if (platform::HidrawManager::readDeviceProperties(folder.path() / "sys/hidraw0",
                                                    folder.path() / "dev", properties)) {
    // The kernel's report descriptor file is at most 4096 bytes; the reader reads no more.
    const std::size_t kept = std::min<std::size_t>(size - split, 4096);
    const Summary raw = platform::HidrawManager::parseReportDescriptor(
        std::vector<std::uint8_t>(data + split, data + split + kept));
    if (properties.deviceUsagePage != raw.usagePage || properties.deviceUsage != raw.usage ||
        properties.primaryUsagePage != raw.usagePage || properties.primaryUsage != raw.usage ||
        properties.maxInputReportSize != raw.maxInputReportSize ||
        properties.maxOutputReportSize != raw.maxOutputReportSize)
      std::abort();
    // The IDs are those of the last HID_ID line, bus:vendor:product in hexadecimal.
    const std::string uevent(reinterpret_cast<const char*>(data), split);
    const std::size_t at = uevent.rfind("HID_ID=", uevent.size());
    std::size_t line = at;
    while (line != std::string::npos && line != 0 && uevent[line - 1] != '\n')
      line = line == 0 ? std::string::npos : uevent.rfind("HID_ID=", line - 1);
    if (line == std::string::npos) std::abort();
    const std::string id = uevent.substr(line + 7, uevent.find('\n', line) - line - 7);
    const std::size_t c1 = id.find(':'), c2 = id.find(':', c1 + 1);
    if (c1 == std::string::npos || c2 == std::string::npos) std::abort();
    const auto hex = [](const std::string& t) { return std::strtoull(t.c_str(), nullptr, 16); };
    if (properties.vendorID !=
            static_cast<std::int64_t>(hex(id.substr(c1 + 1, c2 - c1 - 1)) & 0xFFFF) ||
        properties.productID != static_cast<std::int64_t>(hex(id.substr(c2 + 1)) & 0xFFFF))
      std::abort();
    if (properties.serialNumber.size() > 255) std::abort();
    for (char c : properties.serialNumber)
      if (c < 0x20 || c > 0x7E) std::abort();
    if (properties.node != (folder.path() / "dev/hidraw0").string()) std::abort();
  }
  return 0;
}
