// Any bytes as what the kernel shows of a hidraw device: the first part as the device's
// uevent text, the rest as its report descriptor, laid out as a class folder entry. The
// parsers must refuse or read them without reading past what is there, and what they read
// must be what a device can have.
#include "FuzzSupport.h"
#include "platform/HidManager.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <stdlib.h>

namespace {

namespace fs = std::filesystem;

void put(const fs::path& file, const std::uint8_t* data, std::size_t size) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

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
  // The descriptor alone, as the manager reads it from a device.
  const std::vector<std::uint8_t> descriptor(data, data + size);
  // What the descriptor claims is only a claim (the reader bounds its buffer itself); the
  // parse must just stay within the bytes.
  platform::HidrawManager::parseReportDescriptor(descriptor);

  const std::size_t split = size ? data[0] % (size + 1) : 0;
  put(folder.path() / "sys/hidraw0/device/uevent", data, split);
  put(folder.path() / "sys/hidraw0/device/report_descriptor", data + split, size - split);
  platform::HidDeviceProperties properties;
  if (platform::HidrawManager::readDeviceProperties(folder.path() / "sys/hidraw0",
                                                    folder.path() / "dev", properties)) {
    if (properties.vendorID < 0 || properties.productID < 0) std::abort();
  }
  return 0;
}
