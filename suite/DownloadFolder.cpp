/*
 * Gives a download a fresh folder that lives as long as its object, unless keep() was called.
 * create makes the folder and hands over ownership by move; the destructor then deletes the tree.
 * The two free functions work from the folder's name alone, so they also serve for folders whose
 * object is gone.
 */
#include "suite/DownloadFolder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <vector>

namespace suite {

namespace fs = std::filesystem;

namespace {

// mkdtemp's six random characters.
constexpr std::string_view kUniqueSuffix = "-XXXXXX";

}  // namespace

std::optional<DownloadFolder> DownloadFolder::create(const fs::path& parent,
                                                     std::string_view program, std::string* error) {
  std::error_code ec;
  fs::create_directories(parent, ec);
  std::string pattern = (parent / std::string(program)).string() + std::string(kUniqueSuffix);
  std::vector<char> buffer(pattern.begin(), pattern.end());
  // mkdtemp overwrites the X characters in place, so it needs a writable, terminated buffer.
  buffer.push_back('\0');
  // mkdtemp makes a new folder of mode 0700 under a name that did not exist.
  if (parent.empty() || ::mkdtemp(buffer.data()) == nullptr) {
    if (error) *error = pattern + ": " + std::strerror(parent.empty() ? ENOENT : errno);
    return std::nullopt;
  }
  return DownloadFolder(fs::path(buffer.data()));
}

DownloadFolder::DownloadFolder(DownloadFolder&& other) noexcept
    : _path(std::move(other._path)), _keep(other._keep) {
  // The moved-from object must not delete the folder: create's own temporary dies right after its
  // move into the optional.
  other._keep = true;
  other._path.clear();
}

DownloadFolder::~DownloadFolder() {
  if (_keep || _path.empty()) return;
  std::error_code ec;
  fs::remove_all(_path, ec);
}

bool isDownloadFolder(const fs::path& folder, std::string_view program) {
  const std::string name = folder.filename().string();
  const std::string prefix = std::string(program) + "-";
  // The prefix already holds the dash, hence the minus 1: for "Tool" the name needs 5 + 6 = 11
  // characters.
  return name.size() == prefix.size() + kUniqueSuffix.size() - 1 && name.rfind(prefix, 0) == 0;
}

void removeDownloadFolderIfEmpty(const fs::path& folder, std::string_view program) {
  if (!isDownloadFolder(folder, program)) return;
  std::error_code ec;
  if (fs::is_empty(folder, ec) && !ec) fs::remove(folder, ec);
}

}  // namespace suite
