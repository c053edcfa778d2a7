// The settings editor end to end: a simulated meter over a pseudo-terminal (Q-612 family) or
// the in-process HID backend, read on a worker that hands its snapshot to the main thread,
// edited through the editor's real widgets and model, and saved behind the progress sheet;
// the simulator's committed state is read back and compared. In the C locale and in one with
// a decimal comma.
#include "app/MainWindowController.h"
#include "meterflows/ReadToExpmeterSheet.h"
#include "meterflows/SettingsEditorController.h"

#include "DecimalCommaLocale.h"
#include "ProcessUntil.h"
#include "TempDir.h"
#include "HIDDriver.h"
#include "USB/deviceDataStream.h"
#include "mediaData.h"
#include "platform/Alert.h"
#include "platform/HidManager.h"
#include "platform/MainThread.h"
#include "platform/RecordingAlert.h"
#include "platform/qt/QtMainThread.h"
#include "tests/USB/LinkRig.h"
#include "tools/metersim/MeterSimulator.h"
#include "usbSerialDriver.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

using namespace std::chrono_literals;

namespace {

bool waitFor(const std::function<bool()>& done) {
  return vkr_test::processUntil(done, 60s);
}

// One tab as the main window's interface holds it: an outline and its two buttons.
struct TabHost {
  explicit TabHost(QWidget* parent) : tab(new QWidget(parent)) {
    auto* layout = new QVBoxLayout(tab);
    outline = new QTreeView(tab);
    reset = new QPushButton("reset", tab);
    save = new QPushButton("save", tab);
    layout->addWidget(outline);
    layout->addWidget(reset);
    layout->addWidget(save);
  }
  app::SettingsEditorController::TabWidgets widgets() const { return {tab, outline, reset, save}; }
  QWidget* tab;
  QTreeView* outline;
  QPushButton* reset;
  QPushButton* save;
};

// The meter, its link, the live meter image, a window with the two tabs, and the editor.
struct EditorRig {
  EditorRig(int meterID, bool comma)
      : meter(metersim::makeMeterState(meterID)),
        folder(dev.path()),
        hid(manager, linkrig::fastHid()),
        serial(linkrig::fastSerial()),
        stream(serial, hid, linkrig::fastOptions(folder)),
        locale(comma) {
    QLocale::setDefault(comma ? QLocale(QLocale::German, QLocale::Germany) : QLocale::c());
    formerMain = platform::MainThread::install(&mainThread);
    formerAlert = platform::Alert::install(&alert);
    hid.initHID();
    if (meterID == 2 || meterID == 3)
      port = std::make_unique<metersim::SerialPort>(meter, folder / "cu.BRIVANT_Lightmeter-1");
    else
      endpoint = std::make_unique<metersim::HidEndpoint>(meter, manager);
    stream.setMediaData(&live);
    live.setDeviceConnection(&stream);
    window.resize(700, 500);
    app::SettingsEditorController::Options options;
    options.sheetParent = &window;
    editor = std::make_unique<app::SettingsEditorController>(live, custom.widgets(), user.widgets(),
                                                             options);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(custom.tab);
    layout->addWidget(user.tab);
    window.show();
  }
  ~EditorRig() {
    editor.reset();
    live.driverClose();
    port.reset();
    endpoint.reset();
    hid.termHID();
    platform::Alert::install(formerAlert);
    platform::MainThread::install(formerMain);
    QLocale::setDefault(QLocale::c());
  }

  // The automatic read on a worker, which hands the editor its snapshot on the main thread.
  bool read() {
    bool done = false, ok = false;
    std::thread worker([&] {
      const bool read = live.driverCheck() && live.checkConnection() && live.loadVersion() &&
                        live.loadBasicData();
      auto snapshot =
          std::make_shared<app::MeterSettingsSnapshot>(app::MeterSettingsSnapshot::take(live));
      platform::MainThread::shared().post([&, read, snapshot] {
        if (read) editor->makeCurrentUnitData(*snapshot);
        ok = read;
        done = true;
      });
    });
    const bool ended = waitFor([&] { return done; });
    worker.join();
    return ended && ok;
  }

