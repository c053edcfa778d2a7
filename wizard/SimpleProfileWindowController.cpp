/*
 * Runs the wizard window: it fills the controls from the preferences, carries out the step moves
 * that SimpleProfileSteps works out, and hands the settings to the measurement model in
 * _patchParam. Each button ends in a move, and each step entered goes through operationModeChange,
 * which sets up the pages, boxes and buttons and sends step 6 on to enterResultsStep.
 * _patchIdentifier names the element being made and is filled when step 3 is left forwards;
 * _preOperationflg tells a step that it is entered backwards. The window must be loaded before
 * most methods are called, and closeWindow ends the controller's work for good.
 */
#include "wizard/SimpleProfileWindowController.h"

#include "VKRLib_ExposureSteps.h"

#include "windowbase/HelpDocument.h"
#include "windowbase/WindowFrame.h"
#include "common/DOUBLEFormatter.h"
#include "common/FrameAngleFormatter.h"
#include "common/INTFormatter.h"
#include "common/VKRUtilities.h"
#include "common/control_additions.h"
#include "common/cppstring_additions.h"
#include "platform/Alert.h"
#include "platform/NotificationCenter.h"
#include "platform/Preferences.h"
#include "platform/qt/Localize.h"

#include "VKRLib_Brivant.h"
#include "VKRLib_Image.h"
#include "ui_SimpleProfileWindow.h"

#include <QFileInfo>
#include <QFont>

using wizard::SimpleProfileSteps;
using wizard::StepMove;
using wizard::StepView;

namespace {

// The steps are 3 apart except between 6 and 8, so from index 3 on a value is 3 * index - 1 (index
// 4 gives 11). That is why the aperture needs a table while ShutterSpeed can multiply.
constexpr std::array<int, SimpleProfileWindowController::kApertureItems> kApertureSteps = {
    0, 3, 6, 8, 11, 14, 17, 20, 23, 26, 29, 32, 35, 38, 41, 44, 47};

// The seven pop-ups whose chosen indices are kept, in key order.
constexpr std::array<const char*, 7> kPopUpKeySuffixes = {
    "ISO", "ILShutterSpeed", "ILApertureValue", "IL10", "RLShutterSpeed", "RLApertureValue",
    "RL10"};

// The first two "(R)" become the registered sign, as the target names want it.
QString registeredSign(QString text) {
  // Each round searches from the start again, which works because the replaced mark no longer
  // matches; a text with fewer than two marks ends the loop early.
  for (int i = 0; i < 2; ++i) {
    const int at = text.indexOf("(R)");
    if (at < 0) break;
    text.replace(at, 3, QString(QChar(0x00AE)));
  }
  return text;
}

// A number that cannot be formatted comes back as an empty string, so callers need no check of
// their own.
QString localNumber(double value, unsigned digits) {
  return cppstring_additions::stringWithLocalDouble(value, digits).value_or(QString());
}

}  // namespace

// Turns a pop-up index into the model's step: index 4 gives 12. An index outside the list, such as
// the -1 of a pop-up without a selection, gives -1.
int SimpleProfileWindowController::ShutterSpeed(int index) {
  return index >= 0 && index < kShutterItems ? 3 * index : -1;
}

int SimpleProfileWindowController::ApertureValue(int index) {
  return index >= 0 && index < kApertureItems ? kApertureSteps[index] : -1;
}

// Without preferences passed in, the shared ones serve. The controller starts in simple mode until
// setOpenQuickMode says otherwise.
SimpleProfileWindowController::SimpleProfileWindowController(platform::Preferences* preferences)
    : _preferences(preferences ? *preferences : platform::Preferences::shared()), _steps(true) {}

// The window is a member and is destroyed before the QObject base, so without this its last events
// could still reach eventFilter while the controller is being taken apart.
SimpleProfileWindowController::~SimpleProfileWindowController() {
  if (_window) _window->removeEventFilter(this);
}

// ----- opening -----

void SimpleProfileWindowController::setOpenQuickMode(bool quick) {
  // Set the mode before the window is loaded: the step bar, the title and the preference keys to
  // restore from are chosen in awakeFromNib. Once the window exists, this call renews only the
  // read-only state of the value fields and does not rebuild the bar.
  _steps.setQuick(quick);
  if (_ui) applyValueFieldsEditable();
}

// Returns -1 for an empty path and otherwise the reader's result, where 0 is success. The name is
// taken only on success and without the last suffix; buildStepBar puts it in the title, so the
// file has to be read before the window is loaded.
int SimpleProfileWindowController::addProfireFilePathSet(const QString& path) {
  if (path.isEmpty()) return -1;
  VKRLib_PathSpecA spec;
  VKRUtilities::islYPathSpec(&spec, path);
  const int result = VKRLib_Brivant::ReadPatchParamFile(&spec, &_patchParam);
  if (result == 0) _addProfileName = QFileInfo(path).completeBaseName();
  return result;
}

// A second call does nothing. awakeFromNib has to run before connectActions, because buildStepBar
// fills _operationButtons, which the connections walk through.
void SimpleProfileWindowController::loadWindow() {
  if (_window) return;
  _window = std::make_unique<QWidget>();
  _ui = std::make_unique<Ui::SimpleProfileWindow>();
  _ui->setupUi(_window.get());
  _window->installEventFilter(this);
  awakeFromNib();
  connectActions();
}

void SimpleProfileWindowController::retrieveWindowPosition() {
  if (_window) app::retrieveWindowFrame(_preferences, kFrameKey, *_window);
}

void SimpleProfileWindowController::showWindow() {
  loadWindow();
  // Joins only while the wizard is open. What join returns is held in _unsavedWork until
  // closeWindow resets it.
  if (_unsavedWorkRegistry && !_closed) _unsavedWork = _unsavedWorkRegistry->join(this);
  _window->show();
  _window->raise();
  _window->activateWindow();
}

// Call this before showWindow, which does the actual joining. The quit function is kept for
// doTerminateProcess, which runs it once the window has closed.
void SimpleProfileWindowController::joinUnsavedWork(app::UnsavedWorkRegistry& registry,
                                                    std::function<void()> quit) {
  _unsavedWorkRegistry = &registry;
  _quit = std::move(quit);
}

bool SimpleProfileWindowController::hasUnsavedWork() const {
  // After closing the answer is false even if the wizard was closed in step 6, since the step
  // itself is not reset.
  return !_closed && _steps.asksBeforeClosing();
}

// ----- interface set-up -----

