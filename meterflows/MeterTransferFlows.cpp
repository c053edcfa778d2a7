/*
 * Carries out the exchanges between the program and an attached exposure meter: sending profiles,
 * reading the meter into a backup file, restoring or viewing such a file, and resetting. Profiles
 * become text values in tenths, one block per ISO speed, stored in the live image; restores and
 * resets are written from the separate backup image. Reads and writes run on the poller's worker,
 * and a completion function then updates the sheet and the main window. The progress sheet links
 * the two halves of a flow: _afterClose holds what follows its closing, and _sendComplete says
 * whether the write succeeded. A read or write started here switches the backup-ready state off
 * and must reach endFlow to switch it on again.
 */
#include "meterflows/MeterTransferFlows.h"

#include "meterflows/SettingsEditorController.h"

#include "meterflows/BackUpDataSource.h"
#include "library/MainWindowLibrary.h"
#include "meterflows/MeterPoller.h"
#include "meterflows/ProgressIndicator.h"
#include "meterflows/ReadToExpmeterSheet.h"

#include "ui_ConfirmSheet.h"

#include "VKRLib_Brivant.h"
#include "VKRLib_BrivantPatchIdentifier.h"
#include "VKRLib_BrivantPatchParameter.h"
#include "VKRUtilities.h"
#include "meter/fileData.h"
#include "platform/Alert.h"
#include "platform/Bundle.h"
#include "platform/Preferences.h"
#include "platform/Strings.h"
#include "platform/qt/Dismissal.h"
#include "platform/qt/Localize.h"

#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QDir>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace app {

namespace {

using Block = mediaData::ISOValueBlock;
using List = mediaData::ISOValueList;

// A value in tenths of EV, rounded half up (-2.35 gives -23, -3.46 gives -35).
long tenthsOf(double value) {
  return static_cast<long>(std::floor(10.0 * value + 0.5));
}

// Takes whole tenths, not a double, so a tiny negative value cannot print as "-0.0": -0.04 rounds
// to 0 tenths and gives "0.0", while -35 gives "-3.5".
std::string tenthsText(long tenths) {
  char text[32];
  std::snprintf(text, sizeof text, "%1.1f", static_cast<double>(tenths) / 10.0);
  return text;
}

QString localized(const char* id) {
  return QString::fromStdString(platform::localizedString(id));
}

// The desktop's panels: the backup files' own checks run on the chosen file.
class DesktopBackUpFilePanels final : public BackUpFilePanels {
public:
  // The parent is a function, asked again each time a panel opens, so no window pointer is kept
  // here.
  explicit DesktopBackUpFilePanels(std::function<QWidget*()> parent) : _parent(std::move(parent)) {}

  std::optional<std::string> runOpenPanel(
      const std::string& extension, const std::string& alternateExtension,
      const std::function<bool(const std::string&)>& isValidFilename) override {
    const QString filter =
        QString("*.%1 *.%2")
            .arg(QString::fromStdString(extension), QString::fromStdString(alternateExtension));
    // Asks again until the check accepts the chosen name or the user cancels; cancelling is the
    // only way to get nullopt.
    for (;;) {
      const QString path = QFileDialog::getOpenFileName(_parent(), {}, {}, filter);
      if (path.isEmpty()) return std::nullopt;
      if (isValidFilename(path.toStdString())) return path.toStdString();
    }
  }

  std::optional<std::string> runSavePanel(const std::string& requiredExtension,
                                          const std::string& proposedName) override {
    QFileDialog panel(_parent(), {}, QString::fromStdString(proposedName),
                      QString("*.%1").arg(QString::fromStdString(requiredExtension)));
    panel.setAcceptMode(QFileDialog::AcceptSave);
    // Qt appends this suffix when the user types a name without one.
    panel.setDefaultSuffix(QString::fromStdString(requiredExtension));
    panel.selectFile(QString::fromStdString(proposedName));
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty()) return std::nullopt;
    return panel.selectedFiles().first().toStdString();
  }

private:
  std::function<QWidget*()> _parent;
};

// An explicitly given object wins over the shared one. The result can be null, so callers must
// test it before reading or storing a value.
platform::Preferences* preferencesOrShared(platform::Preferences* given) {
  if (given) return given;
  try {
    return &platform::Preferences::shared();
  } catch (const std::logic_error&) {
    return nullptr;  // no preferences installed (a test of the window alone)
  }
}

