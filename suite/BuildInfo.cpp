#include "suite/BuildInfo.h"

#ifdef VELMORA_TEST_HOOKS
#include "platform/Bundle.h"

#include <fstream>
#endif

namespace suite {

namespace {

std::string thisRelease() {
#ifdef VELMORA_TEST_HOOKS
  // Test builds only: an end-to-end test makes a bundle of another release from this build.
  if (const auto file = platform::Bundle::resource("TestVersion")) {
    std::ifstream in(*file);
    std::string version;
    if (std::getline(in, version) && !version.empty()) return version;
  }
#endif
  return VELMORA_VERSION;
}

}  // namespace

const std::string& buildVersion() {
  static const std::string version = thisRelease();
  return version;
}

const std::string& buildDate() {
  static const std::string date = VELMORA_BUILD_DATE;
  return date;
}

}  // namespace suite