void SimpleProfileWindowController::awakeFromNib() {
  // The order of the numbered parts matters: texts are replaced before numbers are filled in, the
  // step bar stands before the first step is entered, and the controls are restored before their
  // state is read into the members.
  Ui::SimpleProfileWindow& u = *_ui;
  // 1. Formatters.
  auto* levels = new INTFormatter(this);
  for (QLineEdit* f :
       {u._clipingPointPLevetText, u._dynamicRangePLevetText, u._compensationLevetText,
        u._dynamicRangeMLevetText, u._clipingPointMLevetText})
    levels->attachTo(f);
  auto* deltas = new DOUBLEFormatter(this);
  for (QLineEdit* f : {u._clipingPointPDeltaText, u._dynamicRangePDeltaText,
                       u._dynamicRangeMDeltaText, u._clipingPointMDeltaText})
    deltas->attachTo(f);
  auto* cine = new FrameAngleFormatter(this);
  cine->setFormatLength(8);
  // The formatter has to accept the same decimal sign that the field texts are given in part 15
  // and that the localized reads expect later.
  cine->setDecimalPoint(localizeDecimalPoint() ? "," : ".");
  for (QComboBox* f : cineFields()) {
    // An editable combo box would otherwise add each text confirmed with Enter to its list.
    f->setInsertPolicy(QComboBox::NoInsert);
    cine->attachTo(f->lineEdit());
  }
  auto* lightOutput = new DOUBLEFormatter(this);
  lightOutput->attachTo(u._exifInfoLightOutCorrectValueText);

  // 2. No shot is shown yet.
  _isTccb.reset();

  // 3. Texts. The ISO pop-up lists ISO numbers, filled after the texts are replaced: a
  // number such as 20000 is no message ID.
  platform::localize(_window.get());
  // Entries of the library's list without a positive speed are skipped, so an item's index need
  // not match its place in that list. This is why selectISOAction reads the item's text and not
  // its index.
  for (const VKRLib_IsoSpeedRecord& speed : G_tIsoSpeedRangeListBuffer)
    if (speed.iso > 0) u._isoSpeedPB->addItem(QString::number(speed.iso));
  // The shutter pop-ups' times likewise (1/16000 s is no text of the table).
  static const char* const kShutterTexts[] = {
      "30m", "15m",  "8m",   "4m",   "2m",   "1m",    "30s",   "15s",  "8s",  "4s",
      "2s",  "1s",   "2",    "4",    "8",    "15",    "30",    "60",   "125", "250",
      "500", "1000", "2000", "4000", "8000", "16000", "32000", "64000"};  // not a message ID
  // The order of the texts carries the meaning: only the index is stored and ShutterSpeed computes
  // the model's step from it. Inserting or moving an entry would change both stored selections and
  // the steps sent to the model.
  for (QComboBox* shutter : {u._ilShutterSpeedPB, u._rlShutterSpeedPB})
    for (const char* text : kShutterTexts) shutter->addItem(QString::fromLatin1(text));
  for (QAbstractButton* b : {static_cast<QAbstractButton*>(u._targetColorProfileRadioButton),
                             static_cast<QAbstractButton*>(u._targetColorProfile2RadioButton)})
    b->setText(registeredSign(b->text()));
  u._exifInfoTargetText->clear();

  // 4. Step bar and title.
  buildStepBar();
  // 5. The level axis title is turned by 90 degrees, to read up along the axis.
  u._levelTF->setFrameRotation(90);

  // 6. Indicators, then step 1.
  _redIndicatorImage = QPixmap(":/wizard/RedIndicator.png");
  _greenIndicatorImage = QPixmap(":/wizard/GreenIndicator.png");
  _grayIndicatorImage = QPixmap(":/wizard/GrayIndicator.png");
  // Entering step 1 needs the button and lamp arrays from buildStepBar and the three pixmaps just
  // loaded, because showStepButtons uses both.
  operationModeChange(wizard::kTargetStep);

  // 7. Target type, 8. chart variant.
  const char* targetKey = quickMode() ? "SimpleTargetPatch" : "AdvanceTargetPatch";
  int stored = static_cast<int>(_preferences.integerForKey(targetKey));
  // A stored value that is no target tag falls back to target 1. Tags 4 and 5 are not in use, so a
  // plain range check would not do.
  if (stored != 2 && stored != 3 && stored != 6) stored = 1;
  _target = stored;
  showTargetSummary();
  // The chart variant is not kept in the preferences; each opening starts with variant 1.
  _colorChecker = 1;

  // 9. Light source: advanced mode always starts with continuous light.
  if (!quickMode()) {
    _lightSource = 1;
    u._selectedLightingText->setText(text("00106"));
    u._lightSourcAmbientRadioButton->setChecked(true);
    u._lightSourcFlashRadioButton->setChecked(false);
  }

  // 10. Range: simple mode is always the normal range.
  _exposureRangeMode =
      quickMode() ? 1 : static_cast<int>(_preferences.integerForKey("ExposureRangeMode"));
  u._exposureRangeModeNormal->setEnabled(!quickMode());
  u._exposureRangeModeExpansion->setEnabled(!quickMode());
  // Whatever is stored apart from 2 counts as the normal range, so one of the two radios is lit in
  // either case.
  if (_exposureRangeMode != 2) _exposureRangeMode = 1;
  u._exposureRangeModeExpansion->setChecked(_exposureRangeMode == 2);
  u._exposureRangeModeNormal->setChecked(_exposureRangeMode == 1);

  // 11. Photo or cine.
  _cineMode = static_cast<int>(_preferences.integerForKey("CINEMode"));
  if (_cineMode != 2) _cineMode = 1;
  u._cineModeCINE->setChecked(_cineMode == 2);
  u._cineModeNormal->setChecked(_cineMode == 1);

  // 12. The state as the controls hold it. The cine texts are still the interface file's,
  // written with a decimal point whatever the user's locale: they are read locale-free, so
  // that "24.000" is 24 and not 24000 where the comma is the decimal sign.
  restorePopUps();
  // Setting an index from code does not emit activated, and the signals are not connected yet, so
  // the members have to be read from the pop-ups by hand.
  readPopUps();
  const auto fields = cineFields();
  _ilFrameRate = cppstring_additions::plainDoubleValue(fields[0]->currentText());
  _ilOpenAngle = cppstring_additions::plainDoubleValue(fields[1]->currentText());
  _rlFrameRate = cppstring_additions::plainDoubleValue(fields[2]->currentText());
  _rlOpenAngle = cppstring_additions::plainDoubleValue(fields[3]->currentText());

  // 13. Marker editing and editable values in advanced mode.
  u._graphView->setEditTriangle(!quickMode());
  applyValueFieldsEditable();

  // 14. The centre's delta is always 0 and has no field.
  u._compensationDeltaText->setFixedSize(0, 0);
  u._compensationDeltaText->hide();

  // 15. Item titles in the user's decimal sign.
  if (localizeDecimalPoint()) {
    // Only the titles change; the pop-ups are used through their indices, so stored selections
    // still fit. The ISO pop-up is left out because its entries are whole numbers.
    for (QComboBox* popUp :
         {u._ilShutterSpeedPB, u._ilApertureValuePB, u._rlShutterSpeedPB, u._rlApertureValuePB})
      for (int i = 0; i < popUp->count(); ++i) {
        QString title = popUp->itemText(i);
        const int dot = title.indexOf('.');
        if (dot >= 0) popUp->setItemText(i, title.replace(dot, 1, ','));
      }
    for (QComboBox* combo : fields) {
      for (int i = 0; i < combo->count(); ++i)
        combo->setItemText(i, combo->itemText(i).replace('.', ','));
      // The text in an editable combo box is separate from its items and needs its own
      // replacement. This must follow the locale-free reads of part 12, which expect a point, and
      // it prepares the later reads, which expect the user's sign.
      combo->setEditText(combo->currentText().replace('.', ','));
    }
  }
}

