#include "platform/AtomicFile.h"

#include "platform/OwnedFd.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

namespace fs = std::filesystem;

// The file that a write replaces: a link is followed, so that the link stays and the file it
// names gets the new content.
fs::path replacedFile(const fs::path& path) {
  struct stat st {};
  char resolved[PATH_MAX];
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) &&
      ::realpath(path.c_str(), resolved) != nullptr)
    return resolved;
  return path;
}

// 0 when every byte is written, otherwise the errno.
int writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

AtomicFileResult failed(AtomicFileResult::Step step, int error) {
  AtomicFileResult result;
  result.failedStep = step;
  result.error = error;
  return result;
}

}  // namespace

std::string AtomicFileResult::message() const {
  return ok() ? std::string() : std::system_category().message(error);
}

bool syncFolder(const fs::path& folder) {
  OwnedFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return fd.valid() && ::fsync(fd.get()) == 0;
}

AtomicFileResult writeFileAtomically(const fs::path& path, std::string_view bytes,
                                     const AtomicFileOptions& options) {
  using Step = AtomicFileResult::Step;
  const fs::path target = replacedFile(path);
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  std::string temporary = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
  OwnedFd fd(::mkostemp(temporary.data(), O_CLOEXEC));
  if (!fd.valid()) return failed(Step::CreateTemporary, errno);

  struct stat old {};
  const bool replacing = ::stat(target.c_str(), &old) == 0;
  // The owner first: giving a file away clears its set-ID bits, which the mode then restores.
  if (replacing) (void)::fchown(fd.get(), old.st_uid, old.st_gid);
  const mode_t mode =
      replacing && options.keepPermissions ? (old.st_mode & 07777) : options.newFileMode;
  int error = ::fchmod(fd.get(), mode) == 0 ? 0 : errno;
  if (error == 0) error = writeAll(fd.get(), bytes);
  if (error == 0 && ::fsync(fd.get()) != 0) error = errno;
  // A failed close is a failed write: the data may never have reached the disk.
  if (::close(fd.release()) != 0 && error == 0) error = errno;
  if (error != 0) {
    ::unlink(temporary.c_str());
    return failed(Step::Write, error);
  }
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    error = errno;
    ::unlink(temporary.c_str());
    return failed(Step::Rename, error);
  }
  // The rename has happened; a folder that cannot be synced only loses durability.
  (void)syncFolder(folder);
  return {};
}

}  // namespace platform
