/*
 * Drives app::MainWindowController through its real Qt window, with fakes for the windows it
 * opens, the meter poller and the end of the program. The fixture installs the process-wide
 * services first, and make() then builds the controller and wakes it. The fakes write their calls
 * into one shared list, so a test can compare the order across objects, while the option callbacks
 * count quits, opened addresses and meter releases. Replacement windows hand control back by
 * posting showMainWindow, and objects given up by the controller go with the deferred deletes,
 * which the tests flush by hand.
 */
#include "app/MainWindowController.h"
#include "app/SplashWindow.h"

#include "TempDir.h"
#include "platform/Alert.h"
#include "platform/Bundle.h"
#include "platform/HidManager.h"
#include "platform/MainThread.h"
#include "platform/NotificationCenter.h"
#include "platform/RecordingAlert.h"
#include "platform/qt/QtMainThread.h"
#include "platform/qt/QtStrings.h"
#include "suite/BuildInfo.h"
#include "suite/SuitePaths.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>

#include <sys/stat.h>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Outside a running event loop processEvents() does not carry out deleteLater(), so those
// deletions are sent explicitly. The second call then handles whatever they posted.
void flushDeferredDeletes() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
}

// One list shared by the fakes of a test, so that calls to different objects keep their common
// order.
struct Calls {
  std::vector<std::string> list;
  void add(std::string call) { list.push_back(std::move(call)); }
};

// Records the calls in order. The status is what addProfireFilePathSet answers: 0 for a profile
// that could be read, -1 in the tests for one that could not.
struct FakeWizard : app::SimpleProfileWindowService {
  FakeWizard(Calls& c, int status) : calls(c), status(status) {}
  void setOpenQuickMode(bool quick) override { calls.add(quick ? "quick" : "advanced"); }
  int addProfireFilePathSet(const QString& path) override {
    calls.add("path " + path.toStdString());
    return status;
  }
  void loadWindow() override { calls.add("load"); }
  void retrieveWindowPosition() override { calls.add("position"); }
  void showWindow() override { calls.add("show"); }
  // Held by reference, so the list must outlive the fake; the fixture owns it and flushes the
  // deferred deletes while it still exists.
  Calls& calls;
  int status;
};

struct FakeReference : app::ReferenceWindowService {
  explicit FakeReference(Calls& c) : calls(c) {}
  void initialWindow() override { calls.add("initial"); }
  void showWindow() override { calls.add("show"); }
  Calls& calls;
};

// The dialog is made in the constructor, so window() is valid before loadWindow(), and it is
// deleted with the fake. A test ends the pick itself with done(1) to accept or done(0) to cancel;
// the picked name is fixed from the start.
struct FakePicker : app::ProfileSelectSheetService {
  FakePicker(Calls& c, QString name) : calls(c), name(std::move(name)) {
    dialog = new QDialog;
    dialog->setObjectName("FakePicker");
  }
  ~FakePicker() override { delete dialog; }
  void loadWindow() override { calls.add("picker load"); }
  void addDefault(bool d) override { calls.add(d ? "with default" : "no default"); }
  void addProfileMakeMode(bool m) override { calls.add(m ? "make mode" : "any mode"); }
  void setProfileMakeMode(int c) override { calls.add("class " + std::to_string(c)); }
  void setInformationText(const QString& t) override { calls.add("info " + t.toStdString()); }
  void createProfileList() override { calls.add("list"); }
  QDialog* window() override { return dialog; }
  QString profileName() const override { return name; }
  Calls& calls;
  QString name;
  QDialog* dialog;
};

// Claims unsaved work for as long as it is joined, and counts how often it is asked to settle it.
struct FakeUnsaved : app::UnsavedWorkHolder {
  bool hasUnsavedWork() const override { return true; }
  void doTerminateProcess() override { ++asked; }
  int asked = 0;
};

// A poller whose worker runs a meter operation on its own thread.
struct FakePolling : app::MeterPollingControl {
  void meterTimerStopRequest() override { events.push_back("stop polling"); }
  void meterTimerRestartRequest() override { events.push_back("restart polling"); }
  bool meterWriteRunning() const override { return writing; }
  void whenWorkerIdle(std::function<void()> done) override {
    // The thread stays joinable until the main thread has joined it, so a worker that has left its
    // loop but is not yet joined still counts as busy. With no worker the callback runs at once.
    if (!worker.joinable()) return done();
    idle = std::move(done);
  }
  void startWorker() {
    worker = std::thread([this] {
      while (!release) std::this_thread::yield();
      // A thread cannot join itself, so the join is posted to the main thread, which has to
      // process events for it to happen. The event is recorded before idle() runs, so whatever the
      // callback does comes after "worker joined" in the list.
      platform::MainThread::shared().post([this] {
        worker.join();
        events.push_back("worker joined");
        if (idle) idle();
      });
    });
  }
  std::vector<std::string> events;
  std::function<void()> idle;
  std::thread worker;
  // Set on the main thread and read in the worker's loop, hence atomic.
  std::atomic<bool> release{false};
  bool writing = false;
};

