// Filling the transfer slots as a user does, under a real X server: the pointer is moved and
// its button pressed and released by xdotool through the server's test extension, so Qt's
// own drag (QDrag::exec, which needs a real platform) carries the rows from table to table.
// The simulated meter on a pseudo-terminal is attached and read, so the Transfer button
// follows the slots as it does for the user.
#include "app/MainWindowController.h"
#include "library/MainWindowLibrary.h"
#include "library/ProfileListTableView.h"

#include "MeterSimulator.h"
#include "ProcessUntil.h"
#include "TempDir.h"
#include "TestProfiles.h"
#include "platform/Alert.h"
#include "platform/Bundle.h"
#include "platform/HidManager.h"
#include "platform/MainThread.h"
#include "platform/RecordingAlert.h"
#include "platform/qt/QtMainThread.h"
#include "suite/SuitePaths.h"

#include <QMainWindow>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Steps of the pointer's way from the press to the release: Qt starts the drag once the
// pointer has left the press by the drag distance, and follows it over the tables.
constexpr int kMoveSteps = 6;

class SlotDrag : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "runs under a real X server";
    platform::MainThread::install(&mainThread);
    platform::Alert::install(&alert);
    fs::create_directories(bundle / "Resources");
    ASSERT_TRUE(vkr_test::writeTestProfile(bundle / "Resources" / "CAMERA_DEFAULT.PPF"));
    platform::Bundle::setMainFolder(bundle.path());
    suite::ensureProfileFolders();
    for (const char* name : {"Alpha", "Beta"})
      ASSERT_TRUE(vkr_test::writeTestProfile(suite::profileLibraryFolder() / (std::string(name) + ".PPF")));
    app::MainWindowController::Options options;
    options.stream.deviceFolder = devices.path();
    options.splashTime = 10ms;
    options.polling.interval = 20ms;
    options.terminate = [] {};
    controller = std::make_unique<app::MainWindowController>(hid, options);
    QSignalSpy listed(&controller->library(), &app::MainWindowLibrary::profileListChanged);
    controller->awakeFromNib();
    ASSERT_TRUE(listed.wait(20000));
    port = std::make_unique<metersim::SerialPort>(meter, devices / "cu.BRIVANT_Lightmeter-1");
    auto& poller = controller->meterPoller();
    ASSERT_TRUE(vkr_test::processUntil(
        [&] { return poller.loadToLightMeter() && poller.loadComplete() && poller.unitCheck(); },
        60s));
    QMainWindow* window = controller->window();
    window->move(0, 0);
    window->resize(1100, 640);
    window->show();
    window->raise();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  }
  void TearDown() override {
    if (controller) {
      auto& poller = controller->meterPoller();
      poller.meterTimerStopRequest();
      bool idle = false;
      poller.whenWorkerIdle([&] { idle = true; });
      vkr_test::processUntil([&] { return idle; });
    }
    controller.reset();
    port.reset();
    platform::Bundle::setMainFolder({});
    platform::Alert::install(nullptr);
    platform::MainThread::install(nullptr);
  }

  ProfileListTableView* table(const char* name) {
    return controller->window()->findChild<ProfileListTableView*>(name);
  }
  QPoint rowCentre(ProfileListTableView* view, int row) {
    const QRect cell = view->visualRect(view->model()->index(row, view->model()->columnCount() - 1));
    return view->viewport()->mapToGlobal(cell.center());
  }
  int libraryRow(const QString& name) {
    const auto& rows = controller->library().profileArray();
    for (std::size_t i = 0; i < rows.size(); ++i)
      if (rows[i]._profileName == name) return static_cast<int>(i);
    return -1;
  }
  // Runs xdotool with the arguments while the event loop keeps running (a drag runs its own
  // loop inside the press); true when it ended well.
  bool xdotool(const QStringList& arguments) {
    QProcess tool;
    tool.start(QStringLiteral(VELMORA_XDOTOOL), arguments);
    if (!tool.waitForStarted(20000)) return false;
    const bool ended = vkr_test::processUntil(
        [&] { return tool.state() == QProcess::NotRunning; }, 60s);
    return ended && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
  }
  bool drag(QPoint from, QPoint to) {
    QStringList a{"mousemove", "--sync", QString::number(from.x()), QString::number(from.y()),
                  "mousedown", "1"};
    for (int step = 1; step <= kMoveSteps; ++step) {
      const QPoint at = from + (to - from) * step / kMoveSteps;
      // Pacing of the hand, not a wait for a result: each motion reaches Qt as its own event.
      a << "sleep" << "0.1" << "mousemove" << "--sync" << QString::number(at.x())
        << QString::number(at.y());
    }
    a << "sleep" << "0.2" << "mouseup" << "1";
    return xdotool(a);
  }
  bool click(QPoint at) {
    return xdotool({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y()),
                    "click", "1"});
  }
  const ProfileObject& slot(int i) {
    return controller->library().selectedProfileArray()[static_cast<std::size_t>(i)];
  }
  QPushButton* button(const char* name) {
    return controller->window()->findChild<QPushButton*>(name);
  }

  vkr_test::TempXdgHome home;
  vkr_test::TempDir bundle{"velmora-bundle"};
  vkr_test::TempDir devices{"velmora-dev"};
  platform::QtMainThread mainThread;
  platform::RecordingAlert alert;
  platform::InProcessHidManager hid;
  metersim::Meter meter{metersim::makeMeterState(2)};
  std::unique_ptr<app::MainWindowController> controller;
  std::unique_ptr<metersim::SerialPort> port;
};

}  // namespace

