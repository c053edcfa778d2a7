// The release this build is. Velmora writes it into its preferences at every start, so the
// update sheet shows the release that runs; Velupdate compares against it.
#pragma once

#include <string>

namespace suite {

// The project's version, as "1.0.0".
const std::string& buildVersion();
// The day the build was configured, "yyyyMMdd".
const std::string& buildDate();

}  // namespace suite
