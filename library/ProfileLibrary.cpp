/*
 * Keeps profiles as files in one folder and looks names up without regard to ASCII letter case on
 * a file system that does regard it. Listing and lookup both walk the folder through one filter
 * and share one sort order; nothing is cached, so a call sees the folder as it is at that moment.
 * The file helpers below report an errno, or 0 for success, and avoid replacing or half-writing a
 * target. The trash builds on the no-replace move: it claims a name with a record, then moves the
 * file in.
 */
#include "library/ProfileLibrary.h"

#include "common/VKRUtilities.h"
#include "platform/AtomicFile.h"
#include "platform/OwnedFd.h"

#include <QString>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kReadExtensions[] = {".ppf", ".PPF"};
// Names tried in the trash before giving up: N.PPF, N-1.PPF, ... N-9999.PPF.
constexpr int kTrashNameLimit = 10000;

char lowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whole file names are compared, extension included, so "a-1.PPF" sorts before "a.PPF" ('-' is
// 0x2D, '.' is 0x2E). Names that differ only in case fall through to the plain byte comparison,
// which puts "A.PPF" before "a.ppf" whatever order the folder lists them in.
bool lessIgnoringCase(const std::string& a, const std::string& b) {
  const auto n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const char x = lowerAscii(a[i]), y = lowerAscii(b[i]);
    if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

bool endsWithIgnoringCase(std::string_view text, std::string_view end) {
  return text.size() >= end.size() &&
         ProfileLibrary::sameName(text.substr(text.size() - end.size()), end);
}

fs::path xdgDataHome() {
  // A relative XDG_DATA_HOME is ignored, since the first character must be a slash. With HOME
  // unset or empty too, the result is "/.local/share".
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data == '/') return data;
  const char* home = std::getenv("HOME");
  return fs::path(home && *home ? home : "/") / ".local/share";
}

// Hands each file of the folder whose name ends in ".ppf" in any letter case to the visitor,
// in the folder's own order.
template <typename Visitor>
void forEachProfileFile(const fs::path& folder, Visitor&& visit) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    // The entry's own type from the listing spares a look-up; links are followed.
    std::error_code typeError;
    // A file named just ".ppf" passes, because baseNameOf answers an empty string for it and not
    // none. list() drops that empty base, and find() refuses empty names.
    if (ProfileLibrary::baseNameOf(name) && it->is_regular_file(typeError)) visit(std::move(name));
  }
}

// Those files sorted as the library lists them.
std::vector<std::string> profileFileNames(const fs::path& folder) {
  std::vector<std::string> names;
  forEachProfileFile(folder, [&](std::string name) { names.push_back(std::move(name)); });
  std::sort(names.begin(), names.end(), lessIgnoringCase);
  return names;
}

int readWholeFile(const fs::path& path, std::string* bytes) {
  // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer; the S_ISREG check then
  // turns such a file away with EINVAL.
  platform::OwnedFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd) return errno;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return errno;
  if (!S_ISREG(st.st_mode)) return EINVAL;
  if (static_cast<std::uintmax_t>(st.st_size) > ProfileLibrary::kMaxProfileFileBytes) return EFBIG;
  bytes->clear();
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) break;
    bytes->append(buffer, static_cast<std::size_t>(n));
    // The limit is checked again while reading, because the file can grow after fstat. On this and
    // other late failures the string holds a part of the file.
    if (bytes->size() > ProfileLibrary::kMaxProfileFileBytes) return EFBIG;
  }
  return 0;
}

// A file URL's path part as the trash records it: bytes outside the unreserved set escaped.
std::string percentEncoded(const std::string& path) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : path) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' ||
        c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      // The byte's high and low halves become two hex digits: a space, 0x20, gives "%20".
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

}  // namespace

ProfileLibrary::ProfileLibrary(std::filesystem::path folder) : _folder(std::move(folder)) {}

