// The record Velupdate keeps in the install folder while it replaces bundles, so that an
// installation cut short at any moment (the program killed, the machine off) is finished or
// undone at the next start of Velupdate or Velmora, and the folder always ends up holding one
// whole release.
//
// An installation goes through two phases, each written to the journal before it begins:
//   staging   every new bundle is copied beside its target, first as "<n>.partial", renamed
//             to "<n>.newapp" once complete; the installed bundles are not touched. Cut short
//             here, the installation is undone: the staged copies are removed.
//   swapping  the journal names each staged bundle with its inode; each is swapped with its
//             target in one rename (RENAME_EXCHANGE), the old bundle then sits at "<n>.oldapp"
//             and is removed. Cut short here, the installation is finished: a target whose
//             inode is not the journal's is swapped still. The inode tells a staged new bundle
//             from an old one that a swap has just put in its place.
// The journal goes once nothing is left to do.
#pragma once

#include "platform/OwnedFd.h"
#include "platform/Preferences.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace suite {

inline constexpr const char* kInstallJournalFile = ".install-journal";
inline constexpr const char* kStagingExtension = ".partial";
inline constexpr const char* kStagedExtension = ".newapp";
inline constexpr const char* kAsideExtension = ".oldapp";
// Appended to an item's name while it is exchanged on a file system without RENAME_EXCHANGE.
inline constexpr const char* kSwapExtension = ".swap";

struct InstallJournal {
  enum class Phase { Staging, Swapping };
  struct Entry {
    std::string name;         // the bundle's folder name in the install folder, "Velmora.app"
    std::uint64_t inode = 0;  // the staged bundle's inode (swapping only)
  };
  Phase phase = Phase::Staging;
  std::vector<Entry> bundles;

  std::string encode() const;
  // None for text that is not a journal, or names anything but plain "*.app" folder names.
  static std::optional<InstallJournal> decode(std::string_view text);
  // The journal of the folder, none when there is none (or it is unreadable).
  static std::optional<InstallJournal> read(const std::filesystem::path& folder);
  // Written atomically (and durably) into the folder.
  std::error_code write(const std::filesystem::path& folder) const;
  static void remove(const std::filesystem::path& folder);
};

// "<folder>/<stem><extension>" beside the bundle "<folder>/<name>".
std::filesystem::path besideBundle(const std::filesystem::path& folder, const std::string& name,
                                   const char* extension);

// Swaps two items in one step (renameat2 RENAME_EXCHANGE); where the file system has no such
// rename, a renames through a third name (the journal covers the moment between).
std::error_code exchangeItems(const std::filesystem::path& a, const std::filesystem::path& b);

// Puts every journaled bundle back as it was before the installation (what was swapped in goes
// out again, the old bundle back in) and removes the staged copies and the journal.
std::error_code undoInstall(const std::filesystem::path& folder, const InstallJournal& journal);
// Swaps in every journaled bundle not yet in place, removes the old ones and the journal.
std::error_code finishInstall(const std::filesystem::path& folder, const InstallJournal& journal);

enum class Recovery { Nothing, Undone, Finished, Failed };
// At a program's start: finishes or undoes a half-done installation in the folder. The detail
// says what was done, for the console.
Recovery recoverInstall(const std::filesystem::path& folder, std::string* detail = nullptr);

// An exclusive lock on the install folder itself (flock on the folder), held while an
// installation or a recovery runs, so that a Velmora started meanwhile never recovers an
// installation that is still under way; invalid when another process holds it.
platform::OwnedFd lockInstallFolder(const std::filesystem::path& folder);

// The same for the install folder named in Velmora's domain (VkrSoftwareInstallFolder, or the
// default folder), with what was done on the console; the programs call it at their start.
// Nothing is done while another process holds the folder's lock.
Recovery recoverInstallFolder(const platform::Preferences& velmora);

}  // namespace suite
