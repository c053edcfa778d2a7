/*
 * Gives tests a folder of their own and an environment that points into it, and undoes both at the
 * end. TempXdgHome builds on TempDir: it saves the variables, creates the folders, then sets the
 * variables. Its destructor body restores them before its TempDir member deletes the folder.
 */
#include "TempDir.h"

#include "suite/TestHooks.h"

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <system_error>

#include <sys/stat.h>

namespace vkr_test {

namespace fs = std::filesystem;

TempDir::TempDir(const std::string& prefix) {
  const char* tmp = std::getenv("TMPDIR");
  // A relative TMPDIR is passed over for /tmp, so the path holds even if the test changes its
  // working folder.
  std::string pattern = (tmp != nullptr && tmp[0] == '/' ? std::string(tmp) : std::string("/tmp")) +
                        "/" + prefix + "-XXXXXX";
  // mkdtemp creates the folder and writes the chosen name over the X's in pattern, which is then
  // the real path.
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
  }
  _path = pattern;
}

TempDir::~TempDir() {
  // The calls report through ec instead of throwing, as an exception leaving a destructor would
  // end the program.
  std::error_code ec;
  // A test may have taken permissions away to provoke an error; give them back first.
  for (auto it = fs::recursive_directory_iterator(
           _path, fs::directory_options::skip_permission_denied, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // Must happen before increment() steps into the folder, or its contents could not be listed.
    if (it->is_directory(ec))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  }
  fs::permissions(_path, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(_path, ec);
}

namespace {
// Each variable the constructor sets must be listed here, or its former value is not restored.
const char* const kVariables[] = {
    "HOME",           "XDG_CONFIG_HOME", "XDG_DATA_HOME",
    "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", suite::kTestDeviceFolderVariable};
}  // namespace

TempXdgHome::TempXdgHome() : _dir("velmora-home") {
  for (const char* name : kVariables) {
    const char* value = std::getenv(name);
    // Copies the text, since setenv may overwrite what getenv pointed to; nullopt keeps unset
    // apart from empty.
    _saved.push_back({name, value != nullptr ? std::optional<std::string>(value) : std::nullopt});
  }
  fs::create_directories(configHome());
  fs::create_directories(dataHome());
  fs::create_directories(cacheHome());
  fs::create_directories(runtimeDir());
  ::chmod(runtimeDir().c_str(), 0700);
  fs::create_directories(deviceFolder());
  ::setenv("HOME", home().c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", configHome().c_str(), 1);
  ::setenv("XDG_DATA_HOME", dataHome().c_str(), 1);
  ::setenv("XDG_CACHE_HOME", cacheHome().c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", runtimeDir().c_str(), 1);
  ::setenv(suite::kTestDeviceFolderVariable, deviceFolder().c_str(), 1);
}

TempXdgHome::~TempXdgHome() {
  for (const Saved& saved : _saved) {
    if (saved.value) {
      ::setenv(saved.name.c_str(), saved.value->c_str(), 1);
    } else {
      ::unsetenv(saved.name.c_str());
    }
  }
}

fs::path TempXdgHome::deviceFolder() const {
  return home() / "dev";
}
fs::path TempXdgHome::configHome() const {
  return home() / ".config";
}
fs::path TempXdgHome::dataHome() const {
  return home() / ".local" / "share";
}
fs::path TempXdgHome::cacheHome() const {
  return home() / ".cache";
}
fs::path TempXdgHome::runtimeDir() const {
  return home() / "runtime";
}

}  // namespace vkr_test