// Cuts at the last dot only, so "a.b.csv" gives "a.b". A leading dot does not count as the start
// of an extension: ".csv" stays whole.
std::string withoutExtension(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// Slots of the meter the image stands for: ten on the families, else three.
int slotCountOf(const mediaData& image) {
  const int type = image.getConnectionModelType();
  return (type == 2 || type == 3) ? mediaData::kSlotCount : 3;
}

// The slot number list of an alert ("2, 5").
std::string slotListText(const std::vector<int>& slots) {
  std::string text;
  for (int slot : slots) text += (text.empty() ? "" : ", ") + std::to_string(slot);
  return text;
}

}  // namespace

// ----- the conversion -----

Block meterValueBlock(const std::string& iso, double centre, double cpm, double drm, double drp,
                      double cpp) {
  // Each value is rounded before the differences are taken, so the written entries add up again.
  // With cpm 4.46 and drm -3.46 the tenths are 45 and -35: entry "2" is "8.0" and entry "3" is
  // "-3.5", which sum to the rounded 4.5. Rounding the raw difference 7.92 would give "7.9" and
  // break that sum. Entries "4" and "5" sum to the rounded cpp in the same way.
  const long tCPM = tenthsOf(cpm), tDRM = tenthsOf(drm), tDRP = tenthsOf(drp), tCPP = tenthsOf(cpp);
  return {{"0", iso},
          {"1", tenthsText(tenthsOf(centre))},
          {"2", tenthsText(tCPM - tDRM)},
          {"3", tenthsText(tDRM)},
          {"4", tenthsText(tDRP)},
          {"5", tenthsText(tCPP - tDRP)}};
}

// Keeps the ISO speed and empties the values, so a speed without data still holds its place in the
// list.
Block blankValueBlock(const std::string& iso) {
  return {{"0", iso}, {"1", ""}, {"2", ""}, {"3", ""}, {"4", ""}, {"5", ""}};
}

// Returns exactly one block per entry of isoList, in the same order. The caller must have set the
// source light in key; the ISO speed in it is overwritten here on each pass.
List getBlockArrayFromPatchParam(VKRLib_BrivantPatchParameter& profile,
                                 VKRLib_BrivantPatchIdentifier& key, int measurementMethod,
                                 const std::vector<std::string>& isoList) {
  List list;
  list.reserve(isoList.size());
  for (const std::string& iso : isoList) {
    // Each entry must start with a number, since std::stoi throws on other text.
    key.SetISOSpeed(std::stoi(iso));
    VKRLib_Vector2 cpm, drm, drp, cpp;
    // Class 0 profiles need both meter values and curves. Entry "1" of their block takes the
    // correction, not the center that the same call delivers.
    if (profile.profileClass == 0) {
      VKRLib_Vector2 center;
      double correction = 0;
      VKRLib_CurveSet curves, curves4Cnv;
      int status = profile.GetExpMeterValue(key, measurementMethod, &cpm, &drm, &drp, &cpp, &center,
                                            &correction);
      // Curves come from the same source as the values: stored values go with GetComponent,
      // calculated ones with GetCalcComponent. A failure in the second step also leads to the
      // blank block.
      if (status == 0) {
        status = profile.GetComponent(key, measurementMethod, &curves, &curves4Cnv);
      } else {
        status = profile.GetCalcExpMeterValue(key, measurementMethod, &cpm, &drm, &drp, &cpp,
                                              &center, &correction);
        // Neither stored nor interpolated values: the blank block, as for missing curves.
        if (status == 0) status = profile.GetCalcComponent(key, measurementMethod, &curves);
      }
      list.push_back(status == 0 ? meterValueBlock(iso, correction, cpm.x, drm.x, drp.x, cpp.x)
                                 : blankValueBlock(iso));
      continue;
    }
    double center = kDefaultCenter;
    // The calculated values are asked for only when the stored ones fail. If both fail, this
    // branch writes the default constants, where a class 0 profile would get a blank block.
    if (profile.GetExpMeterValue(key, measurementMethod, &cpm, &drm, &drp, &cpp, &center) != 0 &&
        profile.GetCalcExpMeterValue(key, measurementMethod, &cpm, &drm, &drp, &cpp, &center) !=
            0) {
      list.push_back(
          meterValueBlock(iso, kDefaultCenter, kDefaultCPM, kDefaultDRM, kDefaultDRP, kDefaultCPP));
      continue;
    }
    list.push_back(meterValueBlock(iso, center, cpm.x, drm.x, drp.x, cpp.x));
  }
  return list;
}

