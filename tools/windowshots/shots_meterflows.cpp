// The meter flows' sheets (confirmation, progress, result) and the backup viewer with a
// backup of each size, and its value table printed.
#include "WindowShots.h"

#include "app/BackUpDataSource.h"
#include "app/MainWindowController.h"
#include "app/MeterTransferFlows.h"
#include "app/SplashWindow.h"

#include "MeterSimulator.h"
#include "fileData.h"
#include "platform/HidManager.h"
#include "platform/MainThread.h"
#include "platform/Preferences.h"
#include "platform/Strings.h"
#include "platform/qt/QtMainThread.h"
#include "views/PrintPreviewWindowController.h"

#include <QDialog>
#include <QLabel>
#include <QMainWindow>
#include <QPrinter>

namespace {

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

}  // namespace

WINDOWSHOTS(transfer) {
  platform::QtMainThread mainThread;
  platform::MainThread* former = platform::MainThread::install(&mainThread);
  platform::InProcessHidManager hid;
  app::MainWindowController::Options options;
  options.stream.deviceFolder = shots.workFolder() / "dev-transfer";
  std::filesystem::create_directories(options.stream.deviceFolder);
  options.terminate = [] {};
  {
    app::MainWindowController controller(hid, options);
    controller.awakeFromNib();
    controller.splashWindow()->hide();
    app::MeterTransferFlows& flows = controller.transferFlows();

    auto* message = flows.confirmSheet()->findChild<QLabel*>("_confirmMessageTF");
    for (const char* id : {app::MeterTransferFlows::kConfirmTransferTextID,
                           app::MeterTransferFlows::kConfirmResetTextID}) {
      message->setText(QString::fromStdString(platform::localizedString(id)));
      shots.grab(flows.confirmSheet(), QString("ConfirmSheet-%1").arg(id), true);
    }
    // The pictures as the built bundle carries them (this main window has no bundle).
    const auto picture = [](const char* name) {
      return QImage(QString::fromUtf8(VELMORA_GENERATED_RESOURCES_DIR "/") + name);
    };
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
    controller.window()->hide();
  }
  platform::MainThread::install(former);
}
