// Any bytes as a file name's text in each of the engine's conversions: UTF-8 to the
// file system's Unicode name and back, and to and from the 8-bit script text. A name that
// converts and comes back must come back as it went in; no conversion may write past its
// buffers.
#include "VKRLib_MacTextConvert.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(const std::string& s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (extra < 0 || i + extra >= s.size() + (extra == 0)) return false;
    char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
      const auto d = static_cast<unsigned char>(s[i + k]);
      if ((d >> 6) != 2) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    static const char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kLeast[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  VKRLib_MacTextConvert convert;

  HFSUniStr255 name;
  convert.UTF8StringToHFSUniStr255(text, name);
  if (name.length > 255) std::abort();
  std::string back;
  if (convert.HFSUniStr255ToUTF8String(name, back) == 0) {
    // What came out of a name goes in as the same name.
    HFSUniStr255 again;
    convert.UTF8StringToHFSUniStr255(back, again);
    if (again.length != name.length ||
        std::memcmp(again.unicode, name.unicode, name.length * sizeof name.unicode[0]) != 0)
      std::abort();
  }

  std::string script;
  if (convert.UTF8StringToText(text, script) == 0) {
    std::string utf8;
    if (convert.TextToUTF8String(script, utf8) != 0) std::abort();
  }
  std::string asUtf8;
  convert.TextToUTF8String(text, asUtf8);

  unsigned char pascal[256];
  std::memset(pascal, 0xAA, sizeof pascal);
  if (convert.UTF8StringToPascalText(text, pascal) == 0) {
    std::string fromPascal;
    convert.PascalTextToUTF8String(pascal, fromPascal);
  }

  std::u16string utf16;
  if (convert.UTF8StringToCFString(text, &utf16) == 0 && isValidUtf8(text)) {
    std::string again;
    if (convert.CFStringToUTF8String(&utf16, again) != 0 || again != text) std::abort();
  }
  return 0;
}
