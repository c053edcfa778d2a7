/*
 * Replaces bundles in a folder in two phases, staging and swapping, with a journal written before
 * each. install takes the folder lock, settles what an earlier run left, and has copyBundle build
 * each new bundle under a partial name that becomes the staged name when complete. Only when every
 * bundle is staged does the swapping start, in which an old bundle passes through the staged name
 * to an aside name and is deleted at the end. Errors travel as std::error_code up to install,
 * whose fail helper undoes the work. The hook behind step can make a stage fail just as a system
 * call can.
 */
#include "updater/BundleInstaller.h"

#include "platform/OwnedFd.h"
#include "suite/InstallJournal.h"

#include <cerrno>
#include <cstdio>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace updater {

namespace fs = std::filesystem;
using platform::OwnedFd;

namespace {

// Appended to the whole target name, so moving to "A.app" across file systems goes through
// "A.app.partial".
constexpr const char* kCopyExtension = ".partial";
// The copy of a bundle file goes in blocks of this size (each a moment it may be cut at).
constexpr std::size_t kCopyBlockBytes = 1u << 20;

void logLine(const std::string& text) {
  std::fprintf(stderr, "Velupdate: %s\n", text.c_str());
}

// lstat looks at the item itself, so a link whose target is gone still counts as existing.
bool itemExists(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// Call it directly after the failed system call, before another call can change errno.
std::error_code lastError() {
  return {errno, std::system_category()};
}

// chmod follows links, so the caller has to sort links out first, as setInstalledModes does.
std::error_code chmodItem(const fs::path& path, mode_t mode) {
  return ::chmod(path.c_str(), mode) == 0 ? std::error_code()
                                          : std::error_code(errno, std::system_category());
}

}  // namespace

// Only EXDEV leads to the copy; other rename errors are returned with nothing changed. An error
// from the last removal is different: the item is then already at its new place, and part of the
// original may remain.
std::error_code moveItem(const fs::path& from, const fs::path& to) {
  if (::rename(from.c_str(), to.c_str()) == 0) return {};
  if (errno != EXDEV) return {errno, std::system_category()};
  std::error_code ec;
  // The copy lies in the target's own folder, so the rename that follows stays within one file
  // system and the target name never shows a half-made copy.
  const fs::path copy = to.string() + kCopyExtension;
  fs::remove_all(copy, ec);
  fs::copy(from, copy, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
  if (!ec && ::rename(copy.c_str(), to.c_str()) != 0) ec = {errno, std::system_category()};
  if (ec) {
    std::error_code ignored;
    fs::remove_all(copy, ignored);
    return ec;
  }
  fs::remove_all(from, ec);
  return ec;
}

std::error_code setInstalledModes(const fs::path& bundle) {
  std::error_code ec;
  auto apply = [](const fs::path& path) -> std::error_code {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return {errno, std::system_category()};
    if (S_ISLNK(st.st_mode)) return {};
    // One execute bit of any class is enough: 0700 and 0610 become 0755, while 0640 becomes 0644.
    // Folders get 0755 because they need the execute bit to be entered.
    const bool executable = S_ISDIR(st.st_mode) || (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH));
    return chmodItem(path, executable ? 0755 : 0644);
  };
  // The iterator below yields only what is inside the folder, so the bundle folder itself is
  // handled here.
  if (auto error = apply(bundle)) return error;
  for (fs::recursive_directory_iterator it(bundle, ec), end; !ec && it != end; it.increment(ec))
    if (auto error = apply(it->path())) return error;
  return ec;
}

BundleInstaller::BundleInstaller(fs::path installFolder, fs::path ownBundle, StepHook hook)
    : _folder(std::move(installFolder)), _own(std::move(ownBundle)), _hook(std::move(hook)) {}

std::error_code BundleInstaller::step(InstallStep step, const fs::path& item) const {
  return _hook ? _hook(step, item) : std::error_code();
}

// The target must not exist yet: mkdir and O_EXCL both fail on an existing item, which is why
// install clears the partial name first. A failure leaves the unfinished copy in place for the
// caller to deal with.
std::error_code BundleInstaller::copyBundle(const fs::path& from, const fs::path& to) const {
  auto copyFile = [&](const fs::path& source, const fs::path& target, mode_t mode) {
    const OwnedFd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!in) return lastError();
    const OwnedFd out(
        ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!out) return lastError();
    std::vector<char> block(kCopyBlockBytes);
    for (;;) {
      const ssize_t n = ::read(in.get(), block.data(), block.size());
      if (n < 0) return lastError();
      if (n == 0) break;
      // write may take less than it was given: if it takes 600000 of 1048576 bytes, the next round
      // starts at 600000 and offers the remaining 448576.
      for (ssize_t done = 0; done < n;) {
        const ssize_t w = ::write(out.get(), block.data() + done, static_cast<size_t>(n - done));
        if (w < 0) return lastError();
        done += w;
      }
      if (auto error = step(InstallStep::Copying, target)) return error;
    }
    // The file was created with 0600 and gets its final mode only when its content is complete;
    // unlike the mode given to open, fchmod is not reduced by the umask.
    return ::fchmod(out.get(), mode) == 0 ? std::error_code() : lastError();
  };
  auto copyItem = [&](const fs::path& source, const fs::path& target) -> std::error_code {
    struct stat st {};
    if (::lstat(source.c_str(), &st) != 0) return lastError();
    if (S_ISDIR(st.st_mode)) return ::mkdir(target.c_str(), 0700) == 0 ? std::error_code() : lastError();
    if (S_ISLNK(st.st_mode)) {
      std::error_code ec;
      const fs::path link = fs::read_symlink(source, ec);
      if (!ec) fs::create_symlink(link, target, ec);
      return ec;
    }
    // Pipes, sockets and devices make the whole copy fail instead of being left out silently.
    if (!S_ISREG(st.st_mode)) return std::make_error_code(std::errc::operation_not_supported);
    const bool executable = (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
    if (auto error = copyFile(source, target, executable ? 0755 : 0644)) return error;
    return step(InstallStep::Copying, target);
  };
  if (auto error = copyItem(from, to)) return error;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec))
    if (auto error = copyItem(it->path(), to / fs::relative(it->path(), from))) return error;
  if (ec) return ec;
  // Folders get their installed mode once filled.
  return setInstalledModes(to);
}

