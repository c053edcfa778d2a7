// The check of a profile made from photographs of a camera of known response: its element of
// the ISO speed and light source follows the camera, for both measuring methods.
#pragma once

#include "CameraResponse.h"

#include "VKRLib_BrivantPatchParameter.h"

#include <gtest/gtest.h>

namespace vkr_test {

// The centre at 0 EV exactly, the others in the meter's order around it (CPM <= DRM < 0 <
// DRP <= CPP) at the wizard's levels, each where the camera gives its level, counted from the
// exposure that gives the centre's level; the element measured from `shots` shots.
inline void expectProfileFollowsCamera(VKRLib_BrivantPatchParameter& profile, int iso,
                                       int sourceLight, const CameraResponse& response,
                                       int shots) {
  namespace T = VKRLib_BrivantTypeDefine;
  int count = 0;
  profile.GetElementCount(&count);
  const VKRLib_BrivantPatchElement* element = nullptr;
  for (int i = 0; i < count; ++i)
    if (profile.GetElement(i)->Identifier().GetISOSpeed() == iso &&
        static_cast<int>(profile.GetElement(i)->Identifier().GetSourceLight()) == sourceLight)
      element = profile.GetElement(i);
  ASSERT_NE(element, nullptr) << "no element of ISO " << iso;
  EXPECT_EQ(element->GetShotCount(), shots);
  for (auto method : {T::BRIVANT_MEASUREMENT_IL, T::BRIVANT_MEASUREMENT_RL}) {
    VKRLib_Vector2 cpm, drm, drp, cpp, centre;
    double correction = 0;
    ASSERT_EQ(profile.GetExpMeterValue(element->Identifier(), method, &cpm, &drm, &drp, &cpp,
                                       &centre, &correction),
              0);
    EXPECT_EQ(centre.x, 0.0) << "method " << method;
    EXPECT_DOUBLE_EQ(centre.y, 118);
    EXPECT_DOUBLE_EQ(cpm.y, 20);
    EXPECT_DOUBLE_EQ(cpp.y, 245);
    EXPECT_LE(cpm.x, drm.x);
    EXPECT_LT(drm.x, 0.0);
    EXPECT_GT(drp.x, 0.0);
    EXPECT_LE(drp.x, cpp.x);
    for (const VKRLib_Vector2& v : {cpm, drm, drp, cpp})
      EXPECT_NEAR(v.x, response.ev(v.y) - response.ev(centre.y), 0.1)
          << "method " << method << " level " << v.y;
  }
}

}  // namespace vkr_test
