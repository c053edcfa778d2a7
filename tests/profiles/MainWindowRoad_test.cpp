// The comparison windows as the main window opens them from its view road: made at the first
// opening and kept, reset on every later one, and the main window back when they close.
#include "app/MainWindowController.h"
#include "profiles/ReferencePluralityWindowController.h"
#include "profiles/ReferenceSingleWindowController.h"
#include "ui_ReferencePluralityWindow.h"
#include "ui_ReferenceSingleWindow.h"

#include "ProfileWindowTesting.h"

#include "platform/HidManager.h"
#include "platform/MainThread.h"
#include "platform/qt/QtMainThread.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QMainWindow>
#include <QPushButton>

using namespace profiletest;
using namespace std::chrono_literals;

namespace {

// The fixture drives a real main window controller, while its own factories build the two
// comparison windows so that each construction can be counted.
class MainWindowRoad : public ProfileWindowFixture {
protected:
  void SetUp() override {
    ProfileWindowFixture::SetUp();
    // The main thread is installed before the controller is built and stays installed until the
    // controller is gone.
    platform::MainThread::install(&_mainThread);
    add("Measured.PPF");
    fs::create_directories(_dir / "dev");
    app::MainWindowController::Options o;
    o.stream.deviceFolder = _dir / "dev";
    o.splashTime = 10ms;
    o.terminate = [] {};
    _main = std::make_unique<app::MainWindowController>(_hid, o);
    _main->awakeFromNib();
    app::ProfileWindowFactories factories;
    // The factory hands back a new window and keeps a plain pointer to it, so a test can inspect
    // the window. A second construction would raise _made to 2 and replace that pointer.
    factories.referenceSingleWindow = [this] {
      ++_made;
      return _single = new ReferenceSingleWindowController(options());
    };
    factories.referencePluralityWindow = [this] {
      ++_made;
      return _plural = new ReferencePluralityWindowController(options());
    };
    _main->setProfileWindowFactories(factories);
  }
  void TearDown() override {
    _main.reset();
    // No event loop runs here, so objects waiting on deleteLater are flushed by hand, after the
    // controller has gone and while the main thread is still installed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    platform::MainThread::install(nullptr);
    ProfileWindowFixture::TearDown();
  }
  void openFromTheViewRoad(const char* button) {
    _main->referenceProfileAction();
    auto* choice = _main->selectViewProfileModeSheet()->findChild<QPushButton*>(button);
    // A failed assertion leaves this helper but not the calling test, which is why the tests check
    // the window pointer themselves after the first opening.
    ASSERT_TRUE(choice && choice->isEnabled()) << button;
    QTest::mouseClick(choice, Qt::LeftButton);
  }

  platform::QtMainThread _mainThread;
  platform::InProcessHidManager _hid;
  std::unique_ptr<app::MainWindowController> _main;
  ReferenceSingleWindowController* _single = nullptr;
  ReferencePluralityWindowController* _plural = nullptr;
  int _made = 0;
};

}  // namespace

TEST_F(MainWindowRoad, SingleWindowIsKeptAndResetOnEveryLaterOpening) {
  openFromTheViewRoad("_singleModeButton");
  ASSERT_TRUE(_single);
  EXPECT_TRUE(_single->window()->isVisible());
  EXPECT_FALSE(_main->window()->isVisible());
  // These two choices move the window off its starting state, so the second opening has something
  // to reset: the profile goes back to index 0 and the ISO from 400 to 100.
  choose(*_single->ui()._profilePopUpButton, "Measured");
  choose(*_single->ui()._isoPopUpButton, "400");
  QTest::mouseClick(_single->ui()._returnMainButton, Qt::LeftButton);
  EXPECT_FALSE(_single->window()->isVisible());
  EXPECT_TRUE(_main->window()->isVisible());

  openFromTheViewRoad("_singleModeButton");
  EXPECT_EQ(_made, 1);
  EXPECT_TRUE(_single->window()->isVisible());
  EXPECT_EQ(_single->ui()._profilePopUpButton->currentIndex(), 0);
  EXPECT_EQ(_single->ui()._isoPopUpButton->currentText(), "100");
  EXPECT_FALSE(_single->ui()._graphView->isCurveShown(1));
}

TEST_F(MainWindowRoad, ComparisonWindowIsKeptAndResetOnEveryLaterOpening) {
  openFromTheViewRoad("_variousModeButton");
  ASSERT_TRUE(_plural);
  choose(*_plural->profilePopup(3), "Measured");
  ASSERT_TRUE(_plural->ui()._cameraProfileGraph->isCurveShown(3));
  // Here the window is closed directly instead of through a return button, and the main window
  // must come back all the same.
  _plural->window()->close();
  EXPECT_TRUE(_main->window()->isVisible());

  openFromTheViewRoad("_variousModeButton");
  EXPECT_EQ(_made, 1);
  EXPECT_EQ(_plural->profilePopup(3)->currentIndex(), 0);
  EXPECT_FALSE(_plural->ui()._cameraProfileGraph->isCurveShown(3));
  EXPECT_FALSE(_main->window()->isVisible());
}