// Fills all four sections of one slot, counted from 1. An image without an ISO list gets empty
// lists in them.
void setProfileToSlot(mediaData& image, int slot, VKRLib_BrivantPatchParameter& profile) {
  const auto isoList = image.getISODataArray().value_or(std::vector<std::string>{});
  struct SectionSource {
    mediaData::Section section;
    int light;
    int method;
  };
  // In the order the meter's sections are filled.
  static constexpr SectionSource kSections[] = {
      {mediaData::IncidenceRegular, 0, 0},
      {mediaData::reflectionRegular, 0, 1},
      {mediaData::IncidenceFlash, 1, 0},
      {mediaData::reflectionFlash, 1, 1},
  };
  // One key serves all four sections: the light is set for each section before the conversion, and
  // the conversion sets the ISO speed itself.
  VKRLib_BrivantPatchIdentifier key;
  for (const SectionSource& s : kSections) {
    key.SetSourceLight(s.light);
    image.setCM_Section(slot, s.section,
                        getBlockArrayFromPatchParam(profile, key, s.method, isoList));
  }
}

// ----- file names -----

std::string proposedBackupFileName(const mediaData& image) {
  // A setting name stored in the image comes first; the model type only decides when that name is
  // missing or empty. For example, "A:B/1" ends up as "A-B-1.csv".
  std::string name = image.getStructB_cameraInfo().value_or("");
  if (name.empty()) {
    switch (image.getConnectionModelType()) {
      case 1:
        name = "Q612_DEFAULT";
        break;
      case 2:
        name = "Q314_DEFAULT";
        break;
      case 3:
        name = "Q905_DEFAULT";
        break;
      default:
        name = "Untitled";
    }
  }
  // The chooser must not be led into another folder nor to a hidden file.
  for (char& c : name)
    if (c == ':' || c == '/') c = '-';
  // For a name made of dots alone the search returns npos, so the whole name is erased and the
  // next line supplies "Untitled".
  name.erase(0, name.find_first_not_of('.'));
  if (name.empty()) name = "Untitled";
  // Only an exact lower-case "csv" counts as the extension: "f2.8" becomes "f2.8.csv" and
  // "scene.CSV" becomes "scene.CSV.csv".
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || name.substr(dot + 1) != "csv") name += ".csv";
  return name;
}

std::filesystem::path backupFolderToOffer(const std::optional<std::string>& kept,
                                          const std::filesystem::path& documents,
                                          const std::filesystem::path& home) {
  namespace fs = std::filesystem;
  // A remembered folder may have gone since it was stored. The error_code form makes a failed
  // lookup count as not usable instead of throwing.
  auto usable = [](const fs::path& folder) {
    std::error_code ec;
    return !folder.empty() && folder.is_absolute() && fs::is_directory(folder, ec);
  };
  // The order is the remembered folder, then the documents folder, then home, which is returned
  // without a check as the last resort.
  if (kept && usable(fs::path(*kept))) return fs::path(*kept).lexically_normal();
  if (usable(documents)) return documents.lexically_normal();
  return home;
}

bool backupFileNameIsAcceptable(const std::string& name) {
  // At most 31 bytes, each from 32 to 126. A letter outside ASCII fails because its UTF-8 bytes
  // are 128 or more. An empty name passes, and the caller strips the extension first, so that does
  // not count towards the length.
  if (name.size() >= 32) return false;
  for (char c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 32 || u >= 127) return false;
  }
  return true;
}

// ----- the flows -----

