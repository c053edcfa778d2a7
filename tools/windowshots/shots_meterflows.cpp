// The meter flows' sheets (confirmation, progress, result) and the backup viewer with a
// backup of each size, and its value table printed; the main window's custom-settings and
// user-settings tabs with the settings editor filled for sample meters (disabled rows, a row
// the meter did not report, a decimal-comma locale, a Q-612 without user settings), an open
// pop-up cell, and the progress sheet's pages of the settings writes.
#include "MainWindowShots.h"
#include "WindowShots.h"

#include "meterflows/BackUpDataSource.h"
#include "app/MainWindowController.h"
#include "meterflows/MeterTransferFlows.h"
#include "meterflows/ReadToExpmeterSheet.h"
#include "meterflows/SettingsEditorController.h"
#include "app/SplashWindow.h"

#include "MeterSimulator.h"
#include "fileData.h"
#include "mediaData.h"
#include "platform/Preferences.h"
#include "platform/Strings.h"
#include "views/PrintPreviewWindowController.h"

#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QMainWindow>
#include <QPrinter>
#include <QTabWidget>
#include <QTreeView>

#include <filesystem>

namespace {

// A meter whose every setting holds its default, with the changes given.
app::MeterSettingsSnapshot sampleMeter(
    int meterID, int umu, int type, const char* firmware,
    std::initializer_list<std::pair<const char*, const char*>> changes = {},
    std::initializer_list<const char*> unreported = {}) {
  app::MeterSettingsSnapshot s;
  s.meterID = meterID;
  s.connectionModelType = mediaData::connectionModelTypeFor(meterID);
  s.rfModuleUmu = umu;
  s.rfModuleSyuBT = type;
  s.firmWareVersion = std::string(firmware);
  s.destinationCode = std::string("0001");
  auto fill = [&](const _VKRFLexListBuffer* table, customUserSettingData& values) {
    for (const _VKRFLexListBuffer* row = table; row && row->key; ++row) {
      bool skip = false;
      for (const char* key : unreported) skip = skip || std::string(key) == row->key;
      if (!skip) values.setStringValue(std::string(row->defaultValue), row->key);
    }
    for (const auto& [key, value] : changes)
      if (values.isValidIndex(key)) values.setStringValue(std::string(value), key);
  };
  fill(s.customTable(), s.custom);
  if (s.userTable()) {
    s.user = customUserSettingData{};
    fill(s.userTable(), *s.user);
  }
  return s;
}

// The pictures as the built bundle carries them (these main windows have no bundle).
QImage picture(const char* name) {
  return QImage(QString::fromUtf8(VELMORA_GENERATED_RESOURCES_DIR "/") + name);
}

// Prints into the group's PDF without asking.
struct PdfDialogs : views::PrintDialogs {
  std::filesystem::path pdf;
  bool runPrintDialog(QPrinter& printer, QWidget*) override {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf.string()));
    return true;
  }
  bool runPageSetupDialog(QPrinter&, QWidget*) override { return true; }
};

// A backup image of the meter's sample contents.
void fillFromMeter(mediaData& image, int meterID) {
  const metersim::MeterState state = metersim::makeMeterState(meterID);
  image.setConnectionMeterID(meterID);
  image.setStructB_cameraInfo(state.settingNameText());
  for (int slot = 1; slot <= mediaData::kSlotCount; ++slot) {
    image.setStructC_cameraInfo(slot, state.slotNameText(slot));
    auto bytes = state.slotData[static_cast<std::size_t>(slot - 1)];
    bytes.resize(mediaData::kHIDSlotSize, 0);
    image.setSlotData(slot, bytes);
  }
}

