/*
 * Checks the helpers shared by the profile windows: listing the library's files for a pop-up,
 * filling and reading that pop-up, and turning numbers and ISO speeds into texts. A
 * ProfileListRule decides which files become entries, fillProfilePopup puts them behind an item
 * zero, and chosenEntry leads from the selection back to the file. The list tests work on the
 * fixture's library folder, the number tests on the default locale.
 */
#include "profiles/ProfileWindowCommon.h"

#include "ProfileWindowTesting.h"

#include <QComboBox>

using namespace profiletest;
using namespace profile_windows;

namespace {

class ProfileLists : public ProfileWindowFixture {};

}  // namespace

// Names are compared without regard to case, so Twice.ppf and twice.PPF share one item. The entry
// keeps the spelling found on disk, because a path with the other spelling would not open on a
// case-sensitive file system.
TEST_F(ProfileLists, KeepEachFilesRealNameAndOneItemPerName) {
  add("lower.ppf");
  add("Twice.ppf");
  add("twice.PPF");
  add("Upper.PPF");
  const auto entries = profileListEntries(ProfileLibrary(_dir / "lib"), {"-----", false, short(0)});
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].title, "lower");
  EXPECT_EQ(entries[0].path.toStdString(), (_dir / "lib/lower.ppf").string());
  EXPECT_EQ(entries[1].title, "Twice");
  EXPECT_EQ(entries[1].path.toStdString(), (_dir / "lib/Twice.ppf").string());
  EXPECT_EQ(entries[2].path.toStdString(), (_dir / "lib/Upper.PPF").string());
  for (const auto& entry : entries) {
    VKRLib_BrivantPatchParameter profile;
    EXPECT_EQ(readProfileFile(entry.path, profile), 0) << entry.path.toStdString();
  }
}

// A rule names item zero, says whether the built-in profile leads the list, and gives the class
// wanted, where nullopt takes every class. A file named like item zero is left out, so "00132"
// appears just under the "-----" rule. The version 2 file, the mixed-case extension and the folder
// are in no list.
TEST_F(ProfileLists, FollowTheWindowsRule) {
  add("Measured.PPF");
  add("Typed.PPF", {.profileClass = 1});
  add("Older.PPF", {.version = 2});
  add("Mixed.Ppf");
  add("00132.PPF");
  add("-----.PPF");
  fs::create_directories(_dir / "lib/Folder.PPF");
  struct Case {
    ProfileListRule rule;
    QStringList titles;
  };
  const Case cases[] = {
      {{"00132", true, short(0)}, {"CAMERA_DEFAULT", "-----", "Measured"}},
      {{"-----", true, std::nullopt}, {"CAMERA_DEFAULT", "00132", "Measured", "Typed"}},
      {{"00132", false, short(0)}, {"-----", "Measured"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rule.itemZero.toStdString());
    QComboBox popup;
    fillProfilePopup(popup, c.rule.itemZero,
                     profileListEntries(ProfileLibrary(_dir / "lib"), c.rule));
    EXPECT_EQ(titles(popup), QStringList{c.rule.itemZero} + c.titles);
    EXPECT_EQ(popup.currentIndex(), 0);
    // Item zero has no entry behind it. Item 1 is the built-in profile exactly when the rule lists
    // it.
    EXPECT_FALSE(chosenEntry(popup));
    popup.setCurrentIndex(1);
    ASSERT_TRUE(chosenEntry(popup));
    EXPECT_EQ(chosenEntry(popup)->builtIn, c.rule.listBuiltIn);
  }
}

TEST_F(ProfileLists, WithoutALibraryHoldTheBuiltInProfileAlone) {
  // A missing folder counts as an empty library and not as an error; the built-in profile comes
  // from the bundle and stays available.
  fs::remove_all(_dir / "lib");
  QComboBox popup;
  fillProfilePopup(popup, "None",
                   profileListEntries(ProfileLibrary(_dir / "lib"), {"None", true, 0}));
  EXPECT_EQ(titles(popup), (QStringList{"None", "CAMERA_DEFAULT"}));
  popup.setCurrentIndex(1);
  EXPECT_EQ(chosenEntry(popup)->path.toStdString(),
            (_dir / "bundle/Resources/CAMERA_DEFAULT.PPF").string());
}

// The two formats treat small values differently. signedValueText takes the sign from the rounded
// number, so -0.04 is "0.0", while indicatorText takes it from the value itself and gives
// "-0.0EV"; there only an exact zero has no sign.
TEST(ProfileWindowNumbers, ShowTenthsWithTheSignAsDisplayed) {
  struct Case {
    double value;
    const char* signedText;
    const char* indicator;
  };
  const Case cases[] = {
      {-0.04, "0.0", "-0.0EV"}, {0.04, "0.0", "+0.0EV"}, {0.3, "+0.3", "+0.3EV"},
      {-2.5, "-2.5", "-2.5EV"}, {3.1, "+3.1", "+3.1EV"}, {0.0, "0.0", "0.0EV"},
  };
  for (bool comma : {false, true}) {
    QLocale::setDefault(localeFor(comma));
    for (const auto& c : cases) {
      SCOPED_TRACE(std::to_string(c.value) + (comma ? " comma" : " point"));
      EXPECT_EQ(signedValueText(c.value), inLocale(c.signedText, comma));
      EXPECT_EQ(indicatorText(c.value), inLocale(c.indicator, comma));
    }
    EXPECT_EQ(levelText(120.4), "120");
    // -1.25 is exactly halfway between two tenths and shows as -1.2, not -1.3.
    EXPECT_EQ(deltaText(-1.25), inLocale("-1.2", comma));
  }
  QLocale::setDefault(QLocale::c());
}

TEST(ProfileWindowIso, TitlesAreTheSixtySevenSpeeds) {
  const QStringList speeds = isoSpeedTitles();
  ASSERT_EQ(speeds.size(), 67);
  EXPECT_EQ(speeds.front(), "3");
  EXPECT_EQ(speeds.back(), "13107200");
  EXPECT_TRUE(speeds.contains("100"));
  QComboBox popup;
  fillIsoPopup(popup, true);
  EXPECT_EQ(popup.itemText(0), "-----");
  // The "-----" item reads as ISO 0, meaning that no speed is chosen. It is the one item added to
  // the 67 speeds, hence 68.
  EXPECT_EQ(isoOfTitle(popup.itemText(0)), 0);
  EXPECT_EQ(popup.count(), 68);
}
