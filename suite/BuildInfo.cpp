#include "suite/BuildInfo.h"

namespace suite {

const std::string& buildVersion() {
  static const std::string version = VELMORA_VERSION;
  return version;
}

const std::string& buildDate() {
  static const std::string date = VELMORA_BUILD_DATE;
  return date;
}

}  // namespace suite
