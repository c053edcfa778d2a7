// The backup viewer over backup and reset files read by the backup files' own reader, driven
// through its pop-ups, and its value table printed to PDF.
#include "meterflows/BackUpDataSource.h"

#include "MeterSimulator.h"
#include "QuestionKeys.h"
#include "ResetFiles.h"
#include "TempDir.h"
#include "fileData.h"
#include "platform/Alert.h"
#include "platform/Preferences.h"
#include "platform/RecordingAlert.h"
#include "views/PrintPreviewWindowController.h"
#include "views/PrintTableView.h"

#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QPrinter>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Drives the backup viewer through its window's pop-ups and compares the table it fills with the
// sections of a mediaData image. A helper writes a backup file from the simulated meter's
// contents, the rig's reader loads it into the rig's image, and after that the viewer is told to
// show it. The rig also puts its own alert and preference objects in place of the process-wide
// ones for as long as it lives. For printing, substitute dialogs point the printer at a PDF file
// and return a preset answer.
struct PdfDialogs : views::PrintDialogs {
  fs::path pdf;
  bool answer = true;
  bool runPrintDialog(QPrinter& printer, QWidget*) override {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf.string()));
    return answer;
  }
  bool runPageSetupDialog(QPrinter&, QWidget*) override { return answer; }
};

// A backup file of the simulated meter's contents, written by our writer.
std::string writeBackup(const fs::path& folder, int meterID) {
  const metersim::MeterState state = metersim::makeMeterState(meterID);
  mediaData image;
  image.setConnectionMeterID(meterID);
  for (int slot = 1; slot <= mediaData::kSlotCount; ++slot) {
    image.setStructC_cameraInfo(slot, state.slotNameText(slot));
    // Slots count from 1 but slotData from 0, so slot 1 takes slotData[0]. The state is const, so
    // the bytes are copied before they are padded with zeros to the slot size.
    auto bytes = state.slotData[static_cast<std::size_t>(slot - 1)];
    bytes.resize(mediaData::kHIDSlotSize, 0);
    image.setSlotData(slot, bytes);
  }
  fileData writer;
  writer.setMediaData(&image);
  const std::string path = (folder / ("backup" + std::to_string(meterID) + ".csv")).string();
  EXPECT_TRUE(writer.saveCVSFile(path));
  return path;
}

struct ViewerRig {
  // Members are built in their order of declaration, so the alerts and preferences are installed
  // before the viewer is constructed.
  ViewerRig()
      : former(platform::Alert::install(&alerts)),
        prefs("test.viewer", dir.path() / "prefs"),
        formerPrefs(platform::Preferences::install(&prefs)),
        viewer(image) {
    files.setMediaData(&image);
    files.setBackUpDataSource(&viewer);
    files.setResourceFolder(dir.path().string());
  }
  // Runs before the members are destroyed, so the process-wide pointers no longer lead to this
  // rig's alerts and preferences when those go.
  ~ViewerRig() {
    platform::Preferences::install(formerPrefs);
    platform::Alert::install(former);
  }
  template <typename T>
  T* find(const char* name) {
    return viewer.window()->findChild<T*>(name);
  }
  // Opens the file for viewing as the main window does.
  bool view(const std::string& path) {
    if (!files.loadCVSFile(path, false)) return false;
    viewer.setFilePath(path);
    viewer.loadData();
    return true;
  }
  void choose(const char* popUp, int item) {
    QComboBox* box = find<QComboBox>(popUp);
    // setCurrentIndex does not emit activated, which Qt keeps for choices made by the user, so the
    // signal is sent by hand.
    box->setCurrentIndex(item);
    Q_EMIT box->activated(item);
  }
  std::vector<QString> column(int c) {
    auto* table = find<QTableWidget>("_backUpTableView");
    std::vector<QString> texts;
    for (int r = 0; r < table->rowCount(); ++r) texts.push_back(table->item(r, c)->text());
    return texts;
  }