// Holds the services, fakes and recorders that the tests share. No controller exists until a test
// calls make(), which leaves room to prepare strings, files or the splash time first.
class MainWindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    platform::MainThread::install(&mainThread);
    platform::Alert::install(&alert);
    platform::Bundle::setMainFolder(bundle.path());
    fs::create_directories(bundle / "Resources");
    fs::create_directories(devices.path());
  }
  // The controller goes first, while the main thread, the alert and the bundle folder are still
  // installed. The objects it left for deferred deletion follow, and after that the global
  // pointers to fixture members are cleared, before those members are destroyed.
  void TearDown() override {
    controller.reset();
    flushDeferredDeletes();
    platform::Bundle::setMainFolder({});
    platform::Alert::install(nullptr);
    platform::Strings::install(nullptr);
    platform::MainThread::install(nullptr);
  }

  // The options are read when the controller is constructed, so a test that wants another
  // splashTime sets it before this call.
  app::MainWindowController& make() {
    app::MainWindowController::Options options;
    options.stream.deviceFolder = devices.path();
    options.splashTime = splashTime;
    options.quitWait.duration = 30ms;
    options.quitWait.step = 10ms;
    // Stores how many poller events had been seen at each release of the meter. A value of 2
    // therefore means that the stop request and the worker's join both came before it.
    options.quitWait.closeMeter = [this] { meterCloses.push_back(polling.events.size()); };
    // The wait's steps on a clock of the test's own, so that a busy machine, which makes a
    // step late, changes nothing in it.
    options.quitWait.now = [this] { return quitClock; };
    // Takes the place of real waiting: pending events run, then the clock moves on by exactly one
    // step. A 30 ms wait in 10 ms steps thus takes three turns, however long they last on the
    // machine.
    options.quitWait.runLoopFor = [this](std::chrono::milliseconds step) {
      QCoreApplication::processEvents();
      quitClock += step;
    };
    // The comma expression records the address and then answers true, so the controller takes it
    // as opened.
    options.openUrl = [this](const QUrl& url) { return opened.push_back(url), true; };
    // Counts instead of ending the process, so a test can look at the state after the quit.
    options.terminate = [this] { ++terminated; };
    controller = std::make_unique<app::MainWindowController>(hid, options);
    controller->awakeFromNib();
    return *controller;
  }
  QMainWindow& window() { return *controller->window(); }
  template <class T>
  T* child(const char* name) {
    // A missing widget is reported under its name and null is returned; the failure does not stop
    // the test by itself.
    T* found = window().findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  QPushButton* sheetButton(QDialog* sheet, const char* name) {
    auto* button = sheet->findChild<QPushButton*>(name);
    EXPECT_NE(button, nullptr) << name;
    return button;
  }
  bool menuEnabled(const char* name) { return controller->menuItem(name)->isEnabled(); }

  // Declared first, so the home folder exists before the members below are built and is removed
  // after them.
  vkr_test::TempXdgHome home;
  vkr_test::TempDir bundle{"velmora-bundle"};
  vkr_test::TempDir devices{"velmora-dev"};
  platform::QtMainThread mainThread;
  platform::RecordingAlert alert;
  platform::InProcessHidManager hid;
  std::unique_ptr<app::MainWindowController> controller;
  Calls calls;
  std::vector<QUrl> opened;
  std::vector<std::size_t> meterCloses;
  // Starts at the clock's epoch and moves just when runLoopFor is called.
  std::chrono::steady_clock::time_point quitClock;
  std::chrono::milliseconds splashTime = 50ms;
  FakePolling polling;
  int terminated = 0;
};

}  // namespace

TEST(MainWindowStart, ClassInitialisationMakesTheFoldersAndWritesOnlyTheConfigurationKeys) {
  vkr_test::TempXdgHome home;
  // A plain file occupies the place of the data folder; initialisation has to put a folder there,
  // or Profiles could not be made inside it.
  std::ofstream(home.dataHome() / "BRIVANT") << "not a folder";
  platform::Preferences preferences(suite::kVelmoraDomain, home.configHome() / "BRIVANT");
  app::MainWindowController::initialize(preferences,
                                        suite::ConfigurationValues::forThisBuild("/dl"));
  EXPECT_TRUE(fs::is_directory(home.dataHome() / "BRIVANT" / "Profiles"));
  const auto stored = preferences.persistentDomainForName(suite::kVelmoraDomain);
  EXPECT_EQ(stored.size(), 18u);
  // This key has a default but is not stored: it is absent from the written domain, yet reading it
  // gives 245.
  EXPECT_FALSE(stored.count("ClipingPointPSettings"));
  EXPECT_EQ(preferences.doubleForKey("ClipingPointPSettings"), 245.0);
  EXPECT_EQ(preferences.integerForKey("AdvancePatchISO"), 15);
  EXPECT_EQ(preferences.stringForKey("VkrSoftwareUpdateDate"), suite::buildDate());
  EXPECT_EQ(preferences.stringForKey("VkrFWDownloaderFullPath"),
            (home.dataHome() / "BRIVANT" / "Velmora" / "Velflash.app").string());
}

TEST(MainWindowStart, ClassInitialisationRewritesTheDomainOnlyWhenAKeyChanges) {
  vkr_test::TempXdgHome home;
  const fs::path folder = home.configHome() / "BRIVANT";
  platform::Preferences preferences(suite::kVelmoraDomain, folder);
  const auto values = suite::ConfigurationValues::forThisBuild("/dl");
  app::MainWindowController::initialize(preferences, values);
  const fs::path file = preferences.pathForDomain(suite::kVelmoraDomain);
  ASSERT_TRUE(fs::is_regular_file(file));
  // Inode and modification time in nanoseconds together show a rewrite, whether the file is
  // replaced by a new one or written in place.
  auto identity = [&] {
    struct stat st {};
    EXPECT_EQ(::stat(file.c_str(), &st), 0);
    return std::pair(st.st_ino, st.st_mtim.tv_nsec + st.st_mtim.tv_sec * 1000000000LL);
  };
  const auto first = identity();
  const auto before = preferences.persistentDomainForName(suite::kVelmoraDomain);
  // A start that finds every key in place leaves the file alone.
  app::MainWindowController::initialize(preferences, values);
  EXPECT_EQ(identity(), first);
  EXPECT_EQ(preferences.persistentDomainForName(suite::kVelmoraDomain), before);
  // A key the rules change (a switch stored as a string) is written back, the rest kept.
  ASSERT_TRUE(preferences.update(
      [](platform::Preferences::Dictionary& d) { d["VkrUpdateNotificationSettings"] = "0"; }));
  // Taken after the test's own change, so a later difference can come from initialize() alone.
  const auto changed = identity();
  app::MainWindowController::initialize(preferences, values);
  EXPECT_NE(identity(), changed);
  const auto after = preferences.persistentDomainForName(suite::kVelmoraDomain);
  // The same 18 keys as after a first start: the repair of one value neither drops nor adds a key.
  EXPECT_EQ(after.size(), 18u);
  // The string "0" comes back as the boolean false, so the switch is off in its proper type.
  EXPECT_EQ(after.at("VkrUpdateNotificationSettings"), platform::Preferences::Value(false));
}

