// The printed pages and their preview, with sample content made by our own engine and backup
// files: the single-profile graph page, the multi-ISO and multi-profile graph pages, the value
// table of a profile and of a meter backup (with values the meter holds off), and the preview
// window showing them. Each page is also printed to a PDF through the pages' own print path.
#include "fileData.h"
#include "mediaData.h"

#include "WindowShots.h"

#include "TestProfiles.h"

#include "views/PrintGraphView.h"
#include "views/PrintMultiGraphView.h"
#include "views/PrintPreviewWindowController.h"
#include "views/PrintTableView.h"

#include "VKRLib_BrivantPatchParameter.h"
#include "VKRUtilities.h"
#include "platform/Preferences.h"

#include <QPageSize>
#include <QPrinter>

#include <filesystem>
#include <memory>

namespace {

// The print dialog answered at once: the page goes to the sample PDF.
class ToPdf final : public views::PrintDialogs {
public:
  explicit ToPdf(std::filesystem::path pdf) : _pdf(std::move(pdf)) {}
  // Returning true is the answer of a user who accepted the dialog. By then the printer has been
  // switched to PDF output and given its file name, so the page goes to that file and no dialog
  // appears.
  bool runPrintDialog(QPrinter& printer, QWidget*) override {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(_pdf.string()));
    return true;
  }
  // Accepts the page setup without touching the printer, so its page layout stays as it was.
  bool runPageSetupDialog(QPrinter&, QWidget*) override { return true; }

private:
  std::filesystem::path _pdf;
};

// The callers here pass the speed alone, so the source light stays 0 and the identifiers differ
// from one another by ISO only.
VKRLib_BrivantPatchIdentifier identifier(int iso, int sourceLight = 0) {
  VKRLib_BrivantPatchIdentifier id;
  id.SetISOSpeed(iso);
  id.SetSourceLight(sourceLight);
  return id;
}

// Shots a stop apart around the meter's setting, or given ones.
std::unique_ptr<VKRLib_BrivantPatchParameter> sampleProfile(
    std::vector<int> isos, double cpm, double cpp,
    std::vector<int> shutters = {21, 24, 27, 30, 33, 36, 39, 42, 45}) {
  vkr_test::TestProfileSpec spec;
  spec.isos = std::move(isos);
  // One stop is 3 units: the default list runs from 21 to 45 with 33 in the middle, four stops to
  // either side. A caller that passes {33, 36, 39, 42, 45} gets the middle and one side only.
  spec.shutters = std::move(shutters);
  spec.cpm = cpm;
  spec.cpp = cpp;
  auto profile = std::make_unique<VKRLib_BrivantPatchParameter>();
  vkr_test::makeTestProfile(spec, *profile);
  return profile;
}

// Prints one page and records the outcome. A refused print counts as missed, and so does an
// accepted one that leaves no file behind. The page for this mode has to be filled before the
// call, as nothing is set on it here.
void print(windowshots::Shooter& shots, PrintPreviewWindowController& controller, int mode,
           const QString& name) {
  ToPdf dialogs(shots.pdfPath(name));
  if (!controller.printPage(mode, nullptr, dialogs))
    shots.missed(name + ".pdf", "it was not printed");
  else if (!std::filesystem::exists(shots.pdfPath(name)))
    shots.missed(name + ".pdf", "the printer wrote no file");
  else
    shots.wrote(shots.pdfPath(name));
}

}  // namespace

