// A lock a program holds for its whole run, so that another program can tell whether it is
// still running: Velmora takes its lock at start and keeps it until it ends (the system drops
// it with the process, however it ends); Velupdate, having asked Velmora to quit, tests the
// lock to know when it may replace Velmora's files.
//
// The lock is an exclusive flock on "<runtime folder>/BRIVANT/<program>.lock", the runtime
// folder being $XDG_RUNTIME_DIR, or a private folder /tmp/BRIVANT-<uid> when that is unset.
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
  // The lock file of a program (its folder is made, private to the user, when missing).
  static std::filesystem::path pathFor(std::string_view program);

  // Takes the program's lock; none when another process holds it or it cannot be made.
  static std::optional<ProgramLock> acquire(std::string_view program);

  // True while some process holds the program's lock; false when none does or the lock file
  // does not exist.
  static bool isHeld(std::string_view program);

  ProgramLock(ProgramLock&&) = default;
  ProgramLock& operator=(ProgramLock&&) = default;

private:
  explicit ProgramLock(OwnedFd fd) : _fd(std::move(fd)) {}
  OwnedFd _fd;
};

}  // namespace platform
