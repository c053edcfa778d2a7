// The manual-entry window and the profile editor opened from the main window: the modify road
// through the real picker, and a quit while a window holds unsaved changes.
#include "profiles/EditProfileWindowController.h"
#include "profiles/ManualModeWindowController.h"

#include "app/MainWindowController.h"
#include "library/ProfileListSheet.h"
#include "platform/Alert.h"
#include "platform/Bundle.h"
#include "platform/HidManager.h"
#include "platform/MainThread.h"
#include "platform/RecordingAlert.h"
#include "platform/qt/QtMainThread.h"
#include "profiles/ProfileWindowCommon.h"
#include "suite/SuitePaths.h"

#include "TempDir.h"
#include "TestProfiles.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The fixture replaces process-wide services (main thread, alert, bundle folder) and counts
// terminations instead of ending the process, so a test can go on after a quit and look at what it
// left behind.
class ManualFromMainWindow : public ::testing::Test {
protected:
  void SetUp() override {
    platform::MainThread::install(&mainThread);
    platform::Alert::install(&alert);
    platform::Bundle::setMainFolder(bundle.path());
    fs::create_directories(bundle / "Resources");
    fs::create_directories(devices.path());
  }
  // A main window of its own for each case: one that has quit does not quit again.
  void make() {
    // Pending deletions are flushed before the old controller goes, the same order as in TearDown.
    // This matters when a test calls make() several times.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    controller.reset();
    app::MainWindowController::Options options;
    options.stream.deviceFolder = devices.path();
    options.splashTime = 50ms;
    options.quitWait.duration = 30ms;
    options.quitWait.step = 10ms;
    options.terminate = [this] { ++terminated; };
    controller = std::make_unique<app::MainWindowController>(hid, options);
    // The existing set of factories is copied and two entries are replaced, so the others stay as
    // the controller had them.
    app::ProfileWindowFactories factories = controller->profileWindowFactories();
    factories.manualModeWindow = [this] {
      ManualModeWindowController::Options manual;
      manual.libraryFolder = suite::profileLibraryFolder();
      // The window reports to the unsaved-work record of the main controller, which is how a quit
      // can find out about edits made in another window.
      manual.unsavedWork = &controller->unsavedWork();
      // The quit goes through the main controller, not straight to the counter, so the question
      // about unsaved changes comes first. The lambda reads the controller member when it is
      // called.
      manual.terminate = [this] { controller->requestTerminate(); };
      manual.beep = [] {};
      return new ManualModeWindowController(std::move(manual));
    };
    factories.editProfileWindow = [this] {
      EditProfileWindowController::Options edit;
      edit.libraryFolder = suite::profileLibraryFolder();
      EditProfileWindowController::Hooks hooks;
      hooks.unsavedWork = &controller->unsavedWork();
      hooks.terminate = [this] { controller->requestTerminate(); };
      return new EditProfileWindowController(std::move(edit), std::move(hooks));
    };
    controller->setProfileWindowFactories(std::move(factories));
    controller->awakeFromNib();
  }
  void TearDown() override {
    // The released picker goes before the main window that holds its sheet.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    controller.reset();
    platform::Bundle::setMainFolder({});
    platform::Alert::install(nullptr);
    platform::MainThread::install(nullptr);
  }
  // Picks the profile in the picker sheet the modify road opened.
  static void pick(const QString& name) {
    ProfileListSheet* sheet = nullptr;
    // The sheet is looked up among the visible top-level widgets, since the controller call that
    // opened it hands back no pointer. Hidden sheets are passed over.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* s = qobject_cast<ProfileListSheet*>(w); s && s->isVisible()) sheet = s;
    ASSERT_NE(sheet, nullptr);
    QAbstractItemModel* model = sheet->profileTable()->model();
    for (int row = 0; row < model->rowCount(); ++row) {
      if (model->index(row, 0).data().toString() == name) sheet->profileTable()->selectRow(row);
    }
    // Selecting a row has to carry its name into the field. If no row matched, this stops the
    // helper before the sheet is accepted with a wrong choice.
    ASSERT_EQ(sheet->nameField()->text(), name);
    sheet->done(1);
  }
  // Ctrl+Q typed in the window the user is in (the main window is hidden meanwhile).
  static void typeQuit(QWidget* window) {
    QApplication::setActiveWindow(window);
    // Shortcuts are delivered to the active window, so the key is held back until activation has
    // really happened.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier);
  }
  // Gives null when no manual window exists or when it is of another type, so callers check the
  // result before use.
  ManualModeWindowController* manual() const {
    return dynamic_cast<ManualModeWindowController*>(controller->manualModeWindow());
  }

  vkr_test::TempXdgHome home;
  vkr_test::TempDir bundle{"velmora-bundle"};
  vkr_test::TempDir devices{"velmora-dev"};
  platform::QtMainThread mainThread;
  platform::RecordingAlert alert;
  platform::InProcessHidManager hid;
  // Declared after the services above, so it is destroyed before them even if TearDown has not
  // released it.
  std::unique_ptr<app::MainWindowController> controller;
  int terminated = 0;
};

}  // namespace

