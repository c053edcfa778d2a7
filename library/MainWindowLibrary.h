// The main window's profile library: its three lists (the library, the slots chosen for the
// next transfer, the meter's own slots), putting profiles into slots by selection or drag,
// import and export, rename and delete. These are operations of the main window; they live
// here so that the window's shell and its library can each be read on their own.
//
// The lists are changed on the GUI thread only. The library list is built on a worker (a
// large library reads thousands of files) and set when it is complete.
#pragma once

#include "library/ProfileLibrary.h"
#include "library/ProfileListModel.h"
#include "library/ProfileObject.h"
#include "platform/NotificationCenter.h"

#include <QObject>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

class QDialog;
class QLabel;
class QWidget;
class mediaData;
class ProfileListTableView;
class VKRLib_BrivantPatchParameter;
class VKRLib_BrivantPatchIdentifier;

namespace app {

class MainWindowLibrary : public QObject {
  Q_OBJECT
public:
  // What the library uses of the main window that owns it (MainWindowController implements
  // it): the live meter image (its slot count), the Transfer button, the menu switch and the
  // window's sheets.
  class Host {
  public:
    virtual ~Host() = default;
    virtual mediaData& liveMediaData() = 0;
    virtual void refreshTransferButton() = 0;
    virtual void setMenuActive(bool active) = 0;
    virtual void beginSheet(QDialog* sheet, std::function<void(int)> didEnd) = 0;
  };

  // The panels and questions of the flows; each has the desktop's own by default and a
  // scripted one in tests.
  struct Panels {
    // The import's open panel: files only, several at once, "PPF" and "ppf"; none chosen
    // when cancelled.
    std::function<QStringList(QWidget* parent)> chooseImportFiles;
    // The export's folder panel ("Save"); none when cancelled.
    std::function<std::optional<QString>(QWidget* parent)> chooseExportFolder;
    // The duplicate panel: 0 replace, 1 replace all, 2 skip, 3 stop (also Esc or the close
    // box: only a button replaces a file).
    std::function<int(const QString& firstLine, const QString& secondLine)> duplicatePanel;
  };

  // The slot lists of a meter of the families; other meters have 3.
  static constexpr int kLargeSlotCount = 10;
  // The duplicate panel's answers, the codes of its four buttons.
  static constexpr int kDuplicateReplace = 0;
  static constexpr int kDuplicateReplaceAll = 1;
  static constexpr int kDuplicateSkip = 2;
  static constexpr int kDuplicateStop = 3;
  static constexpr int kSmallSlotCount = 3;

  MainWindowLibrary(Host& main, ProfileListTableView* libraryTable,
                    ProfileListTableView* selectedTable, ProfileListTableView* currentTable,
                    QLabel* currentText, ProfileLibrary library, ProfileTrash trash);
  ~MainWindowLibrary() override;

  void setPanels(Panels panels);
  const ProfileLibrary& profileLibrary() const { return _library; }

  // --- the lists ---
  // Rebuilds the library list; the rows are read on a worker and set when complete
  // (profileListChanged).
  void createProfileList();
  void createSelectedProfileList();
  void createCurrentProfileList();
  // Empties both slot lists (the meter went away).
  void clearSlotLists();
  int slotCount() const;
  const ProfileObject* getProfileListItem(std::int64_t index) const;
  const ProfileObject* getSelectedProfileListItem(std::int64_t index) const;
  const ProfileObject* getCurrentProfileListItem(std::int64_t index) const;
  void setCurrentProfileListItem(std::int64_t index, const QString& name, const QString& path);
  void clearSelectedProfileListItem(std::int64_t index);
  void clearCurrentProfileListItem(std::int64_t index);
  void currentProfileTextEnabler(bool enabled);
  const std::vector<ProfileObject>& profileArray() const { return _profileArray; }
  const std::vector<ProfileObject>& selectedProfileArray() const { return _selectedProfileArray; }
  const std::vector<ProfileObject>& currentProfileArray() const { return _currentProfileArray; }

  // --- slots ---
  void selectProfile();
  void clearProfileAction();
  void clearProfile(std::int64_t index);
  // A drop of the payload onto a row of the selected slot list.
  bool acceptDrop(const QStringList& payload, int row);

  // --- import and export ---
  void importAction();
  void importFiles(const QStringList& files);
  bool importFileCopy(const QString& baseName, const QString& source, const QString& destination);
  void exportAction();
  void exportProfiles(const std::vector<ProfileObject>& profiles, int version,
                      const QString& folder);
  bool exportFileCopy(const ProfileObject& profile, int version, const QString& source,
                      const QString& destination);
  static int chgPpfProfileContents(const QString& path);
  static int ProfileRounding(VKRLib_BrivantPatchParameter* profile,
                             const VKRLib_BrivantPatchIdentifier& identifier, int method);

  // --- rename and delete ---
  void renameProfile();
  void renameDidEndEditing();
  // The in-place rename of the library row that was edited to the typed text.
  void renameTo(const QString& typed, int row);
  void renameProfileForMenu();
  void deletProfile();
  void deletProfileForMenu();
  // Moves the profile's file to the trash; tells the user when that fails.
  bool deleteProfileNamed(const QString& name);

Q_SIGNALS:
  void profileListChanged();

private:
  int askDuplicate(const QString& name, const char* messageId);
  bool replaceExisting(const QString& name, const std::function<bool()>& copy, bool* replaceAll,
                       bool* stop);
  void transferButtonEnableCheck();
  // Renames the library's profile, through a temporary name when only the letter case
  // changes; answers the new file, or none after telling the user it could not be done.
  std::optional<std::filesystem::path> renameInLibrary(const QString& from, const QString& to);

  Host& _main;
  ProfileListTableView* _profileList;
  ProfileListTableView* _selectedProfileList;
  QLabel* _currentProfileText;
  ProfileLibrary _library;
  ProfileTrash _trash;
  Panels _panels;

  std::vector<ProfileObject> _profileArray;
  std::vector<ProfileObject> _selectedProfileArray;
  std::vector<ProfileObject> _currentProfileArray;
  ProfileListModel* _profileModel;
  ProfileListModel* _selectedModel;
  ProfileListModel* _currentModel;

  std::uint64_t _listGeneration = 0;
  std::vector<std::thread> _listWorkers;
  std::shared_ptr<bool> _alive;
  // Which run's duplicate question is asked: the export's or the import's.
  bool _exporting = false;
  std::vector<platform::ObserverToken> _observers;
};

}  // namespace app
