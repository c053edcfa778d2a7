#include "TestProfiles.h"

#include "VKRLib_Brivant.h"
#include "VKRLib_BrivantPatchParameter.h"

namespace vkr_test {

void makeTestProfile(const TestProfileSpec& spec, VKRLib_BrivantPatchParameter& profile) {
  const int patches = spec.patchType == 1 ? 7 : (spec.patchType == 6 ? 7 : 25);
  for (int iso : spec.isos) {
    VKRLib_BrivantPatchIdentifier id;
    id.SetISOSpeed(iso);
    id.SetPatchType(spec.patchType);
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
    for (int shutter : {30, 33, 36}) {
      VKRLib_BrivantExifIdentifier exif;
      exif.SetExifISOSpeed(iso);
      exif.SetExifShutterSpeed(shutter);
      exif.SetExifApertureValue(18);
      std::vector<_VKRLIB_VECTOR2> points;
      for (int patch = 0; patch < patches; ++patch)
        points.push_back({double(patch), 10.0 + patch * (230.0 / patches) + shutter});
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