TEST_F(ManualFromMainWindow, ModifyOpensTheProfileAndAQuitAsksAboutItsChanges) {
  struct Case {
    int answer;  // "00010" save, "00011" stay, "03025" discard
    bool quits;
    float savedCpm;
  };
  // With the edit from -3.3 to -4, answer 1 keeps the window open and the file at -3.3, answer 2
  // quits with -3.3 still on disk, and answer 0 quits with -4 written.
  for (const Case c : {Case{1, false, -3.3f}, Case{2, true, -3.3f}, Case{0, true, -4.0f}}) {
    SCOPED_TRACE(c.answer);
    // The fixture lives through all three rounds, so the count starts again for each one.
    terminated = 0;
    make();
    fs::create_directories(suite::profileLibraryFolder());
    const fs::path file = suite::profileLibraryFolder() / "hand.ppf";
    // The profile is written anew each round, so each one starts from the same -3.3.
    ASSERT_TRUE(vkr_test::writeTestProfile(file, {.profileClass = 1}));
    controller->addProfileForManualModeAction();
    pick("hand");
    ManualModeWindowController* w = manual();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->window()->isVisible());
    EXPECT_FALSE(controller->window()->isVisible());
    EXPECT_EQ(w->savePath().toStdString(), file.string());
    EXPECT_EQ(w->listData()[15].getDataText(1), "-3.3");

    w->tableView()->selectRow(15);
    ASSERT_TRUE(w->setObjectValue(15, 2, "-4"));
    // The answer must be in place before the key press, because the question is asked and answered
    // while the quit is handled.
    alert.setAnswer(c.answer);
    typeQuit(w->window());
    // Requests from earlier rounds may still be in the list, so the message is checked on the
    // latest one; the test for an empty list keeps back() valid.
    ASSERT_FALSE(alert.requests().empty());
    EXPECT_EQ(alert.requests().back().messageId, "03041");
    EXPECT_EQ(terminated, c.quits ? 1 : 0);
    EXPECT_EQ(w->window()->isVisible(), !c.quits);
    VKRLib_BrivantPatchParameter saved;
    // The file is read back from disk, so the check covers what was really stored and not what the
    // window still shows.
    ASSERT_EQ(profile_windows::readProfileFile(QString::fromStdString(file.string()), saved), 0);
    VKRLib_Vector2 cpm, drm, drp, cpp;
    double centre = 0;
    ASSERT_EQ(saved.GetExpMeterValue(profile_windows::identifierFor(0, 100), 0, &cpm, &drm, &drp,
                                     &cpp, &centre),
              0);
    EXPECT_FLOAT_EQ(float(cpm.x), c.savedCpm);
    // A save must go to the lower-case file that was opened, without leaving a second one beside
    // it that differs in the case of its extension.
    EXPECT_FALSE(fs::exists(suite::profileLibraryFolder() / "hand.PPF"));
    if (!c.quits) {
      // Closed later without a quit pending, the window returns to the main window.
      alert.setAnswer(2);
      // The edit is still unsaved after the stay answer, so closing needs answer 2 to discard it.
      // The count staying at 0 shows that the earlier quit was dropped and not merely postponed.
      QTest::mouseClick(w->cancelButton(), Qt::LeftButton);
      EXPECT_EQ(terminated, 0);
      EXPECT_TRUE(controller->window()->isVisible());
    }
  }
}

TEST_F(ManualFromMainWindow, AQuitWithUnsavedEditsInTheEditorAsksThere) {
  make();
  fs::create_directories(suite::profileLibraryFolder());
  ASSERT_TRUE(vkr_test::writeTestProfile(suite::profileLibraryFolder() / "Studio.PPF",
                                         {.shutters = {21, 24, 27, 30, 33, 36, 39, 42, 45}}));
  controller->changeProfoleAction();
  EditProfileWindowController* editor = nullptr;
  // The editor is found as a QObject child of the main controller, so this search relies on that
  // parentage.
  for (QObject* child : controller->children())
    if (auto* e = dynamic_cast<EditProfileWindowController*>(child)) editor = e;
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(editor->window()->isVisible());
  EXPECT_FALSE(controller->window()->isVisible());
  editor->profilePopUpButton()->setCurrentIndex(1);
  // The selection handler is called directly after the index is set from code.
  editor->selectProfile();
  QLineEdit* cpm = editor->deltaField(views::Marker::CPM);
  // The old text is selected first so that the typed value replaces it; Return then commits the
  // edit.
  cpm->selectAll();
  QTest::keyClicks(cpm, "-3.6");
  QTest::keyClick(cpm, Qt::Key_Return);
  // The edit must count as a change, or the quit below would have nothing to ask about.
  ASSERT_TRUE(editor->isProfileChanged());
  typeQuit(editor->window());
  // The quit waits for the editor's own confirmation window instead of the shared alert: the count
  // is still 0 while it is open and becomes 1 once discard is clicked.
  EXPECT_EQ(terminated, 0);
  ASSERT_TRUE(editor->confirmationWindow()->isVisible());
  QTest::mouseClick(editor->confirmationButton(EditProfileWindowController::kDiscard),
                    Qt::LeftButton);
  EXPECT_EQ(terminated, 1);
  EXPECT_FALSE(editor->window()->isVisible());
}