  // What a fresh image reads from the meter now.
  app::MeterSettingsSnapshot readBack() {
    mediaData fresh;
    fresh.setDeviceConnection(&stream);
    stream.setMediaData(&fresh);
    fresh.copyVersionInformation(live);
    fresh.setConnectionMeterID(live.getConnectionMeterID());
    fresh.setOpenState(live.getOpenState());
    EXPECT_TRUE(fresh.loadCustomSetting());
    if (fresh.getConnectionModelType() >= 2) {
      EXPECT_TRUE(fresh.loadUserSetting());
    }
    stream.setMediaData(&live);
    return app::MeterSettingsSnapshot::take(fresh);
  }

  // Values as the meter holds them once the image has encoded them.
  customUserSettingData asEncoded(const customUserSettingData& values, bool customValues) {
    mediaData scratch;
    scratch.copyVersionInformation(live);
    scratch.setConnectionMeterID(live.getConnectionMeterID());
    if (customValues) {
      scratch.setCustomSettingData(values);
      return scratch.getCustomSettingData();
    }
    scratch.setUserSettingData(values);
    return *scratch.getUserSettingData();
  }

  // Saves the tab through its button and waits for the result page.
  bool save(TabHost& tab) {
    bool finished = false;
    auto c = QObject::connect(editor.get(), &app::SettingsEditorController::writeFinished,
                              [&](bool, bool) { finished = true; });
    QTest::mouseClick(tab.save, Qt::LeftButton);
    const bool ended = waitFor([&] { return finished; });
    QObject::disconnect(c);
    return ended;
  }
  void closeSheet() {
    auto* sheet = editor->progressSheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(sheet->pages()->currentIndex(), app::ReadToExpmeterSheet::kResultPage);
    QTest::mouseClick(sheet->closeButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !sheet->isVisible(); }));
  }

  linkrig::TempFolder dev;
  metersim::Meter meter;
  std::filesystem::path folder;
  platform::InProcessHidManager manager;
  HIDDriver hid;
  usbSerialDriver serial;
  deviceDataStream stream;
  mediaData live;
  metertest::DecimalCommaLocale locale;
  platform::QtMainThread mainThread;
  platform::MainThread* formerMain = nullptr;
  platform::RecordingAlert alert;
  platform::Alert* formerAlert = nullptr;
  std::unique_ptr<metersim::HidEndpoint> endpoint;
  std::unique_ptr<metersim::SerialPort> port;
  QWidget window;
  TabHost custom{&window};
  TabHost user{&window};
  std::unique_ptr<app::SettingsEditorController> editor;
};

struct Case {
  int meterID;
  bool comma;
};

std::string caseName(const ::testing::TestParamInfo<Case>& info) {
  return "ID" + std::to_string(info.param.meterID) + (info.param.comma ? "_DecimalComma" : "_C");
}

class SettingsEditor : public ::testing::TestWithParam<Case> {
protected:
  EditorRig rig{GetParam().meterID, GetParam().comma};
  QString typed(const char* plain) const {
    QString t = QString::fromLatin1(plain);
    if (GetParam().comma) t.replace(u'.', u',');
    return t;
  }
};

// Opens the value cell's editor in the outline, as a double click would.
QWidget* openEditor(QTreeView* view, const QModelIndex& index) {
  view->scrollTo(index);
  view->setCurrentIndex(index);
  view->edit(index);
  return view->indexWidget(index) ? view->indexWidget(index) : QApplication::focusWidget();
}

void typeInto(QTreeView* view, const QModelIndex& index, const QString& text) {
  auto* field = qobject_cast<QLineEdit*>(openEditor(view, index));
  ASSERT_NE(field, nullptr);
  field->selectAll();
  QTest::keyClick(field, Qt::Key_Delete);
  QTest::keyClicks(field, text);
  QTest::keyClick(field, Qt::Key_Return);
  QCoreApplication::processEvents();
}