  vkr_test::TempDir dir{"vkr-viewer"};
  platform::RecordingAlert alerts;
  platform::Alert* former;
  platform::Preferences prefs;
  platform::Preferences* formerPrefs;
  mediaData image;
  fileData files;
  app::BackUpDataSource viewer;
};

}  // namespace

TEST(BackUpViewer, CellsShowTheValuesAsTheMeterMeansThem) {
  // CPM is the sum of entries 2 and 3, -1.0 + -2.5 = -3.5, and CPP that of entries 4 and 5, 2.5 +
  // 1.0 = +3.5.
  const mediaData::ISOValueBlock block{{"0", "100"},  {"1", "0"},   {"2", "-1.0"},
                                       {"3", "-2.5"}, {"4", "2.5"}, {"5", "+1.0"}};
  const std::pair<const char*, const char*> cells[] = {{"ISO", "100"},  {"Center", "0.0"},
                                                       {"CPM", "-3.5"}, {"DRM", "-2.5"},
                                                       {"DRP", "+2.5"}, {"CPP", "+3.5"}};
  for (const auto& [column, text] : cells)
    EXPECT_EQ(app::BackUpDataSource::cellText(block, column), text) << column;
  // An OFF in entry 2 makes the whole CPM cell OFF, while an OFF in entry 4 counts as nothing and
  // leaves CPP with entry 5 alone, now shown with its sign.
  const mediaData::ISOValueBlock off{{"0", "100"},  {"1", "0"},   {"2", "OFF"},
                                     {"3", "-2.5"}, {"4", "OFF"}, {"5", "1.0"}};
  EXPECT_EQ(app::BackUpDataSource::cellText(off, "CPM"), "OFF");
  EXPECT_EQ(app::BackUpDataSource::cellText(off, "CPP"), "+1.0");
  // The default locale belongs to the process, so it is set back to C below; otherwise later tests
  // would meet a decimal comma.
  QLocale::setDefault(QLocale(QLocale::German));
  EXPECT_EQ(app::BackUpDataSource::cellText(block, "DRP"), "+2,5");
  QLocale::setDefault(QLocale::c());
}

TEST(BackUpViewer, EverySlotAndSectionOfABackupIsShown) {
  for (int meterID : {2, 10, 20}) {
    SCOPED_TRACE(meterID);
    ViewerRig rig;
    const std::string path = writeBackup(rig.dir.path(), meterID);
    ASSERT_TRUE(rig.view(path));
    EXPECT_EQ(rig.find<QLabel>("_profileContentTF")->text(),
              QString::fromStdString(fs::path(path).filename().string()));
    EXPECT_TRUE(rig.find<QPushButton>("_printButton")->isEnabled());
    auto* cameras = rig.find<QComboBox>("_cameraPopUpButton");
    // Slots the meter lacks keep their item, hidden and without text, so an item's index plus one
    // stays the slot number.
    auto* list = qobject_cast<QListView*>(cameras->view());
    const int slots = meterID == 2 ? 3 : 10;
    for (int i = 0; i < 10; ++i) {
      EXPECT_EQ(list->isRowHidden(i), i >= slots) << i;
      EXPECT_EQ(cameras->itemText(i).isEmpty(), i >= slots) << i;
    }
    const auto isos = *rig.image.getISODataArray();
    for (int slot = 1; slot <= slots; ++slot)
      for (int source : {0, 1})
        for (int measuring : {0, 1}) {
          rig.choose("_cameraPopUpButton", slot - 1);
          rig.choose("_sourcePopUpButton", source);
          rig.choose("_measuringPopUpButton", measuring);
          // Section and page number the same choice differently: source 1 with measuring 0 is
          // section 1 but page 3, and source 0 with measuring 1 is section 2 and page 2.
          const int section = 2 * measuring + source;
          EXPECT_EQ(rig.viewer.getTargetCameraNo(), slot);
          EXPECT_EQ(rig.viewer.getTargetLightType(), section);
          EXPECT_EQ(rig.viewer.currentTablePage(), 1 + 2 * source + measuring);
          const auto expected = *rig.image.getCM_Section(slot, section);
          ASSERT_EQ(rig.column(0).size(), isos.size());
          const auto drm = rig.column(3);
          for (std::size_t i = 0; i < isos.size(); ++i) {
            EXPECT_EQ(rig.column(0)[i].toStdString(), isos[i]);
            EXPECT_EQ(drm[i], app::BackUpDataSource::cellText(expected[i], "DRM"));
          }
        }
    QTest::mouseClick(rig.find<QPushButton>("_returnMainButton"), Qt::LeftButton);
    EXPECT_EQ(rig.find<QComboBox>("_sourcePopUpButton")->currentIndex(), 0);
  }
}

