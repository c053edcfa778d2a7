// The meter settings editor of the main window: the custom-settings and user-settings tabs,
// each an outline of its settings tree with a reset and a save button.
//
// The main window hands the editor the widgets of its two tabs, with the editor or once the
// tabs are first shown; the editor sets up the tabs' outlines, and fills both trees whenever a
// meter has been read (makeCurrentUnitData with the snapshot the reading worker took) or has gone
// (makeCurrentUnitData with an empty snapshot). Saving collects the tree's values on the main
// thread, writes them to the meter on a worker behind the progress sheet, and shows the
// result on the sheet; after a failed write the tab stays empty and disabled until the next
// read.
#pragma once

#include "meterflows/ReadToExpmeterSheet.h"
#include "meterflows/SettingsTree.h"
#include "meterflows/SettingsTreeModel.h"

#include <QImage>
#include <QLabel>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class QAbstractButton;
class QTreeView;
class QWidget;
class mediaData;

namespace app {

class ProgressIndicator;

class SettingsEditorController : public QObject {
  Q_OBJECT

public:
  static constexpr const char* kCustomWritingID = "07015";
  static constexpr const char* kCustomWrittenID = "07017";
  static constexpr const char* kCustomWriteFailedID = "07019";
  static constexpr const char* kUserWritingID = "07021";
  static constexpr const char* kUserWrittenID = "07023";
  static constexpr const char* kUserWriteFailedID = "07025";
  // The user tab's notice while a meter without user settings (the Q-612 family) is attached.
  static constexpr const char* kNoUserSettingsID = "07090";

  // One tab of the main window: the tab page, its outline and its two buttons.
  struct TabWidgets {
    QWidget* tab = nullptr;
    QTreeView* outline = nullptr;
    QAbstractButton* reset = nullptr;
    QAbstractButton* save = nullptr;
  };

  struct Options {
    // Runs a meter write's body on a worker while polling is paused, then done on the main
    // thread (the meter poller's runWorker). Unset: a thread of the editor's own.
    std::function<void(std::function<void()> body, std::function<void()> done)> runWorker;
    // The window the progress sheet is begun on.
    QWidget* sheetParent = nullptr;
    QImage pcImage, q612Image, q314Image, q905Image;
    // The progress bar the command layer drives, pointed at the sheet's bar while it runs.
    ProgressIndicator* progress = nullptr;
  };

  // Tabs not given yet (none of their widgets) are attached later: until then the editor keeps
  // its trees, and the meter's snapshots, without showing them.
  SettingsEditorController(mediaData& live, TabWidgets custom, TabWidgets user, Options options,
                           QObject* parent = nullptr);
  // Waits for a write of its own worker to end.
  ~SettingsEditorController() override;

  // Chooses the tables of the meter in the snapshot and rebuilds both trees; an empty
  // snapshot (meter ID -1) empties them.
  void makeCurrentUnitData(const MeterSettingsSnapshot& meter);
  // The worker that has just read the meter hands its snapshot over (from any thread) ...
  void handOverSnapshot(MeterSettingsSnapshot meter);
  // ... and the main thread builds the trees from it: with the read meter's ID, the snapshot
  // handed over for that meter; with -1 (no meter), empty trees. A meter ID nothing was
  // handed over for shows every row's default, marked as not read.
  void makeCurrentUnitData(int meterID);

  // The two tabs' widgets, once: they show the trees as they stand and drive them from then on.
  void attachTabs(TabWidgets custom, TabWidgets user);

  void customSettingResetAction();
  void customSettingSaveAction();
  void userSettingResetAction();
  void userSettingSaveAction();

  SettingsTree& customTree() { return _custom.tree; }
  SettingsTree& userTree() { return _user.tree; }
  SettingsTreeModel& customModel() { return *_custom.model; }
  SettingsTreeModel& userModel() { return *_user.model; }
  QLabel* errMessage() const { return _errMessage; }
  ReadToExpmeterSheet* progressSheet() const { return _sheet; }
  // The answer of the last write.
  bool loadComplete() const { return _loadComplete; }
  bool writing() const { return _writing; }

Q_SIGNALS:
  // The worker's result is on the sheet's result page.
  void writeFinished(bool custom, bool ok);
  // The result page was closed and the tab set up for what follows.
  void writeSheetEnded(bool custom, bool ok);

private:
  struct Tab {
    explicit Tab(SettingsTree::Kind kind) : tree(kind) {}
    SettingsTree tree;
    std::unique_ptr<SettingsTreeModel> model;
    TabWidgets widgets;
    const _VKRFLexListBuffer* table = nullptr;
  };

  void setUpTab(Tab& tab, TabWidgets widgets);
  void rebuild(Tab& tab);
  // The tab's outline and buttons as its tree stands after a rebuild.
  void showTree(Tab& tab);
  // The attached meter has no user settings (the Q-612 family).
  bool hasNoUserSettings() const;
  void resetAction(Tab& tab);
  void saveAction(Tab& tab);
  void writeEnded(Tab& tab, bool ok);
  void sheetDidEnd(Tab& tab);
  const QImage& meterPicture() const;
  void startWorker(std::function<void()> body, std::function<void()> done);

  mediaData& _live;
  Options _options;
  Tab _custom{SettingsTree::Kind::Custom};
  Tab _user{SettingsTree::Kind::User};
  MeterSettingsSnapshot _meter;
  QPointer<QLabel> _errMessage;
  QPointer<ReadToExpmeterSheet> _sheet;
  bool _loadComplete = false;
  bool _writing = false;
  std::thread _worker;
  std::mutex _handOverLock;
  std::optional<MeterSettingsSnapshot> _handedOver;
};

}  // namespace app
