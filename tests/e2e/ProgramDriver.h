// The end-to-end tests' hand on the programs under the X server: windows found by title with
// the bundle tests' X helper, keys typed into them with xdotool, and bounded waits on what
// the programs leave behind. Every tool runs with an argument list, never a shell.
#pragma once

#include "ChildProcess.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace e2e {

using Window = unsigned long;

// Window titles: Velmora's main window and its update sheet.
inline const std::string kVelmoraTitle = "Velmora";
inline const std::string kUpdateSheetTitle = "Updates";
// A start of a sanitized test build up to its first window, with a cold font cache.
inline constexpr std::chrono::seconds kStartBound{90};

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
// The same for a window that may take the title only after it is shown: the X helper wakes
// on windows being shown, not on titles changing, so this looks again every second.
std::optional<Window> waitRetitled(const std::string& title, std::chrono::seconds bound);
// Asks the window to close, as a window manager's close button does.
bool closeWindow(Window window);
// Gives the window the keyboard focus and types the keys (xdotool key names) into it.
bool typeKeys(Window window, const std::vector<std::string>& keys);
// The process that owns the window.
std::optional<pid_t> windowProcess(Window window);

// The first shown window without a title (the utilities' alerts have none) of that process
// that is none of known, within the bound.
std::optional<Window> waitAlertOf(pid_t pid, std::chrono::seconds bound,
                                  std::vector<Window> known = {});

// Whether the process has ended (a process of another parent may linger as a zombie).
bool processEnded(pid_t pid);

// Looks again every 50 ms until the condition holds; false when the bound passes first.
bool waitUntil(const std::function<bool()>& condition,
               std::chrono::seconds bound = std::chrono::seconds(60));

// A string of the preferences domain as the programs last wrote it ("" when missing).
std::string domainString(std::string_view domain, const char* key);

// Velmora started from its executable (its output into the log, with these variables added to
// its environment), up to the update sheet it offers; the sheet is none, with what was
// missing and Velmora's output in `failure`, when no offer came within the bounds.
struct VelmoraStart {
  std::unique_ptr<vkr_test::ChildProcess> process;
  std::optional<Window> sheet;
  std::string failure;
};
VelmoraStart startVelmoraUntilOffer(
    const std::filesystem::path& executable, const std::filesystem::path& log,
    std::vector<std::pair<std::string, std::string>> environment = {});

// Every entry under the folder with its type, mode, size and content digest, one a line, in
// name order: equal listings are equal trees.
std::string treeListing(const std::filesystem::path& folder);

}  // namespace e2e
