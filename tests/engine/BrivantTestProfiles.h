// Small building blocks for profile tests: element keys, shots and patch levels.
#pragma once

#include "VKRLib_Brivant.h"

#include <vector>

namespace brivant_test {

// An element key whose meter settings are TV 0 and AV 0 for both methods.
inline VKRLib_BrivantPatchIdentifier meterKey(int iso, int light = 0, int patchType = 0) {
  VKRLib_BrivantPatchIdentifier id;
  id.SetISOSpeed(iso);
  id.SetSourceLight(light);
  id.SetPatchType(patchType);
  id.SetILShutterSpeed(33);
  id.SetILApertureValue(6);
  id.SetRLShutterSpeed(33);
  id.SetRLApertureValue(6);
  return id;
}

// A shot at TV 0 and AV 0 whose value TV + AV - QuantLight is `value`; `tag` goes into
// its ISO so that tests can tell shots apart.
inline VKRLib_BrivantExifIdentifier shotOfValue(double value, int tag = -1) {
  VKRLib_BrivantExifIdentifier exif;
  exif.SetExifISOSpeed(tag);
  exif.SetExifShutterSpeed(33);
  exif.SetExifApertureValue(6);
  exif.SetQuantLight(-value);
  return exif;
}

inline VKRLib_CnvPolyLine polyline(const std::vector<_VKRLIB_VECTOR2>& pts) {
  VKRLib_CnvPolyLine line;
  line.SetPoint(pts.data(), static_cast<int>(pts.size()), 0);
  return line;
}

// Measured patch levels: point i is (i, level i).
inline VKRLib_CnvPolyLine patchLevels(const std::vector<double>& levels) {
  std::vector<_VKRLIB_VECTOR2> pts;
  for (size_t i = 0; i < levels.size(); ++i) pts.push_back({static_cast<double>(i), levels[i]});
  return polyline(pts);
}

}  // namespace brivant_test
