// The end-to-end tests' hand on the programs under the X server: windows found by title with
// the bundle tests' X helper, keys typed into them with xdotool, and bounded waits on what
// the programs leave behind. Every tool runs with an argument list, never a shell.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace e2e {

using Window = unsigned long;

// Runs a tool to its end (killed past the bound); its status and what it printed.
struct ToolResult {
  std::optional<int> status;
  std::string output;
};
ToolResult runTool(const std::vector<std::string>& arguments,
                   std::chrono::seconds bound = std::chrono::seconds(30));

// The first shown top-level window of that title that is none of known, within the bound.
std::optional<Window> waitShown(const std::string& title, std::chrono::seconds bound,
                                const std::vector<Window>& known = {});
// Asks the window to close, as a window manager's close button does.
bool closeWindow(Window window);
// Gives the window the keyboard focus and types the keys (xdotool key names) into it.
bool typeKeys(Window window, const std::vector<std::string>& keys);
// The process that owns the window.
std::optional<pid_t> windowProcess(Window window);

// Whether the process has ended (a process of another parent may linger as a zombie).
bool processEnded(pid_t pid);

// Looks again every 50 ms until the condition holds; false when the bound passes first.
bool waitUntil(const std::function<bool()>& condition,
               std::chrono::seconds bound = std::chrono::seconds(60));

// Every entry under the folder with its type, mode, size and content digest, one a line, in
// name order: equal listings are equal trees.
std::string treeListing(const std::filesystem::path& folder);

}  // namespace e2e
