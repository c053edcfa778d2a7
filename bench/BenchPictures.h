// Pictures for the benchmarks that read photographs: the detail of a real photograph
// (smooth shading, edges and fine grain), so that the entropy-coded data of a JPEG has a
// real photograph's size (several megabytes at 24 megapixels and quality 90).
#pragma once

#include "TestPhotos.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

namespace vkr_bench {

inline vkr_test::RgbImage photographLike(int width, int height, std::uint32_t seed) {
  vkr_test::RgbImage picture(width, height);
  std::uint32_t noise = seed;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      noise = noise * 1664525u + 1013904223u;
      const int grain = static_cast<int>((noise >> 24) & 31) - 16;
      const bool patch = ((x / 250) + (y / 250)) % 2 == 0;
      std::uint8_t* p = picture.at(x, y);
      p[0] =
          static_cast<std::uint8_t>(std::clamp(x * 200 / width + grain + (patch ? 40 : 0), 0, 255));
      p[1] = static_cast<std::uint8_t>(std::clamp(y * 200 / height + grain, 0, 255));
      p[2] = static_cast<std::uint8_t>(
          std::clamp((x + y) * 128 / (width + height) + grain + (patch ? 0 : 60), 0, 255));
    }
  return picture;
}

// The peak resident memory (VmHWM) of this process so far, in kB; -1 when unknown.
inline long peakResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return -1;
}

}  // namespace vkr_bench
