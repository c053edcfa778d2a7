// Which menu commands are enabled, from the command's tag and the main window's state. The
// one rule for every menu item: it is evaluated when a menu opens and again whenever the
// state changes, so a keyboard shortcut (which opens no menu) obeys it too.
#pragma once

#include <functional>

namespace app {

struct MenuState {
  // A window that blocks the main window's commands is up: the update sheet, a wizard, the
  // meter progress sheet, the update-check progress window, a mode-selection sheet or a
  // confirmation sheet.
  bool blockingWindow = false;
  bool menuActive = true;      // cleared while a sheet opened from the main window runs
  bool mainWindowOpen = true;  // the main window is shown (no profile window stands in)
  bool mainWindowVisible = true;
  bool readBackupReady = true;  // no backup read, backup transfer or reset runs
  bool backUpCheckWindowVisible = false;
  // The selected row of the library list; -1 for none. Row 0 is the built-in profile.
  int selectedProfileRow = -1;
  // Asked only when the cheaper conditions before them hold: the meter check talks to the
  // USB layer.
  std::function<bool()> meterAttached;
  std::function<bool()> transferEnabled;
};

// Tags of the menu commands (the interface file gives each command the tag whose condition
// it needs).
namespace tags {
inline constexpr int kMakeProfile = 100;
inline constexpr int kReferenceProfile = 101;
inline constexpr int kEditProfile = 102;
inline constexpr int kTransfer = 103;
inline constexpr int kReadBackup = 104;
inline constexpr int kImport = 105;
inline constexpr int kExport = 106;
inline constexpr int kRangeSetting = 107;
inline constexpr int kUpdateNotificationSetting = 108;
inline constexpr int kCheckBackup = 110;
inline constexpr int kTransferBackup = 121;
inline constexpr int kReset = 122;
inline constexpr int kHelp = 125;
inline constexpr int kAbout = 126;
inline constexpr int kDeleteProfile = 140;
inline constexpr int kRenameProfile = 141;
}  // namespace tags

bool isEnabled(int tag, const MenuState& state);

}  // namespace app