void SimpleProfileWindowController::buildStepBar() {
  Ui::SimpleProfileWindow& u = *_ui;
  _operationButtons = {u._operationButton1, u._operationButton2, u._operationButton3,
                       u._operationButton4, u._operationButton5, u._operationButton6,
                       u._operationButton7};
  _indicatorImages = {u._indicatorImage1, u._indicatorImage2, u._indicatorImage3,
                      u._indicatorImage4, u._indicatorImage5, u._indicatorImage6,
                      u._indicatorImage7};
  std::array<QRect, wizard::kStepButtonCount> buttonFrames, indicatorFrames;
  // All frames are noted before anything moves, because a button may take another slot's frame. In
  // simple mode button 2 shrinks to nothing first; if button 3 read that geometry afterwards, it
  // would get an empty frame. The frames come from the interface file, so this must run on an
  // untouched bar.
  for (int i = 0; i < wizard::kStepButtonCount; ++i) {
    buttonFrames[i] = _operationButtons[i]->geometry();
    indicatorFrames[i] = _indicatorImages[i]->geometry();
  }
  const auto bar = SimpleProfileSteps::stepBar(quickMode());
  for (int i = 0; i < wizard::kStepButtonCount; ++i) {
    const auto& slot = bar[i];
    QAbstractButton* button = _operationButtons[i];
    QLabel* indicator = _indicatorImages[i];
    button->setText(text(slot.ordinalId.c_str()) + text(slot.nameId.c_str()));
    const QRect frame = buttonFrames[slot.frameOf - 1];
    const QRect lamp = indicatorFrames[slot.frameOf - 1];
    // A collapsed slot is both hidden and given an empty size, and keeps only its own top-left
    // corner.
    if (slot.collapsed) {
      button->setGeometry(QRect(frame.topLeft(), QSize(0, 0)));
      indicator->setGeometry(QRect(lamp.topLeft(), QSize(0, 0)));
      button->setEnabled(false);
      indicator->setEnabled(false);
      button->hide();
      indicator->hide();
    } else {
      button->setGeometry(frame);
      indicator->setGeometry(lamp);
    }
  }
  QString title = text(SimpleProfileSteps::titleId(quickMode()).c_str());
  if (!quickMode() && !_addProfileName.isEmpty()) title += " " + _addProfileName;
  _window->setWindowTitle(title);
}

// The values can be typed over only in advanced mode. Both setOpenQuickMode and awakeFromNib call
// this, so the mode may be set before or after loading.
void SimpleProfileWindowController::applyValueFieldsEditable() {
  Ui::SimpleProfileWindow& u = *_ui;
  for (QLineEdit* f :
       {u._clipingPointPLevetText, u._clipingPointPDeltaText, u._dynamicRangePLevetText,
        u._dynamicRangePDeltaText, u._dynamicRangeMLevetText, u._dynamicRangeMDeltaText,
        u._clipingPointMLevetText, u._clipingPointMDeltaText, u._compensationLevetText})
    f->setReadOnly(quickMode());
}

void SimpleProfileWindowController::restorePopUps() {
  // Each mode keeps its own selections: the ISO index lies under "SimplePatchISO" or
  // "AdvancePatchISO". The pop-ups below must stand in the order of kPopUpKeySuffixes.
  const std::string prefix = quickMode() ? "SimplePatch" : "AdvancePatch";
  Ui::SimpleProfileWindow& u = *_ui;
  const std::array<QComboBox*, 7> popUps = {
      u._isoSpeedPB,       u._ilShutterSpeedPB,  u._ilApertureValuePB, u._il10ValuePB,
      u._rlShutterSpeedPB, u._rlApertureValuePB, u._rl10ValuePB};
  for (std::size_t i = 0; i < popUps.size(); ++i) {
    const std::string key = prefix + kPopUpKeySuffixes[i];
    // Nothing stored and nothing registered: the interface file's selection stands.
    if (!_preferences.objectForKey(key)) continue;
    const long long index = _preferences.integerForKey(key);
    // An index that no longer fits the list selects the first entry. The range is checked on the
    // wide value, before it is narrowed to int.
    popUps[i]->setCurrentIndex(index >= 0 && index < popUps[i]->count() ? int(index) : 0);
  }
}

