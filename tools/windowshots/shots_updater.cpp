// Velupdate's window at each stage of a run, with Velupdate's own strings table.
#include "WindowShots.h"

#include "platform/Bundle.h"
#include "platform/Strings.h"
#include "platform/qt/AboutPanel.h"
#include "platform/qt/QtStrings.h"
#include "updater/MainController.h"

#include <QCoreApplication>
#include <QMessageBox>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>

namespace {

// A release that is never fetched: the pictures drive the window's stages themselves.
class StillDownloader final : public updater::ReleaseDownloader {
public:
  // These overrides do nothing and answer empty values, so no stage gets its texts from here; a
  // stage that shows a version passes it to setVersionText itself.
  void initialize() override {}
  bool fileDownload() override { return false; }
  std::string getFileVersion() const override { return {}; }
  std::string getUpdateDate() const override { return {}; }
  std::vector<std::filesystem::path> getFileList() const override { return {}; }
  void cancel() override {}
};

// Both ports are do-nothing functions, so a message or quit request from the controller has no
// effect on this process, which still has windows to grab.
std::unique_ptr<updater::MainController> stillController() {
  updater::MainController::Options options;
  options.startDelay = std::chrono::hours(24);  // the run never starts
  options.downloader = std::make_unique<StillDownloader>();
  options.ports.send = [](const platform::ProcNotification&) {};
  options.ports.quit = [] {};
  return std::make_unique<updater::MainController>(std::move(options));
}

}  // namespace

WINDOWSHOTS(updater) {
  platform::QtStrings strings;
  if (!strings.load(QStringLiteral(VELMORA_STRINGS_DIR "/Velupdate.qm")))
    std::fprintf(stderr, "windowshots: no Velupdate strings table; message IDs will show\n");
  // Only a pointer is installed, so strings has to outlive its use; the former table is put back
  // at the end, before strings is destroyed.
  const platform::Strings* former = platform::Strings::install(&strings);
  // The program menu and the About panel are named after the program.
  const QString formerName = QCoreApplication::applicationName();
  QCoreApplication::setApplicationName("Velupdate");

  // A plain function pointer is enough because the lambdas capture nothing: a stage can only
  // change the controller it is given.
  struct Stage {
    const char* name;
    void (*show)(updater::MainController&);
  };
  const Stage stages[] = {
      {"Velupdate_starting", [](updater::MainController&) {}},
      {"Velupdate_downloading",
       [](updater::MainController& c) {
         c.setStageText("40004");
         c.initProgress(0, 5);
         // The range is set first, so 2 of 5 draws the bar two fifths full.
         c.setProgress(2);
       }},
      {"Velupdate_installing",
       [](updater::MainController& c) {
         c.setStageText("40005");
         c.setCancelEnabled(false);
         c.initProgress(0, 5);
         c.setProgress(3);
       }},
      {"Velupdate_installed",
       [](updater::MainController& c) {
         c.setStageText("40008");
         c.setVersionText("5.02", "20240131");
         c.initProgress(0, 5);
         c.setProgress(5);
         c.showFinished();
       }},
      {"Velupdate_failed",
       [](updater::MainController& c) {
         c.setStageText("40102");
         // The failed picture has a full bar like the installed one; the stage text and the empty
         // version and date tell them apart.
         c.setVersionText("", "");
         c.initProgress(0, 5);
         c.setProgress(5);
         c.showFinished();
       }},
  };
  for (const auto& stage : stages) {
    // A new controller for each stage, so that a disabled Cancel or a full bar does not carry over
    // into the next picture.
    auto controller = stillController();
    stage.show(*controller);
    shots.grab(controller->window(), stage.name, true);
  }
  {
    // The About panel, from the program menu, with the icon of Velupdate's built bundle.
    const auto bundle = std::filesystem::path(VELMORA_STRINGS_DIR).parent_path().parent_path() /
                        "bundles" / "Velupdate.app";
    // The path goes two levels up from the strings folder: /b/x/y leads to
    // /b/bundles/Velupdate.app. Without a built bundle the panel is still grabbed, with the main
    // folder left alone.
    if (std::filesystem::exists(bundle / "Resources")) platform::Bundle::setMainFolder(bundle);
    auto controller = stillController();
    controller->window()->show();
    controller->showAboutPanel();
    // The panel is looked up by name among the window's children; when there is none, its picture
    // is skipped without a message.
    if (auto* about = controller->window()->findChild<QMessageBox*>(platform::kAboutPanelName)) {
      shots.grab(about, "VelupdateAboutPanel", true);
      about->close();
    }
    platform::Bundle::setMainFolder({});
  }
  QCoreApplication::setApplicationName(formerName);
  platform::Strings::install(former);
}