TEST_F(MainWindowTest, StartShowsTheLocalisedWindowOnItsFirstTabWithTheSplashAbove) {
  // Loaded and installed before make(), since the window and its menus take their texts while they
  // are built.
  platform::QtStrings strings;
  ASSERT_TRUE(strings.load(VELMORA_STRINGS_DIR "/Velmora.qm"));
  platform::Strings::install(&strings);
  // Long enough that no busy machine gets this test past it before it asks.
  splashTime = 60s;
  make();
  EXPECT_TRUE(window().isVisible());
  EXPECT_EQ(window().windowTitle(), "Velmora");
  QStringList menus;
  for (QAction* a : window().menuBar()->actions()) menus << a->text();
  EXPECT_EQ(menus, (QStringList{"Profile", "Edit", "Option", "Help"}));
  EXPECT_EQ(controller->menuItem("_kQuitVKRMenuItem")->text(), "Quit Velmora");
  EXPECT_EQ(child<QTabWidget>("_mainTab")->currentIndex(), 0);
  EXPECT_EQ(child<QTabWidget>("_mainTab")->tabText(1), "Custom settings");
  EXPECT_FALSE(child<QWidget>("_currentProfileText")->isEnabled());
  // The splash comes up once the main loop has drawn the main window, not before.
  EXPECT_FALSE(controller->splashWindow()->isVisible());
  // Runs the event loop until the splash shows; the 20 seconds are a limit for slow machines, not
  // a delay.
  ASSERT_TRUE(QTest::qWaitFor([&] { return controller->splashWindow()->isVisible(); }, 20000));
  EXPECT_TRUE(window().isVisible());
  // The keys stay with the main window (the test's platform hands them to each window shown).
  for (int turn = 0; turn < 5; ++turn) QCoreApplication::processEvents();
  EXPECT_EQ(QApplication::activeWindow(), &window());
  // The splash goes on the first tick after its time, not before.
  controller->closeSplashIfDue(std::chrono::steady_clock::now());
  EXPECT_TRUE(controller->splashWindow()->isVisible());
  // The moment is passed in as an argument, so the 60 seconds of splash time are over without the
  // test waiting for them.
  controller->closeSplashIfDue(std::chrono::steady_clock::now() + splashTime);
  EXPECT_FALSE(controller->splashWindow()->isVisible());
  // The settings tabs, made when first shown, carry their texts as the rest of the window.
  auto* tabs = child<QTabWidget>("_mainTab");
  // A real click on the tab rather than setCurrentIndex(), so the tab's page is made the way a
  // user brings it up.
  QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(1).center());
  EXPECT_EQ(tabs->currentIndex(), 1);
  EXPECT_EQ(child<QPushButton>("_customSettingResetButton")->text(), "Reset");
  EXPECT_EQ(child<QPushButton>("_userSettingSaveButton")->text(), "Write to meter");
}

TEST_F(MainWindowTest, TheStartLaysOutTheWindowBeforeItsFirstDrawing) {
  make();
  // A tab widget draws itself again at each new layout; none may come after its first drawing.
  struct LayoutsAfterDrawing : QObject {
    bool drawn = false;
    int layouts = 0;
    // Layout requests before the first paint are expected and not counted. Returning false lets
    // the tab widget handle each event as usual.
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Paint) drawn = true;
      if (event->type() == QEvent::LayoutRequest && drawn) ++layouts;
      return false;
    }
  } watch;
  // Installed before the waiting below runs the event loop, so the paint and layout events handled
  // there pass through the filter.
  child<QTabWidget>("_mainTab")->installEventFilter(&watch);
  ASSERT_TRUE(QTest::qWaitFor([&] { return controller->splashWindow()->isVisible(); }, 20000));
  // Whatever the start left posted is delivered by now.
  for (int turn = 0; turn < 5; ++turn) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
  }
  // Without a drawing the count would stay 0 and prove nothing, so the drawing is checked first.
  EXPECT_TRUE(watch.drawn);
  EXPECT_EQ(watch.layouts, 0);
}

TEST_F(MainWindowTest, SplashIsCentredOnTheScreenOrAroundTheOriginWithout) {
  // (1920 - 480) / 2 = 720 and (1080 - 300) / 2 = 390. Without a screen the splash is centred on
  // the origin: -480 / 2 = -240 and -300 / 2 = -150.
  EXPECT_EQ(app::SplashWindow::centredOrigin(QSize(1920, 1080), QSize(480, 300)), QPoint(720, 390));
  EXPECT_EQ(app::SplashWindow::centredOrigin(std::nullopt, QSize(480, 300)), QPoint(-240, -150));
}

TEST_F(MainWindowTest, AboutNamesTheApplicationAndNoBuild) {
  make();
  controller->showAboutPanel();
  auto* about = window().findChild<QMessageBox*>("AboutPanel");
  ASSERT_NE(about, nullptr);
  // No strings are installed in this test, so the panel shows the text's identifier.
  EXPECT_EQ(about->text(), "01023");
  EXPECT_EQ(about->windowTitle(), "01023");
  about->close();
}

TEST_F(MainWindowTest, CommandsOfLaterWindowsStayDisabledAndSheetsBlockTheMenus) {
  make();
  EXPECT_TRUE(menuEnabled("_kCreatProfireMenuItem"));
  EXPECT_TRUE(menuEnabled("_kVKRHelpMenuItem"));
  // Nothing has been set up behind these commands, neither a window factory nor a wired action, so
  // their items must not be offered.
  for (const char* later : {"_kTransferMenuItem", "_kReadBackupMenuItem", "_kRangeSettingMenuItem"})
    EXPECT_FALSE(menuEnabled(later)) << later;
  // The state change alone updates the items, so a shortcut finds them disabled.
  controller->makeProfileAction();
  QDialog* sheet = controller->selectProfileTypeSheet();
  ASSERT_TRUE(sheet->isVisible());
  EXPECT_FALSE(menuEnabled("_kCreatProfireMenuItem"));
  EXPECT_FALSE(menuEnabled("_kVKRHelpMenuItem"));
  EXPECT_TRUE(menuEnabled("_kQuitVKRMenuItem"));
  // With one sheet already up, triggering the item for the other must not open a second sheet.
  controller->menuItem("_kViewProfireMenuItem")->trigger();
  EXPECT_FALSE(controller->selectViewProfileModeSheet()->isVisible());
  // No window is built for the choices yet: only Cancel works, and it changes nothing.
  EXPECT_FALSE(sheetButton(sheet, "_simpleModeButton")->isEnabled());
  EXPECT_FALSE(sheetButton(sheet, "_manualModeButton")->isEnabled());
  QTest::mouseClick(sheetButton(sheet, "_returnMainButton"), Qt::LeftButton);
  EXPECT_FALSE(sheet->isVisible());
  EXPECT_TRUE(window().isVisible());
  EXPECT_TRUE(controller->isMainWindowOpen());
  EXPECT_TRUE(menuEnabled("_kCreatProfireMenuItem"));
  EXPECT_TRUE(alert.requests().empty());
}

