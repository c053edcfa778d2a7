// Running an outside program (unzip) the safe way: by absolute path with an argument list,
// never through a shell, stdin on /dev/null, in a session of its own (so it has no terminal
// to prompt on), and both of its output pipes drained while it runs, so that a program
// writing more than a pipe holds can never stall.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace updater {

struct ToolRun {
  bool started = false;  // false: the program could not be run at all (error holds why)
  int exitStatus = -1;   // the exit status; -1 when it ended by a signal
  std::string out, err;  // everything it wrote to standard output and standard error
  std::string error;

  bool endedCleanly() const { return started && exitStatus == 0; }
};

// Runs program with args (argv[1]...) in workingFolder and waits for it to end.
ToolRun runTool(const std::filesystem::path& program, const std::vector<std::string>& args,
                const std::filesystem::path& workingFolder);

// Starts a program detached from this one (a session of its own, stdin on /dev/null, the
// other streams shared), by argument list; true when it was started. Nobody waits for it.
bool launchDetached(const std::filesystem::path& program, const std::vector<std::string>& args = {},
                    pid_t* pid = nullptr);

}  // namespace updater