TEST_F(SlotDrag, AProfileDraggedIntoASlotFillsItMovesBetweenSlotsAndStaysOutOfTheLibrary) {
  auto* library = table("_profileList");
  auto* slots = table("_selectedProfileList");
  auto* transfer = button("_transferButton");
  ASSERT_EQ(controller->library().selectedProfileArray().size(), 3u);
  EXPECT_FALSE(transfer->isEnabled());
  const int alpha = libraryRow("Alpha");
  ASSERT_GE(alpha, 0);
  const QString alphaPath =
      QString::fromStdString((suite::profileLibraryFolder() / "Alpha.PPF").string());

  // From the library onto slot 1: the slot holds the profile and Transfer comes on.
  ASSERT_TRUE(drag(rowCentre(library, alpha), rowCentre(slots, 0)));
  ASSERT_TRUE(vkr_test::processUntil([&] { return slot(0)._isInvalid; }))
      << "the drop did not fill the slot";
  EXPECT_EQ(slot(0)._profileName, "Alpha");
  EXPECT_EQ(slot(0)._profilePath, alphaPath);
  EXPECT_EQ(slots->model()->index(0, 1).data().toString(), "Alpha");
  EXPECT_TRUE(vkr_test::processUntil([&] { return transfer->isEnabled(); }));

  // Slot 1 onto slot 3: it moves.
  ASSERT_TRUE(drag(rowCentre(slots, 0), rowCentre(slots, 2)));
  ASSERT_TRUE(vkr_test::processUntil([&] { return slot(2)._isInvalid; }));
  EXPECT_FALSE(slot(0)._isInvalid);
  EXPECT_TRUE(slot(0)._profileName.isEmpty());
  EXPECT_EQ(slot(2)._profileName, "Alpha");

  // Out of the slots onto the library: the library takes no drop, the slot keeps its profile.
  const int beforeRows = static_cast<int>(controller->library().profileArray().size());
  ASSERT_TRUE(drag(rowCentre(slots, 2), rowCentre(library, 0)));
  // The events come in order: once the next click has selected its row, the release of the
  // drag has been handled too.
  ASSERT_TRUE(click(rowCentre(slots, 1)));
  ASSERT_TRUE(vkr_test::processUntil([&] { return slots->selectedRow() == 1; }));
  EXPECT_EQ(slot(2)._profileName, "Alpha");
  EXPECT_EQ(static_cast<int>(controller->library().profileArray().size()), beforeRows);

  // The slot emptied again: Transfer goes off on the next look at the meter.
  ASSERT_TRUE(click(rowCentre(slots, 2)));
  ASSERT_TRUE(vkr_test::processUntil([&] { return slots->selectedRow() == 2; }));
  QTest::mouseClick(button("_profileClearButton"), Qt::LeftButton);
  EXPECT_FALSE(slot(2)._isInvalid);
  EXPECT_TRUE(vkr_test::processUntil([&] { return !transfer->isEnabled(); }));
  EXPECT_TRUE(alert.requests().empty());
}

TEST_F(SlotDrag, PutIntoSlotFillsTheSelectedSlotWithTheSelectedProfile) {
  auto* library = table("_profileList");
  auto* slots = table("_selectedProfileList");
  auto* put = button("_selectProfileButton");
  ASSERT_NE(put, nullptr);
  EXPECT_TRUE(put->isEnabled());
  EXPECT_TRUE(put->isVisible());
  const int beta = libraryRow("Beta");
  ASSERT_TRUE(click(rowCentre(library, beta)));
  ASSERT_TRUE(click(rowCentre(slots, 1)));
  ASSERT_TRUE(vkr_test::processUntil(
      [&] { return library->selectedRow() == beta && slots->selectedRow() == 1; }));
  ASSERT_TRUE(click(put->mapToGlobal(put->rect().center())));
  ASSERT_TRUE(vkr_test::processUntil([&] { return slot(1)._isInvalid; }));
  EXPECT_EQ(slot(1)._profileName, "Beta");
  EXPECT_FALSE(slot(0)._isInvalid);
  EXPECT_TRUE(vkr_test::processUntil([&] { return button("_transferButton")->isEnabled(); }));
  // The built-in profile goes in by the same button, from the bundle and without a read.
  ASSERT_TRUE(click(rowCentre(library, 0)));
  ASSERT_TRUE(vkr_test::processUntil([&] { return library->selectedRow() == 0; }));
  ASSERT_EQ(slots->selectedRow(), 1);
  QTest::mouseClick(put, Qt::LeftButton);
  EXPECT_EQ(slot(1)._profileName, "CAMERA_DEFAULT");
  EXPECT_EQ(slot(1)._profilePath.toStdString(), (bundle / "Resources" / "CAMERA_DEFAULT.PPF").string());

  // The hint to connect a meter stays away while the meter is read, and comes back when it
  // goes, with the slot controls off.
  auto* hint = controller->window()->findChild<QWidget*>("_errMessage");
  EXPECT_FALSE(hint->isVisible());
  port.reset();
  EXPECT_TRUE(vkr_test::processUntil([&] { return hint->isVisible() && !put->isEnabled(); }));
}
