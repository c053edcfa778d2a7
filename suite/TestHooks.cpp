#include "suite/TestHooks.h"

#include <cstdlib>
#include <fstream>

namespace suite {

namespace {

std::optional<std::filesystem::path> pathFromEnvironment([[maybe_unused]] const char* variable) {
#ifdef VELMORA_TEST_HOOKS
  if (const char* value = std::getenv(variable); value && *value)
    return std::filesystem::path(value);
#endif
  return std::nullopt;
}

}  // namespace

std::optional<std::filesystem::path> testDeviceFolder() {
  return pathFromEnvironment(kTestDeviceFolderVariable);
}

std::optional<std::filesystem::path> testWidgetMap() {
  return pathFromEnvironment(kTestWidgetMapVariable);
}

AlertNotedForTests::AlertNotedForTests(platform::Alert& shown)
    : _shown(shown), _log(pathFromEnvironment(kTestAlertLogVariable)) {}

int AlertNotedForTests::show(const platform::AlertRequest& request) {
  // Noted before it is shown: the test closes the alert once it has read the note.
  if (_log) std::ofstream(*_log, std::ios::app) << request.messageId << '\n' << std::flush;
  return _shown.show(request);
}

}  // namespace suite
