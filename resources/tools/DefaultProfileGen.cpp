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
// Image levels of the four points: those the exposure-range defaults give a new profile
// (clipping point minus, dynamic range minus, dynamic range plus, clipping point plus).
constexpr double kLevelCPM = 20.0;
constexpr double kLevelDRM = 35.0;
constexpr double kLevelDRP = 230.0;
constexpr double kLevelCPP = 245.0;

struct DefaultValues {
  double center, cpm, drm, drp, cpp;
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
  *out = {v[0], v[2] + v[1], v[2], v[3], v[3] + v[4]};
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
      if (profile.SetExpMeterValue(key, method, {values.cpm, kLevelCPM}, {values.drm, kLevelDRM},
                                   {values.drp, kLevelDRP}, {values.cpp, kLevelCPP},
                                   values.center) != 0) {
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
