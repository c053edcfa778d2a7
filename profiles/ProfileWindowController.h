// The frame the profile windows share: the comparison windows (ReferencePluralityWindow-
// Controller, ReferenceSingleWindowController) and the profile editor derive from it.
//
// A window is made once by the main window, kept for the run and reset by initialWindow on
// every later opening. It loads a chosen profile through "ProfileDidSelectedForRef": the
// pop-up's action posts it with the window as object, and the window acts only on its own
// posts (several kept windows observe the name at once). Closing the window (its return
// button or its close box) stores the frame and the settings under the window's keys and
// posts "showMainWindow". A window that prints keeps one print preview controller, made at the
// first print or preview, fills the page of its shown tab (fillPrintPage) and previews or
// prints it.
#pragma once

#include "library/ProfileLibrary.h"
#include "windowbase/ProfileWindowServices.h"
#include "platform/NotificationCenter.h"
#include "platform/Preferences.h"
#include "profiles/ProfileWindowCommon.h"

#include <QUrl>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class PrintPreviewWindowController;
class QAbstractButton;
class QComboBox;
class QWidget;
namespace views {
class PrintDialogs;
}

class ProfileWindowController : public app::ReferenceWindowService {
public:
  struct Options {
    // The profile library (the user's own by default).
    std::filesystem::path libraryFolder = ProfileLibrary::defaultFolder();
    // Where frame and settings are kept; none: the installed preferences, if any.
    platform::Preferences* preferences = nullptr;
    // Opens the guide in the desktop's viewer (QDesktopServices by default).
    std::function<bool(const QUrl&)> openUrl;
    // The print and page set-up dialogs (the desktop's by default).
    views::PrintDialogs* printDialogs = nullptr;
  };

  // The preference keys of one window: "...WinFrame" and "...WinSettings".
  struct WindowKeys {
    std::string frame;
    std::string settings;
  };

  ~ProfileWindowController() override;

  QWidget* window() const { return _window.get(); }
  const ProfileLibrary& library() const { return _library; }

  void showWindow() override;
  // The return button: closes the window, which returns to the main window.
  void returnAction();
  void showHelpPDF();
  // Page set-up of the stored print settings; print and preview of the shown page (windows
  // that print).
  void pageSetupAction();
  void printAction();
  void showPrintPreviewAction();
  // None until the first print or preview.
  PrintPreviewWindowController* printPreviewWindowController() const {
    return _printPreviewWindowController.get();
  }

  // Present in every profile window; they do nothing.
  void selectProfileAction() {}
  void didEndSelectPatchParamSheet(int /*returnCode*/) {}

protected:
  ProfileWindowController(WindowKeys keys, Options options);

  // Takes the window set up from its interface file: localizes it and watches its closing.
  void adoptWindow(std::unique_ptr<QWidget> window);
  // Wires the buttons every profile window may have to the shared actions; a window passes
  // null for a button it lacks.
  struct WindowButtons {
    QAbstractButton* returnMain = nullptr;
    QAbstractButton* help = nullptr;
    QAbstractButton* pageSetUp = nullptr;
    QAbstractButton* print = nullptr;
    QAbstractButton* printPreview = nullptr;
  };
  void connectButtons(const WindowButtons& buttons);
  // Starts observing "ProfileDidSelectedForRef" (the window's own posts only).
  void observeSelection();
  // Posts "ProfileDidSelectedForRef" with this window as object; selectionDidEnd runs before
  // this returns.
  void postSelection();
  virtual void selectionDidEnd() = 0;

  // Fills the pop-up from the library by the rule.
  void fillProfiles(QComboBox& popup, const profile_windows::ProfileListRule& rule) const;
  // Reads the file into the profile; on failure the alert "20000" / "10015" / "OK" and false.
  bool loadProfile(const QString& path, VKRLib_BrivantPatchParameter& profile) const;

  // Fills the page of the shown tab in the preview controller and answers its preview mode;
  // none for a window that does not print.
  virtual std::optional<int> fillPrintPage(PrintPreviewWindowController& /*preview*/) {
    return std::nullopt;
  }
  // After a print ended: true when it was printed.
  virtual void printOperationDidRun(bool /*success*/) {}
  // Asked before the window closes by its close box or close(); false keeps it open (a
  // window with unsaved changes asks first and closes itself later).
  virtual bool windowShouldClose() { return true; }
  // Whether the closing window sends the user back to the main window (not while the
  // application is quitting through the window).
  virtual bool returnsToMainWindow() const { return true; }

  // The window's settings as stored when it closes, and the stored ones when at least count
  // entries are there (each an integer).
  virtual std::vector<int> windowSettings() const = 0;
  std::optional<std::vector<int>> storedSettings(std::size_t count) const;
  // Gives the window its stored frame, when one is stored.
  void retrieveFrame();

  platform::Preferences* preferences() const;
  // Pixel sizes of the application's font and of its small size (the single window's ISO
  // marks).
  static int smallSystemFontPixelSize();
  static int systemFontPixelSize();

private:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void windowWillClose();
  PrintPreviewWindowController& preview();
  views::PrintDialogs& printDialogs() const;

  WindowKeys _keys;
  Options _options;
  ProfileLibrary _library;
  std::unique_ptr<QWidget> _window;
  platform::ObserverToken _selectionObserver;
  std::unique_ptr<PrintPreviewWindowController> _printPreviewWindowController;
};