void chooseNext(QTreeView* view, const QModelIndex& index) {
  auto* box = qobject_cast<QComboBox*>(openEditor(view, index));
  ASSERT_NE(box, nullptr);
  const int next = (box->currentIndex() + 1) % box->count();
  box->setCurrentIndex(next);
  Q_EMIT box->activated(next);
  QCoreApplication::processEvents();
}

}  // namespace

TEST_P(SettingsEditor, ReadChangeOneRowOfEachKindSaveAndTheMeterHoldsExactlyThat) {
  ASSERT_TRUE(rig.read());
  auto& editor = *rig.editor;
  const auto before = rig.readBack();
  EXPECT_TRUE(rig.custom.outline->isEnabled());
  EXPECT_TRUE(rig.custom.reset->isEnabled());
  EXPECT_FALSE(rig.custom.save->isEnabled());

  // A pop-up row of the custom settings, through its pop-up cell.
  const std::string key = editor.customTree().items()[1]->keyName;
  chooseNext(rig.custom.outline, editor.customModel().indexOfKey(key));
  EXPECT_TRUE(rig.custom.save->isEnabled());
  customUserSettingData expected = before.custom;
  expected.setStringValue(editor.customTree().getTargetValue(key), key);
  ASSERT_NE(expected.getStringValue(key), before.custom.getStringValue(key));
  ASSERT_TRUE(rig.save(rig.custom));
  EXPECT_TRUE(editor.loadComplete());
  EXPECT_EQ(editor.progressSheet()->textLine()->text(), "07017");
  rig.closeSheet();
  EXPECT_FALSE(rig.custom.save->isEnabled());
  EXPECT_TRUE(rig.custom.reset->isEnabled());
  auto after = rig.readBack();
  EXPECT_EQ(after.custom, rig.asEncoded(expected, true));

  if (GetParam().meterID == 2 || GetParam().meterID == 3) {
    EXPECT_FALSE(rig.user.outline->isEnabled());
    EXPECT_FALSE(rig.user.reset->isEnabled());
    EXPECT_TRUE(editor.errMessage()->isVisibleTo(&rig.window));
    EXPECT_EQ(editor.userModel().rowCount(), 0);
    EXPECT_TRUE(rig.alert.requests().empty());
    return;
  }
  EXPECT_FALSE(editor.errMessage()->isVisibleTo(&rig.window));

  // Every kind of user row: a switch, a frame rate, a shutter angle, a filter name and its
  // correction, typed as the user types them.
  auto& model = editor.userModel();
  QTreeView* view = rig.user.outline;
  chooseNext(view, model.indexOfKey("USFRUS03"));
  typeInto(view, model.indexOfKey("USFRUS03FR"), typed("23.976"));
  typeInto(view, model.indexOfKey("USSAUS04AS"), typed("172.8"));
  typeInto(view, model.indexOfKey("USFIUS05FN"), "My Filter");
  typeInto(view, model.indexOfKey("USFIUS05FC"), typed("-1.5"));
  EXPECT_EQ(model.indexOfKey("USFRUS03FR").data().toString(), typed("23.976"));
  EXPECT_EQ(model.indexOfKey("USSAUS04AS").data().toString(), typed("172.800"));

  customUserSettingData user = *before.user;
  user.setStringValue(editor.userTree().getTargetValue("USFRUS03"), "USFRUS03");
  ASSERT_NE(user.getStringValue("USFRUS03"), before.user->getStringValue("USFRUS03"));
  user.setStringValue(std::string("23.976"), "USFRUS03FR");
  user.setStringValue(std::string("172.800"), "USSAUS04AS");
  user.setStringValue(std::string("My Filter"), "USFIUS05FN");
  user.setStringValue(std::string("-1.5"), "USFIUS05FC");
  EXPECT_EQ(editor.userTree().collect().getStringValue("USFRUS03FR"), "23.976");

  ASSERT_TRUE(rig.save(rig.user));
  EXPECT_EQ(editor.progressSheet()->textLine()->text(), "07023");
  rig.closeSheet();
  after = rig.readBack();
  EXPECT_EQ(*after.user, rig.asEncoded(user, false));
  EXPECT_EQ(after.user->getStringValue("USFIUS05FN"), "My Filter");
  EXPECT_EQ(after.user->getStringValue("USFIUS05FC"), "-1.5");
  EXPECT_EQ(after.custom, rig.asEncoded(expected, true));
  EXPECT_TRUE(rig.alert.requests().empty());
}

