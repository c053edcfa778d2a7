// Any bytes as a firmware line file and, split off at the first byte's choice, its ".ver"
// companion. A file is refused whole or read as whole lines of 7-bit text within the line
// limit, each without its line end; the companion's version, date and radio parts come out
// as texts, whatever the companion holds.
#include "FuzzSupport.h"
#include "flasher/FirmwareSetup.h"
#include "flasher/Q612FWDownloader.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fuzz_support::RunFolder folder("vkr-firmware-fuzz");
  const std::string lineFile = (folder.path() / "Q612.dlf").string();
  const std::size_t split = size ? data[0] % (size + 1) : 0;
  const auto put = [](const std::string& path, const std::uint8_t* bytes, std::size_t count) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(count));
  };
  put(lineFile, data, split);
  put(flasher::companionPath(lineFile), data + split, size - split);

  std::vector<std::string> lines{"kept"};
  if (flasher::Q612FWDownloader::loadFormFile(lineFile, lines)) {
    for (std::size_t i = 1; i < lines.size(); ++i) {
      const std::string& line = lines[i];
      if (line.size() > flasher::Q612FWDownloader::kMaxLineLength) std::abort();
      for (unsigned char c : line)
        if (c == 0 || c >= 0x80 || c == '\n') std::abort();
    }
  } else if (lines.size() != 1) {
    std::abort();  // a refused file leaves the buffer as it was
  }
  flasher::readMainVersionFile(lineFile);
  flasher::readRadioVersionFile(lineFile);
  return 0;
}