// Follows a wizard through its whole life: made by the factory, shown in place of the main window,
// given up on showMainWindow and deleted once events run.
TEST_F(MainWindowTest, WizardReplacesTheMainWindowUntilItPostsShowMainWindow) {
  make();
  // A QPointer becomes null when its object is deleted, so the test can see the moment of deletion
  // without owning the wizard.
  QPointer<FakeWizard> wizard;
  app::ProfileWindowFactories f;
  f.simpleProfileWindow = [&] { return wizard = new FakeWizard(calls, 0), wizard.data(); };
  controller->setProfileWindowFactories(f);
  QTest::mouseClick(child<QPushButton>("_creatProfileButton"), Qt::LeftButton);
  QDialog* sheet = controller->selectProfileTypeSheet();
  ASSERT_TRUE(sheet->isVisible());
  QTest::mouseClick(sheetButton(sheet, "_simpleModeButton"), Qt::LeftButton);
  EXPECT_FALSE(sheet->isVisible());
  // The mode is set before the window loads, and the position is restored before it is shown, so
  // it does not appear in one place and then jump to another.
  EXPECT_EQ(calls.list, (std::vector<std::string>{"quick", "load", "position", "show"}));
  EXPECT_FALSE(window().isVisible());
  EXPECT_FALSE(controller->isMainWindowOpen());
  // While a wizard exists almost every command is disabled; Quit stays.
  EXPECT_FALSE(menuEnabled("_kVKRHelpMenuItem"));
  EXPECT_TRUE(menuEnabled("_kQuitVKRMenuItem"));
  // The wizard posts from inside its own close: it must survive the post.
  platform::NotificationCenter::defaultCenter().postNotificationName("showMainWindow");
  EXPECT_TRUE(window().isVisible());
  EXPECT_TRUE(controller->isMainWindowOpen());
  // The controller lets go of the wizard during the post, but the object itself lives on until the
  // deferred deletes run.
  EXPECT_FALSE(controller->simpleProfileWindow());
  EXPECT_TRUE(wizard);
  flushDeferredDeletes();
  EXPECT_FALSE(wizard);
  EXPECT_TRUE(menuEnabled("_kVKRHelpMenuItem"));
}

TEST_F(MainWindowTest, ComparisonWindowIsKeptAndResetOnLaterOpenings) {
  make();
  int made = 0;
  app::ProfileWindowFactories f;
  f.referenceSingleWindow = [&] { return ++made, new FakeReference(calls); };
  controller->setProfileWindowFactories(f);
  // The main window must be back before the second turn, so each turn ends with the post that a
  // closing comparison window would send.
  for (int opening = 0; opening < 2; ++opening) {
    controller->referenceProfileAction();
    QTest::mouseClick(sheetButton(controller->selectViewProfileModeSheet(), "_singleModeButton"),
                      Qt::LeftButton);
    EXPECT_FALSE(window().isVisible());
    platform::NotificationCenter::defaultCenter().postNotificationName("showMainWindow");
  }
  EXPECT_EQ(made, 1);
  // The first opening just shows the new window. The second reuses it, and initialWindow() clears
  // it before it is shown again.
  EXPECT_EQ(calls.list, (std::vector<std::string>{"show", "initial", "show"}));
  // Help stays usable while such a window stands in for the main window.
  controller->referenceProfileAction();
  QTest::mouseClick(sheetButton(controller->selectViewProfileModeSheet(), "_singleModeButton"),
                    Qt::LeftButton);
  EXPECT_TRUE(menuEnabled("_kVKRHelpMenuItem"));
  // The comparison window holds back the profile commands, unlike Help.
  EXPECT_FALSE(menuEnabled("_kCreatProfireMenuItem"));
}

// Runs the path from the edit sheet through the picker to the wizard for four picks: an exact
// name, the same file in other letter case with its extension, a file that cannot be read, and a
// name pointing outside the library.
TEST_F(MainWindowTest, ModifyThroughThePickerBuildsTheLibraryPathAndReportsAnUnreadableProfile) {
  make();
  struct Case {
    QString picked;
    int readStatus;
    const char* file;
  };
  // The picked name reaches the library's own file of that name, whatever its case; a name
  // that names no library file reaches no file at all (the window gets no path).
  std::filesystem::create_directories(suite::profileLibraryFolder());
  // The extensions differ in case on purpose: "studio.ppf" has to find Studio.PPF and hand over
  // the spelling on disk.
  for (const char* file : {"Studio.PPF", "Broken.ppf"})
    std::ofstream(suite::profileLibraryFolder() / file) << "x";
  const Case cases[] = {{"Studio", 0, "Studio.PPF"},
                        {"studio.ppf", 0, "Studio.PPF"},
                        {"Broken", -1, "Broken.ppf"},
                        {"../elsewhere", -1, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picked.toStdString());
    calls.list.clear();
    // Requests pile up over the cases, so the check below looks for one more than before.
    const std::size_t alertsBefore = alert.requests().size();
    QPointer<FakePicker> picker;
    QPointer<FakeWizard> wizard;
    // The factories capture this turn's locals by reference, so they are set anew in each turn
    // before the controller calls them.
    app::ProfileWindowFactories f;
    f.profileSelectWindow = [&] { return picker = new FakePicker(calls, c.picked), picker.data(); };
    f.simpleProfileWindow = [&] {
      return wizard = new FakeWizard(calls, c.readStatus), wizard.data();
    };
    controller->setProfileWindowFactories(f);
    controller->editProfileAction();
    QTest::mouseClick(sheetButton(controller->selectProfileEditModeSheet(), "_modifyProfileButton"),
                      Qt::LeftButton);
    ASSERT_TRUE(picker);
    EXPECT_FALSE(controller->menuActive());
    // Accepts the pick. The controller carries on from within this call, so the recorded calls are
    // complete when it returns.
    picker->window()->done(1);
    // An empty file text stands for no library file, and then the wizard is expected to get an
    // empty path.
    const std::string path =
        *c.file ? (suite::profileLibraryFolder() / c.file).string() : std::string();
    std::vector<std::string> expected = {"picker load", "no default", "make mode", "class 0",
                                         "info 06004",  "list",       "advanced",  "path " + path};
    // The path is handed over before the window loads. With status 0 the load, position and show
    // calls follow; with -1 the list ends at the path, and no half-filled window appears.
    if (c.readStatus == 0)
      for (const char* call : {"load", "position", "show"}) expected.push_back(call);
    EXPECT_EQ(calls.list, expected);
    EXPECT_TRUE(controller->menuActive());
    // The main window gives way just to a wizard that could read its profile; after a failure it
    // stays with the alert.
    EXPECT_EQ(window().isVisible(), c.readStatus != 0);
    // The picker is given up while its dialog's done() is still running, so its deletion waits
    // until here.
    flushDeferredDeletes();
    EXPECT_FALSE(picker);
    if (c.readStatus != 0) {
      EXPECT_FALSE(wizard);
      ASSERT_EQ(alert.requests().size(), alertsBefore + 1);
      EXPECT_EQ(alert.requests().back().messageId, "10015");
      EXPECT_EQ(alert.requests().back().titleId, "20000");
    }
    // Brings the main window back and gives up this turn's wizard, so the next case starts from
    // the same state.
    platform::NotificationCenter::defaultCenter().postNotificationName("showMainWindow");
  }
}