TEST_P(SettingsEditor, FailedWriteShowsTheFailurePageAndEmptiesTheTab) {
  ASSERT_TRUE(rig.read());
  auto& editor = *rig.editor;
  const bool hasUser = GetParam().meterID != 2 && GetParam().meterID != 3;
  TabHost& tab = hasUser && GetParam().comma ? rig.user : rig.custom;
  const bool custom = &tab == &rig.custom;
  if (GetParam().comma) {
    // The meter takes the values but never ends its commit.
    rig.meter.setCommitBusyPolls(-1);
  } else {
    // No reply to the first exchange nor to its retry.
    rig.meter.injectFault(metersim::Fault::NoReply);
    rig.meter.injectFault(metersim::Fault::NoReply, 1);
  }
  const auto committed = rig.meter.state().commitCount;
  QTest::mouseClick(tab.reset, Qt::LeftButton);
  ASSERT_TRUE(rig.save(tab));
  rig.meter.clearFaults();
  rig.meter.setCommitBusyPolls(0);
  EXPECT_FALSE(editor.loadComplete());
  EXPECT_EQ(editor.progressSheet()->textLine()->text(), custom ? "07019" : "07025");
  ASSERT_EQ(rig.alert.requests().size(), 1u);
  EXPECT_EQ(rig.alert.requests()[0].messageId, "20004");
  EXPECT_EQ(rig.meter.state().commitCount, committed);
  // The outline is still there until the sheet closes.
  auto& model = custom ? editor.customModel() : editor.userModel();
  EXPECT_GT(model.rowCount(), 0);
  rig.closeSheet();
  EXPECT_EQ(model.rowCount(), 0);
  EXPECT_FALSE(tab.outline->isEnabled());
  EXPECT_FALSE(tab.reset->isEnabled());
  EXPECT_FALSE(tab.save->isEnabled());
  // The other tab is untouched; the next read fills the emptied one again.
  TabHost& other = custom ? rig.user : rig.custom;
  EXPECT_EQ(other.outline->isEnabled(), custom ? hasUser : true);
  ASSERT_TRUE(rig.read());
  EXPECT_GT(model.rowCount(), 0);
  EXPECT_TRUE(tab.outline->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Meters, SettingsEditor,
                         ::testing::Values(Case{2, false}, Case{3, true}, Case{10, false},
                                           Case{11, true}, Case{12, false}, Case{13, true},
                                           Case{20, false}, Case{20, true}),
                         caseName);

TEST(SettingsEditorWindow, NoMeterLeavesBothTabsEmptyAndDisabled) {
  EditorRig rig(20, false);
  EXPECT_EQ(rig.editor->customModel().rowCount(), 0);
  EXPECT_EQ(rig.editor->userModel().rowCount(), 0);
  for (TabHost* tab : {&rig.custom, &rig.user}) {
    EXPECT_FALSE(tab->outline->isEnabled());
    EXPECT_FALSE(tab->reset->isEnabled());
    EXPECT_FALSE(tab->save->isEnabled());
  }
  EXPECT_FALSE(rig.editor->errMessage()->isVisibleTo(&rig.window));
}

TEST(SettingsEditorWindow, TheTreesComeFromTheSnapshotNotFromTheLiveImage) {
  EditorRig rig(11, false);
  ASSERT_TRUE(rig.read());
  const auto shown = rig.editor->customTree().collect();
  // A worker writes the live image afterwards: the trees keep what was handed over.
  std::thread writer([&] {
    for (int i = 0; i < 200; ++i) {
      rig.live.setCustomSettingBytes(mediaData::Bytes(23, static_cast<std::uint8_t>(i % 2)));
      rig.live.setConnectionMeterID(i % 2 ? 20 : 11);
    }
  });
  for (int i = 0; i < 50; ++i) {
    rig.editor->customModel().reload();
    EXPECT_EQ(rig.editor->customTree().collect(), shown);
  }
  writer.join();
  rig.live.setConnectionMeterID(11);
  EXPECT_EQ(rig.editor->customTree().meter().meterID, 11);
  EXPECT_EQ(rig.editor->customTree().collect(), shown);
}

TEST(SettingsEditorWindow, ResetEnablesSaveAndARefusedValueKeepsTheOldOne) {
  EditorRig rig(10, true);
  ASSERT_TRUE(rig.read());
  auto& model = rig.editor->userModel();
  const QModelIndex rate = model.indexOfKey("USFRUS01FR");
  const QString shown = rate.data().toString();
  EXPECT_FALSE(model.setData(rate, "0,0005"));
  EXPECT_EQ(rate.data().toString(), shown);
  EXPECT_FALSE(rig.user.save->isEnabled());
  // The formatter refuses what the meter cannot hold while typing.
  auto* field = qobject_cast<QLineEdit*>(openEditor(rig.user.outline, rate));
  ASSERT_NE(field, nullptr);
  field->clear();
  QTest::keyClicks(field, "12,34567");
  EXPECT_EQ(field->text(), "12,345");
  QTest::keyClick(field, Qt::Key_Escape);
  // A filter correction is typed with the locale's comma as well.
  const QModelIndex correction = model.indexOfKey("USFIUS02FC");
  auto* value = qobject_cast<QLineEdit*>(openEditor(rig.user.outline, correction));
  ASSERT_NE(value, nullptr);
  value->clear();
  QTest::keyClicks(value, "-1.");
  EXPECT_EQ(value->text(), "-1");
  QTest::keyClicks(value, ",55");
  EXPECT_EQ(value->text(), "-1,5");
  QTest::keyClick(value, Qt::Key_Return);
  QCoreApplication::processEvents();
  EXPECT_EQ(rig.editor->userTree().getTargetValue("USFIUS02FC"), "-1.5");
  EXPECT_EQ(correction.data().toString(), "-1,5");

  QTest::mouseClick(rig.user.reset, Qt::LeftButton);
  EXPECT_TRUE(rig.user.save->isEnabled());
  EXPECT_EQ(rate.data().toString(), "24,000");
  EXPECT_EQ(model.indexOfKey("USFIUS01FC").data().toString(), "-2,1");
}

TEST(SettingsEditorWindow, TheWindowKeepsRespondingWhileTheMeterIsWritten) {
  EditorRig rig(20, false);
  ASSERT_TRUE(rig.read());
  rig.meter.setReplyDelay(0.01s);
  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (rig.editor->writing()) ++ticks;
  });
  timer.start(5);
  rig.editor->userSettingResetAction();
  bool finished = false;
  QObject::connect(rig.editor.get(), &app::SettingsEditorController::writeFinished,
                   [&](bool, bool) { finished = true; });
  QTest::mouseClick(rig.user.save, Qt::LeftButton);
  ASSERT_TRUE(rig.editor->writing());
  // Esc does not end the sheet while the meter is written.
  QTest::keyClick(rig.editor->progressSheet(), Qt::Key_Escape);
  EXPECT_TRUE(rig.editor->progressSheet()->isVisible());
  ASSERT_TRUE(waitFor([&] { return finished; }));
  EXPECT_GT(ticks, 5);
  EXPECT_TRUE(rig.editor->loadComplete());
  rig.closeSheet();
}