void SimpleProfileWindowController::connectActions() {
  Ui::SimpleProfileWindow& u = *_ui;
  connect(u._nextOperationButton, &QPushButton::clicked, this,
          &SimpleProfileWindowController::nextOperationAction);
  connect(u._preOperationButton, &QPushButton::clicked, this,
          &SimpleProfileWindowController::preOperationAction);
  // The step number travels as the button's "tag" property from the interface file. A button
  // without one gives 0, which select() takes as step 1.
  for (QAbstractButton* b : _operationButtons)
    connect(b, &QAbstractButton::clicked, this,
            [this, b] { operationSelectAction(b->property("tag").toInt()); });
  connect(u._cancelButton, &QPushButton::clicked, this,
          &SimpleProfileWindowController::cancelAction);
  connect(u._addProfileButton, &QPushButton::clicked, this,
          &SimpleProfileWindowController::addProfileAction);
  connect(u._helpButton, &QPushButton::clicked, this, &SimpleProfileWindowController::showHelpPDF);
  connect(u._saveButton, &QPushButton::clicked, this, [this] { savePatchParam(); });
  connect(u._selectFolderButton, &QPushButton::clicked, this,
          &SimpleProfileWindowController::selectFolderAction);

  // Radios behave as the system's: a click switches one on, the action switches the others off.
  auto radio = [this](QAbstractButton* b, void (SimpleProfileWindowController::*action)(int)) {
    connect(b, &QAbstractButton::clicked, this, [this, b, action] {
      // A click on a button that is already lit could switch it off; setting it again keeps it
      // lit, so that a group never ends up without a choice.
      b->setChecked(true);
      (this->*action)(b->property("tag").toInt());
    });
  };
  using C = SimpleProfileWindowController;
  for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{
           u._targetProfile1RadioButton, u._targetProfile2RadioButton,
           u._targetColorProfileRadioButton, u._targetColorProfile2RadioButton})
    radio(b, &C::selectTargetAction);
  for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{u._targetColorProfilePassportRB,
                                                                    u._targetColorProfileClassicRB,
                                                                    u._targetColorProfileMiniRB})
    radio(b, &C::selectTargetColorAction);
  radio(u._lightSourcAmbientRadioButton, &C::selectLightSourcAction);
  radio(u._lightSourcFlashRadioButton, &C::selectLightSourcAction);
  radio(u._exposureRangeModeNormal, &C::selectExposureRangeModeAction);
  radio(u._exposureRangeModeExpansion, &C::selectExposureRangeModeAction);
  radio(u._cineModeNormal, &C::selectCINEModeAction);
  radio(u._cineModeCINE, &C::selectCINEModeAction);

  // activated reports the user's choices only, not changes made from code. Code that sets an index
  // must therefore call readPopUps afterwards, as awakeFromNib does.
  connect(u._isoSpeedPB, &QComboBox::activated, this, &C::selectISOAction);
  connect(u._ilShutterSpeedPB, &QComboBox::activated, this, &C::selectIlShutterSpeedAction);
  connect(u._ilApertureValuePB, &QComboBox::activated, this, &C::selectIlApertureAction);
  connect(u._il10ValuePB, &QComboBox::activated, this, &C::selectIl10ValueAction);
  connect(u._rlShutterSpeedPB, &QComboBox::activated, this, &C::selectRlShutterSpeedAction);
  connect(u._rlApertureValuePB, &QComboBox::activated, this, &C::selectRlApertureAction);
  connect(u._rl10ValuePB, &QComboBox::activated, this, &C::selectRl10ValueAction);

  // The four actions stand in the order of cineFields, since the loop below pairs them by index.
  const std::array<void (C::*)(), 4> cineActions = {
      &C::selectIlFrameRateAction, &C::selectIlOpenAngleAction, &C::selectRlFrameRateAction,
      &C::selectRlOpenAngleAction};
  const auto fields = cineFields();
  for (std::size_t i = 0; i < fields.size(); ++i) {
    QComboBox* combo = fields[i];
    auto action = cineActions[i];
    connect(combo, &QComboBox::activated, this, [this, action] { (this->*action)(); });
    connect(combo->lineEdit(), &QLineEdit::returnPressed, this,
            [this, action] { (this->*action)(); });
    // Choosing an item or pressing Enter stores the value in its member. Leaving the field has
    // only the text checked; takeOverSettings reaches such an entry because the identifier is
    // filled from the texts.
    connect(combo->lineEdit(), &QLineEdit::editingFinished, this,
            [this, combo] { handleTextEndEditing(combo); });
  }
}

// ----- the step machine -----

wizard::StepSettings SimpleProfileWindowController::stepSettings() const {
  // The values are matched by position and are all of one type, so the compiler would not notice a
  // swap: target, chart variant, range, cine mode.
  return {_target, _colorChecker, _exposureRangeMode, _cineMode};
}

// kUnchanged touches nothing, so a box keeps what an earlier step gave it. Step 5 relies on this:
// the measurement data box shown in step 4 stays up.
void SimpleProfileWindowController::setBox(QWidget* box, StepView::Box state) {
  if (state == StepView::kShow) box->show();
  if (state == StepView::kHide) box->hide();
}

// In step 4 of advanced mode buttons 1 to 4 are enabled, lamps 1 to 3 are green, lamp 4 is red and
// the rest are gray. Simple mode gives the same, except that the second loop disables button 2
// again, which the step rule alone would enable.
void SimpleProfileWindowController::showStepButtons(int step) {
  for (int i = 1; i <= wizard::kStepButtonCount; ++i) {
    _operationButtons[i - 1]->setEnabled(SimpleProfileSteps::stepButtonEnabled(i, step));
    const SimpleProfileSteps::Indicator indicator = SimpleProfileSteps::indicator(i, step);
    QLabel* lamp = _indicatorImages[i - 1];
    lamp->setPixmap(indicator == SimpleProfileSteps::kGreen ? _greenIndicatorImage
                    : indicator == SimpleProfileSteps::kRed ? _redIndicatorImage
                                                            : _grayIndicatorImage);
    lamp->setProperty("indicator", int(indicator));
  }
  // The collapsed buttons of the bar never serve.
  const auto bar = SimpleProfileSteps::stepBar(quickMode());
  for (int i = 0; i < wizard::kStepButtonCount; ++i)
    if (bar[i].collapsed) _operationButtons[i]->setEnabled(false);
}

// The count picks a run of the list: 5 takes all of it, 3 takes the two image pages and the shot
// info, and 2 takes the two image pages alone. Any count but 5 starts at index 2, so it must not
// exceed 3.
void SimpleProfileWindowController::showCinePages(int count) {
  Ui::SimpleProfileWindow& u = *_ui;
  const std::array<QStackedWidget*, 5> pages = {
      u._operationTabView_ExpIl, u._operationTabView_ExpRl, u._operationTabView_ImgIl,
      u._operationTabView_ImgRl, u._operationTabView_ExifInfo};
  const int page = _cineMode == 2 ? 1 : 0;
  const int first = count == 5 ? 0 : 2;
  for (int i = first; i < first + count; ++i) pages[i]->setCurrentIndex(page);
}

