// Putting a verified release into the install folder so that the folder always holds one
// whole release: every old bundle is first moved aside (to "<name>.oldapp" beside it), then
// the new ones are moved in; when any move fails, what was moved in goes back out and the old
// bundles go back in place. Only when every new bundle is in place are the old ones removed.
//
// Velupdate's own bundle is replaced like the others: the running one is moved aside to its
// ".oldapp" name and removed at the end. The running program keeps its open files, and it
// loads nothing from its bundle afterwards, so it may go on running.
//
// Installed bundles are never writable by others: folders 0755, files 0644, executables 0755.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

namespace updater {

// Moves an item: rename(2), or, across file systems, a copy beside the target that is
// renamed into place, then the removal of the original.
std::error_code moveItem(const std::filesystem::path& from, const std::filesystem::path& to);

// Sets the installed permissions on every item of the bundle folder (links are not followed).
std::error_code setInstalledModes(const std::filesystem::path& bundle);

class BundleInstaller {
public:
  using Mover = std::function<std::error_code(const std::filesystem::path& from,
                                              const std::filesystem::path& to)>;
  struct Result {
    bool ok = false;
    std::string detail;  // for the console
  };

  // ownBundle: the running Velupdate's bundle folder. The mover is the file system's unless
  // a test puts one of its own in.
  BundleInstaller(std::filesystem::path installFolder, std::filesystem::path ownBundle,
                  Mover mover = moveItem);

  // Installs the bundles in order; placed(j) is called once bundle j is in place.
  Result install(const std::vector<std::filesystem::path>& bundles,
                 const std::function<void(std::size_t)>& placed = {});

private:
  std::filesystem::path _folder;
  std::filesystem::path _own;
  Mover _move;
};

}  // namespace updater