TEST_F(MainWindowTest, ModifyCancelledInThePickerLeavesTheMainWindow) {
  make();
  QPointer<FakePicker> picker;
  app::ProfileWindowFactories f;
  f.profileSelectWindow = [&] { return picker = new FakePicker(calls, "x"), picker.data(); };
  // The return type is spelled out because the body returns just nullptr, from which no window
  // pointer type could be deduced.
  f.manualModeWindow = [&]() -> app::ManualModeWindowService* {
    ADD_FAILURE() << "no window for a cancelled pick";
    return nullptr;
  };
  controller->setProfileWindowFactories(f);
  controller->editProfileAction();
  QTest::mouseClick(
      sheetButton(controller->selectProfileEditModeSheet(), "_modifyProfileManualModeButton"),
      Qt::LeftButton);
  ASSERT_TRUE(picker);
  // The manual route sets class 1 on the picker, where the wizard's route sets class 0.
  EXPECT_NE(std::find(calls.list.begin(), calls.list.end(), "class 1"), calls.list.end());
  // Cancelled: no window is made, and the menus held back by the picker must be released again.
  picker->window()->done(0);
  EXPECT_TRUE(controller->menuActive());
  EXPECT_TRUE(window().isVisible());
  EXPECT_TRUE(menuEnabled("_kCreatProfireMenuItem"));
}

TEST_F(MainWindowTest, BuiltInProfileToModifyComesFromTheBundle) {
  // The second argument allows built-in profiles. The name is matched whatever its case, so
  // "camera_default" gives CAMERA_DEFAULT.PPF in the bundle's resources.
  EXPECT_EQ(app::MainWindowController::modifyProfilePath("camera_default", true).toStdString(),
            (platform::Bundle::resourcesFolder() / "CAMERA_DEFAULT.PPF").string());
  // The manual-entry window takes no built-in profile, and the library never holds one.
  EXPECT_EQ(app::MainWindowController::modifyProfilePath("CAMERA_DEFAULT", false), QString());
}

TEST_F(MainWindowTest, HelpOpensTheGuideOrSaysItIsMissing) {
  make();
  controller->showHelpPDF();
  // Without the file the user gets a message, and no address is opened.
  ASSERT_EQ(alert.requests().size(), 1u);
  EXPECT_EQ(alert.requests()[0].messageId, "10009");
  EXPECT_TRUE(opened.empty());
  // The guide appears while the controller is running, so its presence has to be looked up at each
  // request and not once at the start.
  std::ofstream(bundle / "Resources" / "Velmora_Guide.pdf") << "%PDF-1.4";
  controller->menuItem("_kVKRHelpMenuItem")->trigger();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].toLocalFile().toStdString(),
            (bundle / "Resources" / "Velmora_Guide.pdf").string());
  // Still the single alert from the first attempt.
  EXPECT_EQ(alert.requests().size(), 1u);
}

TEST_F(MainWindowTest, SavedProfileRebuildsTheLibraryList) {
  int built = 0;
  make();
  controller->setProfileListBuilder([&] { ++built; });
  platform::NotificationCenter::defaultCenter().postNotificationName("ProfileDidSaved");
  // Setting the builder builds nothing by itself, and the post runs it before returning, hence
  // exactly one.
  EXPECT_EQ(built, 1);
}

// Closing the window just asks for the quit. The decision comes with the next events, and the wait
// then runs on the fixture's clock, releasing the meter at each step.
TEST_F(MainWindowTest, ClosingTheMainWindowQuitsAfterTheSplashWaitWithTheMeterReleased) {
  make();
  window().close();
  EXPECT_EQ(terminated, 0);  // decided once the close event has returned
  QCoreApplication::processEvents();
  EXPECT_EQ(terminated, 1);
  EXPECT_FALSE(window().isVisible());
  // The splash is shown again for the quit and stays up through the wait.
  EXPECT_TRUE(controller->splashWindow()->isVisible());
  // After the steps that end at 10, 20 and 30 ms, and once more after the 30 ms deadline.
  EXPECT_EQ(meterCloses.size(), 4u);
}

// This request skips the wait: the quit is complete when the post returns, no release from the
// wait is recorded, and polling is told to stop first.
TEST_F(MainWindowTest, ShutDownRequestQuitsWithoutTheWait) {
  make();
  controller->setMeterPolling(&polling);
  platform::NotificationCenter::defaultCenter().postNotificationName("ShutDownRequest");
  EXPECT_EQ(terminated, 1);
  EXPECT_TRUE(controller->shutDownRequested());
  EXPECT_TRUE(meterCloses.empty());
  EXPECT_FALSE(window().isVisible());
  EXPECT_EQ(polling.events.front(), "stop polling");
}