void SimpleProfileWindowController::operationModeChange(int step) {
  Ui::SimpleProfileWindow& u = *_ui;
  // The step becomes current before anything is shown. If the calculation then fails, select()
  // already sees step 6 and the way back to step 3 removes the new element.
  _steps.entered(step);
  // Both buttons start out enabled, so that a step before cannot leave them locked. Steps 4 and 5
  // then set Next by their own checks, and step 1 disables Back through its view.
  u._nextOperationButton->setEnabled(true);
  u._preOperationButton->setEnabled(true);
  u._operationButtonTabView->setCurrentIndex(0);
  u._addProfileButtonTabView->setCurrentIndex(0);
  // Step 6 branches off before the pages and step buttons are touched; the earlier step stays in
  // view while the calculation runs.
  if (step == wizard::kResultsStep) {
    enterResultsStep();
    return;
  }
  showStepButtons(step);
  const StepView view = SimpleProfileSteps::view(step, quickMode(), stepSettings());
  u._operationTabView1->setCurrentIndex(view.page1);
  u._operationTabView3->setCurrentIndex(view.page3);
  setBox(u._TargetTypeBox, view.boxes[0]);
  setBox(u._LightSourcBox, view.boxes[1]);
  setBox(u._measurementDataBox, view.boxes[2]);
  setBox(u._LighitBox, view.boxes[3]);
  if (!view.navigationId.empty()) {
    QString navigation = text(view.navigationId.c_str());
    // The navigation texts of targets 3 and 6 carry the "(R)" mark, which is replaced only for
    // this step.
    if (step == wizard::kImagesStep && (_target == 3 || _target == 6))
      navigation = registeredSign(navigation);
    u._navigateText->setText(navigation);
  }
  u._preOperationButton->setEnabled(view.backEnabled);

  ThumbnailView* strip = u._targetThumbnailView;
  VkrImageView* photo = u._imageView3;
  switch (step) {
    case wizard::kCameraStep:
      showCinePages(5);
      // The marks depend on the model and the light source, and both may have changed since step 3
      // was last shown.
      updateISOPopupState();
      break;
    // The image step starts afresh whichever way it is entered: patches, check marks, brightness
    // and the shown shot are all reset, also after coming back from step 5.
    case wizard::kImagesStep:
      u._addProfileButtonTabView->setCurrentIndex(2);
      u._exifInfoLightOutCorrectValueText->setReadOnly(false);
      _patchArray.clear();
      photo->setPointMode(false);
      strip->setThumbCheckBoxType(ThumbnailView::kChoosingMode);
      if (strip->checkThumbnailCount() > 0) strip->unCheckThumbnailALL();
      u._imageBrightnessSlider->setValue(50);
      // This has to follow the unchecking above, because it compares the number of checked shots
      // with the number needed.
      u._nextOperationButton->setEnabled(nextButtonEnableCheck());
      setISTccbAndImage(nullptr);
      initIndicateImageExifInfo();
      photo->update();
      strip->initImageBrightnessValue();
      showCinePages(3);
      break;
    case wizard::kCornersStep:
      LightOutputSet();
      // Coming forward from step 4, the shown shot, the selection and the marks are dropped.
      // Coming back from step 6, _preOperationflg is set and they are kept, so that the user can
      // correct the corners already placed.
      if (!_preOperationflg) {
        setISTccbAndImage(nullptr);
        initIndicateImageExifInfo();
        strip->unSelectThumbnailALL();
        photo->initPoint();
      }
      photo->setPointMode(true);
      u._exifInfoLightOutCorrectValueText->setReadOnly(true);
      if (!_preOperationflg) strip->unPatchSetThumbnailAll();
      // The check comes after the strip's marks have been reset or kept, so Next reflects the
      // state the user actually sees.
      u._nextOperationButton->setEnabled(cornerMarksCompleteCheck());
      strip->setThumbCheckBoxType(ThumbnailView::kMarkingMode);
      if (!_preOperationflg) u._imageBrightnessSlider->setValue(50);
      photo->update();
      showCinePages(2);
      break;
    default:
      break;
  }
  u._settingInfoBox->update();
  u._operationTabView1->update();
}

// Calculates first and shows the results last. The three stages run in order and each reports
// success with 0; after a failure the later ones are not run and failResultsStep returns to step
// 3. The calculation runs between the opening and closing of the progress sheet, and each way out
// closes the sheet.
void SimpleProfileWindowController::enterResultsStep() {
  Ui::SimpleProfileWindow& u = *_ui;
  u._operationButtonTabView->setCurrentIndex(1);
  if (!quickMode()) u._addProfileButtonTabView->setCurrentIndex(1);
  const StepView view = SimpleProfileSteps::view(wizard::kResultsStep, quickMode(), stepSettings());
  u._navigateText->setText(text(view.navigationId.c_str()));
  beginProgressSheet();
  if (calcPatchParamWithArray() != 0) {
    failResultsStep();
    endProgressSheet();
    return;
  }
  endProgressSheet();
  int result = setExpMeterValues();
  if (result == 0) result = createGraphData();
  if (result != 0) {
    failResultsStep();
    return;
  }
  // Reached only when values and graph are both filled in, so the result pages never come up with
  // half of their contents.
  u._operationTabView1->setCurrentIndex(view.page1);
  u._operationTabView3->setCurrentIndex(view.page3);
  showStepButtons(wizard::kResultsStep);
  u._settingInfoBox->update();
  u._operationTabView1->update();
}

// This relies on step 6 already being the current one: select(3) then gives a move from 6 to 3
// with removesElement and clearsFrame set, and runBackMove carries both out.
void SimpleProfileWindowController::failResultsStep() {
  platform::showAlert("20000", "03040", "OK");
  // As the step button 3 does: the element goes again.
  operationSelectAction(wizard::kCameraStep);
}

void SimpleProfileWindowController::nextOperationAction() {
  // next() would give a move from 6 to 6 with the corner gate here, so without this return the
  // whole calculation would run again.
  if (operatioMode() == wizard::kResultsStep) return;
  const StepMove move = _steps.next();
  switch (move.gate) {
    case StepMove::kCheckCorners:
      // When the shown shot's marks form no target, the wizard stays in step 5 with the marks as
      // they are.
      if (!CalcPatchPoint()) {
        platform::showAlert("20000", "03043", "00010");
        return;
      }
      operationModeChange(move.to);
      return;
    case StepMove::kHandLightOutput:
      // The value is handed over before the step changes, because entering step 5 forwards clears
      // the field it is read from.
      handLightOutputToStrip();
      operationModeChange(move.to);
      return;
    case StepMove::kTakeOverSettings:
      // No step is entered here: takeOverSettings may stop at the user's answer and otherwise
      // passes control to openTarget.
      takeOverSettings();
      return;
    case StepMove::kEnter:
      operationModeChange(move.to);
      return;
  }
}

// Gives an empty path when no shot is selected, which handLightOutputToStrip uses as its test.
QString SimpleProfileWindowController::selectedShotPath() const {
  return _ui->_targetThumbnailView->selectThumbnailPath().value_or(QString());
}

void SimpleProfileWindowController::handLightOutputToStrip() {
  if (selectedShotPath().isEmpty()) return;
  float ev = control_additions::localizedFloatValue(_ui->_exifInfoLightOutCorrectValueText);
  // A value beyond the limit on either side becomes 0; it is not cut to the limit.
  if (ev < -kMaxLightOutput || ev > kMaxLightOutput) ev = 0.0f;
  _ui->_targetThumbnailView->setLightOutputValue(ev);
}

// Carries out each move back. The element is deleted before the step is entered, so that step 3 no
// longer marks its ISO speed as held. The flag is set only while the step is being entered; left
// standing, it would make the next forward entry into step 5 keep old marks.
void SimpleProfileWindowController::runBackMove(const StepMove& move) {
  if (move.none()) return;
  _preOperationflg = true;
  if (move.removesElement) _patchParam.DeleteElem(_patchIdentifier);
  if (move.clearsFrame) _ui->_targetThumbnailView->clearFrame();
  operationModeChange(move.to);
  _preOperationflg = false;
}

void SimpleProfileWindowController::preOperationAction() {
  // In step 1 the move is empty and nothing happens.
  runBackMove(_steps.back());
}

void SimpleProfileWindowController::operationSelectAction(int tag) {
  runBackMove(_steps.select(tag));
}

