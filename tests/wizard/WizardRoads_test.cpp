// The roads by which the main window opens the wizard and the exposure-range sheet: the
// wizard's and the sheet's real factories on the real main window.
#include "wizard/ExposureRangeSettingWindowController.h"
#include "wizard/SimpleProfileWindowController.h"
#include "wizard/WizardWindows.h"

#include "WizardTesting.h"
#include "ui_SimpleProfileWindow.h"

#include "TestProfiles.h"
#include "app/MainWindowController.h"
#include "platform/Bundle.h"
#include "platform/HidManager.h"
#include "platform/MainThread.h"
#include "platform/qt/QtMainThread.h"
#include "suite/SuitePaths.h"

#include <QAction>
#include <QDialog>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>

#include <chrono>
#include <fstream>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Answers the modify road with a fixed name in place of a user's choice: the list and mode calls
// do nothing, and the dialog is a member, so window() stays valid exactly as long as the picker.
struct NamedPicker : app::ProfileSelectSheetService {
  explicit NamedPicker(QString name) : name(std::move(name)) {}
  void loadWindow() override {}
  void addDefault(bool) override {}
  void addProfileMakeMode(bool) override {}
  void setProfileMakeMode(int) override {}
  void setInformationText(const QString&) override {}
  void createProfileList() override {}
  QDialog* window() override { return &dialog; }
  QString profileName() const override { return name; }
  QString name;
  QDialog dialog;
};

class WizardRoads : public ::testing::Test, public wizardtest::WizardFixture {
protected:
  // The main thread and the bundle folder are installed before the controller is built. The
  // wizard's factories are then added to the set the controller already has, and that set is
  // handed back before awakeFromNib().
  void SetUp() override {
    platform::MainThread::install(&_mainThread);
    platform::Bundle::setMainFolder(_bundle.path());
    fs::create_directories(_bundle / "Resources");
    fs::create_directories(_devices.path());
    fs::create_directories(suite::profileLibraryFolder());
    app::MainWindowController::Options options;
    options.stream.deviceFolder = _devices.path();
    options.splashTime = 10ms;
    // Counts the quit instead of ending the process, so a test can go on after requestTerminate().
    options.terminate = [this] { ++_terminated; };
    _controller = std::make_unique<app::MainWindowController>(_hid, options);
    app::ProfileWindowFactories factories = _controller->profileWindowFactories();
    wizard::addWizardWindows(*_controller, factories, &_preferences);
    _controller->setProfileWindowFactories(std::move(factories));
    _controller->awakeFromNib();
  }
  // The controller goes first and its deferred deletes are run while the main thread is still
  // installed. A test may already have reset the controller; the second reset does nothing.
  void TearDown() override {
    _controller.reset();
    wizardtest::flushDeferredDeletes();
    platform::Bundle::setMainFolder({});
    platform::MainThread::install(nullptr);
  }
  // Null when no wizard is open, which the tests use to tell that a road opened nothing.
  SimpleProfileWindowController* wizard() {
    return dynamic_cast<SimpleProfileWindowController*>(_controller->simpleProfileWindow());
  }

  vkr_test::TempXdgHome _home;
  vkr_test::TempDir _bundle{"velmora-bundle"};
  vkr_test::TempDir _devices{"velmora-dev"};
  platform::QtMainThread _mainThread;
  // Declared before the controller that is built on it, so it is also destroyed after it.
  platform::InProcessHidManager _hid;
  std::unique_ptr<app::MainWindowController> _controller;
  int _terminated = 0;
};

}  // namespace

TEST_F(WizardRoads, MakeRoadOpensANewWizardAndItsCloseReleasesItOnlyAfterTheCloseReturned) {
  for (bool quick : {true, false}) {
    SCOPED_TRACE(quick);
    quick ? _controller->makeSimpleModeAction() : _controller->makeAdvanceModeAction();
    // A QPointer turns null when its object is destroyed, so it shows below exactly when the
    // wizard is released.
    QPointer<SimpleProfileWindowController> opened = wizard();
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->quickMode(), quick);
    EXPECT_TRUE(opened->window()->isVisible());
    EXPECT_FALSE(_controller->window()->isVisible());
    EXPECT_EQ(opened->operatioMode(), 1);
    // The wizard joins the registry on opening, before anything is entered in it.
    ASSERT_EQ(_controller->unsavedWork().holders().size(), 1u);

    QTest::mouseClick(opened->ui()._cancelButton, Qt::LeftButton);
    // Released from inside its own close: it is still there when the close has returned.
    ASSERT_TRUE(opened);
    EXPECT_FALSE(opened->window()->isVisible());
    EXPECT_TRUE(_controller->window()->isVisible());
    EXPECT_EQ(_controller->simpleProfileWindow(), nullptr);
    EXPECT_TRUE(_controller->unsavedWork().holders().empty());
    // Runs the deletion the close has only queued; deleting at once would destroy the wizard while
    // its own button's click is still being handled.
    wizardtest::flushDeferredDeletes();
    EXPECT_FALSE(opened);
  }
  // Closing stores the window's frame as an array. This is checked after both rounds, so it
  // doesn't tell which mode wrote it.
  EXPECT_TRUE(_preferences.arrayForKey(SimpleProfileWindowController::kFrameKey));
}

