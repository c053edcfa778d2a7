// The user's profile library on disk: one profile file per profile in one folder.
//
// The library behaves as a folder whose names do not depend on letter case, as the profile
// names never have: "A.PPF" and "a.ppf" are one profile. Our file system does depend on case,
// so every path into the library goes through find(), which answers the file as it really is
// named, and a file keeps its real name on disk. New files are written with ".PPF".
//
// Files are never replaced in place: a copy is written beside its target and renamed over it,
// a move never replaces what is there, and "the same file" means the same device and inode,
// whatever spelling reaches it (a link, "//", another letter case).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class ProfileLibrary {
public:
  static constexpr const char* kWriteExtension = ".PPF";
  // The message of a profile window's save that could not write its file (our own message:
  // a full disk, an unwritable folder).
  static constexpr const char* kNotWrittenId = "20012";
  // The name a profile file is hidden under while only its letter case changes.
  static constexpr const char* kTemporaryPrefix = ".Profire-";
  // Temporary names tried before a rename gives up (the folder cannot be written, say).
  static constexpr int kTemporaryNameLimit = 1000;
  // The largest profile file copied; profiles are a few kilobytes, so anything near this is
  // no profile.
  static constexpr std::uintmax_t kMaxProfileFileBytes = 64u << 20;

  struct Entry {
    std::string name;            // the base name, as the file spells it
    std::filesystem::path path;  // the file's real path
  };

  explicit ProfileLibrary(std::filesystem::path folder);
  // $XDG_DATA_HOME/BRIVANT/Profiles ($HOME/.local/share when XDG_DATA_HOME is unset).
  static std::filesystem::path defaultFolder();
  const std::filesystem::path& folder() const { return _folder; }

  // Every file named <base>.ppf or <base>.PPF whose base name is a profile name, sorted by
  // name ignoring case; of names that differ only in case the first in that order stands for
  // all. Nothing when the folder is missing or no folder.
  std::vector<Entry> list() const;
  // The library file of the name, whatever the case of the name and of its ".ppf" extension.
  std::optional<std::filesystem::path> find(std::string_view name) const;
  // Where a profile of the name is written: its existing file, else folder/name.PPF.
  std::filesystem::path pathForWriting(std::string_view name) const;

  // Names compared as the library compares them: ASCII letters without regard to case.
  static bool sameName(std::string_view a, std::string_view b);
  // The base name of a file name when it ends in ".ppf" in any letter case; none otherwise.
  static std::optional<std::string> baseNameOf(std::string_view fileName);
  // The text without a trailing ".PPF" in any letter case.
  static std::string withoutExtension(std::string_view name);

private:
  std::filesystem::path _folder;
};

// File operations of the library, each answering 0 or the errno of the failed step.
namespace profile_files {

// True when both paths name one existing file (same device and inode).
bool isSameFile(const std::filesystem::path& a, const std::filesystem::path& b);
// True when both files exist and hold the same bytes.
bool haveEqualContents(const std::filesystem::path& a, const std::filesystem::path& b);
// Renames, failing with EEXIST when the target exists (never replacing it).
int moveNoReplace(const std::filesystem::path& from, const std::filesystem::path& to);
// Copies the file's bytes to the target, written beside it and renamed over it, so a failed
// copy leaves the target as it was; a new target gets mode 0644. EINVAL when both name the
// same file, EFBIG when the source is larger than a profile can be.
int copyReplacing(const std::filesystem::path& from, const std::filesystem::path& to);
// Moves the file to the first free temporary name of its folder (".Profire-0.PPF", ...);
// answers the new path, or none when every name was taken or the move failed otherwise.
std::optional<std::filesystem::path> moveToTemporaryName(const std::filesystem::path& file);

}  // namespace profile_files

// The user's trash as the desktop keeps it (files/ and info/ with a .trashinfo record per
// file). A profile N goes in as "N.PPF", or "N-1.PPF", "N-2.PPF", ... when that is taken.
class ProfileTrash {
public:
  explicit ProfileTrash(std::filesystem::path folder = defaultFolder());
  // $XDG_DATA_HOME/Trash.
  static std::filesystem::path defaultFolder();
  const std::filesystem::path& folder() const { return _folder; }

  // Moves the profile file into the trash under the first free name for the profile name;
  // answers the path it now has, or none with the errno in *error.
  std::optional<std::filesystem::path> moveToTrash(const std::filesystem::path& file,
                                                   std::string_view profileName,
                                                   int* error = nullptr) const;

private:
  std::filesystem::path _folder;
};