MeterTransferFlows::MeterTransferFlows(Host& main, Options options)
    : _main(main), _options(std::move(options)), _confirmUi(std::make_unique<Ui::ConfirmSheet>()) {
  if (_options.panels == nullptr) {
    // Built only when the caller gave no panels. This object owns them, while the options and the
    // two file objects hold plain pointers to them.
    _desktopPanels = std::make_unique<DesktopBackUpFilePanels>([this] { return mainWindow(); });
    _options.panels = _desktopPanels.get();
  }
  if (_options.documentsFolder.empty())
    _options.documentsFolder =
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString();
  if (_options.homeFolder.empty()) _options.homeFolder = QDir::homePath().toStdString();

  // The two backup files: the one sent (and viewed) and the one written from the meter.
  fileData& toSend = _main.backupFileData();
  fileData& toSave = _main.backupFileDataToSave();
  // The file to send works on the backup image and the file to save on the live image, so opening
  // a backup does not overwrite what was read from the meter.
  toSend.setMediaData(&_main.backUpMediaData());
  toSave.setMediaData(&_main.liveMediaData());
  for (fileData* files : {&toSend, &toSave}) {
    files->setFilePanels(_options.panels);
    // A resource folder set earlier is kept; the bundle's folder only fills the gap.
    if (!files->resourceFolder())
      files->setResourceFolder(platform::Bundle::resourcesFolder().string());
  }
  _backUpDataSource = std::make_unique<BackUpDataSource>(_main.backUpMediaData(), mainWindow());
  toSend.setBackUpDataSource(_backUpDataSource.get());
  // Gives the viewer's window only if it has one already, so asking does not create it.
  _main.setBackUpCheckWindow([this]() -> QWidget* {
    return _backUpDataSource && _backUpDataSource->hasWindow() ? _backUpDataSource->window()
                                                               : nullptr;
  });

  _main.setTransferEnableCheck([this] { return transferButtonEnableCheck(); });
  auto* transfer = _main.window()->findChild<QPushButton*>("_transferButton");
  connect(transfer, &QPushButton::clicked, this, &MeterTransferFlows::transmitsToExpmeterAction);
  _main.wireMenuItem(_main.menuItem("_kTransferMenuItem"), [this] { transmitsToExpmeterAction(); });
  _main.wireMenuItem(_main.menuItem("_kReadBackupMenuItem"), [this] { readBackUp(); });
  _main.wireMenuItem(_main.menuItem("_kTranceferBackupMenuItem"), [this] { transferBackUp(); });
  _main.wireMenuItem(_main.menuItem("_kCheckBackupMenuItem"), [this] { checkBackUp(); });
  _main.wireMenuItem(_main.menuItem("_kResetMenuItem"), [this] { resetMeter(); });
  wirePoller();
}

MeterTransferFlows::~MeterTransferFlows() {
  // The data source and the sheets go first, while the host is still there to be used. A sheet
  // that was never needed is a null pointer, and deleting that does nothing.
  _backUpDataSource.reset();
  delete _confirmSheet.data();
  delete _readToExpmeterSheet.data();
  // The file objects belong to the host and outlive this one, so their pointers to the data source
  // and the panels must be cleared here.
  _main.backupFileData().setBackUpDataSource(nullptr);
  for (fileData* files : {&_main.backupFileData(), &_main.backupFileDataToSave()})
    files->setFilePanels(nullptr);
}

QDialog* MeterTransferFlows::confirmSheet() {
  // The flag decides, not the pointer, so the sheet is built and registered as a blocking window
  // once at most.
  if (_confirmSheetMade) return _confirmSheet;
  _confirmSheetMade = true;
  _confirmSheet = new QDialog(mainWindow());
  _confirmUi->setupUi(_confirmSheet);
  platform::localize(_confirmSheet);
  // Dismissing the confirmation is its Cancel: nothing is sent or reset.
  platform::wireAnswers(*_confirmSheet,
                        {{_confirmUi->_confirmOKButton, platform::kOkCode},
                         {_confirmUi->_confirmCancelButton, platform::kCancelCode}},
                        platform::kCancelCode);
  _main.addBlockingWindow(_confirmSheet.data());
  return _confirmSheet;
}

ReadToExpmeterSheet* MeterTransferFlows::progressSheet() {
  if (_progressSheetMade) return _readToExpmeterSheet;
  _progressSheetMade = true;
  _readToExpmeterSheet = new ReadToExpmeterSheet(mainWindow());
  // The sheet closes by its result page only (its button or Esc there), never while the meter
  // works; however it closed, the flow goes on from there.
  _readToExpmeterSheet->setWindowFlag(Qt::WindowCloseButtonHint, false);
  // The finished signal comes for every close through done(), including those made by the code
  // itself. A caller that does not want the follow-up must therefore clear _afterClose before
  // calling done().
  connect(_readToExpmeterSheet.data(), &QDialog::finished, this,
          &MeterTransferFlows::closeExpmeterSheet);
  _main.addBlockingWindow(_readToExpmeterSheet.data());
  return _readToExpmeterSheet;
}

QWidget* MeterTransferFlows::mainWindow() const {
  return _main.window();
}

