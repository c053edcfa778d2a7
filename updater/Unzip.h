// Unpacking of one release archive n.zip into the folder beside it: the archive holds the
// bundle n.app at its top level; it is unpacked in a work folder of its own and moved into
// place only when unzip reported nothing and ended with status 0. Unzip's own care is not
// relied on beyond that: it warns about a "../" name on standard output and unpacks a link to
// an absolute path without a word, so every unpacked bundle still goes through the manifest
// check before it may be installed.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>

namespace updater {

struct UnzipOptions {
  std::filesystem::path program = "/usr/bin/unzip";
  // The pause between unzip's end and taking the bundle from the work folder.
  std::chrono::milliseconds settle{1000};
};

struct UnzipResult {
  bool ok = false;
  std::string detail;            // what went wrong, for the console
  std::filesystem::path bundle;  // destination/n.app on success
};

// The work folder "_work" inside destination is made afresh; on a failed unpacking it and the
// archive are removed, on a failed move both stay; on success both are removed.
UnzipResult unZip(const std::filesystem::path& archive, const std::filesystem::path& destination,
                  const UnzipOptions& options = {});

}  // namespace updater
