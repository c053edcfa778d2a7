/*
 * Prepares a child's environment, arguments and redirections in the parent, starts it with
 * posix_spawn, then writes its input and closes the pipe. From then on running() and wait()
 * collect the exit status through waitpid, which yields it once per child, so _ended notes that it
 * was taken and _status keeps it. The destructor asks running() first and signals only a child not
 * yet collected.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace vkr_test {

ChildProcess::ChildProcess(std::vector<std::string> arguments, Options options) {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry; ++entry) {
    const std::string text = *entry;
    const std::string name = text.substr(0, text.find('='));
    // Inherited entries that setEnv names are left out, so no name appears twice; a name in both
    // lists ends up set, since setEnv is appended afterwards.
    const bool replaced =
        std::any_of(options.setEnv.begin(), options.setEnv.end(),
                    [&](const auto& pair) { return pair.first == name; }) ||
        std::find(options.unsetEnv.begin(), options.unsetEnv.end(), name) != options.unsetEnv.end();
    if (!replaced) environment.push_back(text);
  }
  for (const auto& [name, value] : options.setEnv) environment.push_back(name + "=" + value);

  // These pointers borrow the strings' storage, so neither string vector may change before the
  // spawn.
  std::vector<char*> argv, envp;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);

  int input[2];
  // Close-on-exec keeps the pipe's write end out of the child, which would otherwise never see end
  // of input; the dup2 onto 0 survives the exec.
  if (::pipe2(input, O_CLOEXEC) != 0) throw std::runtime_error("ChildProcess: pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input[0], 0);
  const std::string output = options.output.empty() ? "/dev/null" : options.output.string();
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                   0600);
  // Must follow the open of 1: both streams then share one file description.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  const int spawned = posix_spawn(&_pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(input[0]);
  // posix_spawn returns the error number itself.
  if (spawned != 0) {
    ::close(input[1]);
    throw std::runtime_error(std::string("ChildProcess: cannot start ") + argv[0] + ": " +
                             std::strerror(spawned));
  }
  // Test inputs are small: they fit into the pipe at once.
  if (!options.input.empty()) {
    [[maybe_unused]] ssize_t n = ::write(input[1], options.input.data(), options.input.size());
  }
  ::close(input[1]);
}

ChildProcess::~ChildProcess() {
  if (_pid > 0 && running()) {
    ::kill(_pid, SIGTERM);
    ::waitpid(_pid, &_status, 0);
  }
}

bool ChildProcess::running() {
  if (_ended) return false;
  // With WNOHANG, waitpid returns 0 while the child still runs.
  if (::waitpid(_pid, &_status, WNOHANG) == _pid) _ended = true;
  return !_ended;
}

std::optional<int> ChildProcess::wait(std::chrono::milliseconds bound) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (running()) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(_pid, SIGKILL);
      ::waitpid(_pid, &_status, 0);
      _ended = true;
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (!WIFEXITED(_status)) return std::nullopt;
  return WEXITSTATUS(_status);
}

}  // namespace vkr_test
