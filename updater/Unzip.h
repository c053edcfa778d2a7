// Unpacking of one release archive n.zip into the folder beside it: the archive holds the
// bundle n.app at its top level; it is unpacked in a work folder of its own and moved into
// place only when unzip reported nothing and ended with status 0. Unzip's own care is not
// relied on beyond that: it warns about a "../" name on standard output and unpacks a link to
// an absolute path without a word, so every unpacked bundle still goes through the manifest
// check before it may be installed.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

namespace updater {

// What an archive may unpack to, checked on its listing before anything is written: a
// release is a few bundles of some tens of megabytes, deflated a few times at most.
inline constexpr std::uint64_t kMaxUnpackedBytes = 4ull << 30;  // 4 GiB in all
inline constexpr std::uint64_t kMaxEntries = 100'000;
// Unpacked bytes per archive byte; checked once the unpacked size passes the floor, so that
// small archives of well-compressing text are not refused.
inline constexpr std::uint64_t kMaxExpansionRatio = 100;
inline constexpr std::uint64_t kExpansionCheckFloorBytes = 16ull << 20;  // 16 MiB

struct UnzipLimits {
  std::uint64_t maxUnpackedBytes = kMaxUnpackedBytes;
  std::uint64_t maxEntries = kMaxEntries;
  std::uint64_t maxExpansionRatio = kMaxExpansionRatio;
  std::uint64_t expansionCheckFloorBytes = kExpansionCheckFloorBytes;
};

struct UnzipOptions {
  std::filesystem::path program = "/usr/bin/unzip";
  // The pause between unzip's end and taking the bundle from the work folder.
  std::chrono::milliseconds settle{1000};
  UnzipLimits limits;
};

struct UnzipResult {
  bool ok = false;
  bool overLimit = false;        // refused on its listing: too big, too many entries, a bomb
  std::string detail;            // what went wrong, for the console
  std::filesystem::path bundle;  // destination/n.app on success
};

// The archive's listing is read first (unzip -Zt) and the archive refused, before anything is
// unpacked, when it is over a limit. The work folder "_work" inside destination is made
// afresh; on a refused or failed unpacking it and the archive are removed, on a failed move
// both stay; on success both are removed.
UnzipResult unZip(const std::filesystem::path& archive, const std::filesystem::path& destination,
                  const UnzipOptions& options = {});

}  // namespace updater