void MeterTransferFlows::wirePoller() {
  MeterPoller::Window& w = _main.meterPoller().window();
  MainWindowLibrary& library = _main.library();
  w.createSelectedProfileList = [&library] { library.createSelectedProfileList(); };
  w.createCurrentProfileList = [&library] { library.createCurrentProfileList(); };
  w.emptyMeterLists = [&library] { library.clearSlotLists(); };
  // These hooks serve the poller's own automatic read. It sets no _afterClose, so closing its
  // sheet starts no further flow.
  w.beginReadSheet = [this](const QImage& meter, const QImage& pc, const std::string&) {
    showProgressSheet(meter, pc, kReadingTextID);
    _main.setReadBackupReady(false);
    beginReadSheetOnOwner();
  };
  w.endReadSheet = [this] {
    progressSheet()->done(1);
    _main.setReadBackupReady(true);
  };
  w.readToExpmeterFunction = [this] {
    MeterNames names = readNames(_main.liveMediaData(), true);
    const bool ok = names.ok;
    // The settings editor builds its trees from what this read brought, handed over here
    // on the worker that read it.
    if (ok)
      if (SettingsEditorController* editor = _main.settingsEditor())
        editor->handOverSnapshot(MeterSettingsSnapshot::take(_main.liveMediaData()));
    // The worker stores the names here and showReadResult fetches them later, so both sides take
    // the lock. The meter has been read before this point, and the lock is held only for the move.
    std::lock_guard lock(_autoLock);
    _autoNames = std::move(names);
    return ok;
  };
  w.showReadResult = [this] {
    // Copies under the lock and applies the names outside it, so updating the widgets does not
    // hold up the worker.
    MeterNames names;
    {
      std::lock_guard lock(_autoLock);
      names = _autoNames;
    }
    applyNames(names);
  };
}

// ----- shared steps -----

QWidget* MeterTransferFlows::getOwnerWindowForReadToExpMeter() const {
  QWidget* main = mainWindow();
  return main && main->isVisible() ? main : nullptr;
}

void MeterTransferFlows::beginReadSheetOnOwner() {
  if (getOwnerWindowForReadToExpMeter()) {
    // The callback is empty because the end of the progress sheet is handled through its finished
    // signal instead.
    _main.beginSheet(progressSheet(), [](int) {});
    return;
  }
  // The main window is hidden behind a profile window: the sheet stands free, modal to the
  // whole program.
  // (open() would make it window-modal again.)
  ReadToExpmeterSheet* sheet = progressSheet();
  sheet->setWindowModality(Qt::ApplicationModal);
  sheet->show();
  _main.refreshMenuItems();
}

void MeterTransferFlows::showProgressSheet(const QImage& from, const QImage& to,
                                           const char* textID) {
  ReadToExpmeterSheet* sheet = progressSheet();
  sheet->showProgress(from, to, textID);
  // Ties the device progress to this sheet's bar; endFlow takes it off again when a flow ends.
  _main.deviceProgressIndicator().setProgressBar(sheet->indicator());
}

// Transfer and reset share one dialog, so the message is set anew on each call. The callbacks
// treat code 1 as consent and do nothing on other codes.
void MeterTransferFlows::beginConfirm(const char* textID, std::function<void(int)> didEnd) {
  QDialog* sheet = confirmSheet();
  _confirmUi->_confirmMessageTF->setText(localized(textID));
  _main.beginSheet(sheet, [this, didEnd = std::move(didEnd)](int code) {
    // Hidden before didEnd runs, because that may put the progress sheet on the same window.
    _confirmSheet->hide();
    didEnd(code);
  });
}

MeterTransferFlows::MeterNames MeterTransferFlows::readNames(mediaData& live, bool basic) {
  // Both callers run this on the worker. The driver is closed whether or not the load succeeded,
  // and after the names have been taken from the image.
  const bool ok = basic ? live.loadBasicData() : live.loadCameraNames();
  MeterNames result = namesOf(live, ok);
  live.driverClose();
  return result;
}

MeterTransferFlows::MeterNames MeterTransferFlows::namesOf(const mediaData& live, bool ok) {
  MeterNames result;
  result.ok = ok;
  result.slots = slotCountOf(live);
  // Slots count from 1 but the array from 0, so slot 1 lands in names[0]. After a failed read the
  // slot count is still set and the names stay empty.
  if (ok)
    for (int slot = 1; slot <= result.slots; ++slot)
      result.names[static_cast<std::size_t>(slot - 1)] = live.getStructC_cameraInfo(slot);
  return result;
}

void MeterTransferFlows::applyNames(const MeterNames& names) {
  MainWindowLibrary& library = _main.library();
  _main.backUpMediaData().setOpenState(false);
  if (names.ok) {
    // Bounded by the list's own size as well as the model's slot count. After a failed read the
    // old entries stay in place and the lists are only disabled below.
    for (int i = 0; i < std::min(names.slots, MainWindowLibrary::kLargeSlotCount); ++i)
      library.setCurrentProfileListItem(
          i, QString::fromStdString(names.names[static_cast<std::size_t>(i)].value_or("")), {});
  }
  for (const char* name : {"_selectedProfileText", "_selectedProfileList", "_selectProfileButton",
                           "_currentProfileText", "_currentProfileList"})
    if (auto* widget = _main.window()->findChild<QWidget*>(name)) widget->setEnabled(names.ok);
  library.currentProfileTextEnabler(names.ok);
  // The hint to connect a meter is for while no meter has been read.
  if (auto* hint = _main.window()->findChild<QWidget*>("_errMessage")) hint->setVisible(!names.ok);
  _main.refreshTransferButton();
}

