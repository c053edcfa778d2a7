/*
 * Starts programs with posix_spawn and, for runTool, gathers their output and exit status. runTool
 * opens two pipes, hands the write ends to the child, closes its own copies, reads until both
 * pipes end and then reaps the child; changing that order can leave either side waiting for the
 * other. launchDetached shares spawnProgram but passes no pipes and returns without waiting.
 */
#include "updater/ToolRun.h"

#include "platform/OwnedFd.h"

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace updater {

namespace {

using platform::OwnedFd;

std::string errnoText(int error) {
  return std::system_category().message(error);
}

struct Pipe {
  OwnedFd read, write;
  bool open() {
    int fds[2];
    // O_CLOEXEC keeps these descriptors out of programs spawned meanwhile, which could otherwise
    // hold a write end open and delay the end of the pipe. The copies made by dup2 in the child do
    // not carry the flag.
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    read.reset(fds[0]);
    write.reset(fds[1]);
    return true;
  }
};

struct SpawnActions {
  posix_spawn_file_actions_t actions;
  SpawnActions() { posix_spawn_file_actions_init(&actions); }
  ~SpawnActions() { posix_spawn_file_actions_destroy(&actions); }
};
struct SpawnAttributes {
  posix_spawnattr_t attributes;
  SpawnAttributes() { posix_spawnattr_init(&attributes); }
  ~SpawnAttributes() { posix_spawnattr_destroy(&attributes); }
};

// Reads both pipes until each reaches its end.
void drain(OwnedFd& out, OwnedFd& err, std::string& outText, std::string& errText) {
  char buffer[16384];
  // The arrays are rebuilt each round from the pipes still open, so a slot number does not
  // identify a pipe: once out has ended, err sits in slot 0. owners and texts lead from the slot
  // back to its pipe and string.
  while (out || err) {
    pollfd fds[2];
    nfds_t count = 0;
    OwnedFd* owners[2];
    std::string* texts[2];
    if (out) {
      fds[count] = {out.get(), POLLIN, 0};
      owners[count] = &out;
      texts[count++] = &outText;
    }
    if (err) {
      fds[count] = {err.get(), POLLIN, 0};
      owners[count] = &err;
      texts[count++] = &errText;
    }
    if (::poll(fds, count, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    for (nfds_t i = 0; i < count; ++i) {
      // A hang-up sets revents as well, so the read below also happens when the writer has gone;
      // it returns any bytes left and then 0, which closes the pipe. An interrupted read leaves it
      // open for the next round.
      if (fds[i].revents == 0) continue;
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0)
        texts[i]->append(buffer, static_cast<std::size_t>(n));
      else if (n == 0 || errno != EINTR)
        owners[i]->reset();
    }
  }
}

// Spawns program with args; stdout and stderr go to the given descriptors (-1: shared with
// this process), the working folder is changed when one is given. Answers 0 or the error.
int spawnProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                 const std::filesystem::path& workingFolder, int outFd, int errFd, pid_t& pid) {
  SpawnActions actions;
  posix_spawn_file_actions_addopen(&actions.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (outFd >= 0) posix_spawn_file_actions_adddup2(&actions.actions, outFd, STDOUT_FILENO);
  if (errFd >= 0) posix_spawn_file_actions_adddup2(&actions.actions, errFd, STDERR_FILENO);
  if (!workingFolder.empty())
    posix_spawn_file_actions_addchdir_np(&actions.actions, workingFolder.c_str());
  SpawnAttributes attributes;
  posix_spawnattr_setflags(&attributes.attributes, POSIX_SPAWN_SETSID);

  std::vector<std::string> argv0{program.string()};
  argv0.insert(argv0.end(), args.begin(), args.end());
  // argv points into the strings of argv0, so argv0 must be complete before the pointers are taken
  // and must not change until the spawn returns. One argument "-Zt" gives three entries: the
  // program, "-Zt" and the closing null.
  std::vector<char*> argv;
  for (auto& arg : argv0) argv.push_back(arg.data());
  argv.push_back(nullptr);
  return ::posix_spawn(&pid, program.c_str(), &actions.actions, &attributes.attributes, argv.data(),
                       environ);
}

}  // namespace

ToolRun runTool(const std::filesystem::path& program, const std::vector<std::string>& args,
                const std::filesystem::path& workingFolder) {
  ToolRun run;
  Pipe out, err;
  if (!out.open() || !err.open()) {
    run.error = errnoText(errno);
    return run;
  }
  pid_t pid = -1;
  const int spawned =
      spawnProgram(program, args, workingFolder, out.write.get(), err.write.get(), pid);
  // The child has its own copies by now. If these stayed open, the pipes would never end and drain
  // would wait forever.
  out.write.reset();
  err.write.reset();
  // posix_spawn returns its error number instead of setting errno, so the text is made from that
  // value.
  if (spawned != 0) {
    run.error = errnoText(spawned);
    return run;
  }
  run.started = true;
  drain(out.read, err.read, run.out, run.err);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      run.error = errnoText(errno);
      return run;
    }
  }
  // A program that exits with 9 gives 9, one killed by a signal gives -1. If waitpid itself fails,
  // started stays true and exitStatus keeps its -1, so endedCleanly is still false.
  run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// The value stored in pid means something only when the answer is true.
bool launchDetached(const std::filesystem::path& program, const std::vector<std::string>& args,
                    pid_t* pid) {
  pid_t child = -1;
  const bool started = spawnProgram(program, args, {}, -1, -1, child) == 0;
  if (pid != nullptr) *pid = child;
  return started;
}

}  // namespace updater
