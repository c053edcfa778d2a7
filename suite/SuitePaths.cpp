/*
 * Works out where the programs, their data and the profiles live, from the environment on each
 * call. The other paths are built on dataHome, so a change there moves them all. Apart from
 * ensureProfileFolders, nothing here touches the disk.
 */
#include "suite/SuitePaths.h"

#include <cstdlib>
#include <system_error>

namespace fs = std::filesystem;

namespace suite {

fs::path dataHome() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && fs::path(xdg).is_absolute())
    return xdg;
  const char* home = std::getenv("HOME");
  // Without HOME the path becomes /.local/share.
  return fs::path(home ? home : "/") / ".local" / "share";
}

InstallPaths InstallPaths::inFolder(const fs::path& folder) {
  return {folder, folder / kVelmoraBundle, folder / kVelflashBundle, folder / kVelupdateBundle};
}

InstallPaths InstallPaths::defaults() {
  return inFolder(vendorDataFolder() / "Velmora");
}

fs::path vendorDataFolder() {
  return dataHome() / "BRIVANT";
}

fs::path profileLibraryFolder() {
  return vendorDataFolder() / "Profiles";
}

void ensureProfileFolders() {
  // The order matters: the second folder lies inside the first.
  for (const fs::path& folder : {vendorDataFolder(), profileLibraryFolder()}) {
    std::error_code ec;
    // is_directory follows a link, so a link to a folder counts as the folder.
    if (fs::exists(folder, ec) && !fs::is_directory(folder, ec)) fs::remove(folder, ec);
    fs::create_directories(folder, ec);
  }
}

}  // namespace suite
