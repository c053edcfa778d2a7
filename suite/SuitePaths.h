// Names and places the three programs must agree on: the preferences domains and the install
// folder with the three bundles in it. Velmora, Velflash and Velupdate all take them from
// here, so a key filled in by whichever program starts first names the same bundle.
#pragma once

#include <filesystem>
#include <string>

namespace suite {

// Preferences domains (ours to name). Velmora's holds the shared configuration; each
// utility's own holds the task Velmora hands it.
inline constexpr const char* kVelmoraDomain = "com.brivant.Velmora";
inline constexpr const char* kVelflashDomain = "com.brivant.Velflash";
inline constexpr const char* kVelupdateDomain = "com.brivant.Velupdate";

// Bundle folder names in the install folder.
inline constexpr const char* kVelmoraBundle = "Velmora.app";
inline constexpr const char* kVelflashBundle = "Velflash.app";
inline constexpr const char* kVelupdateBundle = "Velupdate.app";

// "$XDG_DATA_HOME", or "~/.local/share" when it is unset or not absolute.
std::filesystem::path dataHome();

// The install folder and the full paths of the three bundles in it.
struct InstallPaths {
  std::filesystem::path folder;
  std::filesystem::path velmora;
  std::filesystem::path velflash;
  std::filesystem::path velupdate;

  // The three bundles inside the folder.
  static InstallPaths inFolder(const std::filesystem::path& folder);
  // dataHome()/BRIVANT/Velmora: the user owns it, so Velupdate replaces the programs
  // without root.
  static InstallPaths defaults();
};

// dataHome()/BRIVANT and its Profiles folder, the profile library.
std::filesystem::path vendorDataFolder();
std::filesystem::path profileLibraryFolder();

// Makes sure the vendor folder and then the library folder exist as folders: something
// else standing at either place (a plain file) is removed and a folder made in its stead.
// Failures are not reported; the library then holds only the built-in profile.
void ensureProfileFolders();

}  // namespace suite
