/*
 * Runs the profile library of the main window: it fills the library list and the two slot lists,
 * and carries out imports, exports, renames and deletions. The list models are built on this
 * object's own vectors, so rows are changed in place and a reload of the model follows. The
 * library list is read on a worker thread and handed over on the GUI thread, and a generation
 * number discards results that a later rebuild has overtaken. File operations look names up
 * through the library and end in a rebuild of that list. A copy whose content or version must
 * change is finished under a temporary name before it takes the target's place. Menu commands
 * switch the menu off while their sheets or panels are open and on again at the end.
 */
#include "library/MainWindowLibrary.h"

#include "meter/mediaData.h"
#include "library/ProfileListTableView.h"
#include "library/ProfileListing.h"
#include "library/ProfileNameRules.h"
#include "library/ProfileSaveWindowController.h"
#include "library/ProfileSelectForExportWindowController.h"
#include "library/ProfileSelectWindowController.h"
#include "common/VKRUtilities.h"
#include "engine/VKRLib_Brivant.h"
#include "platform/Alert.h"
#include "platform/MainThread.h"
#include "platform/Strings.h"
#include "platform/qt/Dismissal.h"

#include <QDialog>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

#include <atomic>
#include <cstdio>
#include <unistd.h>

namespace app {
namespace {

namespace fs = std::filesystem;
using Method = VKRLib_BrivantTypeDefine::_BRIVANT_MEASUREMENT_METHOD;

// ISO speeds above those of a version-2 file: the Q-905's own and the others.
constexpr int L_905SupportIsoTbl[] = {512000,  640000,  819200,  1024000,  1280000,
                                      1638400, 2048000, 2560000, 3276800,  4096000,
                                      5120000, 6553600, 8192000, 10240000, 13107200};
constexpr int L_anVer2UnSupportIsoTbl[] = {10000,  12800,  16000,  20000,  25600,  32000,
                                           40000,  51200,  64000,  80000,  102400, 128000,
                                           160000, 204800, 256000, 320000, 409600};
// The speeds that stay in a version-2 file. chgPpfProfileContents rounds the elements of these 35
// speeds after it has deleted those of the two tables above, so a speed should stand in one group
// only.
constexpr int L_anVer2SupportIsoTbl[] = {3,    4,    5,    6,    8,    10,   12,   16,   20,
                                         25,   32,   40,   50,   64,   80,   100,  125,  160,
                                         200,  250,  320,  400,  500,  640,  800,  1000, 1250,
                                         1600, 2000, 2500, 3200, 4000, 5000, 6400, 8000};
// A version-2 file's clipping points lie within this range (EV), with a millionth of slack.
constexpr double kVersion2ClipLimit = 7.0;
// Keeps rounding noise from counting as out of range: -7.0000005 passes unchanged, while -7.1 is
// clipped.
constexpr double kVersion2ClipSlack = 0.000001;
// The engine's status when no element is left after the ISO pruning.
constexpr int kNoElementLeft = -10002;

QString localized(const char* id) {
  return QString::fromStdString(platform::localizedString(id));
}

std::string utf8(const QString& text) {
  return text.toStdString();
}

// A copy into the library or the export folder that could not be written (our own message:
// the copy replaces the file as a whole, so nothing is removed that could fail).
constexpr const char* kCopyNotWrittenId = "20013";

// An alert titled with a profile's name, its message and the button "00010".
void nameAlert(const QString& name, const char* messageId) {
  platform::AlertRequest request;
  request.titleText = utf8(name);
  request.messageId = messageId;
  request.buttonIds = {"00010"};
  platform::Alert::shared().show(request);
}

// Copies the file as it stands; a copy that cannot be written is told under the name.
bool copyOrTell(const QString& name, const fs::path& from, const fs::path& to) {
  // A status of 0 is success. Callers return this result directly, so the user has already been
  // told of a failure and no second alert is needed.
  if (profile_files::copyReplacing(from, to) == 0) return true;
  nameAlert(name, kCopyNotWrittenId);
  return false;
}

bool isBuiltIn(const QString& name) {
  return profile_names::isBuiltInName(name);
}

// A hidden file beside the target, for a copy that must be changed before it may stand in
// for the target.
fs::path besideTemporary(const fs::path& target) {
  // The process id keeps two running processes apart and the counter keeps two copies of one
  // process apart. Process 4321 would start with ".vkr-copy-4321-0" plus the write extension. The
  // name must stay in the target's own folder, because rename cannot move a file across file
  // systems.
  static std::atomic<unsigned> counter{0};
  return target.parent_path() / (".vkr-copy-" + std::to_string(::getpid()) + "-" +
                                 std::to_string(counter++) + ProfileLibrary::kWriteExtension);
}

// The file copied beside the target, changed there and renamed over the target only once the
// change is done, so that a failed change leaves the target as it was.
enum class ChangedCopy { Made, NotCopied, NotChanged };
// The three results let callers choose the message: NotCopied means that the temporary could not
// be written, NotChanged that the change or the final rename failed. The change receives the path
// of the temporary, never that of the target.
ChangedCopy copyChanged(const fs::path& from, const fs::path& to,
                        const std::function<bool(const QString& copy)>& change) {
  const fs::path temporary = besideTemporary(to);
  if (profile_files::copyReplacing(from, temporary) != 0) return ChangedCopy::NotCopied;
  // The rename is tried only after the change has succeeded, and it replaces an existing target in
  // one step. If either fails, the temporary is removed so that no hidden file stays in the
  // folder.
  if (!change(QString::fromStdString(temporary.string())) ||
      ::rename(temporary.c_str(), to.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return ChangedCopy::NotChanged;
  }
  return ChangedCopy::Made;
}

// Returns the engine's status, 0 for success. The profile is filled through the pointer, so
// callers check the status before they use it.
int readProfile(const QString& path, VKRLib_BrivantPatchParameter* profile) {
  VKRLib_PathSpecA spec;
  VKRUtilities::islYPathSpec(&spec, path);
  return VKRLib_Brivant::ReadPatchParamFile(&spec, profile);
}

// The picker a library command of the menu opens first: the library's profiles without the
// built-in one, under the instruction.
ProfileSelectWindowController* menuPicker(const ProfileLibrary& library, QWidget* parent,
                                          const char* informationId) {
  auto* picker = new ProfileSelectWindowController(library, parent);
  picker->setInformationText(localized(informationId));
  // This comes before createProfileList, so that the choice about the built-in profile is made
  // when the rows are built.
  picker->addDefault(false);
  picker->createProfileList();
  return picker;
}

// The duplicate panel of the desktop: two lines and the four buttons.
int runDuplicatePanel(QWidget* parent, const QString& firstLine, const QString& secondLine) {
  // The dialog lives on the stack and owns its labels and buttons through Qt's parent links, so
  // everything is gone when the function returns the answer.
  QDialog panel(parent);
  panel.setWindowModality(Qt::ApplicationModal);
  auto* layout = new QVBoxLayout(&panel);
  for (const QString& line : {firstLine, secondLine}) {
    auto* label = new QLabel(line, &panel);
    // The line holds a profile name. As plain text, a name with characters such as "<" is shown as
    // typed and not read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    layout->addWidget(label);
  }
  auto* row = new QHBoxLayout;
  // The position in this array is the answer code: the array is indexed below with the kDuplicate
  // constants, so the order here and the values of those constants must change together.
  const char* ids[] = {"00143", "00145", "00144", "00011"};
  QPushButton* buttons[4];
  for (int code = 0; code < 4; ++code) {
    buttons[code] = new QPushButton(localized(ids[code]), &panel);
    buttons[code]->setObjectName(QStringLiteral("_dupAlertBt%1").arg(code + 1));
    row->addWidget(buttons[code]);
  }
  layout->addLayout(row);
  // Return is the first answer, as the panel lists them.
  buttons[MainWindowLibrary::kDuplicateReplace]->setDefault(true);
  // Dismissing the panel is its last button, "stop": never a replace.
  platform::wireAnswers(panel,
                        {{buttons[MainWindowLibrary::kDuplicateReplace], MainWindowLibrary::kDuplicateReplace},
                         {buttons[MainWindowLibrary::kDuplicateReplaceAll], MainWindowLibrary::kDuplicateReplaceAll},
                         {buttons[MainWindowLibrary::kDuplicateSkip], MainWindowLibrary::kDuplicateSkip},
                         {buttons[MainWindowLibrary::kDuplicateStop], MainWindowLibrary::kDuplicateStop}},
                        MainWindowLibrary::kDuplicateStop);
  return panel.exec();
}

}  // namespace

MainWindowLibrary::MainWindowLibrary(Host& main, ProfileListTableView* libraryTable,
                                     ProfileListTableView* selectedTable,
                                     ProfileListTableView* currentTable, QLabel* currentText,
                                     ProfileLibrary library, ProfileTrash trash)
    : _main(main),
      _profileList(libraryTable),
      _selectedProfileList(selectedTable),
      _currentProfileText(currentText),
      _library(std::move(library)),
      _trash(std::move(trash)),
      _alive(std::make_shared<bool>(true)) {
  const QStringList slotColumns{QStringLiteral("_profileNo"), QStringLiteral("_profileName")};
  // The model gets the address of the vector, not its rows. The vector may be refilled or assigned
  // to, but each change needs a reload before the view can show it.
  _profileModel =
      new ProfileListModel(&_profileArray, {QStringLiteral("_profileName")}, libraryTable);
  _profileModel->setStylesBuiltInRow(true);
  _profileModel->setEditable(true);
  _selectedModel = new ProfileListModel(&_selectedProfileArray, slotColumns, selectedTable);
  _currentModel = new ProfileListModel(&_currentProfileArray, slotColumns, currentTable);
  _profileModel->setHeadings({localized("07102")});
  _selectedModel->setHeadings({localized("07101"), localized("07102")});
  _currentModel->setHeadings({localized("07101"), localized("07102")});
  libraryTable->setTag(101);
  selectedTable->setTag(102);
  currentTable->setTag(103);
  libraryTable->setProfileModel(_profileModel);
  selectedTable->setProfileModel(_selectedModel);
  currentTable->setProfileModel(_currentModel);
  // Only the table of selected slots gets a drop handler here; the row it receives is the slot
  // that is to be filled.
  selectedTable->acceptDrop = [this](const QStringList& payload, int row) {
    return acceptDrop(payload, row);
  };
  _panels.chooseImportFiles = [](QWidget* parent) {
    return QFileDialog::getOpenFileNames(parent, QString(), QString(),
                                         QStringLiteral("Profiles (*.PPF *.ppf)"));
  };
  _panels.chooseExportFolder = [](QWidget* parent) -> std::optional<QString> {
    const QString folder = QFileDialog::getExistingDirectory(parent);
    // Qt returns an empty string when the folder dialog is cancelled; it becomes nullopt so that
    // exportAction can tell a cancel from a folder.
    if (folder.isEmpty()) return std::nullopt;
    return folder;
  };
  _panels.duplicatePanel = [libraryTable](const QString& first, const QString& second) {
    return runDuplicatePanel(libraryTable->window(), first, second);
  };
  // The notification name is matched as text, so its spelling here must stay the same as where it
  // is posted.
  _observers.push_back(platform::NotificationCenter::defaultCenter().addObserver(
      "RenameDidEndEditting", [this](const platform::Notification&) { renameDidEndEditing(); }));
}

// The flag is cleared first, so a result still waiting in the main thread's queue returns before
// it touches a member. The workers are then joined, because destroying a joinable std::thread ends
// the program. The flag itself outlives this object, since each posted task holds a share of it.
MainWindowLibrary::~MainWindowLibrary() {
  *_alive = false;
  for (auto& worker : _listWorkers)
    if (worker.joinable()) worker.join();
}

void MainWindowLibrary::setPanels(Panels panels) {
  // A function left empty in the argument keeps the panel already in place, so a caller can
  // replace one panel without supplying the others.
  if (panels.chooseImportFiles) _panels.chooseImportFiles = std::move(panels.chooseImportFiles);
  if (panels.chooseExportFolder) _panels.chooseExportFolder = std::move(panels.chooseExportFolder);
  if (panels.duplicatePanel) _panels.duplicatePanel = std::move(panels.duplicatePanel);
}

// ----- lists -----

void MainWindowLibrary::createProfileList() {
  // Each call takes a new number. If calls 5 and 6 overlap, the rows of 5 arrive while
  // _listGeneration is 6 and are dropped, whichever build ends first.
  const std::uint64_t generation = ++_listGeneration;
  auto alive = _alive;
  // The worker reads from its own copy of the library and touches no member, so it needs no lock;
  // the member vectors are changed on the GUI thread.
  ProfileLibrary library = _library;
  _listWorkers.emplace_back([this, generation, alive, library] {
    auto rows =
        std::make_shared<std::vector<ProfileObject>>(ProfileListing::mainWindow().build(library));
    platform::MainThread::shared().post([this, generation, alive, rows] {
      // A later rebuild has begun, or the window is gone: these rows are stale.
      if (!*alive || generation != _listGeneration) return;
      // The rows are moved in on the GUI thread, which replaces the whole vector. Pointers got
      // earlier from getProfileListItem are invalid from here on.
      _profileArray = std::move(*rows);
      _profileModel->reload();
      Q_EMIT profileListChanged();
    });
  });
  // Earlier builds have posted or will; their threads end without the GUI thread's help.
  while (_listWorkers.size() > 1) {
    // This blocks until the older build has finished, so calls in quick succession wait for one
    // another. One worker is left over, to be joined by the next call or by the destructor.
    _listWorkers.front().join();
    _listWorkers.erase(_listWorkers.begin());
  }
}

int MainWindowLibrary::slotCount() const {
  const int type = _main.liveMediaData().getConnectionModelType();
  // Both slot lists take their length from this, so it is read at the time they are built. After a
  // change of the connected model they have to be cleared and built again.
  return (type == 2 || type == 3) ? kLargeSlotCount : kSmallSlotCount;
}

void MainWindowLibrary::createSelectedProfileList() {
  // Rows are appended, so a rebuild needs clearSlotLists first or the slots would be doubled. Slot
  // 3 is numbered "No.03:", and acceptDrop later finds the source slot by this very text.
  for (int slot = 1; slot <= slotCount(); ++slot) {
    ProfileObject row;
    row._profileNo = QString::asprintf("No.%02d:", slot);
    _selectedProfileArray.push_back(row);
  }
  _selectedModel->reload();
}

void MainWindowLibrary::createCurrentProfileList() {
  for (int slot = 1; slot <= slotCount(); ++slot) {
    ProfileObject row;
    row._profileNo = QString::asprintf("No.%02d:", slot);
    // An empty slot of this list shows a localized text in place of a name, so the name alone does
    // not tell whether the slot is filled. _isInvalid does: in this code it is true for a filled
    // slot and false for an empty one.
    row._profileName = localized("01022");
    _currentProfileArray.push_back(row);
  }
  _currentModel->reload();
}

void MainWindowLibrary::clearSlotLists() {
  _selectedProfileArray.clear();
  _currentProfileArray.clear();
  _selectedModel->reload();
  _currentModel->reload();
}

namespace {
// The bounds check behind the list accessors. A negative index, such as the -1 of a table without
// a selection, and one past the end both give nullptr. The pointer goes straight into the vector
// and holds only until the rows are replaced.
template <typename Rows>
auto* itemAt(Rows& rows, std::int64_t index) {
  return index >= 0 && index < static_cast<std::int64_t>(rows.size())
             ? &rows[static_cast<std::size_t>(index)]
             : nullptr;
}
}  // namespace

const ProfileObject* MainWindowLibrary::getProfileListItem(std::int64_t index) const {
  return itemAt(_profileArray, index);
}
const ProfileObject* MainWindowLibrary::getSelectedProfileListItem(std::int64_t index) const {
  return itemAt(_selectedProfileArray, index);
}
const ProfileObject* MainWindowLibrary::getCurrentProfileListItem(std::int64_t index) const {
  return itemAt(_currentProfileArray, index);
}

void MainWindowLibrary::setCurrentProfileListItem(std::int64_t index, const QString& name,
                                                  const QString& path) {
  if (auto* row = itemAt(_currentProfileArray, index)) {
    // Despite its name, true marks the slot as filled; the clearing methods set it back to false.
    row->_isInvalid = true;
    row->_profileName = name;
    row->_profilePath = path;
    _currentModel->reload();
  }
}

void MainWindowLibrary::clearSelectedProfileListItem(std::int64_t index) {
  if (auto* row = itemAt(_selectedProfileArray, index)) {
    row->_isInvalid = false;
    row->_profileName.clear();
    row->_profilePath.clear();
    _selectedModel->reload();
  }
}

void MainWindowLibrary::clearCurrentProfileListItem(std::int64_t index) {
  if (auto* row = itemAt(_currentProfileArray, index)) {
    row->_isInvalid = false;
    // The placeholder goes back in, as createCurrentProfileList set it, where a cleared row of the
    // selected list gets an empty name.
    row->_profileName = localized("01022");
    row->_profilePath.clear();
    _currentModel->reload();
  }
}

void MainWindowLibrary::currentProfileTextEnabler(bool enabled) {
  QPalette palette = _currentProfileText->palette();
  palette.setColor(QPalette::WindowText,
                   enabled ? QColor::fromRgbF(0, 0, 0, 1) : QColor::fromRgbF(0.5, 0.5, 0.5, 1));
  _currentProfileText->setPalette(palette);
}

void MainWindowLibrary::transferButtonEnableCheck() {
  _main.refreshTransferButton();
}

// ----- slots -----

void MainWindowLibrary::selectProfile() {
  // Puts the profile chosen in the library list into the chosen slot. It needs a selection in both
  // tables and does nothing without one.
  const int libraryRow = _profileList->selectedRow();
  const int slotRow = _selectedProfileList->selectedRow();
  if (libraryRow < 0 || slotRow < 0 || !getProfileListItem(libraryRow) ||
      !getSelectedProfileListItem(slotRow))
    return;
  const QString name = _profileArray[static_cast<std::size_t>(libraryRow)]._profileName;
  ProfileObject& slot = _selectedProfileArray[static_cast<std::size_t>(slotRow)];
  // The old content goes before the new profile is looked up, so a profile that cannot be read
  // leaves the slot empty and not with its former entry.
  if (!slot._profilePath.isEmpty()) {
    slot._isInvalid = false;
    slot._profileName.clear();
    slot._profilePath.clear();
  }
  if (!name.isEmpty()) {
    QString path;
    if (isBuiltIn(name)) {
      if (const auto builtIn = builtInProfilePath())
        path = QString::fromStdString(builtIn->string());
    } else {
      const auto found = _library.find(utf8(name));
      VKRLib_BrivantPatchParameter profile;
      // The file is read in full just to prove that the engine accepts it; the parameters are then
      // dropped and the slot keeps name and path. A row whose file has vanished since the list was
      // built takes the same way out.
      if (!found || readProfile(QString::fromStdString(found->string()), &profile) != 0) {
        platform::showAlert("20000", "10015", "OK");
        clearProfile(slotRow);
        transferButtonEnableCheck();
        return;
      }
      path = QString::fromStdString(found->string());
    }
    slot._isInvalid = true;
    slot._profileName = name;
    slot._profilePath = path;
    _selectedModel->reload();
  }
  transferButtonEnableCheck();
}

void MainWindowLibrary::clearProfileAction() {
  for (int row : _selectedProfileList->selectedRows()) clearSelectedProfileListItem(row);
  transferButtonEnableCheck();
  _selectedModel->reload();
}

void MainWindowLibrary::clearProfile(std::int64_t index) {
  clearSelectedProfileListItem(index);
  transferButtonEnableCheck();
  _selectedModel->reload();
}

// The payload is the source table's name followed by groups of three strings, of which the slot
// number and the profile name are used. Payloads that are too short, come from another table or
// hit no slot change nothing, yet the drop still counts as handled.
bool MainWindowLibrary::acceptDrop(const QStringList& payload, int row) {
  auto* target = itemAt(_selectedProfileArray, row);
  if (!target || payload.size() < 4) return true;
  const bool fromSlots = payload[0] == QLatin1String(ProfileListTableView::kSelectedTableName);
  if (!fromSlots && payload[0] != QLatin1String(ProfileListTableView::kLibraryTableName))
    return true;
  // With 7 strings the groups start at 1 and 4. All of them are written to the same target, so the
  // last accepted one stays.
  for (qsizetype i = 1; i + 2 < payload.size(); i += 3) {
    const QString& number = payload[i];
    const QString& name = payload[i + 1];
    // What lands in a slot is what the library holds under that name: the path comes from
    // the library, not from the payload.
    QString path;
    if (!name.isEmpty()) {
      if (isBuiltIn(name)) {
        if (const auto builtIn = builtInProfilePath())
          path = QString::fromStdString(builtIn->string());
      } else if (!VKRUtilities::profileNameCheck(name)) {
        continue;
      } else if (const auto found = _library.find(utf8(name))) {
        path = QString::fromStdString(found->string());
      } else {
        // A name the library does not hold skips its group before any slot is touched, so both
        // source and target keep what they had.
        continue;
      }
    }
    // A drag between slots is a move, so the source is emptied. This comes before the target is
    // written: a slot dropped on itself is cleared and then filled again, where the other order
    // would leave it empty.
    if (fromSlots) {
      for (auto& slot : _selectedProfileArray)
        if (slot._profileNo == number) {
          slot._isInvalid = false;
          slot._profileName.clear();
          slot._profilePath.clear();
          break;
        }
    }
    // An empty path empties the target as well, so dragging an empty slot onto a filled one clears
    // it.
    target->_profileName = path.isEmpty() ? QString() : name;
    target->_profilePath = path;
    target->_isInvalid = !path.isEmpty();
  }
  _selectedModel->reload();
  return true;
}

// ----- import and export -----

int MainWindowLibrary::askDuplicate(const QString& name, const char* messageId) {
  // The panel's first line stays empty; the second is the name directly followed by the localized
  // message.
  return _panels.duplicatePanel(QString(), name + localized(messageId));
}

bool MainWindowLibrary::importFileCopy(const QString& baseName, const QString& source,
                                       const QString& destination) {
  std::int16_t version = -1, profileClass = -1;
  // The version is read from the source before anything is written, so a file that cannot be read
  // as a profile never reaches the library.
  if (VKRUtilities::getPpfProfileInfo(source, &version, &profileClass) != 0) {
    nameAlert(baseName, "10015");
    return false;
  }
  const fs::path from = utf8(source), to = utf8(destination);
  if (version == 3) return copyOrTell(baseName, from, to);
  // A file of another version is passed over without a word.
  if (version != 2) return false;
  // The upgrade is made on a copy beside the destination, which replaces it only once it
  // is a version-3 profile: a failed upgrade leaves whatever the library held.
  const auto made = copyChanged(from, to, [](const QString& copy) {
    return VKRUtilities::setPpfProfileInfo(copy, 3, 0) == 0;
  });
  if (made == ChangedCopy::NotCopied) nameAlert(baseName, kCopyNotWrittenId);
  if (made == ChangedCopy::NotChanged) nameAlert(baseName, "10015");
  return made == ChangedCopy::Made;
}

// Runs the copy if the user allows the replacement. The two flags belong to the caller's loop:
// replaceAll silences the question for the rest of the run, stop ends the run. The result is true
// only if a file was really written.
bool MainWindowLibrary::replaceExisting(const QString& name, const std::function<bool()>& copy,
                                        bool* replaceAll, bool* stop) {
  if (!*replaceAll) {
    // _exporting is set at the start of importFiles and exportProfiles and serves here to pick the
    // wording of the question.
    const int code = askDuplicate(name, _exporting ? "06025" : "06024");
    if (code == kDuplicateStop) {
      *stop = true;
      return false;
    }
    // Only a replace answer replaces; anything else keeps the file.
    if (code != kDuplicateReplace && code != kDuplicateReplaceAll) return false;
    // The answer is kept before the copy is tried, so it holds for the later files even if this
    // copy fails.
    if (code == kDuplicateReplaceAll) *replaceAll = true;
  }
  // The copy replaces the file as a whole (written beside it, renamed over it), so there
  // is no removal that could fail half-way; a failed copy has told its own failure.
  return copy();
}

void MainWindowLibrary::importAction() {
  _main.setMenuActive(false);
  const QStringList files = _panels.chooseImportFiles(_profileList->window());
  // A cancelled dialog gives an empty list. The menu has to be switched on here, as importFiles,
  // which otherwise does it, is not reached.
  if (files.isEmpty()) {
    _main.setMenuActive(true);
    return;
  }
  importFiles(files);
}

void MainWindowLibrary::importFiles(const QStringList& files) {
  _exporting = false;
  bool replaceAll = false, imported = false, stop = false;
  for (const QString& file : files) {
    const fs::path source = utf8(file);
    const QString fileName = QString::fromStdString(source.filename().string());
    const QString baseName =
        QString::fromStdString(ProfileLibrary::withoutExtension(utf8(fileName)));
    if (!profile_names::importAccepts(baseName)) {
      platform::showAlert("20000", "10016", "OK");
      // A refused name ends the run and the files after it are not tried. Those copied before it
      // still count, so the list is rebuilt below.
      break;
    }
    // The library's own file of that name, whatever its case, or a new one.
    const auto existing = _library.find(utf8(baseName));
    // An existing file keeps its own spelling: importing "PORTRAIT.PPF" over "Portrait.ppf" writes
    // to the latter, so no second file arises that differs in case alone.
    const fs::path destination = existing ? *existing : _library.folder() / source.filename();
    if (profile_files::isSameFile(source, destination)) break;
    const QString to = QString::fromStdString(destination.string());
    auto copy = [&] { return importFileCopy(baseName, file, to); };
    if (!existing) {
      if (copy()) imported = true;
      continue;
    }
    if (replaceExisting(baseName, copy, &replaceAll, &stop)) imported = true;
    if (stop) break;
  }
  // One rebuild serves the whole run, and it is left out if nothing was written.
  if (imported) createProfileList();
  _main.setMenuActive(true);
}

void MainWindowLibrary::exportAction() {
  _main.setMenuActive(false);
  auto* sheet = new ProfileSelectForExportWindowController(_library, _profileList->window());
  sheet->addDefault(false);
  sheet->createProfileList();
  sheet->setAllowsMultipleSelectionOnTableView(true);
  // The rest runs when the sheet closes. Selection and version are read from the sheet before
  // deleteLater, and the folder is asked for after it has been hidden. The menu is switched off
  // again for that time, since the folder panel and the export follow.
  _main.beginSheet(sheet, [this, sheet](int returnCode) {
    _main.setMenuActive(true);
    sheet->hide();
    if (returnCode == 1) {
      _main.setMenuActive(false);
      const auto selection = sheet->selectedProfiles();
      const int version = sheet->saveVersion();
      const auto folder = _panels.chooseExportFolder(_profileList->window());
      if (folder && !selection.empty()) exportProfiles(selection, version, *folder);
      _main.setMenuActive(true);
    }
    sheet->deleteLater();
  });
}

void MainWindowLibrary::exportProfiles(const std::vector<ProfileObject>& profiles, int version,
                                       const QString& folder) {
  _exporting = true;
  bool replaceAll = false, stop = false, exported = false;
  // The export folder is opened as a library too, so that duplicates are found there by the same
  // name rules as in the library itself.
  const ProfileLibrary destinationFolder(utf8(folder));
  for (const ProfileObject& profile : profiles) {
    fs::path source;
    if (isBuiltIn(profile._profileName)) {
      const auto builtIn = builtInProfilePath();
      // A profile whose file can no longer be found is passed over and the run goes on with the
      // next one.
      if (!builtIn) continue;
      source = *builtIn;
    } else if (const auto found = _library.find(utf8(profile._profileName))) {
      source = *found;
    } else {
      continue;
    }
    const auto existing = destinationFolder.find(utf8(profile._profileName));
    const fs::path destination =
        existing ? *existing
                 : fs::path(utf8(folder)) /
                       (utf8(profile._profileName) + ProfileLibrary::kWriteExtension);
    if (profile_files::isSameFile(source, destination)) break;
    const QString from = QString::fromStdString(source.string());
    const QString to = QString::fromStdString(destination.string());
    auto copy = [&] { return exportFileCopy(profile, version, from, to); };
    // A new file is copied without a question; an existing one goes through replaceExisting, which
    // may set stop.
    if (existing ? replaceExisting(profile._profileName, copy, &replaceAll, &stop) : copy())
      exported = true;
    if (stop) break;
  }
  // One rebuild for the run: each would wait for the one before it to finish reading.
  if (exported) createProfileList();
  _exporting = false;
}

// Version 3 is a plain copy. For version 2 the content is reduced on a temporary copy, so neither
// the library's file nor an existing target is touched until it has succeeded. Any other version
// gives false without a message.
bool MainWindowLibrary::exportFileCopy(const ProfileObject& profile, int version,
                                       const QString& source, const QString& destination) {
  const fs::path from = utf8(source), to = utf8(destination);
  if (version == 3) return copyOrTell(profile._profileName, from, to);
  if (version != 2) return false;
  std::int16_t readVersion = -1, profileClass = -1;
  if (VKRUtilities::getPpfProfileInfo(source, &readVersion, &profileClass) != 0) {
    nameAlert(profile._profileName, "06026");
    return false;
  }
  // Profiles of this class are refused for version 2 before a copy is made, with a message of
  // their own.
  if (profileClass == 1) {
    nameAlert(profile._profileName, "06027");
    return false;
  }
  const auto made = copyChanged(from, to, [](const QString& copy) {
    // The content is converted first and the version marked second; && keeps a copy whose
    // conversion failed from being marked as version 2.
    return chgPpfProfileContents(copy) == 0 && VKRUtilities::setPpfProfileInfo(copy, 2, 0) == 0;
  });
  if (made == ChangedCopy::NotCopied) nameAlert(profile._profileName, kCopyNotWrittenId);
  if (made == ChangedCopy::NotChanged) nameAlert(profile._profileName, "06026");
  return made == ChangedCopy::Made;
}

// Rewrites the file at the given path in place, so callers hand it a copy. The steps are: read,
// delete the speeds version 2 lacks, make sure something is left, bring the remaining values into
// range, write. An early return leaves the file as it was.
int MainWindowLibrary::chgPpfProfileContents(const QString& path) {
  VKRLib_BrivantPatchParameter profile;
  if (const int status = readProfile(path, &profile); status != 0) return status;
  auto identifierFor = [](int iso, int light) {
    VKRLib_BrivantPatchIdentifier id;
    id.SetISOSpeed(iso);
    id.SetSourceLight(light);
    return id;
  };
  auto deleteSpeeds = [&](const auto& table) {
    // Each speed is deleted for both light sources. The status is not looked at, so a speed the
    // profile does not hold does not stop the loop.
    for (int iso : table)
      for (int light : {0, 1}) profile.DeleteElem(identifierFor(iso, light));
  };
  deleteSpeeds(L_905SupportIsoTbl);
  deleteSpeeds(L_anVer2UnSupportIsoTbl);
  int count = 0;
  if (const int status = profile.GetElementCount(&count); status != 0) return status;
  // A profile made only for the deleted speeds would end up empty. The error makes copyChanged
  // drop the temporary, so no empty file is exported.
  if (count == 0) return kNoElementLeft;
  // That makes 35 speeds, 2 lights and 2 methods, or 140 calls. A combination whose components
  // cannot be read returns its status at once, which is ignored so that the others are still
  // handled.
  for (int iso : L_anVer2SupportIsoTbl)
    for (int light : {0, 1})
      for (int method : {0, 1}) ProfileRounding(&profile, identifierFor(iso, light), method);
  VKRLib_PathSpecA spec;
  VKRUtilities::islYPathSpec(&spec, path);
  return VKRLib_Brivant::WritePatchParamFile(&spec, &profile);
}

// Brings the exposure points of one element into the version-2 range. It works on local copies and
// stores them in one call at the end, so a failure on the way leaves the element unchanged. An
// element already in range is not written at all.
int MainWindowLibrary::ProfileRounding(VKRLib_BrivantPatchParameter* profile,
                                       const VKRLib_BrivantPatchIdentifier& identifier,
                                       int methodNumber) {
  const auto method = static_cast<Method>(methodNumber);
  VKRLib_CurveSet curves, curves4Cnv;
  if (const int status = profile->GetComponent(identifier, method, &curves, &curves4Cnv);
      status != 0)
    return status;
  VKRLib_Vector2 cpm, drm, drp, cpp, center;
  double correction = 0;
  if (const int status = profile->GetExpMeterValue(identifier, method, &cpm, &drm, &drp, &cpp,
                                                   &center, &correction);
      status != 0)
    return status;
  // The clipping point at the limit, with its level read off the trimmed curves; when the
  // curves do not reach the limit, the nearest curve end toward the other side.
  auto clip = [&](VKRLib_Vector2& point, double limit) -> int {
    double level = 0;
    if (profile->Cnv_EV2Level(identifier, method, &level, limit, curves4Cnv) == 0) {
      point = VKRLib_Vector2(limit, level);
      return 0;
    }
    // The search starts at the limit and runs toward the opposite one: for 7 it goes from 7 toward
    // -7. The level is then read at the EV found, so that the point lies on the curve.
    double ev = limit;
    if (const int status = CImageCalc::GetNearestEVValue(&ev, -limit, curves4Cnv); status != 0)
      return status;
    if (const int status = profile->Cnv_EV2Level(identifier, method, &level, ev, curves4Cnv);
        status != 0)
      return status;
    point = VKRLib_Vector2(ev, level);
    return 0;
  };
  bool changed = false;
  if (cpm.x < -kVersion2ClipLimit - kVersion2ClipSlack) {
    changed = true;
    if (const int status = clip(cpm, -kVersion2ClipLimit); status != 0) return status;
  }
  // Clipping can push cpm past drm, so this must follow it. With cpm at -8.2 and drm at -7.5, cpm
  // moves to -7 and drm, now on the wrong side of it, takes the same point. The order cpm.x <=
  // drm.x holds afterwards.
  if (cpm.x > drm.x) {
    drm = cpm;
    changed = true;
  }
  if (cpp.x > kVersion2ClipLimit + kVersion2ClipSlack) {
    changed = true;
    if (const int status = clip(cpp, kVersion2ClipLimit); status != 0) return status;
  }
  // The mirror case on the plus side: cpp at 7.4 with drp at 7.2 puts both on the clipped point at
  // 7.
  if (drp.x > cpp.x) {
    drp = cpp;
    changed = true;
  }
  if (!changed) return 0;
  return profile->SetExpMeterValue(identifier, method, cpm, drm, drp, cpp, center);
}

// ----- rename and delete -----

void MainWindowLibrary::renameProfile() {
  const int row = _profileList->selectedRow();
  if (row < 0) return;
  _profileList->editRow(row);
}

void MainWindowLibrary::renameDidEndEditing() {
  renameTo(_profileList->editedText(), _profileList->editedRow());
}

// Shared by the in-place rename and the menu's rename. It gives the new path, or nullopt after
// showing the alert, so callers need no message of their own. The lambda gathers every way of
// failing into that one alert.
std::optional<fs::path> MainWindowLibrary::renameInLibrary(const QString& from, const QString& to) {
  const auto moved = [&]() -> std::optional<fs::path> {
    auto source = _library.find(utf8(from));
    // Going from "Portrait" to "PORTRAIT", a search for the new name would find the very file
    // being renamed, so the duplicate check is left out in that case.
    const bool caseOnly = ProfileLibrary::sameName(utf8(from), utf8(to));
    // Another profile of that name, whatever its bytes, is never replaced.
    if (!source || (!caseOnly && _library.find(utf8(to)))) return std::nullopt;
    // Only the letter case changes: the file goes through a temporary name.
    if (caseOnly) source = profile_files::moveToTemporaryName(*source);
    if (!source) return std::nullopt;
    const fs::path destination = _library.folder() / (utf8(to) + ProfileLibrary::kWriteExtension);
    // The move refuses an existing target, which also covers a file that appeared after the check
    // above.
    if (profile_files::moveNoReplace(*source, destination) != 0) return std::nullopt;
    return destination;
  }();
  if (!moved) platform::showAlert("20000", "10003", "OK");
  return moved;
}

void MainWindowLibrary::renameTo(const QString& typed, int row) {
  if (row < 0 || !getProfileListItem(row)) return;
  // An extension typed along with the name is cut off, as renameInLibrary adds its own; otherwise
  // it would be there twice.
  const QString name = QString::fromStdString(ProfileLibrary::withoutExtension(utf8(typed)));
  if (auto refusal = profile_names::inPlaceRenameRefusal(name)) {
    platform::Alert::shared().show(*refusal);
    return;
  }
  ProfileObject& entry = _profileArray[static_cast<std::size_t>(row)];
  const QString old = entry._profileName;
  // An unchanged name ends here without an alert, and the built-in profile cannot be renamed.
  if (name == old || isBuiltIn(old)) return;
  const auto destination = renameInLibrary(old, name);
  if (!destination) return;
  // The row is updated at once so that the list does not show the old name until the rebuild,
  // which runs on another thread, delivers its rows.
  entry._profileName = name;
  entry._profilePath = QString::fromStdString(destination->string());
  _profileModel->reload();
  createProfileList();
}

void MainWindowLibrary::renameProfileForMenu() {
  _main.setMenuActive(false);
  auto* picker = menuPicker(_library, _profileList->window(), "06008");
  // Two sheets in a row: the first picks the profile, the second asks for the new name and is
  // opened from the first one's completion. The menu is switched on when the first closes, so that
  // a cancel leaves it usable, and off again for the second.
  _main.beginSheet(picker, [this, picker](int returnCode) {
    _main.setMenuActive(true);
    picker->hide();
    const auto picked = picker->pickedListedProfile();
    picker->deleteLater();
    if (returnCode != 1 || !picked) return;
    _main.setMenuActive(false);
    auto* save = new ProfileSaveWindowController(_library, _profileList->window());
    save->createProfileList();
    save->rename(true);
    save->setProfileName(*picked);
    _main.beginSheet(save, [this, save](int code) {
      save->hide();
      // The rename runs only if the second sheet was confirmed, and the list is rebuilt only if it
      // succeeded. The names are read before the sheet is released.
      if (code == 1 && renameInLibrary(save->srcProfileName(), save->profileName()))
        createProfileList();
      save->deleteLater();
      _main.setMenuActive(true);
    });
  });
}

// The common end of both delete commands. The file goes to the trash and is not erased. An empty
// name and the built-in profile are turned down without a message.
bool MainWindowLibrary::deleteProfileNamed(const QString& name) {
  if (name.isEmpty() || isBuiltIn(name)) return false;
  const auto file = _library.find(utf8(name));
  int error = 0;
  const bool moved = file && _trash.moveToTrash(*file, utf8(name), &error);
  // The list is rebuilt even after a failure: if the file had already vanished, its row goes too.
  // A missing file counts as not moved and leads to the alert.
  createProfileList();
  if (!moved) {
    platform::AlertRequest request;
    request.messageId = "10017";
    platform::Alert::shared().show(request);
  }
  return moved;
}

void MainWindowLibrary::deletProfile() {
  const int row = _profileList->selectedRow();
  if (row < 0 || !getProfileListItem(row)) return;
  deleteProfileNamed(_profileArray[static_cast<std::size_t>(row)]._profileName);
}

void MainWindowLibrary::deletProfileForMenu() {
  _main.setMenuActive(false);
  auto* picker = menuPicker(_library, _profileList->window(), "06006");
  _main.beginSheet(picker, [this, picker](int returnCode) {
    picker->hide();
    const auto picked = picker->pickedListedProfile();
    // The deletion needs both a confirmed sheet and a picked row. The menu comes back on in every
    // case, after the deletion has been carried out.
    if (returnCode == 1 && picked) deleteProfileNamed(*picked);
    picker->deleteLater();
    _main.setMenuActive(true);
  });
}

}  // namespace app
