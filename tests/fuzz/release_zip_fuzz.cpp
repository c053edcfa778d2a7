// Any bytes as a release archive Velmora.zip that Velupdate downloaded: unzip lists and
// unpacks it into the download folder, and what it made is scanned as the bundle
// Velmora.app would be for its manifest. An unpacking that succeeds leaves the bundle folder
// in place of the archive and no work folder; one that fails leaves neither the archive nor
// a bundle. The scan refuses exactly the trees a bundle may not be (a link, a device or
// other special item, a setuid, setgid or world-writable item, a name a manifest cannot
// hold, too deep a tree) and otherwise lists every item below the bundle folder but the
// signature folder, each with its type, permission bits and size, sorted by path bytewise.
//
// Fuzz it with the file system read-only but for its own folders, as read-only-run.sh does:
// unzip follows the links an archive makes (the seeds here make none that point out).
//   tests/fuzz/read-only-run.sh CORPUS -- build/fuzz/tests/fuzz/fuzz_release_zip CORPUS \
//     tests/fuzz/corpus/release_zip
#include "FuzzSupport.h"
#include "updater/BundleManifest.h"
#include "updater/Unzip.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace {

namespace fs = std::filesystem;
using updater::ManifestEntry;

void require(bool holds) {
  if (!holds) std::abort();
}

struct Walk {
  bool allowed = true;
  std::vector<ManifestEntry> entries;
};

bool plainName(const std::string& name) {
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7F) return false;
  return name != "." && name != ".." && !name.empty();
}

// The tree as a bundle may be, read without the scanner.
void walk(const fs::path& folder, const std::string& prefix, int depth, Walk& out) {
  if (depth > updater::kMaxBundleDepth) {
    out.allowed = false;
    return;
  }
  std::error_code ec;
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder, ec)) names.push_back(e.path().filename());
  if (ec) out.allowed = false;
  for (const auto& name : names) {
    if (depth == 0 && name == updater::kSignatureFolder) continue;
    struct stat st {};
    if (!plainName(name) || ::lstat((folder / name).c_str(), &st) != 0) {
      out.allowed = false;
      continue;
    }
    const unsigned mode = st.st_mode & 07777u;
    if ((!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) || (mode & (S_ISUID | S_ISGID | S_IWOTH)))
      out.allowed = false;
    ManifestEntry entry;
    entry.path = prefix.empty() ? name : prefix + "/" + name;
    entry.mode = mode;
    if (S_ISDIR(st.st_mode)) {
      entry.type = ManifestEntry::Type::Directory;
      out.entries.push_back(entry);
      walk(folder / name, entry.path, depth + 1, out);
    } else {
      entry.type = ManifestEntry::Type::File;
      entry.size = static_cast<std::uint64_t>(st.st_size);
      out.entries.push_back(entry);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fuzz_support::RunFolder folder("vkr-release-zip-fuzz");
  const fs::path downloads = folder.path() / "downloads";
  std::error_code ec;
  fs::remove_all(downloads, ec);
  fs::create_directories(downloads);
  const fs::path archive = downloads / "Velmora.zip";
  {
    std::ofstream out(archive, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  updater::UnzipOptions options;
  options.settle = std::chrono::milliseconds(0);
  const updater::UnzipResult unpacked = updater::unZip(archive, downloads, options);
  require(!fs::exists(fs::symlink_status(downloads / "_work")) || !unpacked.ok);
  if (!unpacked.ok) {
    require(!unpacked.detail.empty());
    return 0;
  }
  require(unpacked.bundle == downloads / "Velmora.app");
  require(!fs::exists(fs::symlink_status(archive)));
  require(fs::is_directory(fs::symlink_status(unpacked.bundle)));

  const updater::BundleScan scan = updater::scanBundle(unpacked.bundle);
  Walk expected;
  struct stat root {};
  require(::lstat(unpacked.bundle.c_str(), &root) == 0);
  // The bundle folder itself is an item of the bundle, too.
  if (root.st_mode & (S_ISUID | S_ISGID | S_IWOTH)) expected.allowed = false;
  walk(unpacked.bundle, "", 0, expected);
  require(scan.ok == expected.allowed);
  if (!scan.ok) {
    require(!scan.error.empty() && scan.entries.empty());
    return 0;
  }
  std::sort(expected.entries.begin(), expected.entries.end(),
            [](const ManifestEntry& a, const ManifestEntry& b) { return a.path < b.path; });
  require(scan.entries.size() == expected.entries.size());
  for (std::size_t i = 0; i < scan.entries.size(); ++i) {
    const ManifestEntry& got = scan.entries[i];
    const ManifestEntry& want = expected.entries[i];
    require(got.path == want.path && got.type == want.type && got.mode == want.mode &&
            got.size == want.size);
  }
  return 0;
}
