// A program started by a test in a process of its own, with an argument list (never a
// shell), changes to the environment, text on its standard input and its output in a file.
// Ended with SIGTERM and waited for when the owner goes.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vkr_test {

class ChildProcess {
public:
  struct Options {
    std::vector<std::pair<std::string, std::string>> setEnv;
    std::vector<std::string> unsetEnv;
    std::string input;             // written to its standard input, which is then closed
    std::filesystem::path output;  // standard output and error; /dev/null when empty
  };

  // Throws std::runtime_error when the program cannot be started.
  explicit ChildProcess(std::vector<std::string> arguments, Options options = {});
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return _pid; }
  // False once the process has ended.
  bool running();
  // Its exit status once it has ended; none when it did not end within the bound (it is then
  // killed) or ended by a signal.
  std::optional<int> wait(std::chrono::milliseconds bound);

private:
  pid_t _pid = -1;
  bool _ended = false;
  int _status = 0;
};

}  // namespace vkr_test
