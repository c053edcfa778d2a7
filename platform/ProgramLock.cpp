#include "platform/ProgramLock.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

namespace fs = std::filesystem;

fs::path lockFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/') return fs::path(runtime) / "BRIVANT";
  const char* tmp = std::getenv("TMPDIR");
  const fs::path base = tmp != nullptr && tmp[0] == '/' ? fs::path(tmp) : fs::path("/tmp");
  return base / ("BRIVANT-" + std::to_string(::geteuid()));
}

void consoleLine(const std::string& what) {
  std::fprintf(stderr, "ProgramLock: %s\n", what.c_str());
}

}  // namespace

std::optional<fs::path> ProgramLock::folder() {
  const fs::path folder = lockFolder();
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    consoleLine("cannot create " + folder.string() + ": " + std::strerror(errno));
    return std::nullopt;
  }
  // A folder someone else made first (in a shared /tmp anybody can) would let that user
  // remove the lock or hold it in our place: only a real folder of our own, closed to
  // others, will do.
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0) {
    consoleLine("cannot read " + folder.string() + ": " + std::strerror(errno));
    return std::nullopt;
  }
  if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() || (info.st_mode & 077) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
    consoleLine(folder.string() + " is not a private folder of this user (owner " +
                std::to_string(info.st_uid) + ", mode " + mode + (S_ISDIR(info.st_mode) ? "" : ", no folder") +
                "); the program lock is refused. Remove it, or set XDG_RUNTIME_DIR.");
    return std::nullopt;
  }
  return folder;
}

std::optional<fs::path> ProgramLock::pathFor(std::string_view program) {
  const auto folder = ProgramLock::folder();
  if (!folder) return std::nullopt;
  return *folder / (std::string(program) + ".lock");
}

std::optional<ProgramLock> ProgramLock::acquire(std::string_view program) {
  const auto path = pathFor(program);
  if (!path) return std::nullopt;
  OwnedFd fd(::open(path->c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return std::nullopt;
  return ProgramLock(std::move(fd));
}

bool ProgramLock::isHeld(std::string_view program) {
  const auto path = pathFor(program);
  // Without a safe folder nobody can tell: taken as held, so nothing is replaced under a
  // program that may be running.
  if (!path) return true;
  OwnedFd fd(::open(path->c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!fd) return false;
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) return false;  // closing the file unlocks it
  return errno == EWOULDBLOCK;
}

}  // namespace platform