TEST(SettingsEditorWindow, ARowTheMeterDidNotReportIsMarked) {
  EditorRig rig(11, false);
  app::MeterSettingsSnapshot s;
  s.meterID = 11;
  s.connectionModelType = 2;
  s.custom.setStringValue(std::string("1"), "DIST");
  rig.editor->makeCurrentUnitData(s);
  auto& model = rig.editor->customModel();
  const QModelIndex dist = model.indexOfKey("DIST");
  const QModelIndex rts = model.indexOfKey("RTS");
  EXPECT_FALSE(dist.data(Qt::FontRole).isValid());
  EXPECT_TRUE(rts.data(Qt::FontRole).value<QFont>().italic());
  EXPECT_EQ(rts.data(Qt::ToolTipRole).toString(), "07091");
  EXPECT_FALSE(rts.data().toString().isEmpty());
  // Chosen by the user, the value is no longer marked.
  model.setData(rts, 0);
  EXPECT_FALSE(rts.data(Qt::FontRole).isValid());
}

namespace {

// The main window with a simulated Q-905D on the in-process HID backend.
struct MainWindowRig {
  MainWindowRig() : meter(metersim::makeMeterState(20)) {
    formerMain = platform::MainThread::install(&mainThread);
    formerAlert = platform::Alert::install(&alert);
    app::MainWindowController::Options options;
    options.stream = linkrig::fastOptions(devices.path());
    options.splashTime = 10ms;
    options.polling.interval = 20ms;
    options.terminate = [] {};
    controller = std::make_unique<app::MainWindowController>(hid, options);
    controller->awakeFromNib();
  }
  ~MainWindowRig() {
    controller->window()->hide();
    endpoint.reset();
    controller.reset();
    platform::Alert::install(formerAlert);
    platform::MainThread::install(formerMain);
  }
  template <class T>
  T* child(const char* name) {
    T* found = controller->window()->findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  // The tab of that page, clicked on the tab bar as the user does.
  void clickTab(const char* page) {
    auto* tabs = child<QTabWidget>("_mainTab");
    const int index = tabs->indexOf(child<QWidget>(page));
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(index).center());
  }

