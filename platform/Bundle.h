// The running program's bundle: the folder that holds its executable and, beside it, the
// folder Resources/ with everything the program looks up by name (strings tables, pictures,
// the built-in profile, the factory reset files, the guide).
//
//   Velmora.app/Velmora            the executable
//   Velmora.app/Resources/...      its resources
//
// Build output has the same shape, so tests and the installed programs find their resources
// alike. A test that runs outside any bundle points the lookup at a folder of its own.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace platform {

class Bundle {
public:
  // The folder of the running executable (from /proc/self/exe), or the folder set for tests.
  static std::filesystem::path mainFolder();
  // mainFolder()/Resources.
  static std::filesystem::path resourcesFolder();
  // The path of a resource when it exists in the bundle; none otherwise. The name is one
  // file name: anything with a "/" or naming "." or ".." is never looked up.
  static std::optional<std::filesystem::path> resource(std::string_view name);

  // Makes mainFolder() answer the folder (an empty path returns to the executable's own).
  static void setMainFolder(const std::filesystem::path& folder);
};

}  // namespace platform
