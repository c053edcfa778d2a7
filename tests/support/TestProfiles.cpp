#include "TestProfiles.h"

#include "VKRLib_Brivant.h"
#include "VKRLib_BrivantPatchParameter.h"

#include <algorithm>
#include <cmath>

namespace vkr_test {

void makeTestProfile(const TestProfileSpec& spec, VKRLib_BrivantPatchParameter& profile) {
  const int patches = (spec.patchType == 1 || spec.patchType == 6) ? 7 : 25;
  for (int iso : spec.isos) {
    VKRLib_BrivantPatchIdentifier id;
    id.SetISOSpeed(iso);
    id.SetPatchType(spec.patchType);
    // The meter's own settings when the shots were made, which the display correction needs.
    id.SetILShutterSpeed(33);
    id.SetILApertureValue(18);
    id.SetRLShutterSpeed(33);
    id.SetRLApertureValue(18);
    if (spec.profileClass == 1) {
      // A hand-typed element holds only its meter values.
      profile.SetExpMeterValue(id, VKRLib_BrivantTypeDefine::BRIVANT_MEASUREMENT_IL,
                               VKRLib_Vector2{spec.cpm, 0}, VKRLib_Vector2{spec.drm, 0},
                               VKRLib_Vector2{spec.drp, 0}, VKRLib_Vector2{spec.cpp, 0}, 0.0);
      profile.SetExpMeterValue(id, VKRLib_BrivantTypeDefine::BRIVANT_MEASUREMENT_RL,
                               VKRLib_Vector2{spec.cpm, 0}, VKRLib_Vector2{spec.drm, 0},
                               VKRLib_Vector2{spec.drp, 0}, VKRLib_Vector2{spec.cpp, 0}, 0.0);
      continue;
    }
    for (int shutter : spec.shutters) {
      VKRLib_BrivantExifIdentifier exif;
      exif.SetExifISOSpeed(iso);
      exif.SetExifShutterSpeed(shutter);
      exif.SetExifApertureValue(18);
      // A camera of a smooth response: each shutter step is a third of a stop, a faster
      // shutter (a larger step) less light; neighbouring patches differ by a sixth of a stop
      // on the 25-patch target and a third on the others.
      const double over = (33 - shutter) / 3.0;
      const double spacing = spec.patchType == 2 ? 1.0 / 6 : 1.0 / 3;
      std::vector<_VKRLIB_VECTOR2> points;
      for (int patch = 0; patch < patches; ++patch) {
        const double ev = (patch - (patches - 1) / 2.0) * spacing + over;
        points.push_back({double(patch), std::round(255.0 / (1.0 + std::exp(-(ev - 0.4))))});
      }
      VKRLib_CnvPolyLine levels;
      levels.SetPoint(points.data(), patches, 0);
      profile.AddPatchElement(id, exif, levels);
    }
    for (auto method : {VKRLib_BrivantTypeDefine::BRIVANT_MEASUREMENT_IL,
                        VKRLib_BrivantTypeDefine::BRIVANT_MEASUREMENT_RL})
      profile.SetExpMeterValue(id, method, VKRLib_Vector2{spec.cpm, 10},
                               VKRLib_Vector2{spec.drm, 30.5}, VKRLib_Vector2{spec.drp, 220},
                               VKRLib_Vector2{spec.cpp, 250}, VKRLib_Vector2{0.0, 118});
  }
  profile.version = spec.version;
  profile.profileClass = spec.profileClass;
}

bool writeTestProfile(const std::filesystem::path& path, const TestProfileSpec& spec) {
  VKRLib_BrivantPatchParameter profile;
  makeTestProfile(spec, profile);
  VKRLib_PathSpecA pathSpec(path.string().c_str());
  return VKRLib_Brivant::WritePatchParamFile(&pathSpec, &profile) == 0;
}

}  // namespace vkr_test