  vkr_test::TempXdgHome home;
  vkr_test::TempDir devices{"velmora-settings-dev"};
  metersim::Meter meter;
  platform::QtMainThread mainThread;
  platform::MainThread* formerMain = nullptr;
  platform::RecordingAlert alert;
  platform::Alert* formerAlert = nullptr;
  platform::InProcessHidManager hid;
  std::unique_ptr<app::MainWindowController> controller;
  std::unique_ptr<metersim::HidEndpoint> endpoint;
};

}  // namespace

TEST(SettingsEditorInMainWindow, BothTabsShowTheEditorAndSaveThroughTheWindowsButtons) {
  MainWindowRig rig;
  auto* editor = rig.controller->settingsEditor();
  ASSERT_NE(editor, nullptr);
  rig.clickTab("_customSettingTab");
  auto* customView = rig.child<QTreeView>("_customSettingOutlineView");
  auto* userView = rig.child<QTreeView>("_userSettingOutlineView");
  ASSERT_TRUE(customView && userView);
  EXPECT_EQ(customView->model(), &editor->customModel());
  EXPECT_EQ(userView->model(), &editor->userModel());
  auto* save = rig.child<QPushButton>("_userSettingSaveButton");
  auto* reset = rig.child<QPushButton>("_userSettingResetButton");
  EXPECT_FALSE(customView->isEnabled());
  EXPECT_FALSE(reset->isEnabled());

  // The poller reads the meter as soon as it is seen; its worker hands the editor the
  // snapshot and the main thread builds the trees from it.
  rig.endpoint = std::make_unique<metersim::HidEndpoint>(rig.meter, rig.hid);
  ASSERT_TRUE(waitFor([&] { return editor->userModel().rowCount() > 0; }));
  ASSERT_TRUE(userView->isEnabled());
  EXPECT_TRUE(reset->isEnabled());
  const QModelIndex rate = editor->userModel().indexOfKey("USFRUS07FR");
  EXPECT_FALSE(rate.data(Qt::FontRole).isValid());
  ASSERT_TRUE(editor->userModel().setData(rate, "47.952"));
  EXPECT_TRUE(save->isEnabled());

  bool finished = false;
  QObject::connect(editor, &app::SettingsEditorController::writeFinished,
                   [&](bool, bool) { finished = true; });
  // Slow replies keep the write going long enough to look at it.
  rig.meter.setReplyDelay(0.005s);
  QTest::mouseClick(save, Qt::LeftButton);
  // The write runs on the poller's worker as a meter write, which a quit waits for.
  ASSERT_TRUE(
      waitFor([&] { return rig.controller->meterPolling()->meterWriteRunning() || finished; }));
  EXPECT_FALSE(finished);
  ASSERT_TRUE(waitFor([&] { return finished; }));
  EXPECT_FALSE(rig.controller->meterPolling()->meterWriteRunning());
  EXPECT_TRUE(editor->loadComplete());
  EXPECT_EQ(rig.meter.state().userPage0[6].word1 | rig.meter.state().userPage0[6].word2 << 16,
            47952u);
  QTest::mouseClick(editor->progressSheet()->closeButton(), Qt::LeftButton);
  EXPECT_FALSE(save->isEnabled());
  EXPECT_TRUE(reset->isEnabled());
  // Without a meter the editor's trees are empty again.
  editor->makeCurrentUnitData(-1);
  EXPECT_EQ(editor->userModel().rowCount(), 0);
  EXPECT_FALSE(userView->isEnabled());
}