TEST_F(MainWindowTest, UnsavedWorkInAnInactiveWindowIsAskedBeforeQuitting) {
  make();
  FakeUnsaved manual;
  // The holder is asked for as long as this membership lives. It is declared after the holder, so
  // it also ends before the holder is destroyed.
  auto membership = controller->unsavedWork().join(&manual);
  controller->menuItem("_kQuitVKRMenuItem")->trigger();
  EXPECT_EQ(manual.asked, 1);
  // The request ends here and is not continued later by itself; the window with the work has to
  // ask again.
  EXPECT_EQ(terminated, 0);
  EXPECT_TRUE(window().isVisible());
  // It saved or dropped its work, closed, and asks to quit again.
  membership.reset();
  controller->requestTerminate();
  EXPECT_EQ(terminated, 1);
}

TEST_F(MainWindowTest, CtrlQInAnyProgramWindowRunsTheQuitAndDialogsKeepTheirKeys) {
  make();
  // A profile window stands in the hidden main window's place.
  window().hide();
  QWidget profileWindow;
  profileWindow.show();
  // Key shortcuts work in the active window, so the profile window must become active before the
  // keys are sent.
  QApplication::setActiveWindow(&profileWindow);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&profileWindow));
  // The quit action is added to the profile window itself, because the main window that carries
  // the menu is hidden.
  EXPECT_TRUE(profileWindow.actions().contains(controller->menuItem("_kQuitVKRMenuItem")));
  // Its unsaved work is asked about first, as from the main window's menu.
  FakeUnsaved unsaved;
  auto membership = controller->unsavedWork().join(&unsaved);
  QTest::keyClick(&profileWindow, Qt::Key_Q, Qt::ControlModifier);
  EXPECT_EQ(unsaved.asked, 1);
  EXPECT_EQ(terminated, 0);
  membership.reset();
  // With the holder gone, the same keys now go through to the quit.
  QTest::keyClick(&profileWindow, Qt::Key_Q, Qt::ControlModifier);
  EXPECT_EQ(terminated, 1);
  QDialog dialog(&profileWindow);
  dialog.show();
  // A dialog is left without the action, so Ctrl+Q typed there does not reach the program's quit.
  EXPECT_FALSE(dialog.actions().contains(controller->menuItem("_kQuitVKRMenuItem")));
}

// Checks the order of a quit during a meter operation: stop polling, let the worker end and be
// joined, then release the meter.
TEST_F(MainWindowTest, QuitLetsTheRunningMeterWorkerFinishBeforeTheMeterIsClosed) {
  make();
  controller->setMeterPolling(&polling);
  polling.startWorker();
  // The worker spins until this timer fires, and the timer fires just when the main thread handles
  // events. requestTerminate() must therefore keep events running while it waits; blocking there
  // would never end.
  QTimer::singleShot(20ms, [this] { polling.release = true; });
  controller->requestTerminate();
  EXPECT_EQ(terminated, 1);
  ASSERT_EQ(polling.events.size(), 2u);
  EXPECT_EQ(polling.events[0], "stop polling");
  EXPECT_EQ(polling.events[1], "worker joined");
  // Every release of the meter came after the worker was joined, the last after the wait.
  ASSERT_FALSE(meterCloses.empty());
  // Each release saw both events; a 1 here would mean that the meter was closed under a worker
  // still using it.
  for (std::size_t seen : meterCloses) EXPECT_EQ(seen, 2u);
}

TEST_F(MainWindowTest, QuitIsRefusedWhileAMeterWriteRuns) {
  make();
  controller->setMeterPolling(&polling);
  polling.writing = true;
  controller->requestTerminate();
  EXPECT_EQ(terminated, 0);
  ASSERT_EQ(alert.requests().size(), 1u);
  EXPECT_EQ(alert.requests()[0].messageId, "01464");
  // The refusal comes before anything is stopped, so polling goes on and no restart is needed.
  EXPECT_TRUE(polling.events.empty());
  EXPECT_TRUE(window().isVisible());
}

namespace {

// Like the wizard's fake, but it accepts any path, and it records the edit mode and the filling of
// the form as well.
struct FakeManual : app::ManualModeWindowService {
  explicit FakeManual(Calls& c) : calls(c) {}
  int addProfireFilePathSetting(const QString& path) override {
    calls.add("path " + path.toStdString());
    return 0;
  }
  void loadWindow() override { calls.add("load"); }
  void setEditMode(int mode) override { calls.add("mode " + std::to_string(mode)); }
  void retrieveWindowPosition() override { calls.add("position"); }
  void showWindow() override { calls.add("show"); }
  void addProfileDataShow() override { calls.add("fill"); }
  Calls& calls;
};

// The dialog exists from construction and is deleted with the fake. Tests end the sheet by calling
// done() on it.
struct FakeSettingsSheet : app::SettingsSheetService {
  FakeSettingsSheet() : dialog(new QDialog) {}
  ~FakeSettingsSheet() override { delete dialog; }
  void loadWindow() override {}
  QDialog* window() override { return dialog; }
  QDialog* dialog;
};

}  // namespace