void settingsShots(windowshots::Shooter& shots) {
  windowshots::MainWindowShots main(shots, "dev-settings");
  app::MainWindowController& controller = main.controller();
  main.awake();
  {
    QMainWindow* window = controller.window();
    window->resize(900, 640);
    auto* tabs = window->findChild<QTabWidget*>("_mainTab");
    auto* editor = controller.settingsEditor();
    auto* customTab = window->findChild<QWidget*>("_customSettingTab");
    auto* userTab = window->findChild<QWidget*>("_userSettingTab");

    // Q-314DR: flash mode off disables its rows; the meter did not report the radio trigger.
    editor->makeCurrentUnitData(
        sampleMeter(11, 0, 0, "20", {{"FLLM", "1"}, {"DIST", "2"}, {"AMLM", "0"}}, {"RTS"}));
    tabs->setCurrentWidget(customTab);
    shots.grab(window, "Settings-custom-Q314DR", true);
    // A pop-up cell open on the distance unit.
    auto* customView = window->findChild<QTreeView*>("_customSettingOutlineView");
    const QModelIndex dist = editor->customModel().indexOfKey("DIST");
    customView->setCurrentIndex(dist);
    customView->edit(dist);
    shots.grab(window, "Settings-custom-popupCell", true);
    customView->closePersistentEditor(dist);
    customView->setCurrentIndex({});

    // Q-905D with a radio module and firmware 16, user settings with a few changed rows.
    editor->makeCurrentUnitData(sampleMeter(20, 1, 4, "16",
                                            {{"USFRUS02FR", "23.976"},
                                             {"USFRUS03", "0"},
                                             {"USSAUS01AS", "172.800"},
                                             {"USFIUS05FN", "My Filter"},
                                             {"USFIUS05FC", "-1.5"}}));
    tabs->setCurrentWidget(customTab);
    shots.grab(window, "Settings-custom-Q905D_GX_FWv16Later", true);
    tabs->setCurrentWidget(userTab);
    shots.grab(window, "Settings-user-Q905D", true);
    // The same in a locale with a decimal comma.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    editor->makeCurrentUnitData(sampleMeter(20, 1, 4, "16", {{"USFRUS02FR", "23.976"}}));
    shots.grab(window, "Settings-user-decimalComma", true);
    QLocale::setDefault(QLocale::c());

    // A Q-612D has no user settings.
    editor->makeCurrentUnitData(sampleMeter(2, 0, 0, "10"));
    shots.grab(window, "Settings-user-Q612D", true);
    tabs->setCurrentWidget(customTab);
    shots.grab(window, "Settings-custom-Q612D", true);

    // The progress sheet: writing, written, failed.
    app::ReadToExpmeterSheet sheet(window);
    sheet.showProgress(picture("TransferPC.tif"), picture("TransferExpQ905.tif"),
                       app::SettingsEditorController::kUserWritingID);
    shots.grab(&sheet, "ReadToExpmeterSheet-writingUserSettings", true);
    sheet.showResult(app::SettingsEditorController::kUserWrittenID);
    shots.grab(&sheet, "ReadToExpmeterSheet-userSettingsWritten", true);
    sheet.showProgress(picture("TransferPC.tif"), picture("TransferExpQ314.tif"),
                       app::SettingsEditorController::kCustomWritingID);
    sheet.showResult(app::SettingsEditorController::kCustomWriteFailedID);
    shots.grab(&sheet, "ReadToExpmeterSheet-customSettingsFailed", true);
    sheet.hide();
  }
}

void transferShots(windowshots::Shooter& shots) {
  windowshots::MainWindowShots main(shots, "dev-transfer");
  app::MainWindowController& controller = main.controller();
  main.awake();
  {
    app::MeterTransferFlows& flows = controller.transferFlows();

    auto* message = flows.confirmSheet()->findChild<QLabel*>("_confirmMessageTF");
    for (const char* id : {app::MeterTransferFlows::kConfirmTransferTextID,
                           app::MeterTransferFlows::kConfirmResetTextID}) {
      message->setText(QString::fromStdString(platform::localizedString(id)));
      shots.grab(flows.confirmSheet(), QString("ConfirmSheet-%1").arg(id), true);
    }
    flows.showProgressSheet(picture("TransferPC.tif"), picture("TransferExp.tif"),
                            app::MeterTransferFlows::kWritingTextID);
    shots.grab(flows.progressSheet(), "ReadToExpmeterSheet-writingProfiles", true);
    flows.progressSheet()->showResult(app::MeterTransferFlows::kWrittenTextID);
    shots.grab(flows.progressSheet(), "ReadToExpmeterSheet-profilesWritten", true);
    flows.progressSheet()->hide();

    app::BackUpDataSource& viewer = *flows.backUpDataSource();
    mediaData& backUp = controller.backUpMediaData();
    // As while the main window runs the viewer: polling must not retype the shown backup.
    controller.meterPoller().holdBackUpCopy(true);
    for (int meterID : {2, 20}) {
      fillFromMeter(backUp, meterID);
      const std::string file = "METER SET " + std::to_string(meterID) + ".csv";
      viewer.setFilePath((shots.workFolder() / file).string());
      viewer.loadData();
      shots.grab(viewer.window(), QString("BackUpViewer-%1").arg(meterID), true);
    }
    // The print settings are kept in the preferences.
    platform::Preferences prefs("windowshots.transfer", shots.workFolder() / "prefs-transfer");
    platform::Preferences* formerPrefs = platform::Preferences::install(&prefs);
    PdfDialogs pdf;
    pdf.pdf = shots.pdfPath("BackUpViewer-table");
    viewer.setPrintDialogs(&pdf);
    if (viewer.printBackUp()) shots.wrote(pdf.pdf);
    platform::Preferences::install(formerPrefs);
    viewer.window()->hide();
    controller.meterPoller().holdBackUpCopy(false);
  }
}

}  // namespace

WINDOWSHOTS(meterflows) {
  settingsShots(shots);
  transferShots(shots);
}
