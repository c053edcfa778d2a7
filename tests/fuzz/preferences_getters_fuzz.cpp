// Any bytes as a preferences domain file, then every typed getter on every key it holds
// (and on keys it does not): a value of another type answers the getter's "none", never a
// crash or a made-up value.
#include "FuzzSupport.h"
#include "platform/Preferences.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <stdlib.h>

namespace {

namespace fs = std::filesystem;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fuzz_support::RunFolder folder("velmora-getters-fuzz");
  {
    std::ofstream out(folder.path() / "own.json", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  platform::Preferences prefs("own", folder.path());
  const auto domain = prefs.persistentDomainForName("own");
  std::vector<std::string> keys{"", "missing", "PrintInfo", "BaseURL"};
  for (const auto& [key, value] : domain) keys.push_back(key);
  for (const auto& key : keys) {
    const auto object = prefs.objectForKey(key);
    const auto text = prefs.stringForKey(key);
    const auto bytes = prefs.dataForKey(key);
    const auto array = prefs.arrayForKey(key);
    const auto dictionary = prefs.dictionaryForKey(key);
    const long long integer = prefs.integerForKey(key);
    const double real = prefs.doubleForKey(key);
    const bool flag = prefs.boolForKey(key);
    (void)integer;
    (void)flag;
    if (!object && (text || bytes || array || dictionary)) std::abort();
    if (std::isnan(real)) std::abort();
  }
  return 0;
}
