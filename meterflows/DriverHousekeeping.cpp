/*
 * Drives a driver installer left in the install folder through rename, check, run and removal.
 * Both ways in, the start-up step and the user's request, meet in usbDriverUpDateAction, which
 * runs the package through openAndWait and leaves the outcome in _openerRan and _openerStatus.
 * Those two fields, not the returned bool, tell whether the run succeeded. A run that could not
 * start or ended non-zero keeps the package, so the files on disk are the only memory between
 * starts. Calls block until the opener has ended.
 */
#include "meterflows/DriverHousekeeping.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iomanip>
#include <sstream>

#include "USB/meterProtocol.h"
#include "platform/AtomicFile.h"
#include "platform/OwnedFd.h"

extern char** environ;

namespace app {

namespace fs = std::filesystem;

namespace {

// Looks at the entry itself, so a dangling symbolic link counts as present. A path that cannot be
// examined, for instance for lack of rights, counts as absent.
bool present(const fs::path& p) {
  std::error_code ec;
  return fs::symlink_status(p, ec).type() != fs::file_type::not_found && !ec;
}

// Removes the file or bundle folder; true when it is gone.
bool removeAll(const fs::path& p) {
  std::error_code ec;
  fs::remove_all(p, ec);
  return !ec && !present(p);
}

bool move(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::rename(from, to, ec);
  return !ec;
}

}  // namespace

DriverHousekeeping::DriverHousekeeping(Options options) : _o(std::move(options)) {}

void DriverHousekeeping::run() {
  if (present(at(kUninstallerBundle))) unInstallerUpDateAction();
  // One match is enough, because updateUSBlib deals with all four names in one pass; going on
  // could run the opener twice.
  for (const char* name :
       {kSecondDriverInstaller, kSecondDriverPackage, kDriverInstaller, kDriverPackage})
    if (present(at(name))) {
      updateUSBlib();
      return;
    }
}

bool DriverHousekeeping::unInstallerUpDateAction() {
  // The old package goes first because a rename cannot replace a folder that has contents.
  if (present(at(kUninstallerPackage)) && !removeAll(at(kUninstallerPackage))) return false;
  return move(at(kUninstallerBundle), at(kUninstallerPackage));
}

void DriverHousekeeping::updateUSBlib() {
  usbDriverUpDateAction();
}

bool DriverHousekeeping::usbDriverUpDateAction() {
  _openerRan = false;
  // An installer delivered since replaces a package file kept from an earlier failed run. The
  // rename keeps owner and mode, which packageTrusted checks next.
  if (present(at(kDriverInstaller))) move(at(kDriverInstaller), at(kDriverPackage));
  const fs::path package = at(kDriverPackage);
  if (present(package)) {
    if (!packageTrusted(package)) {
      std::fprintf(stderr,
                   "driver installer %s not run: it must belong to you or root and be "
                   "writable by no one else\n",
                   package.c_str());
    } else if (!openAndWait(package)) {
      // Start-up goes on; the installer stays for the next start.
      std::fprintf(stderr, "driver installer not run: %s could not be started\n",
                   _o.opener.c_str());
      return true;
    } else if (_openerStatus != 0) {
      // Cancelled at the password question, refused, or failed: no rule is in place, so the
      // installer stays to be offered again (next start, and the Option menu).
      std::fprintf(stderr,
                   "driver installer ended with status %d: no access rule was installed; it "
                   "is offered again\n",
                   _openerStatus);
      return true;
    }
  }
  // Reached after exit status 0, when there was no package, and also when packageTrusted refused
  // it, so a refused package is removed rather than offered again.
  delInstFile();
  return true;
}

bool DriverHousekeeping::delInstFile() {
  if (present(at(kDriverPackage)) && !removeAll(at(kDriverPackage))) return false;
  if (present(at(kDriverInstaller)) && !removeAll(at(kDriverInstaller))) return false;
  // The second installer's files stay until the rule file exists; the first installer's files are
  // removed without that condition.
  if (!present(_o.installedSecondDriver)) return true;
  if (present(at(kSecondDriverPackage)) && !removeAll(at(kSecondDriverPackage))) return false;
  if (present(at(kSecondDriverInstaller))) return removeAll(at(kSecondDriverInstaller));
  return true;
}

bool DriverHousekeeping::packageTrusted(const fs::path& package) const {
  // Run as root, a package anyone else could have written would run their code.
  struct stat st {};
  // lstat does not follow links, so a symbolic link is refused even when its target would pass, as
  // is a bundle folder.
  if (::lstat(package.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (st.st_uid != ::getuid() && st.st_uid != 0) return false;
  // Mode 0755 passes, since 0755 & 0022 is 0; 0775 leaves 0020 and is refused.
  return (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool DriverHousekeeping::openAndWait(const fs::path& package) {
  int out[2], err[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return false;
  platform::OwnedFd outRead(out[0]), outWrite(out[1]);
  if (::pipe2(err, O_CLOEXEC) != 0) return false;
  platform::OwnedFd errRead(err[0]), errWrite(err[1]);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // The duplicates on 1 and 2 lose the close-on-exec flag, so the child keeps just these and not
  // the original pipe ends.
  posix_spawn_file_actions_adddup2(&actions, outWrite.get(), STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, errWrite.get(), STDERR_FILENO);
  std::vector<std::string> args{_o.opener.string()};
  args.insert(args.end(), _o.openerArguments.begin(), _o.openerArguments.end());
  args.push_back(package.string());
  std::vector<char*> argv;
  // The pointers refer into the strings of args, so args must be complete before this loop and
  // outlive the spawn. With no extra arguments argv is the opener, the package path and the
  // closing null.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int spawned =
      ::posix_spawn(&pid, _o.opener.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  // While this process held a write end, the pipes would never report end of file and the loop
  // below would not finish.
  outWrite.reset();
  errWrite.reset();

  // A talkative installer must never block on a full pipe while we wait for it to end.
  char discard[4096];
  pollfd fds[2] = {{outRead.get(), POLLIN, 0}, {errRead.get(), POLLIN, 0}};
  int open = 2;
  while (open > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (auto& f : fds) {
      if (f.fd < 0 || !(f.revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const ssize_t n = ::read(f.fd, discard, sizeof discard);
      if (n > 0 || (n < 0 && errno == EINTR)) continue;
      // poll skips negative descriptors, so the other pipe can still be drained alone; OwnedFd
      // still closes the real one.
      f.fd = -1;  // end of file: the installer closed it
      --open;
    }
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  _openerRan = true;
  // An exit with 3 gives 3, an end by signal gives -1; both are non-zero, so the caller keeps the
  // package.
  _openerStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return true;
}

std::string DriverHousekeeping::udevRule() {
  std::ostringstream vendor;
  // Padded to four lowercase digits because udev compares text: 0x4DB would have to read 04db.
  vendor << std::hex << std::setw(4) << std::setfill('0') << meterProtocol::kMeterVendorID;
  const std::string id = vendor.str();
  return "# BRIVANT light meters: read and write for the user at the seat.\n"
         "SUBSYSTEM==\"hidraw\", ATTRS{idVendor}==\"" +
         id +
         "\", TAG+=\"uaccess\"\n"
         "# Their serial interface, under the name Velmora looks for.\n"
         "SUBSYSTEM==\"tty\", ATTRS{idVendor}==\"" +
         id + "\", SYMLINK+=\"cu.BRIVANT_Lightmeter%n\", TAG+=\"uaccess\"\n";
}

std::string DriverHousekeeping::installerProgram() {
  // With set -e a failed write stops the script before mv, so an existing rule stays whole. The
  // quoted RULE marker keeps the shell from expanding the rule text. The udevadm steps may fail
  // without changing the exit status, which therefore reports on the rule file alone.
  return std::string(
             "#!/bin/sh\n"
             "# Installs the access rule for BRIVANT light meters (run as root).\n"
             "set -e\n"
             "umask 022\n"
             "rule=") +
         kInstalledRule +
         "\n"
         "mkdir -p \"$(dirname \"$rule\")\"\n"
         "cat > \"$rule.new\" <<'RULE'\n" +
         udevRule() +
         "RULE\n"
         "mv \"$rule.new\" \"$rule\"\n"
         "udevadm control --reload-rules || true\n"
         "udevadm trigger --subsystem-match=hidraw --subsystem-match=tty || true\n";
}

bool DriverHousekeeping::installAgain() {
  // The installation may have left the package under either name; otherwise it is put
  // there afresh, as the suite's installation leaves it.
  if (!present(at(kDriverPackage)) && !present(at(kDriverInstaller))) {
    std::error_code ec;
    fs::create_directories(_o.folder, ec);
    if (!writeInstaller(_o.folder)) return false;
  }
  usbDriverUpDateAction();
  // usbDriverUpDateAction also returns true after a cancelled run, so the fields decide.
  // _openerRan is cleared on each attempt and keeps an older status from counting.
  return _openerRan && _openerStatus == 0;
}

bool DriverHousekeeping::writeInstaller(const fs::path& installFolder) {
  platform::AtomicFileOptions options;
  options.newFileMode = 0755;
  options.keepPermissions = false;
  return platform::writeFileAtomically(installFolder / kDriverInstaller, installerProgram(),
                                       options)
      .ok();
}

}  // namespace app
