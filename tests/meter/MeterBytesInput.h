// A fuzz input as what a meter gave the meter image: byte 0 picks the meter (ID, radio
// module, radio type and firmware), byte 1 the length of a slot's bytes (six a step), byte 2
// that of the custom bytes (below 40); then the slot, custom and user bytes, each cut to what
// the input still holds.
#pragma once

#include "mediaData.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace meterbytes {

struct Config {
  int meterID, umu, type;
  const char* firmware;
};
inline constexpr Config kConfigs[] = {{2, 0, 0, "10"},  {3, 0, 0, "10"},  {10, 0, 0, "10"},
                                      {11, 1, 1, "17"}, {12, 0, 0, "10"}, {13, 0, 0, "10"},
                                      {20, 0, 0, "15"}, {20, 1, 4, "17"}, {20, 1, 5, "16"},
                                      {20, 1, 7, "15"}, {-1, 0, 0, ""}};

struct Input {
  Config config;
  std::vector<std::uint8_t> slot, custom, user;
};

// None for an input shorter than its three head bytes.
inline std::optional<Input> split(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return std::nullopt;
  Input in{kConfigs[data[0] % std::size(kConfigs)], {}, {}, {}};
  const std::uint8_t* p = data + 3;
  std::size_t left = size - 3;
  auto take = [&](std::size_t n) {
    n = std::min(n, left);
    std::vector<std::uint8_t> out(p, p + n);
    p += n;
    left -= n;
    return out;
  };
  in.slot = take(static_cast<std::size_t>(data[1]) * 6);  // 0 to 1530
  in.custom = take(data[2] % 40);
  in.user = take(mediaData::kUserSettingSize);
  return in;
}

// The image of the input's meter with its custom and user bytes (the slot is the caller's).
inline void fill(mediaData& image, const Input& in) {
  image.setConnectionMeterID(in.config.meterID);
  image.setRfModuleUmu(in.config.umu);
  image.setRfModuleSyuBT(in.config.type);
  image.setFirmWareVersion(std::string(in.config.firmware));
  image.setCustomSettingBytes(in.custom);
  image.setUserSettingBytes(in.user);
}

}  // namespace meterbytes
