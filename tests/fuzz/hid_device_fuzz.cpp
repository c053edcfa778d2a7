// Any bytes as what the kernel shows of a hidraw device: the first part as the device's
// uevent text, the rest as its report descriptor, laid out as a class folder entry. The
// parsers must refuse or read them without reading past what is there, and what they read
// must be what a device can have.
#include "platform/HidManager.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <stdlib.h>

namespace {

namespace fs = std::filesystem;

struct Folder {
  Folder() {
    std::string pattern = (fs::temp_directory_path() / "velmora-hid-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path = pattern;
    fs::create_directories(path / "sys/hidraw0/device");
    fs::create_directories(path / "dev");
    std::ofstream(path / "dev/hidraw0") << "";
  }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  fs::path path;
};

void put(const fs::path& file, const std::uint8_t* data, std::size_t size) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Folder folder;
  // The descriptor alone, as the manager reads it from a device.
  const std::vector<std::uint8_t> descriptor(data, data + size);
  // What the descriptor claims is only a claim (the reader bounds its buffer itself); the
  // parse must just stay within the bytes.
  platform::HidrawManager::parseReportDescriptor(descriptor);

  const std::size_t split = size ? data[0] % (size + 1) : 0;
  put(folder.path / "sys/hidraw0/device/uevent", data, split);
  put(folder.path / "sys/hidraw0/device/report_descriptor", data + split, size - split);
  platform::HidDeviceProperties properties;
  if (platform::HidrawManager::readDeviceProperties(folder.path / "sys/hidraw0",
                                                    folder.path / "dev", properties)) {
    if (properties.vendorID < 0 || properties.productID < 0) std::abort();
  }
  return 0;
}