std::filesystem::path ProfileLibrary::defaultFolder() {
  return xdgDataHome() / "BRIVANT" / "Profiles";
}

std::vector<ProfileLibrary::Entry> ProfileLibrary::list() const {
  std::vector<Entry> entries;
  for (const auto& fileName : profileFileNames(_folder)) {
    const std::string_view view(fileName);
    // Four characters are there to take: forEachProfileFile hands over names ending in ".ppf" in
    // some letter case.
    const auto extension = view.substr(view.size() - 4);
    // Only the two spellings the profiles are written and read with are listed.
    if (extension != kReadExtensions[0] && extension != kReadExtensions[1]) continue;
    std::string base(view.substr(0, view.size() - 4));
    if (!VKRUtilities::profileNameCheck(QString::fromStdString(base)) || base.empty()) continue;
    // Looking at the last entry is enough because sorting puts the spellings of one name side by
    // side: "A.PPF" is kept and the "a.ppf" after it is dropped.
    if (!entries.empty() && sameName(entries.back().name, base)) continue;
    entries.push_back({std::move(base), _folder / fileName});
  }
  return entries;
}

std::optional<std::filesystem::path> ProfileLibrary::find(std::string_view name) const {
  // A name holding a slash or a NUL cannot be a single file name of this folder, so the folder is
  // not searched for it.
  if (name.empty() || name.find('/') != std::string_view::npos ||
      name.find('\0') != std::string_view::npos)
    return std::nullopt;
  // The match that comes first in the library's order, without sorting the whole folder.
  std::optional<std::string> first;
  forEachProfileFile(_folder, [&](std::string fileName) {
    if (sameName(*baseNameOf(fileName), name) && (!first || lessIgnoringCase(fileName, *first)))
      first = std::move(fileName);
  });
  if (!first) return std::nullopt;
  return _folder / *first;
}

std::filesystem::path ProfileLibrary::pathForWriting(std::string_view name) const {
  // Saving "lead" while "LEAD.ppf" exists answers that file's path, so one profile does not end up
  // in two files.
  if (auto existing = find(name)) return *existing;
  return _folder / (std::string(name) + kWriteExtension);
}

bool ProfileLibrary::sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
  return true;
}

std::optional<std::string> ProfileLibrary::baseNameOf(std::string_view fileName) {
  if (!endsWithIgnoringCase(fileName, ".ppf")) return std::nullopt;
  return std::string(fileName.substr(0, fileName.size() - 4));
}

std::string ProfileLibrary::withoutExtension(std::string_view name) {
  if (endsWithIgnoringCase(name, kWriteExtension)) name.remove_suffix(4);
  return std::string(name);
}

namespace profile_files {

bool isSameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  struct stat sa {
  }, sb{};
  // stat follows links. A path that cannot be looked up makes the answer false, so a target that
  // does not exist yet counts as a different file.
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

bool haveEqualContents(const std::filesystem::path& a, const std::filesystem::path& b) {
  // One file reached by two paths is equal without being read, so the size limit and read errors
  // do not matter here. Otherwise a file that cannot be read makes the answer false.
  if (isSameFile(a, b)) return true;
  std::string x, y;
  return readWholeFile(a, &x) == 0 && readWholeFile(b, &y) == 0 && x == y;
}

int moveNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    platform::syncFolder(to.parent_path());
    return 0;
  }
  const int error = errno;
  // EINVAL and ENOSYS can mean that the flag or the call is not supported. Other errors, EEXIST
  // among them, are final, and the fallback is not tried.
  if (error != EINVAL && error != ENOSYS) return error;
  // A file system without the no-replace rename: a hard link fails just as well on a taken
  // name, and only then is the old name removed.
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  // Until this succeeds the file has both names. When it fails the new name is taken away again,
  // and the errno is saved first because the second unlink may overwrite it.
  if (::unlink(from.c_str()) != 0) {
    const int unlinkError = errno;
    ::unlink(to.c_str());
    return unlinkError;
  }
  platform::syncFolder(to.parent_path());
  return 0;
}

int copyReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (isSameFile(from, to)) return EINVAL;
  std::string bytes;
  // The source is read whole before the target is touched, so a source that is unreadable or too
  // large leaves the target alone.
  if (const int error = readWholeFile(from, &bytes)) return error;
  const auto result = platform::writeFileAtomically(to, bytes, {0644, true});
  // A failure that carries no errno becomes EIO, since 0 would tell the caller that the copy
  // succeeded.
  return result.ok() ? 0 : (result.error ? result.error : EIO);
}

std::optional<std::filesystem::path> moveToTemporaryName(const std::filesystem::path& file) {
  const auto folder = file.parent_path();
  for (int n = 0; n < ProfileLibrary::kTemporaryNameLimit; ++n) {
    const auto temporary = folder / (std::string(ProfileLibrary::kTemporaryPrefix) +
                                     std::to_string(n) + ProfileLibrary::kWriteExtension);
    const int error = moveNoReplace(file, temporary);
    if (error == 0) return temporary;
    // A taken name leads to the next number; another error would most likely repeat for the next
    // name too, so it ends the search at once.
    if (error != EEXIST) return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace profile_files

ProfileTrash::ProfileTrash(std::filesystem::path folder) : _folder(std::move(folder)) {}

std::filesystem::path ProfileTrash::defaultFolder() {
  return xdgDataHome() / "Trash";
}

std::optional<std::filesystem::path> ProfileTrash::moveToTrash(const std::filesystem::path& file,
                                                               std::string_view profileName,
                                                               int* error) const {
  int failure = 0;
  auto fail = [&](int e) -> std::optional<fs::path> {
    if (error) *error = e;
    return std::nullopt;
  };
  if (profileName.empty() || profileName.find('/') != std::string_view::npos) return fail(EINVAL);
  const fs::path files = _folder / "files", info = _folder / "info";
  std::error_code ec;
  fs::create_directories(files, ec);
  fs::create_directories(info, ec);
  if (!fs::is_directory(files) || !fs::is_directory(info)) return fail(ec ? ec.value() : ENOTDIR);
  ::chmod(_folder.c_str(), 0700);

  std::error_code absoluteError;
  // The record must tell where the file came from, so a relative path is made absolute, and "."
  // and ".." are folded away in the text without following links.
  const auto original = fs::absolute(file, absoluteError).lexically_normal();
  char date[32];
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
  const std::string record =
      "[Trash Info]\nPath=" + percentEncoded(original.string()) + "\nDeletionDate=" + date + "\n";

  for (int m = 0; m < kTrashNameLimit; ++m) {
    // A profile "Lead" is tried as "Lead.PPF" for m = 0, then as "Lead-1.PPF" for m = 1.
    const std::string name = std::string(profileName) + (m ? "-" + std::to_string(m) : "") +
                             ProfileLibrary::kWriteExtension;
    // The record claims the name: it is made first, and only by one of several deleters.
    const fs::path infoPath = info / (name + ".trashinfo");
    platform::OwnedFd fd(::open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!fd) {
      if (errno == EEXIST) continue;
      return fail(errno);
    }
    const bool written =
        ::write(fd.get(), record.data(), record.size()) == static_cast<ssize_t>(record.size()) &&
        ::fsync(fd.get()) == 0;
    fd.reset();
    if (!written) {
      failure = errno ? errno : EIO;
      ::unlink(infoPath.c_str());
      return fail(failure);
    }
    // The record is already synced when the file moves. If files/ holds the name although info/
    // did not, the record is removed and the next number tried. Another error, such as EXDEV for a
    // trash on a different file system, removes the record and gives up.
    failure = profile_files::moveNoReplace(file, files / name);
    if (failure == 0) return files / name;
    ::unlink(infoPath.c_str());
    if (failure != EEXIST) return fail(failure);
  }
  return fail(EEXIST);
}