// The settings tabs are made when one of them is first shown; a meter read before that is on
// them then, ready to edit and save.
TEST(SettingsEditorInMainWindow, AMeterReadBeforeTheTabsAreShownIsOnThemWhenShown) {
  MainWindowRig rig;
  auto* editor = rig.controller->settingsEditor();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(rig.controller->window()->findChild<QTreeView*>("_userSettingOutlineView"), nullptr);
  rig.endpoint = std::make_unique<metersim::HidEndpoint>(rig.meter, rig.hid);
  ASSERT_TRUE(waitFor([&] { return editor->userModel().rowCount() > 0; }));

  rig.clickTab("_userSettingTab");
  auto* tabs = rig.child<QTabWidget>("_mainTab");
  EXPECT_EQ(tabs->currentWidget(), rig.child<QWidget>("_userSettingTab"));
  auto* userView = rig.child<QTreeView>("_userSettingOutlineView");
  auto* customView = rig.child<QTreeView>("_customSettingOutlineView");
  auto* save = rig.child<QPushButton>("_userSettingSaveButton");
  auto* reset = rig.child<QPushButton>("_userSettingResetButton");
  ASSERT_TRUE(userView && customView && save && reset);
  EXPECT_TRUE(userView->isVisible());
  EXPECT_FALSE(customView->isVisible());
  EXPECT_EQ(userView->model(), &editor->userModel());
  EXPECT_EQ(customView->model(), &editor->customModel());
  EXPECT_TRUE(userView->isEnabled());
  EXPECT_TRUE(reset->isEnabled());
  EXPECT_FALSE(save->isEnabled());
  // The Q-905D has user settings: no notice over them.
  ASSERT_NE(editor->errMessage(), nullptr);
  EXPECT_FALSE(editor->errMessage()->isVisible());

  // An edit arms the save button, as on tabs made with the window.
  ASSERT_TRUE(editor->userModel().setData(editor->userModel().indexOfKey("USFRUS07FR"), "47.952"));
  EXPECT_TRUE(save->isEnabled());
}
