// The meter flows of the main window: sending the profiles of the transfer slots to the
// meter, reading a whole backup from the meter and saving it as a backup file, sending a
// backup file back into the meter, viewing a backup file, resetting the meter to its factory
// profiles, and reading the meter's slot names (after every write and on the automatic read).
//
// Every flow asks on the GUI thread (confirmation, file panels), then runs its one meter
// operation on the poller's worker under the progress sheet, and shows its result from the
// step posted back to the GUI thread. Whatever a worker reads for the window (slot names,
// results) travels with that step; the lists and controls change on the GUI thread only.
#pragma once

#include "meter/BackUpViewer.h"
#include "meterflows/ReadToExpmeterSheet.h"
#include "meter/mediaData.h"

#include <QObject>
#include <QPointer>

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <QDialog>
class QAction;
class QImage;
class QMainWindow;
class fileData;
class VKRLib_BrivantPatchIdentifier;
class VKRLib_BrivantPatchParameter;

namespace Ui {
class ConfirmSheet;
}  // namespace Ui

namespace platform {
class Preferences;
}

namespace app {

class BackUpDataSource;
class MainWindowLibrary;
class MeterPoller;
class ProgressIndicator;
class SettingsEditorController;

// --- the conversion of one profile into the meter's ISO value blocks ---

// A four-point profile with no values of a light source takes these (EV).
inline constexpr double kDefaultCPM = -3.5, kDefaultDRM = -2.5, kDefaultDRP = 2.5,
                        kDefaultCPP = 3.5;
// The centre such a profile then gets: the meter image's own default centre.
inline constexpr double kDefaultCenter = 0.0;

// The block of one ISO speed: every key from the same values rounded to tenths (half up), so
// that "2" + "3" is the CPM and "4" + "5" the CPP the profile holds, to the tenth.
mediaData::ISOValueBlock meterValueBlock(const std::string& iso, double centre, double cpm,
                                         double drm, double drp, double cpp);
// The ISO text with empty values (the slot stores them as 0).
mediaData::ISOValueBlock blankValueBlock(const std::string& iso);
// One section of a slot: a block per ISO of the list, in its order. The key's light source is
// set by the caller; its ISO speed is overwritten. Method 0 incident, 1 reflected.
mediaData::ISOValueList getBlockArrayFromPatchParam(VKRLib_BrivantPatchParameter& profile,
                                                    VKRLib_BrivantPatchIdentifier& key,
                                                    int measurementMethod,
                                                    const std::vector<std::string>& isoList);
// Fills the four sections of a slot of the image from the profile.
void setProfileToSlot(mediaData& image, int slot, VKRLib_BrivantPatchParameter& profile);

// --- backup file names ---

// The name the save panel proposes: the meter's setting name, or the family's default name,
// made a plain file name in the chosen folder (no folder separators, no hidden file), with
// ".csv".
std::string proposedBackupFileName(const mediaData& image);
// The save panel's check of a name without its extension: shorter than 32 characters, plain
// ASCII, no control characters.
bool backupFileNameIsAcceptable(const std::string& name);
// The folder the backup's save panel opens in, always an existing one given absolutely: the
// folder kept from the last save while it is still there, else the documents folder when
// the account has one, else the home folder. Nothing is created for it.
std::filesystem::path backupFolderToOffer(const std::optional<std::string>& kept,
                                          const std::filesystem::path& documents,
                                          const std::filesystem::path& home);

class MeterTransferFlows : public QObject {
  Q_OBJECT
public:
  // What the flows use of the main window that owns them (MainWindowController implements it):
  // its meter objects and poller, the library's slot lists, the settings editor, and the
  // window with its sheets, menus and Transfer button.
  class Host {
  public:
    virtual ~Host() = default;
    virtual mediaData& liveMediaData() = 0;
    virtual mediaData& backUpMediaData() = 0;
    virtual fileData& backupFileData() = 0;
    virtual fileData& backupFileDataToSave() = 0;
    virtual ProgressIndicator& deviceProgressIndicator() = 0;
    virtual const QImage& pcImage() const = 0;
    virtual MeterPoller& meterPoller() = 0;
    virtual MainWindowLibrary& library() = 0;
    virtual SettingsEditorController* settingsEditor() const = 0;
    virtual QMainWindow* window() const = 0;
    virtual void beginSheet(QDialog* sheet, std::function<void(int)> didEnd) = 0;
    virtual void addBlockingWindow(QWidget* window) = 0;
    virtual void setBackUpCheckWindow(std::function<QWidget*()> lookup) = 0;
    virtual void wireMenuItem(QAction* item, std::function<void()> action) = 0;
    virtual QAction* menuItem(const char* objectName) const = 0;
    virtual void refreshMenuItems() = 0;
    virtual void setMenuActive(bool active) = 0;
    virtual void setReadBackupReady(bool ready) = 0;
    virtual void setTransferEnableCheck(std::function<bool()> check) = 0;
    virtual void refreshTransferButton() = 0;
  };

