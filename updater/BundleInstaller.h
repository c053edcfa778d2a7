// Putting a verified release into the install folder so that the folder always holds one
// whole release, whenever the installation is cut short (suite/InstallJournal.h): every new
// bundle is first copied complete beside its target, then each is swapped in by one rename and
// the old one removed; a journal in the folder lets the next start of Velupdate or Velmora
// finish or undo what a killed installation left. When a step fails, what was swapped in goes
// back out and the old bundles stay.
//
// Velupdate's own bundle is replaced like the others. The running program keeps its open
// files, and it loads nothing from its bundle afterwards, so it may go on running.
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

// The moments of an installation at which it may be cut short (and a test may cut it).
enum class InstallStep {
  JournalWritten,  // the staging journal is on disk, nothing staged yet
  Copying,         // inside the copy of a bundle: after each file and each block of a file
  Staged,          // a bundle lies complete beside its target (item: the staged copy)
  Committed,       // the swapping journal is on disk
  Swapping,        // before a bundle is swapped in (item: the target)
  Swapped,         // a bundle is in place (item: the target)
  OldRemoved,      // the old bundles are gone, the journal not yet
};

class BundleInstaller {
public:
  // Called at every step; an error it answers makes that step fail.
  using StepHook = std::function<std::error_code(InstallStep step, const std::filesystem::path& item)>;
  struct Result {
    bool ok = false;
    std::string detail;  // for the console
  };

  // ownBundle: the running Velupdate's bundle folder.
  BundleInstaller(std::filesystem::path installFolder, std::filesystem::path ownBundle,
                  StepHook hook = {});

  // Installs the bundles in order (their folders stay where they are until the installation
  // has succeeded, then they are removed); placed(j) is called once bundle j is in place.
  Result install(const std::vector<std::filesystem::path>& bundles,
                 const std::function<void(std::size_t)>& placed = {});

private:
  std::error_code step(InstallStep step, const std::filesystem::path& item) const;
  std::error_code copyBundle(const std::filesystem::path& from, const std::filesystem::path& to) const;

  std::filesystem::path _folder;
  std::filesystem::path _own;
  StepHook _hook;
};

}  // namespace updater