// Each page goes through the same steps: the setters, then createGraphData or createTableData,
// then the picture, then the PDF. The page views belong to one controller and the table view is
// used twice, so values from an earlier step stay until they are replaced.
WINDOWSHOTS(print) {
  platform::Preferences preferences("Velmora", shots.workFolder() / "print-preferences");
  // install() hands back the store that was in place, and the last line of the function puts it
  // back. This one is a local object and must not stay installed after the function ends.
  platform::Preferences* former = platform::Preferences::install(&preferences);
  VKRPrintInfo letter;
  letter.pageLayout.setPageSize(QPageSize(QPageSize::Letter));
  // Letter paper is saved here because the margins and the preview below start from
  // vkrPrintInfo(), not from this object.
  VKRUtilities::saveVKRPrintInfo(letter);

  // The pages receive plain pointers to these profiles. Declared before the controller, the
  // profiles are destroyed after it.
  auto studio = sampleProfile({100, 400, 1600}, -3.3, 3.1);
  auto outdoor = sampleProfile({100, 200}, -4.0, 3.6, {33, 36, 39, 42, 45});
  auto cine = sampleProfile({800}, -2.8, 2.7, {21, 24, 27, 30, 33});
  PrintPreviewWindowController controller;

  // One profile at ISO 100, measured.
  const auto iso100 = identifier(100);
  PrintGraphView* graph = controller.printGraphView();
  graph->setProfileString(QStringLiteral("Studio D750"));
  graph->setSourceString(QStringLiteral("Continuous light"));
  graph->setMeasuringString(QStringLiteral("Incident light"));
  graph->setISOString(QStringLiteral("100"));
  graph->setPatchParameter(studio.get());
  graph->setPatchIdentifier(&iso100);
  // Method 0 goes with the incident light caption, and 1 with the reflected light caption on the
  // multi-ISO page. Caption and method are set separately, so change them together.
  graph->setMeasurementMethod(0);
  graph->createGraphData();
  shots.grab(graph, "PrintGraphView", true);
  print(shots, controller, PrintPreviewWindowController::kGraphMode, "PrintGraphView");

  // The preview of that page on Letter paper.
  controller.window()->resize(560, 720);
  // The margins are worked out from the same print info that setPrintInfo receives, so paper and
  // margins agree. Both are used again for the table preview at the end.
  const auto stored = VKRUtilities::vkrPrintInfo();
  const views::PrintMargins margins = views::calcMarginsByPrintInfo(*stored);
  controller.setPreviewMode(PrintPreviewWindowController::kGraphMode);
  controller.setMarginHorizontal(margins.horizontal, margins.vertical);
  controller.setPrintInfo(stored);
  shots.grab(controller.window(), "PrintPreviewWindow_graph", true);

  // One profile at five ISO speeds: measured, off, interpolated, off, measured.
  const auto iso200 = identifier(200), iso400 = identifier(400), iso1600 = identifier(1600);
  PrintMultiISOGraphView* multiIso = controller.printMultiISOGraphView();
  multiIso->setProfileString(QStringLiteral("Studio D750"));
  multiIso->setSourceString(QStringLiteral("Continuous light"));
  multiIso->setMeasuringString(QStringLiteral("Reflected light"));
  const char* isoTexts[] = {"100", "-----", "200", "400", "1600"};
  // The slot with dashes for its text still gets a valid identifier, the ISO 100 one, so no slot
  // is given null. ISO 200 is not among the speeds of the studio profile and falls between its 100
  // and 400.
  const VKRLib_BrivantPatchIdentifier* isoIds[] = {&iso100, &iso100, &iso200, &iso400, &iso1600};
  // Slots count from 1 and the arrays from 0: k = 3 takes element 2, the text "200" with the
  // identifier for ISO 200.
  for (int k = 1; k <= 5; ++k) {
    multiIso->setISOString(k, QLatin1String(isoTexts[k - 1]));
    multiIso->setPatchIdentifier(k, isoIds[k - 1]);
  }
  multiIso->setPatchParameter(studio.get());
  multiIso->setMeasurementMethod(1);
  multiIso->createGraphData();
  shots.grab(multiIso, "PrintMultiISOGraphView", true);
  print(shots, controller, PrintPreviewWindowController::kMultiISOMode, "PrintMultiISOGraphView");

  // Several profiles at ISO 100: measured, the built-in one, one neighbour only, none.
  PrintMultiCameraGraphView* multiCamera = controller.printMultiCameraGraphView();
  multiCamera->setSourceString(QStringLiteral("Continuous light"));
  multiCamera->setMeasuringString(QStringLiteral("Incident light"));
  multiCamera->setISOString(QStringLiteral("100"));
  multiCamera->setPatchIdentifier(&iso100);
  const char* names[] = {"Studio D750", "CAMERA_DEFAULT", "Cine C300", "", "Outdoor X-T4"};
  // The outdoor profile serves slots 2 and 5 under two names. The cine profile holds ISO 800
  // alone, so ISO 100 has a neighbour above it and none below. Slot 4 pairs an empty name with a
  // null profile.
  VKRLib_BrivantPatchParameter* profiles[] = {studio.get(), outdoor.get(), cine.get(), nullptr,
                                              outdoor.get()};
  for (int k = 1; k <= 5; ++k) {
    multiCamera->setProfileString(k, QLatin1String(names[k - 1]));
    multiCamera->setPatchParameter(k, profiles[k - 1]);
  }
  multiCamera->setMeasurementMethod(0);
  multiCamera->createGraphData();
  shots.grab(multiCamera, "PrintMultiCameraGraphView", true);
  print(shots, controller, PrintPreviewWindowController::kMultiCameraMode,
        "PrintMultiCameraGraphView");

  // The value table of a profile, page 1.
  PrintTableView* table = controller.printTableView();
  VKRLib_BrivantPatchIdentifier tableId;
  QStringList isos;
  // Third-stop speeds from 50 to 3200, 19 in all, of which the studio profile was made with three:
  // 100, 400 and 1600.
  for (int iso : {50, 64, 80, 100, 125, 160, 200, 250, 320, 400, 500, 640, 800, 1000, 1250, 1600,
                  2000, 2500, 3200})
    isos << QString::number(iso);
  table->setProfileString(QStringLiteral("Studio D750"));
  table->setISOStringArray(isos);
  table->setPatchParameter(studio.get());
  table->setPatchIdentifier(&tableId);
  // The page number is given to the controller and again to createTableData. Both must name the
  // same page.
  controller.fixTablePrintPage(1);
  table->createTableData(1);
  shots.grab(table, "PrintTableView_profile", true);
  print(shots, controller, PrintPreviewWindowController::kTableMode, "PrintTableView_profile");

  // The value table of a meter backup's slot 2, with values the meter holds off, read back
  // from the backup file.
  mediaData source;
  source.setConnectionMeterID(2);
  source.createAllData({"+0.3", "-1.0", "-2.5", "+2.5", "+1.0"});
  // This is a copy of the section, so the OFF entries reach the source only through setCM_Section
  // below, which must come before the file is saved.
  auto list = *source.getCM_Section(2, mediaData::IncidenceRegular);
  list[1]["3"] = "OFF";
  list[4]["2"] = "OFF";
  list[6]["5"] = "OFF";
  source.setCM_Section(2, mediaData::IncidenceRegular, list);
  source.setStructC_cameraInfo(2, "Studio D750");
  const std::string backup = (shots.workFolder() / "Sample backup.csv").string();
  fileData writer;
  writer.setMediaData(&source);
  mediaData image;
  image.setConnectionMeterID(2);
  fileData reader;
  reader.setMediaData(&image);
  // A failed save skips the read, and either failure leads to the else branch, where neither the
  // table nor its preview is drawn. The table is filled from the image read back, not from the
  // source, so it shows what the file really carried.
  if (writer.saveCVSFile(backup) && reader.loadCVSFile(backup, false)) {
    QStringList meterIsos;
    // A missing ISO list gives no rows of text, and a missing camera name below gives an empty
    // caption.
    for (const std::string& iso : image.getISODataArray().value_or(std::vector<std::string>{}))
      meterIsos << QString::fromStdString(iso);
    table->setProfileString(QString::fromStdString(image.getStructC_cameraInfo(2).value_or("")));
    table->setISOStringArray(meterIsos);
    // The view still holds the studio profile from the table before, so it is taken off before the
    // backup's data is set.
    table->setPatchParameter(nullptr);
    // Index 1 goes with slot 2 of the mediaData calls: the index counts from 0, the slots from 1.
    table->setCameraIndex(1);
    table->setMediaData(&image);
    controller.fixTablePrintPage(1);
    table->createTableData(1);
    shots.grab(table, "PrintTableView_backup", true);
    print(shots, controller, PrintPreviewWindowController::kTableMode, "PrintTableView_backup");
    controller.setPreviewMode(PrintPreviewWindowController::kTableMode);
    controller.setMarginHorizontal(margins.horizontal, margins.vertical);
    controller.setPrintInfo(stored);
    shots.grab(controller.window(), "PrintPreviewWindow_table", true);
  } else {
    shots.missed("PrintTableView_backup", "the sample backup did not read back");
  }
  platform::Preferences::install(former);
}