TEST_F(MainWindowTest, ManualEntryNewAndModifiedEachGetANewWindow) {
  make();
  // Keeps a pointer to each window made, so that a new window can be told from one used again.
  std::vector<QPointer<FakeManual>> made;
  QPointer<FakePicker> picker;
  app::ProfileWindowFactories f;
  f.manualModeWindow = [&] { return made.emplace_back(new FakeManual(calls)).data(); };
  f.profileSelectWindow = [&] { return picker = new FakePicker(calls, "Hand.PPF"), picker.data(); };
  controller->setProfileWindowFactories(f);
  controller->makeProfileAction();
  QTest::mouseClick(sheetButton(controller->selectProfileTypeSheet(), "_manualModeButton"),
                    Qt::LeftButton);
  // Mode 0 is set for a new profile, before the position is restored and the window shown.
  EXPECT_EQ(calls.list, (std::vector<std::string>{"load", "mode 0", "position", "show"}));
  EXPECT_FALSE(window().isVisible());
  platform::NotificationCenter::defaultCenter().postNotificationName("showMainWindow");
  calls.list.clear();
  fs::create_directories(suite::profileLibraryFolder());
  // The picked name is looked up in the library, so the file must exist for the window to get its
  // path.
  std::ofstream(suite::profileLibraryFolder() / "Hand.PPF") << "x";
  controller->addProfileForManualModeAction();
  picker->window()->done(1);
  const std::string path = (suite::profileLibraryFolder() / "Hand.PPF").string();
  // An existing profile goes through the picker with class 1 and opens in mode 2. Its path is
  // handed over before the window loads, and its data is filled in after the window is shown.
  EXPECT_EQ(calls.list, (std::vector<std::string>{"picker load", "no default", "make mode",
                                                  "class 1", "info 06004", "list", "path " + path,
                                                  "load", "mode 2", "position", "show", "fill"}));
  ASSERT_EQ(made.size(), 2u);
  EXPECT_EQ(controller->manualModeWindow(), made[1].data());
}

TEST_F(MainWindowTest, SettingsSheetHoldsTheMenusBackUntilItEnds) {
  make();
  EXPECT_FALSE(menuEnabled("_kRangeSettingMenuItem"));
  QPointer<FakeSettingsSheet> sheet;
  app::ProfileWindowFactories f;
  f.exposureRangeSettingWindow = [&] { return sheet = new FakeSettingsSheet, sheet.data(); };
  controller->setProfileWindowFactories(f);
  // Setting the factories updates the items at once; a refresh by the test is not needed.
  ASSERT_TRUE(menuEnabled("_kRangeSettingMenuItem"));
  controller->menuItem("_kRangeSettingMenuItem")->trigger();
  ASSERT_TRUE(sheet);
  EXPECT_TRUE(sheet->window()->isVisible());
  // From here until done() the commands are held back, although the main window itself stays
  // visible.
  EXPECT_FALSE(controller->menuActive());
  EXPECT_FALSE(menuEnabled("_kCreatProfireMenuItem"));
  sheet->window()->done(0);
  EXPECT_TRUE(controller->menuActive());
  EXPECT_TRUE(menuEnabled("_kCreatProfireMenuItem"));
  // The sheet is given up inside its dialog's done(), so it is deleted with the deferred deletes.
  flushDeferredDeletes();
  EXPECT_FALSE(sheet);
}

TEST_F(MainWindowTest, ShortcutsObeyTheRule) {
  make();
  QApplication::setActiveWindow(&window());
  // Shortcuts are delivered to the active window; without this wait the key could get lost on a
  // slow start.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window(), 30000));
  QTest::keyClick(&window(), Qt::Key_N, Qt::ControlModifier);
  QDialog* sheet = controller->selectProfileTypeSheet();
  ASSERT_TRUE(sheet->isVisible());
  controller->cancelMakeProfileAction();
  // With the menus held back, the shortcut does nothing.
  QPointer<FakeSettingsSheet> settings;
  app::ProfileWindowFactories f;
  f.exposureRangeSettingWindow = [&] { return settings = new FakeSettingsSheet, settings.data(); };
  controller->setProfileWindowFactories(f);
  // Opens the settings sheet, which holds the menus back until it ends.
  controller->defaultExposureSettingAction();
  settings->window()->hide();  // out of the way of the keys; the sheet has not ended
  QApplication::setActiveWindow(&window());
  QTest::keyClick(&window(), Qt::Key_N, Qt::ControlModifier);
  EXPECT_FALSE(sheet->isVisible());
  // Ending the sheet releases the menus even though its dialog is already hidden; hiding alone did
  // not.
  settings->window()->done(1);
  QTest::keyClick(&window(), Qt::Key_N, Qt::ControlModifier);
  EXPECT_TRUE(sheet->isVisible());
  controller->cancelMakeProfileAction();
}

TEST_F(MainWindowTest, ModeSheetsAreMadeWhenFirstAskedForAndOpenWithTheirTexts) {
  platform::QtStrings strings;
  ASSERT_TRUE(strings.load(VELMORA_STRINGS_DIR "/Velmora.qm"));
  platform::Strings::install(&strings);
  // Looks up the expected text and fails if the identifier itself comes back, since otherwise a
  // missing text would match the same missing text in the window.
  auto text = [&](const char* id) {
    const QString found = QString::fromStdString(strings.text(id));
    EXPECT_NE(found, id) << "no text for " << id;
    return found;
  };
  make();
  // The sheet is not built with the window, so a start does not pay for it.
  EXPECT_EQ(window().findChild<QDialog*>("SelectProfileTypeSheet"), nullptr);
  QApplication::setActiveWindow(&window());
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window(), 30000));
  // The second opening finds the sheet as the first left it.
  for (int opening = 0; opening < 2; ++opening) {
    SCOPED_TRACE(opening);
    QTest::keyClick(&window(), Qt::Key_N, Qt::ControlModifier);
    QDialog* sheet = window().findChild<QDialog*>("SelectProfileTypeSheet");
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowTitle(), text("01400"));
    EXPECT_EQ(sheet->findChild<QLabel*>("_slectCreatModeText")->text(), text("01421"));
    EXPECT_EQ(sheetButton(sheet, "_returnMainButton")->text(), text("01428"));
    // Escape must end the sheet as Cancel does, with the menus released; otherwise the second
    // turn's shortcut would do nothing.
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_TRUE(menuEnabled("_kCreatProfireMenuItem"));
  }
}

TEST_F(MainWindowTest, AnyWindowClosingBringsTheFirstTabBack) {
  make();
  auto* tabs = child<QTabWidget>("_mainTab");
  tabs->setCurrentIndex(3);
  // A window the controller was never told of: closing it is enough to bring the first tab back,
  // and the main window still counts as open.
  QWidget other;
  other.show();
  other.close();
  EXPECT_EQ(tabs->currentIndex(), 0);
  EXPECT_TRUE(controller->isMainWindowOpen());
}

