#include "app/MenuValidation.h"

namespace app {

namespace {

bool ask(const std::function<bool()>& check) {
  return check && check();
}

}  // namespace

bool isEnabled(int tag, const MenuState& s) {
  switch (tag) {
    case 100:
    case 101:
    case 102:
    case 105:
    case 106:
    case 107:
    case 108:
    case 110:
    case 111:
    case 112:
    case 120:
    case 123:
    case 124:
      return !s.blockingWindow && s.menuActive && s.mainWindowOpen;
    case 103:
      // In this order, so the transfer check runs only while the main window is open.
      return s.mainWindowOpen && ask(s.transferEnabled) && s.readBackupReady && !s.blockingWindow &&
             s.menuActive;
    case 104:
    case 121:
    case 122:
      return s.mainWindowOpen && ask(s.meterAttached) && s.readBackupReady && !s.blockingWindow &&
             s.menuActive;
    case 125:
    case 126:
      // Usable while a comparison, editor or manual-entry window stands in for the main one.
      return !s.blockingWindow && !s.backUpCheckWindowVisible && s.menuActive;
    case 140:
    case 141:
      // Never the built-in profile in row 0, never without a selection.
      return s.mainWindowVisible && s.selectedProfileRow > 0 && !s.blockingWindow && s.menuActive;
    default:
      return true;
  }
}

}  // namespace app
