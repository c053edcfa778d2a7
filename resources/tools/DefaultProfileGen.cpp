// Writes the built-in profile CAMERA_DEFAULT.PPF with our own profile writer, from the
// default meter values the meter image seeds its slots with, and reads it back so that the
// bundle never carries a profile our reader refuses:
//   vkr_default_profilegen <output.PPF>
//
// The built-in profile is one typed in by hand (class 1, the four-point form): per light
// source one element whose two measurement methods hold the default values. Every query
// at another ISO speed answers from that one element.
#include "VKRLib_Brivant.h"
#include "VKRLib_BrivantPatchParameter.h"
#include "mediaData.h"
#include "suite/ConfigurationKeys.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

namespace T = VKRLib_BrivantTypeDefine;

constexpr std::int16_t kFileVersion = 3;
constexpr std::int16_t kHandEnteredClass = 1;
constexpr T::_BRIVANT_ISOSPEED kElementIso = 100;
struct DefaultValues {
  double center, cpm, drm, drp, cpp;
  // Image levels of the four points: the registered exposure-range defaults of a new profile.
  double levelCPM, levelDRM, levelDRP, levelCPP;
};

bool parse(const std::string& text, double* value) {
  const char* first = text.data();
  const char* last = first + text.size();
  if (first != last && *first == '+') ++first;
  const auto [end, ec] = std::from_chars(first, last, *value);
  return ec == std::errc() && end == last;
}

// The five texts are the centre, the allowance below DRM, DRM, DRP and the allowance above
// DRP: the clipping points lie at DRM plus the one allowance and DRP plus the other.
bool defaultValues(DefaultValues* out) {
  const std::vector<std::string> texts = mediaData::defaultValueTexts();
  double v[5];
  if (texts.size() != 5) return false;
  for (int i = 0; i < 5; ++i)
    if (!parse(texts[i], &v[i])) return false;
  const auto registered = suite::registeredDefaults();
  double levels[4];
  const char* levelKeys[4] = {"ClipingPointMSettings", "DynamicRangeMSettings",
                              "DynamicRangePSettings", "ClipingPointPSettings"};
  for (int i = 0; i < 4; ++i) {
    const auto found = registered.find(levelKeys[i]);
    if (found == registered.end() || !found->second.is_number()) return false;
    levels[i] = found->second.get<double>();
  }
  *out = {v[0], v[2] + v[1], v[2], v[3], v[3] + v[4], levels[0], levels[1], levels[2], levels[3]};
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output.PPF>\n", argv[0]);
    return 2;
  }
  DefaultValues values;
  if (!defaultValues(&values)) {
    std::fprintf(stderr, "%s: the default meter values cannot be read\n", argv[0]);
    return 1;
  }

  VKRLib_BrivantPatchParameter profile;
  profile.version = kFileVersion;
  profile.profileClass = kHandEnteredClass;
  for (T::_BRIVANT_SOURCELIGHT light :
       {T::BRIVANT_SOURCELIGHT_REGULAR, T::BRIVANT_SOURCELIGHT_FLASH}) {
    VKRLib_BrivantPatchIdentifier key;
    key.SetISOSpeed(kElementIso);
    key.SetSourceLight(light);
    for (T::_BRIVANT_MEASUREMENT_METHOD method :
         {T::BRIVANT_MEASUREMENT_IL, T::BRIVANT_MEASUREMENT_RL}) {
      if (profile.SetExpMeterValue(key, method, {values.cpm, values.levelCPM},
                                   {values.drm, values.levelDRM}, {values.drp, values.levelDRP},
                                   {values.cpp, values.levelCPP}, values.center) != 0) {
        std::fprintf(stderr, "%s: the engine refused the default values\n", argv[0]);
        return 1;
      }
    }
  }

  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(argv[1]).parent_path(), ec);
  VKRLib_PathSpecA path(argv[1]);
  if (VKRLib_Brivant::WritePatchParamFile(&path, &profile) != 0) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
    return 1;
  }
  VKRLib_BrivantPatchParameter back;
  if (VKRLib_Brivant::ReadPatchParamFile(&path, &back) != 0 || !(back == profile) ||
      back.profileClass != kHandEnteredClass) {
    std::fprintf(stderr, "%s: %s does not read back as written\n", argv[0], argv[1]);
    std::filesystem::remove(argv[1], ec);
    return 1;
  }
  return 0;
}
