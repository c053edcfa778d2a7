/*
 * Converts between 32-bit wide strings and UTF-8, refusing surrogates and values above 0x10FFFF in
 * both directions through isCharacter. Each function clears the caller's output first and builds
 * the result in a local string. That string is moved out only on success, so a failure never
 * leaves half-converted text.
 */
#include "VKRLib_WideString.h"

#include <cstdint>

static_assert(sizeof(wchar_t) == 4, "wide strings hold one Unicode code point per character");

namespace {

bool isCharacter(std::uint32_t cp) {
  return cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
}

}  // namespace

namespace VKRLib_WideString {

bool getstring(const std::wstring& wide, std::string* utf8) {
  if (!utf8) return false;
  utf8->clear();
  std::string out;
  out.reserve(wide.size());
  for (wchar_t ch : wide) {
    const auto cp = static_cast<std::uint32_t>(ch);
    if (!isCharacter(cp)) return false;
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      // Three bytes carry 4, 6 and 6 bits: 0x20AC becomes 0xE2 0x82 0xAC.
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  *utf8 = std::move(out);
  return true;
}

bool stringWithstring(const std::string& utf8, std::wstring* wide) {
  if (!wide) return false;
  wide->clear();
  std::wstring out;
  std::size_t i = 0;
  const std::size_t n = utf8.size();
  while (i < n && utf8[i] != '\0') {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    int extra;
    std::uint32_t cp;
    if (lead < 0x80) {
      extra = 0;
      cp = lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      extra = 1;
      cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      extra = 2;
      cp = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      extra = 3;
      cp = lead & 0x07;
    } else {
      return false;
    }
    // i is below n here, so the subtraction cannot wrap; a sequence cut off by the end is refused
    // before utf8[i + k] is read.
    if (n - i - 1 < static_cast<std::size_t>(extra)) return false;
    for (int k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(utf8[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (next & 0x3F);
    }
    // Overlong forms and surrogates are not valid UTF-8.
    static const std::uint32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
    // extra selects the smallest code point that needs that many continuation bytes: 0xE0 0x80
    // 0x80 decodes to 0, below 0x800, and is refused.
    if (cp < kSmallest[extra] || !isCharacter(cp)) return false;
    out += static_cast<wchar_t>(cp);
    i += 1 + extra;
  }
  *wide = std::move(out);
  return true;
}

}  // namespace VKRLib_WideString
