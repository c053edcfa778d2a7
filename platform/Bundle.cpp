/*
 * Locates the program's folder and the resources below it. Each lookup passes through
 * mainFolder(), so a folder given to setMainFolder() redirects resources too.
 */
#include "platform/Bundle.h"

#include <mutex>
#include <system_error>

namespace platform {
namespace {

std::mutex gLock;
std::filesystem::path gOverride;

}  // namespace

std::filesystem::path Bundle::mainFolder() {
  {
    std::lock_guard lock(gLock);
    if (!gOverride.empty()) return gOverride;
  }
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  // The working directory stands in when the link cannot be read.
  if (ec) return std::filesystem::current_path(ec);
  return exe.parent_path();
}

std::filesystem::path Bundle::resourcesFolder() {
  return mainFolder() / "Resources";
}

std::optional<std::filesystem::path> Bundle::resource(std::string_view name) {
  // A NUL is refused because system calls would end the path there and test a different, shorter
  // name.
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos ||
      name.find('\0') != std::string_view::npos)
    return std::nullopt;
  auto path = resourcesFolder() / std::filesystem::path(std::string(name));
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return std::nullopt;
  return path;
}

void Bundle::setMainFolder(const std::filesystem::path& folder) {
  std::lock_guard lock(gLock);
  gOverride = folder;
}

}  // namespace platform
