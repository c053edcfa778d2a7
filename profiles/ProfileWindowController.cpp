/*
 * Gives a profile window its common behaviour: showing, closing, remembered frame and settings,
 * profile loading, help and printing. adoptWindow has to come first, because showing, closing and
 * restoring the frame use the window without a null test. Every close of the visible window, by
 * returnAction or by the window system, arrives in eventFilter, which asks windowShouldClose and
 * then lets windowWillClose store the state. Printing and preview share one preview controller,
 * made on first use and filled again by fillPrintPage for each run.
 */
#include "profiles/ProfileWindowController.h"

#include "windowbase/HelpDocument.h"
#include "app/MainWindowController.h"
#include "windowbase/WindowFrame.h"
#include "platform/Alert.h"
#include "platform/qt/Localize.h"
#include "views/PrintPreviewWindowController.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QWidget>

#include <stdexcept>

namespace {

// The small system font is this many pixels below the application's font.
constexpr int kSmallFontStep = 2;

}  // namespace

// _library is built from the stored _options, not from the parameter, which has been moved from by
// then; _options must therefore be declared before _library.
ProfileWindowController::ProfileWindowController(WindowKeys keys, Options options)
    : _keys(std::move(keys)), _options(std::move(options)), _library(_options.libraryFolder) {}

ProfileWindowController::~ProfileWindowController() {
  // The observer goes first, so that no selection post reaches an object being torn down. The
  // preview controller was made with the window as its argument and is released while that window
  // still exists.
  _selectionObserver.reset();
  _printPreviewWindowController.reset();
  if (_window) _window->removeEventFilter(this);
}

void ProfileWindowController::adoptWindow(std::unique_ptr<QWidget> window) {
  _window = std::move(window);
  // The unique_ptr owns the window; if Qt deleted it on close, it would be deleted twice.
  _window->setAttribute(Qt::WA_DeleteOnClose, false);
  platform::localize(_window.get());
  _window->installEventFilter(this);
}

void ProfileWindowController::connectButtons(const WindowButtons& buttons) {
  const std::pair<QAbstractButton*, void (ProfileWindowController::*)()> wiring[] = {
      {buttons.returnMain, &ProfileWindowController::returnAction},
      {buttons.help, &ProfileWindowController::showHelpPDF},
      {buttons.pageSetUp, &ProfileWindowController::pageSetupAction},
      {buttons.print, &ProfileWindowController::printAction},
      {buttons.printPreview, &ProfileWindowController::showPrintPreviewAction}};
  for (const auto& [button, action] : wiring)
    if (button)
      QObject::connect(button, &QAbstractButton::clicked, this,
                       [this, action = action] { (this->*action)(); });
}

void ProfileWindowController::observeSelection() {
  _selectionObserver = platform::NotificationCenter::defaultCenter().addObserver(
      profile_windows::kProfileDidSelectedForRef,
      [this](const platform::Notification& notification) {
        if (notification.object == this) selectionDidEnd();
      });
}

void ProfileWindowController::postSelection() {
  platform::NotificationCenter::defaultCenter().postNotificationName(
      profile_windows::kProfileDidSelectedForRef, this);
}

void ProfileWindowController::fillProfiles(QComboBox& popup,
                                           const profile_windows::ProfileListRule& rule) const {
  profile_windows::fillProfilePopup(popup, rule.itemZero,
                                    profile_windows::profileListEntries(_library, rule));
}

// Alerts on failure by itself; the caller only has to give up the load.
bool ProfileWindowController::loadProfile(const QString& path,
                                          VKRLib_BrivantPatchParameter& profile) const {
  if (profile_windows::readProfileFile(path, profile) == 0) return true;
  platform::showAlert("20000", "10015", "OK");
  return false;
}

void ProfileWindowController::showWindow() {
  _window->show();
  _window->raise();
  _window->activateWindow();
}

void ProfileWindowController::returnAction() {
  _window->close();
}

void ProfileWindowController::showHelpPDF() {
  showHelpDocument(_options.openUrl);
}

