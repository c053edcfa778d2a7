// What the main window asks of the windows it opens: the profile wizard, the manual-entry
// window, the two comparison windows, the profile editor, the profile picker and the two
// settings sheets. Each window derives its controller from the interface here, and its
// program's main.cpp registers a factory in ProfileWindowFactories; until then the commands
// that open it stay disabled. Controllers are QObjects so that the main window can release
// them with deleteLater from inside their own close sequence.
#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QDialog;

namespace app {

// SimpleProfileWindowController: the wizard, simple or advanced, new or modifying a profile.
class SimpleProfileWindowService : public QObject {
public:
  // YES simple mode, NO advanced; before loadWindow.
  virtual void setOpenQuickMode(bool quick) = 0;
  // -1 for no path; else the profile reader's status (0 read).
  virtual int addProfireFilePathSet(const QString& path) = 0;
  virtual void loadWindow() = 0;
  virtual void retrieveWindowPosition() = 0;
  virtual void showWindow() = 0;
};

// ManualModeWindowController: the profile typed in by hand, new (edit mode 0) or modified (2).
class ManualModeWindowService : public QObject {
public:
  virtual int addProfireFilePathSetting(const QString& path) = 0;
  virtual void loadWindow() = 0;
  virtual void setEditMode(int mode) = 0;
  virtual void retrieveWindowPosition() = 0;
  virtual void showWindow() = 0;
  virtual void addProfileDataShow() = 0;
};

// ReferenceSingleWindowController, ReferencePluralityWindowController,
// EditProfileWindowController: made at first use and kept for the run.
class ReferenceWindowService : public QObject {
public:
  // Resets the window for a new use (every opening after the first).
  virtual void initialWindow() = 0;
  virtual void showWindow() = 0;
};

// ProfileSelectWindowController: the picker sheet.
class ProfileSelectSheetService : public QObject {
public:
  virtual void loadWindow() = 0;
  virtual void addDefault(bool withBuiltIn) = 0;
  virtual void addProfileMakeMode(bool makeMode) = 0;
  // Profile class filter: 0 made from photographs, 1 typed in by hand.
  virtual void setProfileMakeMode(int profileClass) = 0;
  virtual void setInformationText(const QString& text) = 0;
  virtual void createProfileList() = 0;
  virtual QDialog* window() = 0;
  // The chosen profile's name, read after the sheet ended with 1.
  virtual QString profileName() const = 0;
};

// ExposureRangeSettingWindowController, UpdateNotificationSettingWindowController: sheets
// that store their values and end themselves.
class SettingsSheetService : public QObject {
public:
  virtual void loadWindow() = 0;
  virtual QDialog* window() = 0;
};

// Creates a new controller (the main window takes ownership), each init of its class.
struct ProfileWindowFactories {
  std::function<SimpleProfileWindowService*()> simpleProfileWindow;
  std::function<ManualModeWindowService*()> manualModeWindow;
  std::function<ReferenceWindowService*()> referenceSingleWindow;
  std::function<ReferenceWindowService*()> referencePluralityWindow;
  std::function<ReferenceWindowService*()> editProfileWindow;
  std::function<ProfileSelectSheetService*()> profileSelectWindow;
  std::function<SettingsSheetService*()> exposureRangeSettingWindow;
  std::function<SettingsSheetService*()> updateNotificationSettingWindow;
};

}  // namespace app
