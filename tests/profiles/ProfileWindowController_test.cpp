// The frame every profile window shares, through a window of the test's own: closing asks
// the window first, stores its frame and settings and returns to the main window unless the
// window says otherwise; a choice loads only in the window that posted it.
#include "profiles/ProfileWindowController.h"

#include "ProfileWindowTesting.h"

#include "app/MainWindowController.h"
#include "profiles/EditProfileWindowController.h"
#include "profiles/ReferencePluralityWindowController.h"
#include "profiles/ReferenceSingleWindowController.h"
#include "platform/NotificationCenter.h"

#include <QComboBox>
#include <QVBoxLayout>

#include <fstream>

using namespace profiletest;

namespace {

// The smallest window that the shared frame can run: one profile pop-up, with public switches in
// place of the decisions a real window would take. It overrides the hooks that the base class
// calls on loading, on closing and on storing the settings.
class SampleWindow final : public ProfileWindowController {
public:
  explicit SampleWindow(Options options)
      : ProfileWindowController({"SampleWinFrame", "SampleWinSettings"}, options) {
    auto widget = std::make_unique<QWidget>();
    // The widget owns the pop-up, and moving the unique_ptr into adoptWindow does not move the
    // widget, so this raw pointer stays valid as long as the window has its widget.
    popup = new QComboBox(widget.get());
    adoptWindow(std::move(widget));
    observeSelection();
    fillProfiles(*popup, {"00132", false, short(0)});
  }
  void initialWindow() override {}
  void choose(int index) {
    popup->setCurrentIndex(index);
    if (auto entry = profile_windows::chosenEntry(*popup)) {
      // The path is set before the post because selectionDidEnd reads it, and the tests expect the
      // load to be done when choose returns. An item without an entry posts nothing.
      path = entry->path;
      postSelection();
    }
  }

  QComboBox* popup = nullptr;
  QString path;
  int loads = 0;
  bool mayClose = true;
  bool backToMain = true;
  VKRLib_BrivantPatchParameter profile;

private:
  void selectionDidEnd() override {
    ++loads;
    loadProfile(path, profile);
  }
  // The selected index shows that live state is stored; the fixed 7 shows that the list is kept
  // whole and in order.
  std::vector<int> windowSettings() const override { return {popup->currentIndex(), 7}; }
  bool windowShouldClose() override { return mayClose; }
  bool returnsToMainWindow() const override { return backToMain; }
};

class ProfileWindowFrame : public ProfileWindowFixture {};

}  // namespace

// Runs three closes: one the window refuses, one that closes without going back to the main
// window, and one through the close box that does go back.
TEST_F(ProfileWindowFrame, ClosingAsksStoresAndReturnsToTheMainWindow) {
  add("Measured.PPF");
  int shown = 0;
  // The token is kept in a local so that the observer stays registered for the whole test. It is
  // declared after the counter and is therefore destroyed before it.
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      app::notifications::kShowMainWindow, [&](const platform::Notification&) { ++shown; });
  SampleWindow w(options());
  w.showWindow();
  w.choose(1);
  w.mayClose = false;
  w.returnAction();
  EXPECT_TRUE(w.window()->isVisible());
  EXPECT_EQ(shown, 0);
  // A refused close must leave no trace, so the settings are not stored either.
  EXPECT_FALSE(_preferences->arrayForKey("SampleWinSettings"));

  w.mayClose = true;
  w.backToMain = false;
  w.returnAction();
  EXPECT_FALSE(w.window()->isVisible());
  EXPECT_EQ(shown, 0);
  // The 1 is the item chosen above. The frame is stored next to the settings as four numbers, even
  // though this close does not return to the main window.
  EXPECT_EQ(*_preferences->arrayForKey("SampleWinSettings"), (platform::Preferences::Array{1, 7}));
  EXPECT_EQ(_preferences->arrayForKey("SampleWinFrame")->size(), 4u);

  w.showWindow();
  w.backToMain = true;
  // The window's own close box takes the same way as returnAction, so the main window is asked for
  // once.
  w.window()->close();
  EXPECT_EQ(shown, 1);
}

TEST_F(ProfileWindowFrame, AChoiceLoadsOnlyInItsOwnWindow) {
  add("Measured.PPF");
  // Both windows observe selections at the same time, so a post from one could reach the other.
  // Only the sender may load, or a choice here would make the second window reload its own path.
  SampleWindow a(options()), b(options());
  a.choose(1);
  EXPECT_EQ(a.loads, 1);
  EXPECT_EQ(b.loads, 0);
  int elements = 0;
  // The element count shows that the file's contents arrived in the profile, not merely that the
  // hook was called.
  a.profile.GetElementCount(&elements);
  EXPECT_EQ(elements, 2);
  // Item 0 posts nothing.
  b.choose(0);
  EXPECT_EQ(a.loads + b.loads, 1);
}

TEST_F(ProfileWindowFrame, HelpOpensTheGuideOrSaysItIsMissing) {
  // The callback refers to this list, so it is declared before the window that holds the callback.
  std::vector<QUrl> opened;
  auto o = options();
  // The comma operator records the URL and then returns true, which tells the window that opening
  // worked.
  o.openUrl = [&](const QUrl& url) { return opened.push_back(url), true; };
  SampleWindow w(o);
  w.showHelpPDF();
  EXPECT_EQ(alertMessages(), std::vector<std::string>{"10009"});
  EXPECT_TRUE(opened.empty());
  { std::ofstream(_dir / "bundle/Resources/Velmora_Guide.pdf") << "%PDF-1.4"; }
  // The same window finds the guide now, so the file is looked up at each call and not once at
  // construction.
  w.showHelpPDF();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].toLocalFile().toStdString(),
            (_dir / "bundle/Resources/Velmora_Guide.pdf").string());
}

// Some ISO speeds are written like message IDs ("20000" is the error title's): the ISO items
// are put in after the window's texts were looked up, so they stay numbers.
TEST_F(ProfileWindowFixture, ISOItemsStayNumbersInEveryProfileWindow) {
  // The strings are installed before the windows are built, since their texts are looked up during
  // construction. If the ISO items went through that lookup, the speed 20000 would turn into
  // "Error".
  const InstalledStrings strings({{"20000", "Error"}, {"10000", "Ten thousand"}});
  const ReferenceSingleWindowController single(options());
  const ReferencePluralityWindowController plurality(options());
  const EditProfileWindowController editor(options(), {});
  struct Case {
    QWidget* window;
    const char* popup;
  };
  const Case cases[] = {{single.window(), "_isoPopUpButton"},
                        {plurality.window(), "_isoCPopUpButton"},
                        {plurality.window(), "_isoI3PopUpButton"},
                        {editor.window(), "_isoPopUpButton"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.popup);
    const auto* popup = c.window->findChild<QComboBox*>(c.popup);
    ASSERT_NE(popup, nullptr);
    // findText gives -1 for a missing item, so any index from 0 up means that the speed is there
    // under its number.
    EXPECT_GE(popup->findText("20000"), 0);
    EXPECT_GE(popup->findText("10000"), 0);
    EXPECT_EQ(popup->findText("Error"), -1);
  }
}
