/*
 * Drives programs from outside by running command-line helpers and reading their exit status and
 * printed text. The window functions go through runTool, which blocks until the helper ends or its
 * bound passes, and a window found by waitShown is the handle the focus, close and process lookups
 * take. The other waits poll through waitUntil. Nothing is kept between calls, so a caller that
 * looks for a further window passes the ones it already knows.
 */
#include "ProgramDriver.h"

#include "ChildProcess.h"
#include "FolderFiles.h"
#include "TempDir.h"
#include "platform/Preferences.h"

#include <algorithm>
#include <cstdio>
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
    // This scope destroys the child object before its output file is read.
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
  // The helper is given the bound itself and the runner ten seconds more, so for 90 s the helper
  // can report its own timeout before it would be stopped at 100 s.
  const ToolResult result = runTool(arguments, bound + 10s);
  // An empty status also compares unequal to 0, so a tool that did not finish counts as no window.
  if (result.status != 0) return std::nullopt;
  return std::stoul(result.output);
}

std::optional<Window> waitRetitled(const std::string& title, std::chrono::seconds bound) {
  std::optional<Window> window;
  // Each look may itself block for about a second, so the wait can run past the bound by that
  // much.
  waitUntil([&] { return (window = waitShown(title, 1s)).has_value(); }, bound);
  return window;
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

std::optional<Window> waitAlertOf(pid_t pid, std::chrono::seconds bound,
                                  std::vector<Window> known) {
  const auto giveUp = std::chrono::steady_clock::now() + bound;
  while (std::chrono::steady_clock::now() < giveUp) {
    const auto left =
        std::chrono::duration_cast<std::chrono::seconds>(giveUp - std::chrono::steady_clock::now());
    // The remaining time is cut to whole seconds: 0.4 s left becomes 0, which is raised to 1 so
    // that the helper still gets a real wait.
    const auto window = waitShown("", std::max(left, std::chrono::seconds(1)), known);
    if (!window) return std::nullopt;
    // A window whose process cannot be found compares unequal too, and is passed over from then
    // on.
    if (windowProcess(*window) == pid) return window;
    known.push_back(*window);  // a window of another program without a title
  }
  return std::nullopt;
}

bool processEnded(pid_t pid) {
  if (::kill(pid, 0) != 0) return true;
  // "<pid> (<name>) <state> ...": the state follows the name's closing parenthesis.
  const std::string stat = vkr_test::readFile("/proc/" + std::to_string(pid) + "/stat");
  // Searched from the end because the name may hold parentheses itself: in "12 (a) b) Z 1" the
  // last one precedes the state.
  const auto close = stat.rfind(')');
  return close == std::string::npos || stat.compare(close + 1, 2, " Z") == 0;
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::seconds bound) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  // The condition is tried before the clock is read, so it runs at least once even with a zero
  // bound.
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(50ms);  // looks at what other processes write
  }
  return true;
}

std::string domainString(std::string_view domain, const char* key) {
  // A store of its own each time: the programs write the file under it.
  platform::Preferences preferences{std::string(domain)};
  return preferences.stringForKey(key).value_or("");
}

VelmoraStart startVelmoraUntilOffer(const fs::path& executable, const fs::path& log,
                                    std::vector<std::pair<std::string, std::string>> environment) {
  VelmoraStart start;
  vkr_test::ChildProcess::Options options;
  options.output = log;
  options.setEnv = std::move(environment);
  start.process = std::make_unique<vkr_test::ChildProcess>(
      std::vector<std::string>{executable.string()}, options);
  const auto started = std::chrono::steady_clock::now();
  if (!waitShown(kVelmoraTitle, kStartBound)) {
    // The process stays in the result on failure too, so the caller still owns it.
    start.failure = "no main window; " + vkr_test::readFile(log);
    return start;
  }
  start.sheet = waitShown(kUpdateSheetTitle, 60s);
  if (!start.sheet) {
    start.failure = "no offer; " + vkr_test::readFile(log);
    return start;
  }
  std::fprintf(stderr, "offer shown %.1f s after the start\n",
               std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
  return start;
}

std::string treeListing(const fs::path& folder) {
  std::vector<std::string> lines;
  for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator();
       ++it) {
    // lstat describes a symbolic link itself, not its target. A 5-byte file of mode 0644 gives
    // "name 33188 5" and then its digest.
    struct stat st {};
    ::lstat(it->path().c_str(), &st);
    std::string line = it->path().lexically_relative(folder).string() + " " +
                       std::to_string(st.st_mode) + " " + std::to_string(st.st_size);
    if (S_ISREG(st.st_mode)) {
      // std::hash is only sure to repeat within one run of a program, so listings are to be
      // compared in the run that made them, not stored.
      line += " " + std::to_string(std::hash<std::string>{}(vkr_test::readFile(it->path())));
    }
    lines.push_back(std::move(line));
  }
  // Directory iteration has no set order; without the sort, equal trees could list differently.
  std::sort(lines.begin(), lines.end());
  std::string listing;
  for (const auto& line : lines) listing += line + "\n";
  return listing;
}

}  // namespace e2e