void MeterTransferFlows::rereadNames() {
  // Shared between the two functions below: the worker fills it, and the completion reads it after
  // this method has returned.
  auto names = std::make_shared<MeterNames>();
  _main.setReadBackupReady(false);
  _main.meterPoller().runWorker([this, names] { *names = readNames(_main.liveMediaData(), false); },
                                [this, names] {
                                  applyNames(*names);
                                  endFlow();
                                });
}

void MeterTransferFlows::endFlow() {
  // Common end of the read and write flows: it undoes what their start switched off and announces
  // the end last, when the menus are up to date again.
  _main.setReadBackupReady(true);
  _main.deviceProgressIndicator().setProgressBar(nullptr);
  _main.refreshMenuItems();
  Q_EMIT flowEnded();
}

void MeterTransferFlows::startWrite(const QImage& from, const QImage& to,
                                    std::function<bool()> body) {
  // Reset first, so that a result left from an earlier write cannot pass for this one.
  _sendComplete = false;
  _main.setReadBackupReady(false);
  showProgressSheet(from, to, kWritingTextID);
  // Runs when the sheet closes, not when the worker is done. After a successful write the names
  // are read back from the meter, and rereadNames then ends the flow itself; in the other case it
  // ends here.
  _afterClose = [this](int code) {
    if (code == 1)
      rereadNames();
    else
      endFlow();
  };
  _main.beginSheet(progressSheet(), [](int) {});
  auto result = std::make_shared<bool>(false);
  // The body runs on the worker and must not rely on locals of the caller, so callers capture by
  // value. Its result travels in the shared bool to the completion, which alone sets
  // _sendComplete.
  _main.meterPoller().runWorker([result, body = std::move(body)] { *result = body(); },
                                [this, result] {
                                  _sendComplete = *result;
                                  writeEnded();
                                },
                                true);
}

void MeterTransferFlows::writeEnded() {
  if (!_sendComplete) {
    // The operation has shown its own alert.
    _afterClose = nullptr;
    // With _afterClose already cleared, the finished signal from done(0) starts nothing, and
    // endFlow runs once, from the next line.
    progressSheet()->done(0);
    endFlow();
    return;
  }
  // The sheet stays open on its result page; the flow goes on through closeExpmeterSheet once the
  // user closes it.
  progressSheet()->showResult(kWrittenTextID);
}

void MeterTransferFlows::closeExpmeterSheet() {
  // Taken out of the member before the call, so each follow-up runs once and may itself set a new
  // one.
  auto next = std::move(_afterClose);
  _afterClose = nullptr;
  if (next) next(_sendComplete ? 1 : 0);
}

// ----- profile transfer -----

bool MeterTransferFlows::transferButtonEnableCheck() const {
  // The poller's last look at the devices: a second look from this thread would cross the
  // worker's choice of the device.
  if (!_main.meterPoller().meterAttached()) return false;
  for (const ProfileObject& slot : _main.library().selectedProfileArray())
    if (slot._isInvalid && !slot._profilePath.isEmpty()) return true;
  return false;
}

void MeterTransferFlows::transmitsToExpmeterAction() {
  const auto& slots = _main.library().selectedProfileArray();
  const bool any = std::any_of(slots.begin(), slots.end(),
                               [](const ProfileObject& s) { return !s._profilePath.isEmpty(); });
  if (!any) return;
  beginConfirm(kConfirmTransferTextID, [this](int code) {
    // The code is tested first, so cancelling leaves the live image untouched. The conversion
    // returns false when no profile could be read, and then nothing is sent.
    if (code != 1 || !setProfilesToMediaData()) return;
    // Built after the conversion, which calls clearProfile for slots whose file could not be read.
    // Entries beyond the model's slot count stay false: with three slots, only indexes 0 to 2 can
    // be true.
    std::array<bool, mediaData::kSlotCount> chosen{};
    MainWindowLibrary& library = _main.library();
    const int slots = slotCountOf(_main.liveMediaData());
    for (int i = 0; i < slots; ++i)
      if (const ProfileObject* item = library.getSelectedProfileListItem(i))
        chosen[static_cast<std::size_t>(i)] = !item->_profilePath.isEmpty();
    _loadComplete = false;
    startWrite(_main.pcImage(), _main.meterPoller().getMeterImage(),
               [this, chosen] { return sendProfileToExpMeter(_main.liveMediaData(), chosen); });
  });
}

