/*
 * Checks the rule that enables or disables a menu item from its tag and a MenuState. The main test
 * starts from a state in which every listed tag is enabled, makes a single change and compares the
 * answer with a table, so a wrong letter points at one condition. The other tests cover the two
 * callbacks in the state: when they are asked, and what an unset one means.
 */
#include "app/MenuValidation.h"

#include <gtest/gtest.h>

#include <string>

using app::MenuState;

namespace {

// Row 1 stands for a profile that is not built in; row 0 is the built-in one and -1 means no
// selection.
MenuState openState() {
  MenuState s;
  s.selectedProfileRow = 1;
  s.meterAttached = [] { return true; };
  s.transferEnabled = [] { return true; };
  return s;
}

}  // namespace

TEST(MenuValidation, EachTagGroupAgainstEachCondition) {
  struct Change {
    const char* what;
    void (*apply)(MenuState&);
  };
  const Change changes[] = {
      {"nothing", [](MenuState&) {}},
      {"blocking window", [](MenuState& s) { s.blockingWindow = true; }},
      {"menus inactive", [](MenuState& s) { s.menuActive = false; }},
      {"main window closed", [](MenuState& s) { s.mainWindowOpen = false; }},
      {"main window hidden", [](MenuState& s) { s.mainWindowVisible = false; }},
      {"backup running", [](MenuState& s) { s.readBackupReady = false; }},
      {"backup viewer shown", [](MenuState& s) { s.backUpCheckWindowVisible = true; }},
      {"built-in profile selected", [](MenuState& s) { s.selectedProfileRow = 0; }},
      {"no selection", [](MenuState& s) { s.selectedProfileRow = -1; }},
      {"no meter", [](MenuState& s) { s.meterAttached = [] { return false; }; }},
      {"transfer not ready", [](MenuState& s) { s.transferEnabled = [] { return false; }; }},
  };
  // Expected enabling per change, in the order above.
  struct Group {
    std::vector<int> tags;
    // The position is the index into changes, so both must keep the same order and length. For tag
    // 103, "YnnnYnYYYYn" has its last n at index 10, "transfer not ready", while index 9, "no
    // meter", leaves it enabled.
    std::string enabled;  // one letter per change: Y enabled, n disabled
  };
  const Group groups[] = {
      {{100, 101, 102, 105, 106, 107, 108, 110, 111, 112, 120, 123, 124}, "YnnnYYYYYYY"},
      {{103}, "YnnnYnYYYYn"},
      {{104, 121, 122}, "YnnnYnYYYnY"},
      {{125, 126}, "YnnYYYnYYYY"},
      {{140, 141}, "YnnYnYYnnYY"},
      {{0, 1, 99, 109, 113, 119, 127, 139, 142, 500}, "YYYYYYYYYYY"},
  };
  for (const Group& group : groups) {
    for (int tag : group.tags) {
      for (std::size_t i = 0; i < std::size(changes); ++i) {
        SCOPED_TRACE("tag " + std::to_string(tag) + ", " + changes[i].what);
        // A fresh state for each case keeps one change from leaking into the next.
        MenuState s = openState();
        changes[i].apply(s);
        EXPECT_EQ(app::isEnabled(tag, s), group.enabled[i] == 'Y');
      }
    }
  }
}

TEST(MenuValidation, MeterAndTransferChecksRunOnlyWhileTheMainWindowIsOpen) {
  int meterAsked = 0, transferAsked = 0;
  MenuState s = openState();
  s.meterAttached = [&] { return ++meterAsked, true; };
  s.transferEnabled = [&] { return ++transferAsked, true; };
  s.mainWindowOpen = false;
  for (int tag : {103, 104, 121, 122}) EXPECT_FALSE(app::isEnabled(tag, s));
  EXPECT_EQ(meterAsked, 0);
  EXPECT_EQ(transferAsked, 0);
  s.mainWindowOpen = true;
  EXPECT_TRUE(app::isEnabled(104, s));
  EXPECT_TRUE(app::isEnabled(103, s));
  // Two calls were made but each counter stands at 1: tag 104 asks only for the meter and 103 only
  // for the transfer. Had 103 asked for both, meterAsked would be 2.
  EXPECT_EQ(meterAsked, 1);
  EXPECT_EQ(transferAsked, 1);
}

TEST(MenuValidation, MissingChecksCountAsNo) {
  MenuState s;
  s.selectedProfileRow = 1;
  EXPECT_FALSE(app::isEnabled(103, s));
  EXPECT_FALSE(app::isEnabled(104, s));
  // Tag 100 needs neither callback, so it shows that the unset checks, not some other default,
  // disabled the two above.
  EXPECT_TRUE(app::isEnabled(100, s));
}
