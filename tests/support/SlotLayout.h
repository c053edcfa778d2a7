// The meter's slot layout read straight from the simulator's bytes, for tests that check what
// a meter holds without our own encoder: per ISO of a section the centre, the allowance below
// DRM, DRM, DRP and the allowance above DRP, in tenths of EV.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vkr_test {

struct MeterValues {
  int centre, below, drm, drp, above;  // tenths of EV
  bool operator==(const MeterValues&) const = default;
};

inline int isoCount(int meterID) {
  if (meterID >= 10 && meterID <= 13) return 52;
  return meterID == 20 ? 67 : 35;
}

inline int tenths(std::uint8_t byte) {
  return static_cast<std::int8_t>(byte);
}

// Section 0 to 3: continuous incident, continuous reflected, flash incident, flash reflected.
inline std::vector<MeterValues> decodeSection(const std::vector<std::uint8_t>& b, int meterID,
                                              int section) {
  std::vector<MeterValues> values;
  const int isos = isoCount(meterID);
  for (int i = 0; i < isos; ++i) {
    if (meterID == 2 || meterID == 3) {
      const std::size_t m = 140 * section + 4 * i, a = 568 + 70 * section + 2 * i;
      values.push_back(
          {tenths(b[m + 3]), tenths(b[a]), tenths(b[m]), tenths(b[m + 1]), tenths(b[a + 1])});
    } else {
      const std::size_t r = static_cast<std::size_t>((section * isos + i) * 5);
      values.push_back(
          {tenths(b[r + 2]), tenths(b[r + 4]), tenths(b[r + 3]), tenths(b[r + 1]), tenths(b[r])});
    }
  }
  return values;
}

}  // namespace vkr_test