BundleInstaller::Result BundleInstaller::install(const std::vector<fs::path>& bundles,
                                                 const std::function<void(std::size_t)>& placed) {
  Result result;
  std::error_code ec;
  fs::create_directories(_folder, ec);
  // Held until install returns, so recovery, swapping and a possible undo all run under it.
  const OwnedFd lock = suite::lockInstallFolder(_folder);
  if (!lock) {
    result.detail = _folder.string() + ": another installation is under way";
    logLine(result.detail);
    return result;
  }
  std::string recovered;
  // Has to come before the new journal is written, which would otherwise replace the record of an
  // unfinished installation.
  if (suite::recoverInstall(_folder, &recovered) != suite::Recovery::Nothing) logLine(recovered);

  suite::InstallJournal journal;
  for (const auto& bundle : bundles) journal.bundles.push_back({bundle.filename().string(), 0});
  // A journal that cannot be written is only logged here; the undo still runs from the journal in
  // memory.
  auto fail = [&](const std::string& what, std::error_code error) {
    result.detail = what + ": " + error.message();
    logLine(result.detail);
    // Back to the staging phase first, so that a cut in the middle of this undoes as well.
    journal.phase = suite::InstallJournal::Phase::Staging;
    if (const auto written = journal.write(_folder)) logLine("journal: " + written.message());
    if (const auto undone = suite::undoInstall(_folder, journal))
      logLine("cannot undo the installation: " + undone.message());
    return result;
  };
  if (auto error = journal.write(_folder)) return fail((_folder / suite::kInstallJournalFile).string(), error);
  if (auto error = step(InstallStep::JournalWritten, _folder)) return fail("journal", error);

  for (auto& entry : journal.bundles) {
    // The journal entries were added in the order of bundles, so an entry's distance from the
    // start of the vector is its source's index: the third entry gives bundles[2].
    const fs::path& source = bundles[static_cast<std::size_t>(&entry - journal.bundles.data())];
    const fs::path partial = suite::besideBundle(_folder, entry.name, suite::kStagingExtension);
    const fs::path staged = suite::besideBundle(_folder, entry.name, suite::kStagedExtension);
    fs::remove_all(partial, ec);
    fs::remove_all(staged, ec);
    std::error_code error = copyBundle(source, partial);
    // The staged name appears only after a complete copy, so a copy cut short is left under the
    // partial name.
    if (!error && ::rename(partial.c_str(), staged.c_str()) != 0) error = lastError();
    if (!error) error = step(InstallStep::Staged, staged);
    if (error) return fail(staged.string(), error);
    struct stat st {};
    if (::lstat(staged.c_str(), &st) != 0) return fail(staged.string(), lastError());
    // A rename keeps the inode number, so it identifies the new bundle under the staged name as
    // well as under the target name. It reaches the disk with the next journal write.
    entry.inode = static_cast<std::uint64_t>(st.st_ino);
  }

  journal.phase = suite::InstallJournal::Phase::Swapping;
  if (auto error = journal.write(_folder)) return fail("journal", error);
  if (auto error = step(InstallStep::Committed, _folder)) return fail("journal", error);
  for (std::size_t j = 0; j < journal.bundles.size(); ++j) {
    const std::string& name = journal.bundles[j].name;
    const fs::path target = _folder / name;
    const fs::path staged = suite::besideBundle(_folder, name, suite::kStagedExtension);
    const fs::path aside = suite::besideBundle(_folder, name, suite::kAsideExtension);
    std::error_code error = step(InstallStep::Swapping, target);
    // With an old bundle present the two trade places, after which the staged name holds the old
    // one and is renamed aside. On a first installation there is nothing to keep and a plain
    // rename is enough.
    if (!error && itemExists(target)) {
      error = suite::exchangeItems(staged, target);
      if (!error) {
        fs::remove_all(aside, ec);
        if (::rename(staged.c_str(), aside.c_str()) != 0) error = lastError();
      }
    } else if (!error && ::rename(staged.c_str(), target.c_str()) != 0) {
      error = lastError();
    }
    if (!error) error = step(InstallStep::Swapped, target);
    if (error) return fail(target.string(), error);
    // Not final for the release: if bundle 1 fails after placed(0) was called, bundle 0 is taken
    // back out as well.
    if (placed) placed(j);
  }

  // Every new bundle is in: from here on the installation only finishes.
  for (const auto& entry : journal.bundles) {
    // An old bundle that cannot be removed is logged and does not fail the installation.
    fs::remove_all(suite::besideBundle(_folder, entry.name, suite::kAsideExtension), ec);
    if (ec) logLine(entry.name + ": " + ec.message());
  }
  // Does not go through fail, since the old bundles an undo would need have been removed.
  if (auto error = step(InstallStep::OldRemoved, _folder)) {
    // The journal stays; the next start removes what is left.
    result.detail = "cut short after the old bundles were removed";
    return result;
  }
  suite::InstallJournal::remove(_folder);

  // A running Velupdate outside the install folder is replaced as well: aside, then away.
  for (const auto& bundle : bundles) {
    // Skipped when the own bundle's name is not among those installed, or when it is the install
    // folder's copy, which the swap has already replaced.
    if (_own.empty() || bundle.filename() != _own.filename() || _own == _folder / bundle.filename())
      continue;
    fs::path aside = _own;
    aside.replace_extension(suite::kAsideExtension);
    fs::remove_all(aside, ec);
    if (const auto error = moveItem(_own, aside)) logLine(_own.string() + ": " + error.message());
    fs::remove_all(aside, ec);
  }
  // The sources go last, so a failed installation can be tried again from them.
  for (const auto& bundle : bundles) fs::remove_all(bundle, ec);
  result.ok = true;
  return result;
}

}  // namespace updater