TEST_F(WizardRoads, ModifyRoadOpensTheWizardOnTheChosenLibraryProfile) {
  ASSERT_TRUE(vkr_test::writeTestProfile(suite::profileLibraryFolder() / "Studio.ppf"));
  auto* picker = new NamedPicker("studio");
  picker->setParent(_controller.get());
  // Calls the sheet's end handler directly, so no selection sheet has to be shown. The picked
  // "studio" finds "Studio.ppf" whatever the case, and the wizard takes its name from the file,
  // hence "Studio" below.
  _controller->didEndSelectPatchParamSheetForModify(1, picker);
  SimpleProfileWindowController* opened = wizard();
  ASSERT_NE(opened, nullptr);
  EXPECT_FALSE(opened->quickMode());
  EXPECT_EQ(opened->addProfileName(), "Studio");
  EXPECT_EQ(opened->window()->windowTitle(), "03001 Studio");
  int elements = 0;
  opened->patchParam().GetElementCount(&elements);
  EXPECT_EQ(elements, 2);
  EXPECT_TRUE(alertIds().empty());
  // Closes the first wizard, so that a null wizard() further down speaks for the broken profile
  // alone.
  opened->cancelAction();
  wizardtest::flushDeferredDeletes();

  { std::ofstream(suite::profileLibraryFolder() / "broken.PPF") << "not a profile"; }
  auto* second = new NamedPicker("broken");
  second->setParent(_controller.get());
  // An unreadable profile ends in an alert with the main window still shown, not in an empty
  // wizard.
  _controller->didEndSelectPatchParamSheetForModify(1, second);
  EXPECT_EQ(wizard(), nullptr);
  EXPECT_EQ(lastAlert(), "10015");
  EXPECT_TRUE(_controller->window()->isVisible());
}

TEST_F(WizardRoads, RangeSettingMenuItemOpensTheSheetWhichEndsItself) {
  QAction* item = _controller->menuItem("_kRangeSettingMenuItem");
  ASSERT_NE(item, nullptr);
  // The enabled state is brought up to date first, because triggering a disabled QAction does
  // nothing.
  _controller->refreshMenuItems();
  ASSERT_TRUE(item->isEnabled());
  item->trigger();
  QDialog* sheet = nullptr;
  // Nothing returns the sheet, so it is looked up by object name. A dialog with a parent is still
  // a top-level widget, and the visibility test passes over a hidden one.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == "ExposureRangeSettingWindow" && w->isVisible())
      sheet = qobject_cast<QDialog*>(w);
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->parentWidget(), _controller->window()) << "a sheet on the main window";
  EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
  EXPECT_FALSE(_controller->menuActive());
  QPointer<QDialog> kept = sheet;
  QTest::mouseClick(sheet->findChild<QPushButton*>("_kReturnButton"), Qt::LeftButton);
  // The menu is active again as soon as the click returns, before the sheet itself is deleted.
  EXPECT_TRUE(_controller->menuActive());
  wizardtest::flushDeferredDeletes();
  EXPECT_FALSE(kept) << "the sheet's controller went, and its window with it";
}

TEST_F(WizardRoads, AQuitWithTheWizardOpenAndNothingToSaveGoesOnAndLeavesNothingBehind) {
  _controller->makeAdvanceModeAction();
  ASSERT_NE(wizard(), nullptr);
  EXPECT_FALSE(wizard()->hasUnsavedWork());
  // With no unsaved work the quit asks nothing and calls the terminate option once. The reset that
  // ends the test has no expectation after it: it passes by getting through the destruction with
  // the wizard still open.
  _controller->requestTerminate();
  EXPECT_EQ(_terminated, 1);
  EXPECT_TRUE(alertIds().empty());
  // The main window goes with the wizard still open and joined to its registry.
  _controller.reset();
}