TEST_F(MainWindowTest, ProgressFromAWorkerReachesTheBarOnTheMainThread) {
  make();
  QProgressBar bar;
  controller->deviceProgressIndicator().setProgressBar(&bar);
  std::thread worker([this] {
    auto& progress = controller->deviceProgressIndicator();
    // The range has to reach the bar before the value. A new bar ends at 100 and would not take
    // 700, so the posted calls must keep their order.
    progress.progressSetMinMax(0, 1336);
    progress.progressSetValue(700);
  });
  worker.join();
  // After the join both calls have been made, yet the bar is unchanged because the main thread has
  // not handled events.
  EXPECT_NE(bar.value(), 700);  // posted, not run on the worker
  QCoreApplication::processEvents();
  EXPECT_EQ(bar.maximum(), 1336);
  EXPECT_EQ(bar.value(), 700);
}

TEST_F(MainWindowTest, ProgressStillOnItsWayWhenTheControllerGoesIsDropped) {
  make();
  QProgressBar bar;
  // Known starting values that differ from what the worker sends, so any late update would show.
  bar.setRange(0, 10);
  bar.setValue(3);
  controller->deviceProgressIndicator().setProgressBar(&bar);
  std::thread worker([this] {
    auto& progress = controller->deviceProgressIndicator();
    for (int i = 0; i < 20; ++i) {
      progress.progressSetMinMax(0, 1336);
      progress.progressSetValue(700);
    }
  });
  worker.join();
  // Destroys the controller while the worker's updates are still queued, before the events below
  // are handled.
  controller.reset();
  // The blocks would reach the freed indicator here (AddressSanitizer) and set the bar.
  QCoreApplication::processEvents();
  EXPECT_EQ(bar.maximum(), 10);
  EXPECT_EQ(bar.value(), 3);
}

TEST_F(MainWindowTest, MainWindowKeepsItsFrameAcrossRuns) {
  platform::Preferences preferences(suite::kVelmoraDomain, home.configHome() / "BRIVANT");
  // Builds a controller on the shared preferences without waking it, so each call acts as a new
  // run of the program. Ending the program does nothing here.
  auto run = [&] {
    app::MainWindowController::Options options;
    options.stream.deviceFolder = devices.path();
    options.preferences = &preferences;
    options.quitWait.duration = 10ms;
    options.quitWait.step = 10ms;
    options.terminate = [] {};
    return std::make_unique<app::MainWindowController>(hid, options);
  };
  auto first = run();
  first->awakeFromNib();
  first->window()->setGeometry(40, 50, 700, 480);
  first->requestTerminate();
  // The frame is stored during the quit as x, y, width and height.
  EXPECT_EQ(preferences.arrayForKey("MainWindowWinFrame"),
            (platform::Preferences::Array{40.0, 50.0, 700.0, 480.0}));
  first.reset();
  // The stored frame is already applied by the constructor; this controller is never woken.
  EXPECT_EQ(run()->window()->geometry(), QRect(40, 50, 700, 480));
  // A frame that is no frame leaves the window's own.
  for (const platform::Preferences::Value& bad :
       {platform::Preferences::Value("x"), platform::Preferences::Value::array({1, 2, 3}),
        platform::Preferences::Value::array({1, 2, 0, 100}),
        platform::Preferences::Value::array({1, 2, "3", 4})}) {
    SCOPED_TRACE(bad.dump());
    // The bad values are a text, an array of three, a width of zero and an array with a text among
    // its numbers. Each must be refused as a whole, leaving the default size of 900 by 560.
    preferences.setObject("MainWindowWinFrame", bad);
    EXPECT_EQ(run()->window()->size(), QSize(900, 560));
  }
}

TEST_F(MainWindowTest, AlertHelperShowsTheThreeIDsFromAnyThread) {
  make();
  std::thread worker([this] {
    controller->performSelectorMWAlert(
        {{"title", "20000"}, {"message", "07027"}, {"button", "OK"}});
  });
  // The main thread handles no events while it waits here, so the helper must not itself wait for
  // the main thread, or this join would never return.
  worker.join();
  ASSERT_EQ(alert.requests().size(), 1u);
  EXPECT_EQ(alert.requests()[0].titleId, "20000");
  EXPECT_EQ(alert.requests()[0].messageId, "07027");
  EXPECT_EQ(alert.requests()[0].buttonIds, std::vector<std::string>{"OK"});
}

TEST_F(MainWindowTest, OpeningAMenuAsksTheRuleAgain) {
  make();
  bool ready = false;
  int transfers = 0;
  // The answer can change at any time without notice, so the controller has to ask again and
  // cannot keep an old one.
  controller->setTransferEnableCheck([&] { return ready; });
  controller->wireMenuItem(controller->menuItem("_kTransferMenuItem"), [&] { ++transfers; });
  EXPECT_FALSE(menuEnabled("_kTransferMenuItem"));
  ready = true;  // a change the window was not told of
  auto* menu = window().findChild<QMenu*>("_kProfileMenu");
  ASSERT_NE(menu, nullptr);
  // Opening the menu evaluates its items anew, which picks up the silent change before the user
  // sees them.
  menu->popup(QPoint(0, 0));
  EXPECT_TRUE(menuEnabled("_kTransferMenuItem"));
  menu->hide();
  controller->menuItem("_kTransferMenuItem")->trigger();
  EXPECT_EQ(transfers, 1);
  // Triggered with the state changed since the last evaluation: the rule holds it back.
  ready = false;
  // The item is still enabled from the last evaluation, so Qt lets the trigger through; the rule
  // must be asked once more before the action runs.
  controller->menuItem("_kTransferMenuItem")->trigger();
  EXPECT_EQ(transfers, 1);
  // A meter command follows the poller's answer, and a backup flow holds it back.
  bool attached = false;
  controller->setMeterAttachedCheck([&] { return attached; });
  controller->wireMenuItem(controller->menuItem("_kReadBackupMenuItem"), [] {});
  EXPECT_FALSE(menuEnabled("_kReadBackupMenuItem"));
  attached = true;
  // Attaching is not noticed by itself; this refresh makes the items ask the check again.
  controller->refreshMenuItems();
  EXPECT_TRUE(menuEnabled("_kReadBackupMenuItem"));
  // Updates the item without a refresh, and outweighs the meter still being attached.
  controller->setReadBackupReady(false);
  EXPECT_FALSE(menuEnabled("_kReadBackupMenuItem"));
}
