/*
 * Keeps two settings trees in step with the meter and writes one of them back on request. A
 * snapshot picks a table for each tab, the tree is built from it, the model reloaded and the
 * widgets set; a tab with a null table takes no reset or save. A save goes through four steps:
 * saveAction opens the sheet and collects the values, a worker writes them, writeEnded shows the
 * result, and sheetDidEnd settles the tab when the sheet closes. _writing spans the first three
 * and refuses resets and saves of both tabs, while _loadComplete carries the answer to the last.
 */
#include "meterflows/SettingsEditorController.h"

#include "meterflows/ProgressIndicator.h"
#include "meterflows/ReadToExpmeterSheet.h"
#include "mediaData.h"
#include "platform/MainThread.h"
#include "platform/Strings.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QTreeView>

#include <utility>

namespace app {

namespace {

// Wide enough for the longest setting name of the settings tables.
constexpr int kNameColumnWidth = 360;

}  // namespace

SettingsEditorController::SettingsEditorController(mediaData& live, TabWidgets custom,
                                                   TabWidgets user, Options options,
                                                   QObject* parent)
    : QObject(parent), _live(live), _options(std::move(options)) {
  for (Tab* tab : {&_custom, &_user}) {
    tab->model = std::make_unique<SettingsTreeModel>(tab->tree);
    // An edit in the model turns the save button on. The captured tab is a member of this
    // controller, so the pointer holds as long as the connection.
    connect(tab->model.get(), &SettingsTreeModel::valueEdited, this, [tab] {
      if (tab->widgets.save) tab->widgets.save->setEnabled(true);
    });
  }
  makeCurrentUnitData(MeterSettingsSnapshot{});
  if (custom.tab || user.tab) attachTabs(custom, user);
}

SettingsEditorController::~SettingsEditorController() {
  // Destroying a joinable std::thread terminates the program. The done step this worker has posted
  // is skipped later, when its QPointer is found null.
  if (_worker.joinable()) _worker.join();
}

void SettingsEditorController::attachTabs(TabWidgets custom, TabWidgets user) {
  // The tabs are taken once: a second call would connect the buttons again, and one click would
  // run its action twice. As one page already set is enough to return here, both tabs must come in
  // the same call.
  if (_custom.widgets.tab || _user.widgets.tab) return;
  setUpTab(_custom, custom);
  setUpTab(_user, user);
  if (user.tab) {
    _errMessage = new QLabel(user.tab);
    _errMessage->setObjectName("_userSettingErrMessage");
    _errMessage->setWordWrap(true);
    _errMessage->setText(QString::fromStdString(platform::localizedString(kNoUserSettingsID)));
    _errMessage->setVisible(hasNoUserSettings());
    if (auto* box = qobject_cast<QBoxLayout*>(user.tab->layout()))
      box->insertWidget(0, _errMessage);
  }
}

void SettingsEditorController::setUpTab(Tab& tab, TabWidgets widgets) {
  tab.widgets = widgets;
  const bool custom = &tab == &_custom;
  if (QTreeView* view = widgets.outline) {
    view->setModel(tab.model.get());
    view->setItemDelegateForColumn(SettingsTreeModel::kValueColumn,
                                   new SettingsValueDelegate(view));
    view->setAlternatingRowColors(true);
    view->setEditTriggers(QAbstractItemView::AllEditTriggers);
    view->header()->resizeSection(SettingsTreeModel::kNameColumn, kNameColumnWidth);
  }
  if (widgets.reset)
    connect(widgets.reset, &QAbstractButton::clicked, this,
            [this, custom] { custom ? customSettingResetAction() : userSettingResetAction(); });
  if (widgets.save)
    connect(widgets.save, &QAbstractButton::clicked, this,
            [this, custom] { custom ? customSettingSaveAction() : userSettingSaveAction(); });
  // The tab's widgets as the last rebuild left the tree.
  showTree(tab);
}

bool SettingsEditorController::hasNoUserSettings() const {
  // Compares meter IDs, whereas the switch in meterPicture runs on the connection model type
  // derived from the ID; the 2 and 3 there are not these.
  return _meter.meterID == 2 || _meter.meterID == 3;
}

void SettingsEditorController::makeCurrentUnitData(const MeterSettingsSnapshot& meter) {
  _meter = meter;
  _custom.table = meter.customTable();
  _user.table = meter.userTable();
  if (_errMessage) _errMessage->setVisible(hasNoUserSettings());
  rebuild(_custom);
  rebuild(_user);
}

void SettingsEditorController::handOverSnapshot(MeterSettingsSnapshot meter) {
  std::lock_guard lock(_handOverLock);
  _handedOver = std::move(meter);
}

void SettingsEditorController::makeCurrentUnitData(int meterID) {
  std::optional<MeterSettingsSnapshot> handed;
  {
    std::lock_guard lock(_handOverLock);
    // Taking the snapshot out empties the slot, so it serves one call only, and the lock is free
    // again before the trees are built.
    handed = std::exchange(_handedOver, std::nullopt);
  }
  if (meterID == -1) return makeCurrentUnitData(MeterSettingsSnapshot{});
  // A snapshot of another meter is dropped: with one handed over for ID 5 and a call with 7, the
  // lines below build unread trees for 7.
  if (handed && handed->meterID == meterID) return makeCurrentUnitData(*handed);
  MeterSettingsSnapshot unread;
  unread.meterID = meterID;
  unread.connectionModelType = mediaData::connectionModelTypeFor(meterID);
  unread.user = customUserSettingData{};
  makeCurrentUnitData(unread);
}

void SettingsEditorController::rebuild(Tab& tab) {
  tab.tree.build(tab.table, _meter);
  tab.model->reload();
  showTree(tab);
}

void SettingsEditorController::showTree(Tab& tab) {
  const bool on = tab.table != nullptr;
  if (tab.widgets.outline) {
    tab.widgets.outline->setEnabled(on);
    tab.widgets.outline->expandAll();
  }
  if (tab.widgets.reset) tab.widgets.reset->setEnabled(on);
  // A freshly built tree has no edits to save, so the button waits for valueEdited or a reset.
  if (tab.widgets.save) tab.widgets.save->setEnabled(false);
}

void SettingsEditorController::customSettingResetAction() {
  resetAction(_custom);
}
void SettingsEditorController::userSettingResetAction() {
  resetAction(_user);
}
void SettingsEditorController::customSettingSaveAction() {
  saveAction(_custom);
}
void SettingsEditorController::userSettingSaveAction() {
  saveAction(_user);
}

void SettingsEditorController::resetAction(Tab& tab) {
  if (!tab.table || _writing) return;
  if (tab.widgets.reset) tab.widgets.reset->setEnabled(false);
  if (tab.widgets.save) tab.widgets.save->setEnabled(false);
  tab.tree.reset();
  tab.model->reload();
  if (tab.widgets.outline) tab.widgets.outline->expandAll();
  // The defaults reach the meter only when the user saves them.
  if (tab.widgets.reset) tab.widgets.reset->setEnabled(true);
  if (tab.widgets.save) tab.widgets.save->setEnabled(true);
}

const QImage& SettingsEditorController::meterPicture() const {
  switch (mediaData::connectionModelTypeFor(_meter.meterID)) {
    case 2:
      return _options.q314Image;
    case 3:
      return _options.q905Image;
    default:
      return _options.q612Image;
  }
}

void SettingsEditorController::saveAction(Tab& tab) {
  if (!tab.table || _writing) return;
  const bool custom = &tab == &_custom;
  if (tab.widgets.outline) {
    // An edit still open is taken first, as the outline loses the focus to the button.
    if (QWidget* editor = tab.widgets.outline->focusWidget();
        editor && editor != tab.widgets.outline)
      tab.widgets.outline->setFocus();
  }
  if (tab.widgets.reset) tab.widgets.reset->setEnabled(false);
  if (tab.widgets.save) tab.widgets.save->setEnabled(false);
  _loadComplete = false;
  _writing = true;

  if (!_sheet) _sheet = new ReadToExpmeterSheet(_options.sheetParent);
  _sheet->showProgress(_options.pcImage, meterPicture(),
                       custom ? kCustomWritingID : kUserWritingID);
  if (_options.progress) _options.progress->setProgressBar(_sheet->indicator());
  _sheet->setWindowModality(_options.sheetParent ? Qt::WindowModal : Qt::ApplicationModal);
  // Both tabs use the same sheet. Without this, saving the custom and then the user settings would
  // run sheetDidEnd for both tabs at the second close.
  disconnect(_sheet, &QDialog::finished, this, nullptr);
  connect(_sheet, &QDialog::finished, this, [this, &tab](int) { sheetDidEnd(tab); });
  _sheet->open();

  // The values are gathered here, on the main thread that owns the tree; the worker only
  // hands them to the meter image and writes.
  auto values = std::make_shared<customUserSettingData>(tab.tree.collect());
  // Shared, because the worker sets it and the done step reads it after saveAction has returned;
  // it stays false unless the write reports success.
  auto ok = std::make_shared<bool>(false);
  mediaData* live = &_live;
  startWorker(
      [live, values, ok, custom] {
        if (custom) {
          live->setCustomSettingData(*values);
          *ok = live->saveDataForCustomSetting();
        } else {
          live->setUserSettingData(*values);
          *ok = live->saveDataForUserSetting();
        }
      },
      [this, &tab, ok] { writeEnded(tab, *ok); });
}

// Runs body on a worker and then done on the main thread, through the poller's runWorker when one
// is given, else on _worker. In both cases the QPointer drops done if the controller has gone
// meanwhile.
void SettingsEditorController::startWorker(std::function<void()> body, std::function<void()> done) {
  if (_options.runWorker) {
    QPointer<SettingsEditorController> self(this);
    _options.runWorker(std::move(body), [self, done = std::move(done)] {
      if (self) done();
    });
    return;
  }
  // Assigning to a std::thread that is still joinable terminates the program, so an earlier one is
  // joined first.
  if (_worker.joinable()) _worker.join();
  QPointer<SettingsEditorController> self(this);
  _worker = std::thread([body = std::move(body), done = std::move(done), self] {
    body();
    platform::MainThread::shared().post([self, done] {
      if (self) done();
    });
  });
}

void SettingsEditorController::writeEnded(Tab& tab, bool ok) {
  _loadComplete = ok;
  _writing = false;
  // Posting this step was the worker's last act, so the join is short; with runWorker there is no
  // thread to join.
  if (_worker.joinable()) _worker.join();
  const bool custom = &tab == &_custom;
  // Detached before the result page stops the bar, so that progress changes still queued find no
  // bar and cannot set it moving again.
  if (_options.progress) _options.progress->setProgressBar(nullptr);
  if (_sheet)
    _sheet->showResult(custom ? (ok ? kCustomWrittenID : kCustomWriteFailedID)
                              : (ok ? kUserWrittenID : kUserWriteFailedID));
  Q_EMIT writeFinished(custom, ok);
}

void SettingsEditorController::sheetDidEnd(Tab& tab) {
  const bool ok = _loadComplete;
  if (!ok) {
    // The meter may hold part of the write: the tab stays empty until the meter is read again.
    tab.table = nullptr;
    rebuild(tab);
  } else if (tab.widgets.reset) {
    // saveAction turned reset off; after a good write it comes back only if a meter is still
    // attached.
    tab.widgets.reset->setEnabled(_meter.meterID != -1);
  }
  if (tab.widgets.save) tab.widgets.save->setEnabled(false);
  Q_EMIT writeSheetEnded(&tab == &_custom, ok);
}

}  // namespace app
