#include "platform/ProgramLock.h"

#include <cerrno>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

namespace fs = std::filesystem;

fs::path runtimeFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/') return fs::path(runtime) / "BRIVANT";
  return fs::path("/tmp") / ("BRIVANT-" + std::to_string(::getuid()));
}

}  // namespace

fs::path ProgramLock::pathFor(std::string_view program) {
  const fs::path folder = runtimeFolder();
  ::mkdir(folder.c_str(), 0700);
  return folder / (std::string(program) + ".lock");
}

std::optional<ProgramLock> ProgramLock::acquire(std::string_view program) {
  OwnedFd fd(::open(pathFor(program).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return std::nullopt;
  return ProgramLock(std::move(fd));
}

bool ProgramLock::isHeld(std::string_view program) {
  OwnedFd fd(::open(pathFor(program).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!fd) return false;
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) return false;  // closing the file unlocks it
  return errno == EWOULDBLOCK;
}

}  // namespace platform