bool MeterTransferFlows::sendProfileToExpMeter(mediaData& live,
                                               const std::array<bool, mediaData::kSlotCount>& c) {
  // Without the setting name the meter refuses the write without a word: say so.
  if (!live.getStructB_cameraInfo()) {
    platform::showAlert("20000", kNoSettingNameTextID, "OK");
    // Each way out of this method closes the driver, this early one included.
    live.driverClose();
    return false;
  }
  if (live.getConnectionModelType() == 1) live.AllRoundValue(1);
  const bool ok =
      live.saveDataForCamera1(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8], c[9]);
  live.driverClose();
  return ok;
}

bool MeterTransferFlows::setProfilesToMediaData() {
  mediaData& live = _main.liveMediaData();
  MainWindowLibrary& library = _main.library();
  const int slots = slotCountOf(live);
  VKRLib_BrivantPatchParameter profile;
  bool converted = false;
  for (int i = 0; i < slots; ++i) {
    const ProfileObject* item = library.getSelectedProfileListItem(i);
    if (!item || item->_profilePath.isEmpty()) continue;
    VKRLib_PathSpecA spec;
    VKRUtilities::islYPathSpec(&spec, item->_profilePath);
    // A file that cannot be read costs only its own slot: the user is told, the slot is cleared
    // and the loop goes on. The method returns true if at least one profile was converted.
    if (VKRLib_Brivant::ReadPatchParamFile(&spec, &profile) != 0) {
      platform::showAlert("20000", "10015", "OK");
      library.clearProfile(i);
      continue;
    }
    // The library counts slots from 0 and the image from 1, hence i + 1 in each call on the image.
    live.setStructC_cameraInfo(i + 1, item->_profileName.toStdString());
    // A slot without data gets a zeroed buffer before its sections are set; data already there is
    // kept.
    if (!live.slotData(i + 1))
      live.setSlotData(i + 1, mediaData::Bytes(mediaData::kHIDSlotSize, 0));
    setProfileToSlot(live, i + 1, profile);
    converted = true;
  }
  return converted;
}

// ----- backup read and save -----

void MeterTransferFlows::readBackUp() {
  _loadComplete = false;
  _sendComplete = false;
  _main.setReadBackupReady(false);
  // The pictures run from meter to PC here, the reverse of startWrite's callers.
  showProgressSheet(_main.meterPoller().getMeterImage(), _main.pcImage(), kReadingTextID);
  _main.beginSheet(progressSheet(), [](int) {});
  auto names = std::make_shared<MeterNames>();
  _main.meterPoller().runWorker(
      [this, names] {
        mediaData& live = _main.liveMediaData();
        const bool ok = live.allDataLoad();
        *names = namesOf(live, ok);
        live.driverClose();
      },
      [this, names] {
        _loadComplete = names->ok;
        MainWindowLibrary& library = _main.library();
        if (!_loadComplete) {
          // _afterClose is set only in the success branch below, so a failed read offers no save
          // panel and ends the flow directly.
          progressSheet()->done(0);
          // Clears the full list size, whatever the model, since a failed read does not tell which
          // entries still hold.
          for (int i = 0; i < MainWindowLibrary::kLargeSlotCount; ++i)
            library.clearCurrentProfileListItem(i);
          library.currentProfileTextEnabler(false);
          if (auto* list = _main.window()->findChild<QWidget*>("_currentProfileList"))
            list->setEnabled(false);
          endFlow();
          return;
        }
        applyNames(*names);
        progressSheet()->showResult(kBackupReadTextID);
        // The save panel appears only after the result page is closed. The flow ends after it,
        // whether the user saved or cancelled.
        _afterClose = [this](int) {
          saveBackUp();
          endFlow();
        };
      });
}

