// The photographs a user brings to the wizard on the meter road: a bracket of shots of the
// 25-patch step target taken by a camera of known response.
#pragma once

#include "CameraResponse.h"

#include <filesystem>
#include <string>
#include <utility>

namespace e2e {

inline constexpr int kRoadTarget = 2;
inline constexpr int kRoadIso = 100;
// Each shot's EV from the meter's 1/125 s at F5.6, and the exposure time 1/n s the camera
// writes for it.
inline constexpr std::pair<double, int> kRoadBracket[] = {{-2, 500}, {0, 125}, {2, 30}};
inline const vkr_test::CameraResponse kRoadCamera{};

inline std::string roadShotName(std::size_t i) { return "shot" + std::to_string(i) + ".jpg"; }

// The bracket written into the folder; false when a shot cannot be written.
bool writeRoadShots(const std::filesystem::path& folder);

}  // namespace e2e
