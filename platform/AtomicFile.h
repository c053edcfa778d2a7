// Replacing a file as a whole: the new bytes go to a file of their own beside the target and
// are renamed over it only once they are complete and on the disk, so the target holds either
// its old content or the whole new one, and nothing is left beside it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include <sys/types.h>

namespace platform {

struct AtomicFileOptions {
  // The permissions of a file that did not exist before (exactly these, whatever the umask).
  mode_t newFileMode = 0644;
  // A replaced file keeps its permissions; when false it takes newFileMode as well.
  bool keepPermissions = true;
};

// How a replacement ended: replaced, or the step that failed and the system's error.
struct AtomicFileResult {
  enum class Step { Replaced, CreateTemporary, Write, Rename };
  Step failedStep = Step::Replaced;
  int error = 0;  // the errno of the failed step

  bool ok() const { return failedStep == Step::Replaced; }
  explicit operator bool() const { return ok(); }
  // The system's text of the error; empty when replaced.
  std::string message() const;
};

// Writes bytes to path atomically. A link is followed, so the link stays and the file it names
// gets the new content; a replaced file keeps its owner (where this process may give it) and,
// by default, its permissions. On any failure the temporary file is removed and the target is
// untouched.
AtomicFileResult writeFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                                     const AtomicFileOptions& options = {});

// Makes the entries of a folder (a rename, a removal) durable; false when it cannot.
bool syncFolder(const std::filesystem::path& folder);

}  // namespace platform
