// What the end-to-end tests hand the built programs through the environment, honoured only in
// builds with VELMORA_TEST_HOOKS (Debug builds); a release build ignores the variables.
#pragma once

#include "platform/Alert.h"

#include <filesystem>
#include <optional>

namespace suite {

// Names the folder the programs list serial meters in, in place of "/dev": the tests' folder
// with the link to the simulated meter's pseudo-terminal.
inline constexpr const char* kTestDeviceFolderVariable = "VELMORA_TEST_DEVICE_FOLDER";
// Names a file to which every alert's message ID is appended, one a line.
inline constexpr const char* kTestAlertLogVariable = "VELMORA_TEST_ALERT_LOG";
// Names a file in which the program keeps, while it runs, where each named widget of its
// shown windows is on the screen, so that a test drives it with the pointer from outside.
inline constexpr const char* kTestWidgetMapVariable = "VELMORA_TEST_WIDGET_MAP";

// The device folder a test named; none in release builds and when the variable is unset.
std::optional<std::filesystem::path> testDeviceFolder();
// The widget map file a test named; none in release builds and when the variable is unset.
std::optional<std::filesystem::path> testWidgetMap();

// Shows every alert through the program's own alert; in a test build with an alert log named,
// notes the alert's message ID there first, so that a test driving the built program from
// outside learns what it said.
class AlertNotedForTests : public platform::Alert {
public:
  explicit AlertNotedForTests(platform::Alert& shown);
  int show(const platform::AlertRequest& request) override;

private:
  platform::Alert& _shown;
  std::optional<std::filesystem::path> _log;
};

}  // namespace suite
