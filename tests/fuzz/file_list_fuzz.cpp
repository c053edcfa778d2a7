// Any bytes as a file list from the server: every name it hands out is a plain file name.
#include "suite/VersionList.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto list =
      suite::parseFileList(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!list) return 0;
  for (const std::string& name : list->files)
    if (!suite::isPlainFileName(name) || name.find('/') != std::string::npos) std::abort();
  return 0;
}
