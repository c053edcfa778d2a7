// Any bytes as a bundle's manifest. A manifest is refused with a reason or read; one that
// reads names a bundle and a version, and its entries' paths are relative and plain.
#include "updater/BundleManifest.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string error;
  const auto manifest =
      updater::Manifest::parse(std::string_view(reinterpret_cast<const char*>(data), size), error);
  if (!manifest) {
    if (error.empty()) std::abort();
    return 0;
  }
  for (const auto& entry : manifest->entries)
    if (!updater::isManifestPath(entry.path)) std::abort();
  // What was read is written back as the same manifest.
  std::string again;
  const auto reread = updater::Manifest::parse(manifest->text(), again);
  if (!reread || reread->bundle != manifest->bundle || reread->version != manifest->version ||
      reread->entries != manifest->entries)
    std::abort();
  return 0;
}