void SimpleProfileWindowController::takeOverSettings() {
  readPopUps();
  // The fields are checked before the identifier is filled, since that takes its values from their
  // texts. An entry out of range is thus replaced by the stored value and never reaches the model.
  for (int i = 0; i < 4; ++i) checkCineField(i);
  setPatchIdentifierWithWindowSettings();
  VKRLib_Vector2 cpm, drm, drp, cpp, center;
  double correction = 0;
  // The lookup serves only as a test for an element with this identifier: 0 means that one exists,
  // and the values read are not used.
  if (_patchParam.GetExpMeterValue(_patchIdentifier,
                                   VKRLib_BrivantTypeDefine::BRIVANT_MEASUREMENT_IL, &cpm, &drm,
                                   &drp, &cpp, &center, &correction) == 0) {
    platform::AlertRequest replace;
    replace.titleId = "20011";
    replace.messageId = "03042";
    replace.buttonIds = {"00010", "00011"};
    replace.dismissButton = 1;
    // Only the first button goes on. The second button and closing the question both give 1, and
    // the wizard stays in step 3 with the identifier already filled.
    if (platform::Alert::shared().show(replace) != 0) return;
  }
  openTarget();
}

void SimpleProfileWindowController::addProfileAction() {
  // Adding to a profile belongs to advanced mode and needs a finished result, so any other state
  // is ignored.
  if (quickMode() || operatioMode() != wizard::kResultsStep) return;
  _ui->_targetThumbnailView->clearFrame();
  // The copy is made in memory: a profile file holds less than the model (no cine
  // quantities, frame rates, open angles or patch type), and the copy must be whole.
  _backupPatchParam.CopyFrom(_patchParam);
  _steps.startAddProfile();
  // This goes to an earlier step but is not a move back: runBackMove is bypassed, so the finished
  // element stays in the model. That is also why the strip's frame is cleared by hand above.
  operationModeChange(wizard::kLightSourceStep);
}

// ----- closing -----

void SimpleProfileWindowController::cancelAction() {
  if (!_steps.asksBeforeClosing()) {
    closeWindow();
    return;
  }
  // Save first (the default); closing the question keeps the window, as Cancel does.
  platform::AlertRequest question;
  question.titleId = "20011";
  question.messageId = "03041";
  question.buttonIds = {"03022", "03025", "00011"};
  question.dismissButton = 2;
  // The answer is the button's place in buttonIds: 0 saves, 1 closes without saving, and 2 changes
  // nothing.
  switch (platform::Alert::shared().show(question)) {
    case 0:
      savePatchParam();
      break;
    case 1:
      closeWindow();
      break;
    default:
      break;
  }
}

void SimpleProfileWindowController::doTerminateProcess() {
  // A local copy of the function keeps it callable whatever closing does to the controller's
  // members. The release is put off by deleteLater, so _closed can still be read after
  // cancelAction.
  std::function<void()> quit = _quit;
  cancelAction();
  // Closed: the quit goes on; kept open: the program runs on.
  if (_closed && quit) quit();
}

void SimpleProfileWindowController::closeWindow() {
  if (_closed) return;
  // Set first, so that a second call made while the window is closing returns at once. From here
  // on hasUnsavedWork is false too.
  _closed = true;
  if (_window) {
    app::storeWindowFrame(_preferences, kFrameKey, *_window);
    // Without this flag eventFilter would take the window's own close for one by the user and ask
    // the question again.
    _closing = true;
    _window->close();
    _closing = false;
    // A close asked for from inside the title bar's close (which is ignored) leaves the
    // window up; it goes all the same.
    _window->hide();
  } else {
    // A controller closed before its window was loaded stores an empty frame under the same key.
    _preferences.setObject(kFrameKey, platform::Preferences::Array{0.0, 0.0, 0.0, 0.0});
  }
  // The entry is given up before the notification below, whose receiver may go on to release the
  // controller.
  _unsavedWork.reset();
  // The last act: the main window comes back and releases this controller (deleteLater).
  platform::NotificationCenter::defaultCenter().postNotificationName(kShowMainWindow);
}

bool SimpleProfileWindowController::eventFilter(QObject* watched, QEvent* event) {
  if (_window && watched == _window.get()) {
    if (event->type() == QEvent::Close && !_closing) {
      // The title bar's close goes through the same question as the cancel button.
      event->ignore();
      // The event is swallowed whatever the answer; if the user chooses to close, closeWindow does
      // it with its own call.
      cancelAction();
      return true;
    }
    if (event->type() == QEvent::Resize && _ui) {
      // The image area is worked out anew first, because the marked points are then placed again
      // for the new size. The event still goes on to the base class.
      _ui->_imageView3->calcImageViewRect();
      _ui->_imageView3->reCalcPointsInImage();
      _ui->_imageView3->update();
    }
  }
  return app::SimpleProfileWindowService::eventFilter(watched, event);
}

void SimpleProfileWindowController::showHelpPDF() {
  showHelpDocument();
}

// ----- settings page -----

QString SimpleProfileWindowController::text(const char* id) const {
  return QString::fromStdString(platform::Strings::shared().text(id));
}

// Formats a sample number and looks at the result, so the answer matches what the number
// formatting really produces in the user's locale.
bool SimpleProfileWindowController::localizeDecimalPoint() {
  return localNumber(1.1, 1) == "1,1";
}

// The order is fixed: incidence frame rate and open angle, then reflection frame rate and open
// angle. Even indices are rates and odd ones angles, which checkCineField builds on;
// storedCineValues and the actions in connectActions follow the same order.
std::array<QComboBox*, 4> SimpleProfileWindowController::cineFields() const {
  return {_ui->_incidenceFrameRateValueCB, _ui->_incidenceOpenAngleValueCB,
          _ui->_reflectionFrameRateValueCB, _ui->_reflectionOpenAngleValueCB};
}

// These are the raw pop-up indices, the three IL values before the three RL values, not the steps
// that ShutterSpeed and ApertureValue derive from them.
std::array<int, 6> SimpleProfileWindowController::meterIndices() const {
  return {_ilShutterValue, _ilApertureValue, _il10Value,
          _rlShutterValue, _rlApertureValue, _rl10Value};
}

std::array<double, 4> SimpleProfileWindowController::storedCineValues() const {
  return {_ilFrameRate, _ilOpenAngle, _rlFrameRate, _rlOpenAngle};
}

