/*
 * Records an installation in a journal file and, after an interruption, brings the install folder
 * back to a settled state. recoverInstallFolder finds the folder, takes its lock and calls
 * recoverInstall, which reads the journal and picks undoInstall or finishInstall by its phase.
 * Both first settle exchanges cut short, then compare inodes to see which bundle stands where. The
 * journal is removed last and only when no step failed, so a failed recovery can be tried again.
 */
#include "suite/InstallJournal.h"

#include "platform/AtomicFile.h"
#include "suite/ConfigurationKeys.h"
#include "suite/SuitePaths.h"

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>

namespace suite {

namespace fs = std::filesystem;

namespace {

// decode refuses any other first line, so changing this makes journals already on disk unreadable.
constexpr std::string_view kMagic = "VKR-INSTALL 1";
// A journal is a few short lines; anything longer is no journal of ours.
constexpr std::size_t kMaxJournalBytes = 64 * 1024;

// Call it straight after the failed call, before anything else can change errno.
std::error_code lastError() {
  return {errno, std::system_category()};
}

// A rename keeps the inode, which is why it can identify a bundle under whichever name it stands.
// lstat looks at a link itself, not at its target.
std::optional<std::uint64_t> inodeOf(const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_ino);
}

bool itemExists(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// Without separators or a leading dot the name cannot lead out of the folder. White space is
// refused because the journal separates its fields with spaces. The length 5 is given since the
// set begins with a NUL.
bool plainBundleName(std::string_view name) {
  return name.size() > 4 && name.substr(name.size() - 4) == ".app" &&
         name.find_first_of("/\\") == std::string_view::npos && name[0] != '.' &&
         name.find_first_of(std::string_view("\0\n\r\t ", 5)) == std::string_view::npos;
}

std::error_code renameItem(const fs::path& from, const fs::path& to) {
  return ::rename(from.c_str(), to.c_str()) == 0 ? std::error_code() : lastError();
}

// A missing path is no error, so callers need not check first.
std::error_code removeTree(const fs::path& path) {
  std::error_code ec;
  fs::remove_all(path, ec);
  return ec;
}

}  // namespace

std::string InstallJournal::encode() const {
  std::ostringstream out;
  out << kMagic << "\n" << (phase == Phase::Staging ? "staging" : "swapping") << "\n";
  for (const Entry& entry : bundles) out << "bundle " << entry.inode << " " << entry.name << "\n";
  return out.str();
}

std::optional<InstallJournal> InstallJournal::decode(std::string_view text) {
  std::istringstream in{std::string(text)};
  std::string line;
  if (!std::getline(in, line) || line != kMagic) return std::nullopt;
  InstallJournal journal;
  if (!std::getline(in, line)) return std::nullopt;
  if (line == "staging") {
    journal.phase = Phase::Staging;
  } else if (line == "swapping") {
    journal.phase = Phase::Swapping;
  } else {
    return std::nullopt;
  }
  while (std::getline(in, line)) {
    unsigned long long inode = 0;
    char name[256] = {};
    if (std::sscanf(line.c_str(), "bundle %llu %255s", &inode, name) != 2) return std::nullopt;
    // sscanf is lenient, so the line is rebuilt and compared: "bundle 007 A.app" reads as inode 7,
    // gives "bundle 7 A.app" and is refused. A name cut at 255 characters fails the same way.
    if (!plainBundleName(name) || line != "bundle " + std::to_string(inode) + " " + name)
      return std::nullopt;
    journal.bundles.push_back({name, inode});
  }
  return journal;
}

std::optional<InstallJournal> InstallJournal::read(const fs::path& folder) {
  std::ifstream in(folder / kInstallJournalFile, std::ios::binary);
  if (!in) return std::nullopt;
  // One byte beyond the limit is asked for, so an oversized file shows without being read whole.
  std::string text(kMaxJournalBytes + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  if (text.size() > kMaxJournalBytes) return std::nullopt;
  return decode(text);
}

std::error_code InstallJournal::write(const fs::path& folder) const {
  const auto result =
      platform::writeFileAtomically(folder / kInstallJournalFile, encode(), {0600, false});
  // An error code of 0 would read as success, so a failure without a number becomes EIO.
  if (!result) return {result.error ? result.error : EIO, std::system_category()};
  return {};
}

void InstallJournal::remove(const fs::path& folder) {
  std::error_code ec;
  fs::remove(folder / kInstallJournalFile, ec);
}

fs::path besideBundle(const fs::path& folder, const std::string& name, const char* extension) {
  // For "A.app" and ".newapp" this gives "A.newapp". Being in the same folder, it can be reached
  // by rename.
  return folder / (fs::path(name).stem().string() + extension);
}

namespace {

// Where the exchange without RENAME_EXCHANGE keeps b for a moment.
fs::path betweenOf(const fs::path& a) {
  return a.string() + kSwapExtension;
}

// An exchange of item (the staged or aside name) with target cut short between its renames
// is completed or taken back, so that the rest of the recovery sees two whole items again.
void settleExchange(const fs::path& item, const fs::path& target) {
  const fs::path between = betweenOf(item);
  if (!itemExists(between)) return;
  if (!itemExists(target)) {
    renameItem(between, target);  // cut after its first rename: back as before
  } else if (!itemExists(item)) {
    renameItem(between, item);  // cut after its second: the exchange completed
  }
}

}  // namespace

// Pass the staged or aside item as a and the target as b: settleExchange looks for the swap name
// derived from the former.
std::error_code exchangeItems(const fs::path& a, const fs::path& b) {
  if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0) return {};
  // These codes mean that the exchange is not supported here; others are real failures and are
  // returned.
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return lastError();
  const fs::path between = betweenOf(a);
  if (auto error = renameItem(b, between)) return error;
  if (auto error = renameItem(a, b)) {
    renameItem(between, b);
    return error;
  }
  // Should this fail, b's old item waits under the swap name until settleExchange moves it on.
  return renameItem(between, a);
}

std::error_code undoInstall(const fs::path& folder, const InstallJournal& journal) {
  for (const InstallJournal::Entry& entry : journal.bundles)
    for (const char* extension : {kStagedExtension, kAsideExtension})
      settleExchange(besideBundle(folder, entry.name, extension), folder / entry.name);
  std::error_code first;
  auto note = [&](std::error_code error) {
    if (error && !first) first = error;
  };
  for (auto it = journal.bundles.rbegin(); it != journal.bundles.rend(); ++it) {
    const InstallJournal::Entry& entry = *it;
    const fs::path target = folder / entry.name;
    const fs::path staged = besideBundle(folder, entry.name, kStagedExtension);
    const fs::path aside = besideBundle(folder, entry.name, kAsideExtension);
    // Inode 0 marks an entry written while staging, when no target had been touched yet.
    if (entry.inode != 0 && inodeOf(target) == entry.inode) {
      // The new bundle is in: the old one is aside, or still at the staged name when the swap
      // had not moved it on; without an old one the target simply goes.
      const fs::path old = itemExists(aside)                                        ? aside
                           : itemExists(staged) && inodeOf(staged) != entry.inode ? staged
                                                                              : fs::path();
      if (!old.empty()) {
        if (auto error = exchangeItems(old, target)) {
          note(error);
          continue;
        }
        // After the exchange this path holds the new bundle, so it is the new one that is deleted.
        note(removeTree(old));
      } else {
        note(removeTree(target));
      }
    }
    note(removeTree(besideBundle(folder, entry.name, kStagingExtension)));
    // What is left at the staged name is the new copy (an old bundle was put back above).
    if (itemExists(staged)) note(removeTree(staged));
  }
  if (!first) InstallJournal::remove(folder);
  return first;
}

std::error_code finishInstall(const fs::path& folder, const InstallJournal& journal) {
  for (const InstallJournal::Entry& entry : journal.bundles)
    for (const char* extension : {kStagedExtension, kAsideExtension})
      settleExchange(besideBundle(folder, entry.name, extension), folder / entry.name);
  std::error_code first;
  auto note = [&](std::error_code error) {
    if (error && !first) first = error;
  };
  for (const InstallJournal::Entry& entry : journal.bundles) {
    const fs::path target = folder / entry.name;
    const fs::path staged = besideBundle(folder, entry.name, kStagedExtension);
    const fs::path aside = besideBundle(folder, entry.name, kAsideExtension);
    // Say the journal has inode 40, the target 12 and the staged name 40: they are exchanged. If
    // the program dies then, the next run finds 40 at the target and does not swap back.
    if (inodeOf(target) != entry.inode) {
      if (inodeOf(staged) != entry.inode) {
        note(std::make_error_code(std::errc::no_such_file_or_directory));
        continue;
      }
      // An exchange needs both items, so a bundle with no installed predecessor is simply renamed.
      if (!itemExists(target)) {
        note(renameItem(staged, target));
        continue;
      }
      if (auto error = exchangeItems(staged, target)) {
        note(error);
        continue;
      }
    }
    // The staged name now holds the old bundle, if any: aside with it, then away.
    if (itemExists(staged)) {
      // rename cannot replace a folder that has something in it, so an earlier aside item goes
      // first.
      note(removeTree(aside));
      note(renameItem(staged, aside));
    }
  }
  // No old bundle is deleted until every new one is in place; up to here undoInstall can still
  // restore them.
  if (first) return first;
  for (const InstallJournal::Entry& entry : journal.bundles) {
    note(removeTree(besideBundle(folder, entry.name, kAsideExtension)));
    note(removeTree(besideBundle(folder, entry.name, kStagingExtension)));
  }
  if (!first) InstallJournal::remove(folder);
  return first;
}

Recovery recoverInstall(const fs::path& folder, std::string* detail) {
  // Checked apart from read, which returns none both for a missing journal and for an unreadable
  // one.
  const bool present = itemExists(folder / kInstallJournalFile);
  if (!present) return Recovery::Nothing;
  const auto journal = InstallJournal::read(folder);
  auto say = [&](const std::string& text) {
    if (detail) *detail = text;
  };
  if (!journal) {
    say((folder / kInstallJournalFile).string() + " cannot be read; left as it is");
    return Recovery::Failed;
  }
  // Once swapping began every staged copy was complete, so going forward is possible; before that,
  // the installed bundles are still untouched.
  const bool forward = journal->phase == InstallJournal::Phase::Swapping;
  const auto error = forward ? finishInstall(folder, *journal) : undoInstall(folder, *journal);
  if (error) {
    say(std::string("a half-done installation in ") + folder.string() + " could not be " +
        (forward ? "finished" : "undone") + ": " + error.message());
    return Recovery::Failed;
  }
  say(std::string("a half-done installation in ") + folder.string() + " was " +
      (forward ? "finished" : "undone"));
  return forward ? Recovery::Finished : Recovery::Undone;
}

platform::OwnedFd lockInstallFolder(const fs::path& folder) {
  platform::OwnedFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // LOCK_NB fails at once instead of waiting. The lock belongs to the open descriptor, so a killed
  // process leaves none behind.
  if (!fd || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return {};
  return fd;
}

Recovery recoverInstallFolder(const platform::Preferences& velmora) {
  const std::string named = velmora.stringForKey(keys::VkrSoftwareInstallFolder).value_or("");
  const fs::path folder = named.empty() ? InstallPaths::defaults().folder : fs::path(named);
  if (!itemExists(folder / kInstallJournalFile)) return Recovery::Nothing;
  const platform::OwnedFd lock = lockInstallFolder(folder);
  if (!lock) return Recovery::Nothing;  // an installation is under way
  std::string detail;
  // The lock must be held throughout this call, which looks for the journal again in case another
  // process has just dealt with it.
  const Recovery recovery = recoverInstall(folder, &detail);
  if (recovery != Recovery::Nothing) std::fprintf(stderr, "%s\n", detail.c_str());
  return recovery;
}

}  // namespace suite
