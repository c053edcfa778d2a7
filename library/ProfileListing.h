// Every list of library profiles is built one way: the built-in row first where the list
// takes it, then the library's profiles in the library's order, each through the list's
// filter. The lists differ only in these options.
#pragma once

#include "library/ProfileLibrary.h"
#include "library/ProfileObject.h"

#include <vector>

struct ProfileListing {
  enum class Filter {
    None,            // no file is read
    Version3,        // the main window, the version-3 export
    Version2Export,  // version 3, not typed in by hand, no colour-chart elements
    MakeMode,        // profiles of one class: version 2 counts as class 0
  };
  bool builtInRow = false;
  // The built-in row's path where the list keeps one (the main window's), else none.
  bool builtInPath = false;
  Filter filter = Filter::None;
  short makeModeClass = 0;
  bool storePaths = false;

  // The rows; the built-in row only when the bundle holds "CAMERA_DEFAULT.PPF". Safe on any
  // thread: it only reads files.
  std::vector<ProfileObject> build(const ProfileLibrary& library) const;
  // Whether the list's filter keeps the file.
  bool passes(const std::filesystem::path& path) const;

  // The lists the windows use.
  static ProfileListing mainWindow();
  static ProfileListing saveSheet();
  static ProfileListing picker(bool addDefault, bool makeMode, short makeModeClass);
  static ProfileListing exportSheet(int version, bool addDefault);
};

// The built-in profile's file in the bundle, when there is one.
std::optional<std::filesystem::path> builtInProfilePath();
// True when no element of the profile at the path was made with a colour-chart target
// (patch types 3 and 6). A profile that cannot be read counts as having none: the export
// lists read its header just before, and its conversion then fails with its own message.
bool NoColorChecker(const std::filesystem::path& path);