  static constexpr const char* kBackUpProfilePathKey = "BackUpProfilePath";
  // The progress texts and results.
  static constexpr const char* kWritingTextID = "07001";
  static constexpr const char* kReadingTextID = "07003";
  static constexpr const char* kWrittenTextID = "07006";
  static constexpr const char* kBackupReadTextID = "07008";
  static constexpr const char* kConfirmTransferTextID = "07051";
  static constexpr const char* kConfirmResetTextID = "07052";
  // The profiles were not sent: the meter's setting name was not known (no read yet).
  static constexpr const char* kNoSettingNameTextID = "07060";
  // A backup was written with some slot names changed; the slots follow.
  static constexpr const char* kRenamedSlotsTextID = "07061";
  // The backup file was not read: nothing was sent to the meter.
  static constexpr const char* kRestoreRefusedTextID = "07062";

  struct Options {
    // The file panels of the backup files (the desktop's by default).
    BackUpFilePanels* panels = nullptr;
    // Where BackUpProfilePath is kept (none: the shared preferences, if installed).
    platform::Preferences* preferences = nullptr;
    // Offered when no backup folder has been kept (the user's Documents folder by default).
    std::filesystem::path documentsFolder;
    // Offered when the Documents folder does not exist (the home folder by default).
    std::filesystem::path homeFolder;
  };

  MeterTransferFlows(Host& main, Options options);
  ~MeterTransferFlows() override;

  // --- actions ---
  void transmitsToExpmeterAction();
  void readBackUp();
  void transferBackUp();
  void checkBackUp();
  void resetMeter();
  // The progress sheet has ended (its result page closed, or the sheet ended by the flow):
  // the flow's next step, if one waits, with 1 after a successful write.
  void closeExpmeterSheet();

  bool transferButtonEnableCheck() const;
  // ON THE WORKER: writes the chosen slots of the live image into the meter and releases it.
  static bool sendProfileToExpMeter(mediaData& live,
                                    const std::array<bool, mediaData::kSlotCount>& chosen);
  bool setProfilesToMediaData();

  // State and windows, for the tests and the window pictures.
  bool sendComplete() const { return _sendComplete; }
  bool loadComplete() const { return _loadComplete; }
  // Each sheet is made when first asked for: none of them is shown at start.
  QDialog* confirmSheet();
  ReadToExpmeterSheet* progressSheet();
  BackUpDataSource* backUpDataSource() const { return _backUpDataSource.get(); }
  void showProgressSheet(const QImage& from, const QImage& to, const char* textID);

Q_SIGNALS:
  // A flow has come to its end (its sheets closed, the meter released, the lists set).
  void flowEnded();

private:
  struct MeterNames {
    bool ok = false;
    int slots = 3;
    std::array<std::optional<std::string>, mediaData::kSlotCount> names;
  };
  static MeterNames readNames(mediaData& live, bool basic);
  static MeterNames namesOf(const mediaData& live, bool ok);
  void applyNames(const MeterNames& names);
  void rereadNames();
  void wirePoller();
  void beginConfirm(const char* textID, std::function<void(int)> didEnd);
  void startWrite(const QImage& from, const QImage& to, std::function<bool()> body);
  // startWrite on the backup image: on the worker, write runs on it (a Q-612 image rounded
  // first), then the meter is released.
  void writeBackUpImage(std::function<bool(mediaData&)> write);
  void writeEnded();
  void saveBackUp();
  void endFlow();
  QWidget* mainWindow() const;
  // The window the automatic-read sheet is begun on: the main window while it is shown, else
  // none (the sheet then stands free).
  QWidget* getOwnerWindowForReadToExpMeter() const;
  void beginReadSheetOnOwner();

  Host& _main;
  Options _options;
  std::unique_ptr<BackUpFilePanels> _desktopPanels;
  // The sheets belong to the main window, which may go first; once made, they are not made
  // again.
  bool _confirmSheetMade = false;
  bool _progressSheetMade = false;
  QPointer<QDialog> _confirmSheet;
  std::unique_ptr<Ui::ConfirmSheet> _confirmUi;
  QPointer<ReadToExpmeterSheet> _readToExpmeterSheet;
  std::unique_ptr<BackUpDataSource> _backUpDataSource;
  // What the result page's close does next (re-read names, save the backup, nothing).
  std::function<void(int)> _afterClose;
  bool _sendComplete = false;
  bool _loadComplete = false;
  // The automatic read's names, from its worker to its result step.
  std::mutex _autoLock;
  MeterNames _autoNames;
};

}  // namespace app