void SimpleProfileWindowController::showTargetSummary() {
  Ui::SimpleProfileWindow& u = *_ui;
  const std::array<std::pair<int, QAbstractButton*>, 4> radios = {
      std::pair<int, QAbstractButton*>{1, u._targetProfile1RadioButton},
      {2, u._targetProfile2RadioButton},
      {3, u._targetColorProfileRadioButton},
      {6, u._targetColorProfile2RadioButton}};
  // All four radios are set, so just the one with the current tag is lit whatever was lit before.
  for (const auto& [tag, radio] : radios) radio->setChecked(tag == _target);
  // The three chart variants can be chosen only with target 3; their check marks are left alone
  // when they are disabled.
  const bool chart = _target == 3;
  for (QAbstractButton* v : std::initializer_list<QAbstractButton*>{u._targetColorProfilePassportRB,
                                                                    u._targetColorProfileClassicRB,
                                                                    u._targetColorProfileMiniRB})
    v->setEnabled(chart);
  switch (_target) {
    case 1:
    case 2:
      u._selectedTargetText->setText(text(_target == 1 ? "00102" : "00103"));
      u._selectedTargetText2->setText(text(" "));
      break;
    case 3:
      // The message is broken into two lines, while the summary shows it on one.
      u._selectedTargetText->setText(registeredSign(text("00154").replace('\n', ' ')));
      u._selectedTargetText2->setText(text("00163"));
      break;
    case 6:
      u._selectedTargetText->setText(registeredSign(text("00170").replace('\n', ' ')));
      u._selectedTargetText2->setText(text(" "));
      break;
    default:
      break;
  }
}

void SimpleProfileWindowController::selectTargetAction(int tag) {
  // An unknown tag is dropped before the target, the summary or the preferences change.
  if (tag != 1 && tag != 2 && tag != 3 && tag != 6) return;
  _target = tag;
  showTargetSummary();
  _preferences.setObject(quickMode() ? "SimpleTargetPatch" : "AdvanceTargetPatch", tag);
}

void SimpleProfileWindowController::selectTargetColorAction(int tag) {
  Ui::SimpleProfileWindow& u = *_ui;
  _colorChecker = tag;
  const std::array<QAbstractButton*, 3> variants = {
      u._targetColorProfilePassportRB, u._targetColorProfileClassicRB, u._targetColorProfileMiniRB};
  static constexpr std::array<const char*, 3> kTexts = {"00163", "00164", "00165"};
  if (tag < 1 || tag > 3) return;
  u._selectedTargetText2->setText(text(kTexts[tag - 1]));
  // The clicked variant is lit by the radio handler in connectActions, so only the others are
  // switched off. Tag 2 shows "00164" and clears entries 0 and 2.
  for (int i = 0; i < 3; ++i)
    if (i != tag - 1) variants[i]->setChecked(false);
}

void SimpleProfileWindowController::selectLightSourcAction(int tag) {
  Ui::SimpleProfileWindow& u = *_ui;
  // The tags are 1 and 2 while the model counts from 0, so setPatchIdentifierWithWindowSettings
  // passes the tag less 1.
  _lightSource = tag;
  if (tag == 1) {
    u._selectedLightingText->setText(text("00106"));
    u._lightSourcFlashRadioButton->setChecked(false);
  } else if (tag == 2) {
    u._selectedLightingText->setText(text("00107"));
    u._lightSourcAmbientRadioButton->setChecked(false);
  }
  _preferences.setObject("AdvanceLightSource", tag);
}

void SimpleProfileWindowController::selectExposureRangeModeAction(int tag) {
  // The range decides later how many shots nextButtonEnableCheck asks for: with target 1 it is 11
  // for tag 1 and 21 for tag 2.
  _exposureRangeMode = tag;
  if (tag == 1) _ui->_exposureRangeModeExpansion->setChecked(false);
  if (tag == 2) _ui->_exposureRangeModeNormal->setChecked(false);
  _preferences.setObject("ExposureRangeMode", tag);
}

void SimpleProfileWindowController::selectCINEModeAction(int tag) {
  Ui::SimpleProfileWindow& u = *_ui;
  _cineMode = tag;
  const bool cine = tag == 2;
  (cine ? u._cineModeNormal : u._cineModeCINE)->setChecked(false);
  // Only the two exposure stacks are switched at once; the image and shot info stacks follow
  // through showCinePages when a step is entered. The text below uses the same IDs as the view of
  // step 3.
  u._operationTabView_ExpIl->setCurrentIndex(cine ? 1 : 0);
  u._operationTabView_ExpRl->setCurrentIndex(cine ? 1 : 0);
  u._navigateText->setText(text(cine ? "03059" : "03029"));
  _preferences.setObject("CINEMode", tag);
}

// Brings all seven members in line with the pop-ups. Needed after the selections are set from code
// and again before the settings are taken over.
void SimpleProfileWindowController::readPopUps() {
  selectISOAction();
  selectIlShutterSpeedAction();
  selectIlApertureAction();
  selectIl10ValueAction();
  selectRlShutterSpeedAction();
  selectRlApertureAction();
  selectRl10ValueAction();
}

void SimpleProfileWindowController::selectISOAction() {
  // The ISO value is the number shown, whereas the other six pop-ups are held as indices.
  _iso = cppstring_additions::plainIntValue(_ui->_isoSpeedPB->currentText());
}
void SimpleProfileWindowController::selectIlShutterSpeedAction() {
  _ilShutterValue = _ui->_ilShutterSpeedPB->currentIndex();
}
void SimpleProfileWindowController::selectIlApertureAction() {
  _ilApertureValue = _ui->_ilApertureValuePB->currentIndex();
}
void SimpleProfileWindowController::selectIl10ValueAction() {
  _il10Value = _ui->_il10ValuePB->currentIndex();
}
void SimpleProfileWindowController::selectRlShutterSpeedAction() {
  _rlShutterValue = _ui->_rlShutterSpeedPB->currentIndex();
}
void SimpleProfileWindowController::selectRlApertureAction() {
  _rlApertureValue = _ui->_rlApertureValuePB->currentIndex();
}
void SimpleProfileWindowController::selectRl10ValueAction() {
  _rl10Value = _ui->_rl10ValuePB->currentIndex();
}
void SimpleProfileWindowController::selectIlFrameRateAction() {
  // The user's decimal sign applies here, unlike in the first read in awakeFromNib, because the
  // texts have been localized since then.
  _ilFrameRate = control_additions::localizedDoubleValue(cineFields()[0]->currentText());
}
void SimpleProfileWindowController::selectIlOpenAngleAction() {
  _ilOpenAngle = control_additions::localizedDoubleValue(cineFields()[1]->currentText());
}
void SimpleProfileWindowController::selectRlFrameRateAction() {
  _rlFrameRate = control_additions::localizedDoubleValue(cineFields()[2]->currentText());
}
void SimpleProfileWindowController::selectRlOpenAngleAction() {
  _rlOpenAngle = control_additions::localizedDoubleValue(cineFields()[3]->currentText());
}

// Rewrites the field's text and leaves the member alone. A valid entry is put in the standard form
// with kCineFractionDigits digits; one outside its limits, which count as valid themselves, gives
// way to the stored value.
void SimpleProfileWindowController::checkCineField(int field) {
  QComboBox* combo = cineFields()[field];
  const double stored = storedCineValues()[field];
  const double v = control_additions::localizedDoubleValue(combo->currentText());
  const bool rate = field % 2 == 0;
  const bool valid =
      rate ? v >= kMinFrameRate && v <= kMaxFrameRate : v >= kMinOpenAngle && v <= kMaxOpenAngle;
  combo->setEditText(localNumber(valid ? v : stored, kCineFractionDigits));
}