// Preferences given in the options win over the shared ones. Null means that none are installed,
// and callers then skip storing and restoring.
platform::Preferences* ProfileWindowController::preferences() const {
  if (_options.preferences) return _options.preferences;
  try {
    return &platform::Preferences::shared();
  } catch (const std::logic_error&) {
    return nullptr;
  }
}

// Stored settings are taken whole or not at all: with count 3, an array of two values or one
// holding a text gives none. A longer array passes and is returned in full, so the result can hold
// more than count values.
std::optional<std::vector<int>> ProfileWindowController::storedSettings(std::size_t count) const {
  auto* prefs = preferences();
  if (!prefs) return std::nullopt;
  const auto array = prefs->arrayForKey(_keys.settings);
  if (!array || array->size() < count) return std::nullopt;
  std::vector<int> settings;
  for (const auto& value : *array) {
    if (!value.is_number_integer()) return std::nullopt;
    settings.push_back(value.get<int>());
  }
  return settings;
}

void ProfileWindowController::retrieveFrame() {
  if (auto* prefs = preferences()) app::retrieveWindowFrame(*prefs, _keys.frame, *_window);
}

void ProfileWindowController::windowWillClose() {
  // The state is stored before the main window is told to show, so whatever reacts to that post
  // already finds it saved.
  if (auto* prefs = preferences()) {
    app::storeWindowFrame(*prefs, _keys.frame, *_window);
    platform::Preferences::Array settings;
    for (int value : windowSettings()) settings.push_back(value);
    prefs->setObject(_keys.settings, settings);
  }
  if (returnsToMainWindow())
    platform::NotificationCenter::defaultCenter().postNotificationName(
        app::notifications::kShowMainWindow);
}

bool ProfileWindowController::eventFilter(QObject* watched, QEvent* event) {
  // A close event for a window already hidden passes through, so its state is not stored and the
  // main window not called a second time.
  if (watched != _window.get() || event->type() != QEvent::Close || !_window->isVisible())
    return false;
  if (!windowShouldClose()) {
    // Ignoring the event keeps the window open, and returning true stops the window from handling
    // it and accepting it after all.
    event->ignore();
    return true;
  }
  windowWillClose();
  return false;
}

int ProfileWindowController::systemFontPixelSize() {
  const QFont font = QApplication::font();
  // A font sized in points reports -1 pixels, so the size is then taken from the font actually
  // resolved.
  if (font.pixelSize() > 0) return font.pixelSize();
  return QFontInfo(font).pixelSize();
}

int ProfileWindowController::smallSystemFontPixelSize() {
  // Kept at 1 or more, since a font takes no pixel size of zero or below: 13 gives 11, but 2 would
  // give 0.
  return std::max(1, systemFontPixelSize() - kSmallFontStep);
}

views::PrintDialogs& ProfileWindowController::printDialogs() const {
  return _options.printDialogs ? *_options.printDialogs : views::desktopPrintDialogs();
}

// The controller is kept until this object is destroyed, so it still holds the page of the
// previous run; callers fill it before use.
PrintPreviewWindowController& ProfileWindowController::preview() {
  if (!_printPreviewWindowController) {
    _printPreviewWindowController = std::make_unique<PrintPreviewWindowController>(_window.get());
    _printPreviewWindowController->setHelpAction([this] { showHelpPDF(); });
  }
  return *_printPreviewWindowController;
}

void ProfileWindowController::pageSetupAction() {
  views::runPageSetup(_window.get(), printDialogs());
}

void ProfileWindowController::printAction() {
  PrintPreviewWindowController& controller = preview();
  const auto mode = fillPrintPage(controller);
  // With nothing to print, no dialog opens and printOperationDidRun is not called. After a print
  // attempt it is called either way, with false when printPage reports that nothing was printed.
  if (!mode) return;
  controller.setPreviewMode(*mode);
  const bool printed = controller.printPage(*mode, _window.get(), printDialogs());
  printOperationDidRun(printed);
}

void ProfileWindowController::showPrintPreviewAction() {
  PrintPreviewWindowController& controller = preview();
  const auto mode = fillPrintPage(controller);
  if (!mode) return;
  controller.preview(*mode);
}
