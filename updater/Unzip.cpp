/*
 * Turns a zip archive into an application bundle beside it by running the unzip program twice,
 * first to read the totals and then to unpack. The totals are held against the limits before the
 * second run. Files go into a work folder under destination, and only the folder named after the
 * archive is moved out, replacing an older one. Success is reported last, after the work folder
 * and the archive are gone.
 */
#include "updater/Unzip.h"

#include "updater/ToolRun.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <system_error>
#include <thread>

#include <sys/stat.h>

namespace updater {

namespace fs = std::filesystem;

namespace {

constexpr const char* kWorkFolder = "_work";

struct Listing {
  std::uint64_t entries = 0;
  std::uint64_t unpackedBytes = 0;
};

// The totals line of "unzip -Zt": "2 files, 4139 bytes uncompressed, 4139 bytes compressed:
// 0.0%" (an empty archive says "Empty zipfile." and unpacks nothing).
std::optional<Listing> readListing(const fs::path& program, const fs::path& archive,
                                   const fs::path& folder, std::string& detail) {
  const ToolRun run = runTool(program, {"-Zt", archive.string()}, folder);
  // Tested before the exit status, so an empty archive gives a zero listing whatever status unzip
  // ends with. It passes the limits and fails later, because no bundle comes out of it.
  if (run.out.rfind("Empty zipfile.", 0) == 0) return Listing{};
  unsigned long long entries = 0, bytes = 0;
  char unit[8] = {};
  // The word after the count may be "file" or "files", and the width 7 leaves room for the closing
  // null in unit. "2 files, 4139 bytes uncompressed" fills all three values: 2, "files" and 4139.
  if (!run.endedCleanly() ||
      std::sscanf(run.out.c_str(), "%llu %7[a-z], %llu bytes uncompressed", &entries, unit,
                  &bytes) != 3) {
    detail = "the archive's listing cannot be read" + (run.err.empty() ? "" : ": " + run.err);
    return std::nullopt;
  }
  return Listing{entries, bytes};
}

std::string overLimit(const Listing& listing, std::uint64_t archiveBytes,
                      const UnzipLimits& limits) {
  const std::string holds = "the archive holds " + std::to_string(listing.entries) +
                            " entries of " + std::to_string(listing.unpackedBytes) +
                            " bytes in all";
  if (listing.entries > limits.maxEntries)
    return holds + ", more than " + std::to_string(limits.maxEntries) + " entries";
  if (listing.unpackedBytes > limits.maxUnpackedBytes)
    return holds + ", more than " + std::to_string(limits.maxUnpackedBytes) + " bytes";
  // The ratio counts only above the floor, so small archives that compress well pass. With an
  // archive of 1000 bytes and a ratio limit of 100, 99,999 unpacked bytes divide to 99 and pass,
  // while 100,000 give 100 and are refused. The max avoids dividing by zero.
  if (listing.unpackedBytes > limits.expansionCheckFloorBytes &&
      listing.unpackedBytes / std::max<std::uint64_t>(archiveBytes, 1) >=
          limits.maxExpansionRatio)
    return holds + ", over " + std::to_string(limits.maxExpansionRatio) +
           " times its own size of " + std::to_string(archiveBytes) + " bytes";
  return {};
}

}  // namespace

UnzipResult unZip(const fs::path& archive, const fs::path& destination,
                  const UnzipOptions& options) {
  UnzipResult result;
  std::error_code ec;
  // An absolute archive path can never be taken for one of unzip's options.
  const fs::path a = fs::absolute(archive, ec);
  const fs::path w = destination / kWorkFolder;
  // Bounded before anything is written: a small download must not fill the disk.
  const auto listing = readListing(options.program, a, a.parent_path(), result.detail);
  std::string refusal;
  if (listing) refusal = overLimit(*listing, fs::file_size(a, ec), options.limits);
  if (!listing || !refusal.empty()) {
    if (listing) result.detail = refusal;
    // Tells the two refusals apart: true when the totals were read and exceed a limit, false when
    // they could not be read and detail already holds the reason.
    result.overLimit = listing.has_value();
    fs::remove(a, ec);
    return result;
  }
  fs::remove_all(w, ec);
  fs::create_directories(w, ec);
  if (ec) {
    result.detail = w.string() + ": " + ec.message();
    return result;
  }
  // Unzip writes into its current folder, hence w. The -o option overwrites without asking, as
  // there is no terminal to answer on.
  const ToolRun run = runTool(options.program, {"-o", a.string()}, w);
  // Any text on standard error counts as failure, even with exit status 0.
  if (!run.endedCleanly() || !run.err.empty()) {
    result.detail = !run.started ? run.error
                    : !run.err.empty()
                        ? run.err
                        : "unzip ended with status " + std::to_string(run.exitStatus);
    fs::remove_all(w, ec);
    fs::remove(a, ec);
    return result;
  }
  std::this_thread::sleep_for(options.settle);

  // "Foo.zip" must hold a folder "Foo.app" at its top level; other entries are deleted with the
  // work folder.
  const std::string bundleName = a.stem().string() + ".app";
  const fs::path unpacked = w / bundleName;
  struct stat st {};
  // lstat does not follow links, so a symbolic link with the bundle's name is refused even if it
  // points to a folder.
  if (::lstat(unpacked.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    result.detail = "the archive holds no folder " + bundleName;
    fs::remove_all(w, ec);
    fs::remove(a, ec);
    return result;
  }
  const fs::path target = a.parent_path() / bundleName;
  // rename cannot replace a folder that has contents, so the old bundle goes first. It cannot
  // cross file systems either, so destination must share one with the archive's folder.
  fs::remove_all(target, ec);
  fs::rename(unpacked, target, ec);
  if (ec) {
    result.detail = target.string() + ": " + ec.message();
    return result;
  }
  // Separate error codes keep the second removal from overwriting the first one's failure. A
  // leftover makes the call fail although the bundle is already in place, and result.bundle then
  // stays unset.
  std::error_code wEc, aEc;
  fs::remove_all(w, wEc);
  fs::remove(a, aEc);
  if (wEc || aEc) {
    result.detail = "cannot remove " + (wEc ? w : a).string();
    return result;
  }
  result.ok = true;
  result.bundle = target;
  return result;
}

}  // namespace updater