void SimpleProfileWindowController::handleTextEndEditing(QWidget* field) {
  const auto fields = cineFields();
  // The sender may be the combo box or the line edit inside it. A widget that is neither is
  // ignored.
  for (int i = 0; i < 4; ++i)
    if (field == fields[i] || field == fields[i]->lineEdit()) return checkCineField(i);
}

void SimpleProfileWindowController::setPatchIdentifierWithWindowSettings() {
  Ui::SimpleProfileWindow& u = *_ui;
  VKRLib_BrivantPatchIdentifier& id = _patchIdentifier;
  // Simple mode has no light source step, so the identifier keeps the source it already has.
  if (!quickMode()) id.SetSourceLight(_lightSource - 1);
  id.SetISOSpeed(_iso);
  // The pop-up index is converted to the model's step here; a pop-up without a selection passes
  // -1.
  id.SetILShutterSpeed(ShutterSpeed(u._ilShutterSpeedPB->currentIndex()));
  id.SetILApertureValue(ApertureValue(u._ilApertureValuePB->currentIndex()));
  id.SetIL10Value(u._il10ValuePB->currentIndex());
  id.SetRLShutterSpeed(ShutterSpeed(u._rlShutterSpeedPB->currentIndex()));
  id.SetRLApertureValue(ApertureValue(u._rlApertureValuePB->currentIndex()));
  id.SetRL10Value(u._rl10ValuePB->currentIndex());
  id.SetPhotoMode(_cineMode == 2 ? 1 : 0);
  const auto fields = cineFields();
  id.SetILFrameRate(control_additions::localizedDoubleValue(fields[0]->currentText()));
  id.SetILOpenAngle(control_additions::localizedDoubleValue(fields[1]->currentText()));
  id.SetRLFrameRate(control_additions::localizedDoubleValue(fields[2]->currentText()));
  id.SetRLOpenAngle(control_additions::localizedDoubleValue(fields[3]->currentText()));

  // The later steps show the settings in plain text fields. They are copied here, so they show
  // what the identifier was filled with.
  u._isoSpeedTF->setText(u._isoSpeedPB->currentText());
  u._ilShutterSpeedTF->setText(u._ilShutterSpeedPB->currentText());
  u._ilApertureValueTF->setText(u._ilApertureValuePB->currentText());
  u._il10ValueTF->setText(u._il10ValuePB->currentText());
  u._rlShutterSpeedTF->setText(u._rlShutterSpeedPB->currentText());
  u._rlApertureValueTF->setText(u._rlApertureValuePB->currentText());
  u._rl10ValueTF->setText(u._rl10ValuePB->currentText());
  u._ilFrameRateValueTF->setText(fields[0]->currentText());
  u._ilOpenAngleValueTF->setText(fields[1]->currentText());
  u._rlFrameRateValueTF->setText(fields[2]->currentText());
  u._rlOpenAngleValueTF->setText(fields[3]->currentText());

  // The order has to match kPopUpKeySuffixes and restorePopUps, since the keys are found by
  // position alone.
  const std::array<int, 7> indices = {
      u._isoSpeedPB->currentIndex(),        u._ilShutterSpeedPB->currentIndex(),
      u._ilApertureValuePB->currentIndex(), u._il10ValuePB->currentIndex(),
      u._rlShutterSpeedPB->currentIndex(),  u._rlApertureValuePB->currentIndex(),
      u._rl10ValuePB->currentIndex()};
  const std::string prefix = quickMode() ? "SimplePatch" : "AdvancePatch";
  // All seven selections are written in a single update of the preferences.
  _preferences.update([&](platform::Preferences::Dictionary& domain) {
    for (std::size_t i = 0; i < indices.size(); ++i)
      domain[prefix + kPopUpKeySuffixes[i]] = indices[i];
  });
}

// Marks in bold blue the ISO speeds for which the model already holds a measurement under the
// current light source, so the user can tell which choices would replace one.
void SimpleProfileWindowController::updateISOPopupState() {
  QComboBox* popUp = _ui->_isoSpeedPB;
  QFont bold = popUp->font();
  bold.setBold(true);
  for (int i = 0; i < popUp->count(); ++i) {
    VKRLib_BrivantPatchIdentifier key;
    key.SetISOSpeed(cppstring_additions::plainIntValue(popUp->itemText(i)));
    // Tag 1 gives 0 and tag 2 gives 1, the same values that the identifier of a new element gets
    // in advanced mode; a different mapping would miss the elements.
    key.SetSourceLight(_lightSource == 1 ? 0 : 1);
    VKRLib_Vector2 cpm, drm, drp, cpp, center;
    double correction = 0;
    const bool held =
        _patchParam.GetExpMeterValue(key, VKRLib_BrivantTypeDefine::BRIVANT_MEASUREMENT_IL, &cpm,
                                     &drm, &drp, &cpp, &center, &correction) == 0;
    // The empty value matters as much as the bold one: it takes the mark off a speed whose element
    // has been removed since.
    popUp->setItemData(i, held ? QVariant(bold) : QVariant(), Qt::FontRole);
    popUp->setItemData(i, held ? QVariant(QColor(Qt::blue)) : QVariant(), Qt::ForegroundRole);
  }
}

// ----- what this window holds of the shot pages -----

bool SimpleProfileWindowController::nextButtonEnableCheck() {
  // The number must match exactly, so one shot too many locks Next just as one too few does.
  // Target 2 in the normal range needs 3.
  return _ui->_targetThumbnailView->checkThumbnailCount() ==
         SimpleProfileSteps::requiredShotCount(_target, _exposureRangeMode);
}

bool SimpleProfileWindowController::cornerMarksCompleteCheck() {
  return _ui->_targetThumbnailView->setPatchCompletedAll();
}

void SimpleProfileWindowController::setISTccbAndImage(std::unique_ptr<VKRLib_Image> image) {
  // The controller takes over ownership and the previous image is released. Passing null also
  // empties the view; a new image is not put on screen here.
  _isTccb = std::move(image);
  if (!_isTccb) _ui->_imageView3->setImageByFilePath(QString(), QSizeF());
}

// Clears the light output field along with the labels, so its value must be handed to the strip
// before this runs.
void SimpleProfileWindowController::initIndicateImageExifInfo() {
  Ui::SimpleProfileWindow& u = *_ui;
  for (QLabel* l :
       {u._exifInfoTargetText, u._exifInfoISOValueText, u._exifInfoShutterSpeedValueText,
        u._exifInfoApertureValueText, u._exifInfoFrameRateValueText, u._exifInfoOpenAngleValueText})
    l->clear();
  u._exifInfoLightOutCorrectValueText->clear();
}
