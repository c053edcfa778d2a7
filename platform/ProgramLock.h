// A lock a program holds for its whole run, so that another program can tell whether it is
// still running: Velmora takes its lock at start and keeps it until it ends (the system drops
// it with the process, however it ends); Velupdate, having asked Velmora to quit, tests the
// lock to know when it may replace Velmora's files.
//
// The lock is an exclusive flock on "<folder>/<program>.lock", the folder being
// $XDG_RUNTIME_DIR/BRIVANT, or "BRIVANT-<uid>" in $TMPDIR (or /tmp) when that is unset. The
// folder is made with mode 0700; one that exists but is not the user's own or is open to
// others is refused with a console message (no lock is taken, and the lock counts as held).
#pragma once

#include "platform/OwnedFd.h"

#include <filesystem>
#include <optional>
#include <string_view>

namespace platform {

// The name Velmora's lock goes by.
inline constexpr std::string_view kVelmoraLockName = "Velmora";

class ProgramLock {
public:
  // The folder of the locks, made private to the user when missing; none when it cannot be
  // made or is not private (the reason goes to the console).
  static std::optional<std::filesystem::path> folder();
  // The lock file of a program in folder(); none without the folder.
  static std::optional<std::filesystem::path> pathFor(std::string_view program);

  // Takes the program's lock; none when another process holds it, it cannot be made, or the
  // folder is refused.
  static std::optional<ProgramLock> acquire(std::string_view program);

  // True while some process holds the program's lock, and when the folder is refused; false
  // when none holds it or the lock file does not exist.
  static bool isHeld(std::string_view program);

  ProgramLock(ProgramLock&&) = default;
  ProgramLock& operator=(ProgramLock&&) = default;

private:
  explicit ProgramLock(OwnedFd fd) : _fd(std::move(fd)) {}
  OwnedFd _fd;
};

}  // namespace platform
