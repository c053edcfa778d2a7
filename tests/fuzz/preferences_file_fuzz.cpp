// Any bytes as a preferences domain file. A file is either refused (an empty domain) or
// read; a domain that was read is written back and must read again as the same values.
#include "FuzzSupport.h"
#include "platform/Preferences.h"

#include <cstdint>
#include <cstdlib>
#include <system_error>
#include <filesystem>
#include <fstream>
#include <string>

#include <stdlib.h>

namespace {

namespace fs = std::filesystem;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fuzz_support::RunFolder folder("velmora-prefs-fuzz");
  const fs::path& root = folder.path();
  // Refused files are renamed aside by writes; start every input from a clean folder.
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(root, ec)) fs::remove_all(entry.path(), ec);
  {
    std::ofstream out(root / "input.json", std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  platform::Preferences prefs("own", root);
  const platform::Preferences::Dictionary read = prefs.persistentDomainForName("input");
  if (!read.empty()) {
    if (!prefs.setPersistentDomain(read, "copy")) std::abort();
    if (prefs.persistentDomainForName("copy") != read) std::abort();
  }
  return 0;
}
