#include "ProgramDriver.h"

#include "ChildProcess.h"
#include "FolderFiles.h"
#include "TempDir.h"

#include <algorithm>
#include <thread>

#include <csignal>

#include <sys/stat.h>

namespace e2e {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

ToolResult runTool(const std::vector<std::string>& arguments, std::chrono::seconds bound) {
  vkr_test::TempDir folder("e2e-tool");
  vkr_test::ChildProcess::Options options;
  options.output = folder.path() / "output";
  ToolResult result;
  {
    vkr_test::ChildProcess tool(arguments, options);
    result.status = tool.wait(bound);
  }
  result.output = vkr_test::readFile(options.output);
  return result;
}

std::optional<Window> waitShown(const std::string& title, std::chrono::seconds bound,
                                const std::vector<Window>& known) {
  std::vector<std::string> arguments = {VELMORA_X11_WINDOW, "wait-shown", title,
                                        std::to_string(bound.count())};
  for (Window window : known) arguments.push_back(std::to_string(window));
  const ToolResult result = runTool(arguments, bound + 10s);
  if (result.status != 0) return std::nullopt;
  return std::stoul(result.output);
}

bool closeWindow(Window window) {
  return runTool({VELMORA_X11_WINDOW, "close", std::to_string(window)}).status == 0;
}

bool typeKeys(Window window, const std::vector<std::string>& keys) {
  // No window manager runs: the focus is set on the window itself, then the keys go to it
  // through the X server's test extension as if typed.
  if (runTool({VELMORA_XDOTOOL, "windowfocus", "--sync", std::to_string(window)}).status != 0)
    return false;
  std::vector<std::string> arguments = {VELMORA_XDOTOOL, "key", "--delay", "100"};
  arguments.insert(arguments.end(), keys.begin(), keys.end());
  return runTool(arguments).status == 0;
}

std::optional<pid_t> windowProcess(Window window) {
  const ToolResult result = runTool({VELMORA_XDOTOOL, "getwindowpid", std::to_string(window)});
  if (result.status != 0) return std::nullopt;
  return static_cast<pid_t>(std::stol(result.output));
}

bool processEnded(pid_t pid) {
  if (::kill(pid, 0) != 0) return true;
  // "<pid> (<name>) <state> ...": the state follows the name's closing parenthesis.
  const std::string stat = vkr_test::readFile("/proc/" + std::to_string(pid) + "/stat");
  const auto close = stat.rfind(')');
  return close == std::string::npos || stat.compare(close + 1, 2, " Z") == 0;
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::seconds bound) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(50ms);  // looks at what other processes write
  }
  return true;
}

std::string treeListing(const fs::path& folder) {
  std::vector<std::string> lines;
  for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator();
       ++it) {
    struct stat st {};
    ::lstat(it->path().c_str(), &st);
    std::string line = it->path().lexically_relative(folder).string() + " " +
                       std::to_string(st.st_mode) + " " + std::to_string(st.st_size);
    if (S_ISREG(st.st_mode)) {
      line += " " + std::to_string(std::hash<std::string>{}(vkr_test::readFile(it->path())));
    }
    lines.push_back(std::move(line));
  }
  std::sort(lines.begin(), lines.end());
  std::string listing;
  for (const auto& line : lines) listing += line + "\n";
  return listing;
}

}  // namespace e2e
