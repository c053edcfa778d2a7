/*
 * Builds the rows of a profile list from the library's entries. build() puts the built-in row
 * first, marks in parallel which files passes() keeps, then makes rows from the marks in the
 * library's own order, so thread timing never shows in the result. The static functions at the end
 * supply the option sets.
 */
#include "library/ProfileListing.h"

#include "common/VKRUtilities.h"
#include "engine/VKRLib_Brivant.h"
#include "platform/Bundle.h"

#include <algorithm>
#include <thread>

std::optional<std::filesystem::path> builtInProfilePath() {
  return platform::Bundle::resource(std::string(VKRUtilities::kBuiltInProfileBaseName) + ".PPF");
}

bool NoColorChecker(const std::filesystem::path& path) {
  VKRLib_BrivantPatchParameter profile;
  VKRLib_PathSpecA spec;
  VKRUtilities::islYPathSpec(&spec, QString::fromStdString(path.string()));
  if (VKRLib_Brivant::ReadPatchParamFile(&spec, &profile) != 0) return true;
  for (long type : profile.GetPatchTypes())
    if (type == 3 || type == 6) return false;
  return true;
}

namespace {

// A large library is read on several threads: each file's read is independent, and the
// engine keeps no shared state but an atomic count of open files.
constexpr std::size_t kFilesPerThread = 256;
constexpr unsigned kMaxListingThreads = 8;

}  // namespace

bool ProfileListing::passes(const std::filesystem::path& path) const {
  if (filter == Filter::None) return true;
  std::int16_t version = -1, profileClass = -1;
  if (VKRUtilities::getPpfProfileInfo(QString::fromStdString(path.string()), &version,
                                      &profileClass) != 0)
    return false;
  switch (filter) {
    case Filter::Version3:
      return version == 3;
    case Filter::Version2Export:
      // The tests on values already read come first, so NoColorChecker opens only the files that
      // passed them.
      return version == 3 && profileClass != 1 && NoColorChecker(path);
    case Filter::MakeMode:
      // With makeModeClass 1 a version 2 file is dropped whatever class it reports; with 0 it is
      // kept.
      return version == 2 ? makeModeClass == 0 : profileClass == makeModeClass;
    case Filter::None:
      break;
  }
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
  const auto entries = library.list();
  // One char per file instead of vector<bool>, whose packed bits would make neighbouring writes
  // from two threads a data race.
  std::vector<char> kept(entries.size(), 1);
  if (filter != Filter::None) {
    // One thread, plus one for every full 256 files, up to the processor count and 8: 600 files
    // give 600 / 256 + 1 = 3. A hardware_concurrency of 0 counts as 1.
    const unsigned threads = static_cast<unsigned>(
        std::min<std::size_t>({std::max(1u, std::thread::hardware_concurrency()),
                               kMaxListingThreads, entries.size() / kFilesPerThread + 1}));
    auto check = [&](std::size_t first, std::size_t step) {
      for (std::size_t i = first; i < entries.size(); i += step)
        kept[i] = passes(entries[i].path) ? 1 : 0;
    };
    std::vector<std::jthread> workers;
    // Thread t takes files t, t + threads and so on, and the calling thread takes the share that
    // starts at 0. The workers join when their vector leaves this block, so kept is complete
    // before the loop below reads it.
    for (unsigned t = 1; t < threads; ++t) workers.emplace_back(check, t, threads);
    check(0, threads);
  }
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (!kept[i]) continue;
    ProfileObject row;
    row._profileName = QString::fromStdString(entries[i].name);
    if (storePaths) row._profilePath = QString::fromStdString(entries[i].path.string());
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

ProfileListing ProfileListing::picker(bool addDefault, bool makeMode, short makeModeClass) {
  return {addDefault && !makeMode, false, makeMode ? Filter::MakeMode : Filter::None, makeModeClass,
          false};
}

ProfileListing ProfileListing::exportSheet(int version, bool addDefault) {
  return {addDefault, false, version == 2 ? Filter::Version2Export : Filter::Version3, 0, true};
}
