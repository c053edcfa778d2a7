// The release this build is. Velmora writes it into its preferences at every start, so the
// update sheet shows the release that runs; Velupdate compares against it.
#pragma once

#include <filesystem>
#include <string>

namespace suite {

// The release this program is: the version its bundle's signed manifest names, or, in a
// bundle without one, the version the build was made as ("1.0.0").
const std::string& buildVersion();
// The "version" line of a bundle's manifest (digits and points only); empty when none.
std::string releaseOfManifest(const std::filesystem::path& bundle);
// The day the build was configured, "yyyyMMdd".
const std::string& buildDate();

}  // namespace suite