void MeterTransferFlows::saveBackUp() {
  platform::Preferences* prefs = preferencesOrShared(_options.preferences);
  const std::filesystem::path folder = backupFolderToOffer(
      prefs ? prefs->stringForKey(kBackUpProfilePathKey) : std::nullopt, _options.documentsFolder,
      _options.homeFolder);
  fileData& files = _main.backupFileDataToSave();
  const std::string proposed = (folder / proposedBackupFileName(_main.liveMediaData())).string();
  std::optional<std::string> path;
  // A refused name brings the panel back with the original proposal; cancelling leaves without
  // saving or remembering a folder.
  for (;;) {
    path = files.saveFileDialog(proposed);
    if (!path || path->empty()) return;
    // Checks the bare name only: "/a/scene.csv" is tested as "scene", so folders and the extension
    // do not count.
    if (backupFileNameIsAcceptable(withoutExtension(std::filesystem::path(*path).filename())))
      break;
    platform::showAlert("20000", "20007", "OK");
  }
  // The folder is remembered before the file is written, so it is offered next time even if the
  // write fails.
  if (prefs)
    prefs->setObject(kBackUpProfilePathKey, std::filesystem::path(*path).parent_path().string());
  const std::vector<int> renamed = files.renamedSlots();
  // The notice about renamed slots follows only a successful save with at least one such slot.
  if (!files.saveFile(*path) || renamed.empty()) return;
  platform::AlertRequest alert;
  alert.messageId = kRenamedSlotsTextID;
  alert.messageText = platform::localizedString(kRenamedSlotsTextID) + " " + slotListText(renamed);
  platform::Alert::shared().show(alert);
}

// ----- backup transfer and reset -----

void MeterTransferFlows::transferBackUp() {
  mediaData& backUp = _main.backUpMediaData();
  fileData& files = _main.backupFileData();
  // For model type 1 the reset file is loaded before the chosen backup, and the restore stops if
  // that fails.
  if (backUp.getConnectionModelType() == 1 && !files.loadResetFile(true, false)) return;
  // The connection model type is kept aside around the panel and the load, and put back before any
  // of the returns below, so a cancelled or refused file leaves it as it was.
  files.saveConnectionModelType();
  const auto path = files.openFileDialog();
  const bool read = path && files.loadCVSFile(*path, true);
  files.loadConnectionModelType();
  if (!path) return;
  if (!read) {
    // The reader has said what is wrong with the file; the meter is left as it was.
    platform::showAlert("20000", kRestoreRefusedTextID, "OK");
    return;
  }
  // Read here and captured by value, so the worker uses the answer for the file just loaded.
  const bool all = files.isSetAllValues();
  writeBackUpImage([all](mediaData& image) { return image.allDataSave(all); });
}

// Shared by restore and reset, which differ only in the write function. The image must be fully
// prepared before the call, as the worker uses it from then on.
void MeterTransferFlows::writeBackUpImage(std::function<bool(mediaData&)> write) {
  startWrite(_main.pcImage(), _main.meterPoller().getMeterImage(),
             [this, write = std::move(write)] {
               mediaData& image = _main.backUpMediaData();
               if (image.getConnectionModelType() == 1) image.AllRoundValue(1);
               const bool ok = write(image);
               image.driverClose();
               return ok;
             });
}

void MeterTransferFlows::resetMeter() {
  mediaData& backUp = _main.backUpMediaData();
  // The reset file for model type 1 is loaded before the question is asked, so the user is not
  // asked to confirm a reset that cannot be prepared.
  if (backUp.getConnectionModelType() == 1 && !_main.backupFileData().loadResetFile(true, true))
    return;
  beginConfirm(kConfirmResetTextID, [this](int code) {
    if (code != 1) return;
    writeBackUpImage([](mediaData& image) {
      const int id = image.getConnectionMeterID();
      // Meter IDs 10 to 13 and 20 are reset by resetProfile; the others get the whole backup image
      // written. So ID 12 calls resetProfile, while ID 14 calls allDataSave(true).
      const bool ownReset = (id >= 10 && id <= 13) || id == 20;
      return ownReset ? image.resetProfile() : image.allDataSave(true);
    });
  });
}

// ----- viewing a backup file -----

void MeterTransferFlows::checkBackUp() {
  fileData& files = _main.backupFileData();
  _main.setMenuActive(false);
  // Polling goes on while the viewer runs; its mirror of the attached meter (or of none)
  // must not retype the file shown, or the viewer and its printed page would read the
  // file's slots in another model's layout, or in none.
  MeterPoller& poller = _main.meterPoller();
  poller.holdBackUpCopy(true);
  files.saveConnectionModelType();
  const auto path = files.loadFile(false);
  // Returns only when the viewer is closed, so the file's own model type stays in force for as
  // long as it is shown.
  if (path) _backUpDataSource->runModal();
  // The saved type is put back before the hold is lifted, so polling does not update the copy
  // while it still has the file's type.
  files.loadConnectionModelType();
  poller.holdBackUpCopy(false);
  _main.setMenuActive(true);
  // Emitted directly instead of through endFlow, because viewing a file shows no progress sheet
  // and leaves the backup-ready state alone.
  Q_EMIT flowEnded();
}

}  // namespace app
