// Temporary folders for tests: a fresh folder removed with everything in it at the end, and a
// temporary home whose XDG folders point into such a folder for as long as it lives.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vkr_test {

class TempDir {
public:
  // A new, empty folder under $TMPDIR (or /tmp), its name starting with the prefix.
  explicit TempDir(const std::string& prefix = "velmora-test");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return _path; }
  // path() / name.
  std::filesystem::path operator/(const std::filesystem::path& name) const { return _path / name; }

private:
  std::filesystem::path _path;
};

// Sets HOME, XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME and XDG_RUNTIME_DIR to folders
// inside a temporary folder (created, the runtime folder with mode 0700) and puts the former
// values back when destroyed. The environment is the process's: use one at a time. A program
// of the suite started meanwhile also lists its serial meters in an empty folder of the home
// (deviceFolder(), in test builds) instead of the machine's devices, unless the test names
// another one in the program's environment.
class TempXdgHome {
public:
  TempXdgHome();
  ~TempXdgHome();
  TempXdgHome(const TempXdgHome&) = delete;
  TempXdgHome& operator=(const TempXdgHome&) = delete;

  const std::filesystem::path& home() const { return _dir.path(); }
  std::filesystem::path configHome() const;
  std::filesystem::path dataHome() const;
  std::filesystem::path cacheHome() const;
  std::filesystem::path runtimeDir() const;
  std::filesystem::path deviceFolder() const;

private:
  struct Saved {
    std::string name;
    std::optional<std::string> value;
  };
  TempDir _dir;
  std::vector<Saved> _saved;
};

}  // namespace vkr_test