TEST(BackUpViewer, AResetFileIsShownAndItsTablePrintsToPDF) {
  ViewerRig rig;
  ASSERT_TRUE(reset_files::writeResetFile(rig.dir.path().string(), 2));
  rig.image.setConnectionMeterID(10);
  // No loadData call follows: loading the reset file also refreshes the viewer that the rig gave
  // to the reader.
  ASSERT_TRUE(rig.files.loadResetFile(false, true));
  EXPECT_EQ(rig.find<QComboBox>("_cameraPopUpButton")->itemText(0), "CAMERA_01");
  EXPECT_EQ(rig.column(2).front(), "-3.5");
  EXPECT_EQ(rig.column(5).front(), "+3.5");

  rig.choose("_sourcePopUpButton", 1);
  rig.choose("_measuringPopUpButton", 1);
  PdfDialogs dialogs;
  dialogs.pdf = rig.dir / "table.pdf";
  rig.viewer.setPrintDialogs(&dialogs);
  ASSERT_TRUE(rig.viewer.printBackUp());
  EXPECT_GT(fs::file_size(dialogs.pdf), 1000u);
  PrintTableView* page = rig.viewer.printPreviewWindowController()->printTableView();
  // Source 1 and measuring 1 give page 1 + 2 + 1 = 4.
  EXPECT_EQ(page->pageNumberText(), "4/4");
  EXPECT_EQ(page->profileText(), "CAMERA_01");
  EXPECT_EQ(page->profileTable()->contentsStrings().size(), rig.image.getISODataArray()->size());

  // A cancelled print writes nothing.
  fs::remove(dialogs.pdf);
  // The viewer still uses this dialogs object, so changing the answer is enough. The first PDF is
  // already removed, so a file found below could come only from this print.
  dialogs.answer = false;
  EXPECT_FALSE(rig.viewer.printBackUp());
  EXPECT_FALSE(fs::exists(dialogs.pdf));
}

// Return (the return button is the default), Escape and the close box end the viewer's modal
// run as its return button does: the window goes and the pop-ups are back at their first item.
TEST(BackUpViewer, EveryKeyThatReturnsToTheMainWindow) {
  using vkr_test::Key;
  for (Key key : {Key::Return, Key::Escape, Key::CloseBox}) {
    SCOPED_TRACE(vkr_test::nameOf(key));
    ViewerRig rig;
    ASSERT_TRUE(rig.view(writeBackup(rig.dir.path(), 10)));
    rig.choose("_cameraPopUpButton", 4);
    rig.choose("_sourcePopUpButton", 1);
    rig.choose("_measuringPopUpButton", 1);
    QWidget* window = rig.viewer.window();
    // Must be set up before runModal, which does not return until the window is closed. The
    // function gives null until the window is visible, so the key waits for it.
    auto pressed = vkr_test::pressWhenShown(
        [window]() -> QWidget* { return window->isVisible() ? window : nullptr; }, key);
    rig.viewer.runModal();
    EXPECT_TRUE(*pressed);
    EXPECT_FALSE(window->isVisible());
    for (const char* popUp : {"_cameraPopUpButton", "_sourcePopUpButton", "_measuringPopUpButton"})
      EXPECT_EQ(rig.find<QComboBox>(popUp)->currentIndex(), 0) << popUp;
  }
}
