/*
 * Builds the rows of a profile list: the built-in profile first when it is wanted and found, then
 * the library entries that pass the chosen filter. The factory functions at the end fix the
 * settings for each use, and build() reads them without changing anything.
 */
#include "app/ProfileListing.h"

#include "common/VKRUtilities.h"
#include "engine/VKRLib_Brivant.h"
#include "platform/Bundle.h"

std::optional<std::filesystem::path> builtInProfilePath() {
  return platform::Bundle::resource(std::string(VKRUtilities::kBuiltInProfileBaseName) + ".PPF");
}

// True when no patch has type 3 or 6, and also when the file cannot be read.
bool NoColorChecker(const std::filesystem::path& path) {
  VKRLib_BrivantPatchParameter profile;
  VKRLib_PathSpecA spec;
  VKRUtilities::islYPathSpec(&spec, QString::fromStdString(path.string()));
  if (VKRLib_Brivant::ReadPatchParamFile(&spec, &profile) != 0) return true;
  for (long type : profile.GetPatchTypes())
    if (type == 3 || type == 6) return false;
  return true;
}

std::vector<ProfileObject> ProfileListing::build(const ProfileLibrary& library) const {
  std::vector<ProfileObject> rows;
  if (builtInRow) {
    if (const auto builtIn = builtInProfilePath()) {
      ProfileObject row;
      row._profileName = QLatin1String(VKRUtilities::kBuiltInProfileBaseName);
      if (builtInPath) row._profilePath = QString::fromStdString(builtIn->string());
      rows.push_back(row);
    }
  }
  for (const auto& entry : library.list()) {
    const QString path = QString::fromStdString(entry.path.string());
    if (filter != Filter::None) {
      std::int16_t version = -1, profileClass = -1;
      // A file whose info cannot be read drops out of a filtered list; with Filter::None it is
      // never opened here and stays listed.
      if (VKRUtilities::getPpfProfileInfo(path, &version, &profileClass) != 0) continue;
      switch (filter) {
        case Filter::Version3:
          if (version != 3) continue;
          break;
        case Filter::Version2Export:
          if (version != 3 || profileClass == 1 || !NoColorChecker(entry.path)) continue;
          break;
        case Filter::MakeMode:
          // A version 2 profile counts as class 0 whatever its file says: with makeModeClass 1 it
          // is skipped, while a version 3 profile of class 1 is kept.
          if (version == 2 ? makeModeClass != 0 : profileClass != makeModeClass) continue;
          break;
        case Filter::None:
          break;
      }
    }
    ProfileObject row;
    row._profileName = QString::fromStdString(entry.name);
    if (storePaths) row._profilePath = path;
    rows.push_back(row);
  }
  return rows;
}

ProfileListing ProfileListing::mainWindow() {
  return {true, true, Filter::Version3, 0, true};
}

ProfileListing ProfileListing::saveSheet() {
  return {false, false, Filter::None, 0, false};
}

// Make mode overrides addDefault.
ProfileListing ProfileListing::picker(bool addDefault, bool makeMode, short makeModeClass) {
  return {addDefault && !makeMode, false, makeMode ? Filter::MakeMode : Filter::None, makeModeClass,
          false};
}

// Any version other than 2 gets the Version3 filter.
ProfileListing ProfileListing::exportSheet(int version, bool addDefault) {
  return {addDefault, false, version == 2 ? Filter::Version2Export : Filter::Version3, 0, true};
}
