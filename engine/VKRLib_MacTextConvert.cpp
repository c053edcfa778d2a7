/*
 * Converts names and text between UTF-8, UTF-16 and a single-byte script text based on Latin-1.
 * Conversions decode the input to code points and encode those for the target, so the checks for
 * malformed input sit in the two decoders. Script text is decomposed into base letter and mark on
 * the way in and composed again on the way out; UTF-8 and UTF-16 pass to each other without such a
 * change. The class keeps no state, so a temporary converter serves as well as a lasting one.
 */
#include "VKRLib_MacTextConvert.h"

#include <cstring>
#include <vector>

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes UTF-8 into code points; overlong forms, surrogates, values above U+10FFFF and
// cut-off sequences become U+FFFD and make the result false.
bool DecodeUTF8(const std::string& in, std::vector<char32_t>& out) {
  bool clean = true;
  const auto* s = reinterpret_cast<const unsigned char*>(in.data());
  const std::size_t n = in.size();
  std::size_t i = 0;
  while (i < n) {
    const unsigned char b = s[i];
    if (b < 0x80) {
      out.push_back(b);
      ++i;
      continue;
    }
    // The lead byte gives the number of continuation bytes, its own payload bits, and the smallest
    // value that needs this length. A result below `minimum` is an overlong form: C0 80 gives 0,
    // below 0x80, and is replaced.
    int extra = 0;
    char32_t cp = 0;
    char32_t minimum = 0;
    if ((b & 0xE0) == 0xC0) {
      extra = 1, cp = b & 0x1F, minimum = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
      extra = 2, cp = b & 0x0F, minimum = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
      extra = 3, cp = b & 0x07, minimum = 0x10000;
    } else {
      // A stray continuation byte or a lead byte from 0xF8 up is replaced alone, and decoding
      // resumes at the next byte.
      out.push_back(kReplacement);
      clean = false;
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    int got = 0;
    // Stops at the first byte that is no continuation, which is then decoded in its own right: E2
    // 82 41 gives one U+FFFD and then "A".
    while (got < extra && j < n && (s[j] & 0xC0) == 0x80) {
      cp = (cp << 6) | (s[j] & 0x3F);
      ++j;
      ++got;
    }
    if (got < extra || cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      out.push_back(kReplacement);
      clean = false;
    } else {
      out.push_back(cp);
    }
    i = j;
  }
  return clean;
}

// Expects a valid code point, as the decoders deliver. 0x20AC takes the three-byte branch: 0xE0 |
// 2, 0x80 | 2 and 0x80 | 0x2C give E2 82 AC.
void EncodeUTF8(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Decodes UTF-16 units; an unpaired surrogate becomes U+FFFD and makes the result false.
bool DecodeUTF16(const char16_t* units, std::size_t n, std::vector<char32_t>& out) {
  bool clean = true;
  for (std::size_t i = 0; i < n; ++i) {
    const char32_t u = units[i];
    // The pair is tested first, so a surrogate that reaches the next branch has no partner. The i
    // + 1 < n test keeps a high surrogate at the end from reading past the units.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF) {
      out.push_back(0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00));
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      out.push_back(kReplacement);
      clean = false;
    } else {
      out.push_back(u);
    }
  }
  return clean;
}

std::vector<char32_t> NameUnits(const HFSUniStr255& name, bool& clean) {
  std::vector<char32_t> cps;
  char16_t units[255];
  // The length field can hold more than the array does, so it is capped before the units are read.
  const std::size_t n = name.length > 255 ? 255 : name.length;
  for (std::size_t i = 0; i < n; ++i) units[i] = name.unicode[i];
  clean = DecodeUTF16(units, n, cps);
  return cps;
}

// A code point from 0x10000 up becomes two units: 0x1F600 less 0x10000 is 0xF600, whose upper bits
// 0x3D give D83D and lower ten bits 0x200 give DE00.
std::u16string ToUTF16(const std::vector<char32_t>& cps) {
  std::u16string out;
  out.reserve(cps.size());
  for (char32_t cp : cps) {
    if (cp >= 0x10000) {
      out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

// Fills a name with at most 255 units, never splitting a surrogate pair.
void StoreName(const std::vector<char32_t>& cps, HFSUniStr255& name) {
  const std::u16string units = ToUTF16(cps);
  std::size_t len = units.size() > 255 ? 255 : units.size();
  // With 254 single units and one pair there are 256 units; the cut at 255 would end on the high
  // surrogate, so 254 are kept. A name that fits is not shortened.
  if (len > 0 && len < units.size() && units[len - 1] >= 0xD800 && units[len - 1] <= 0xDBFF) --len;
  for (std::size_t i = 0; i < len; ++i) name.unicode[i] = units[i];
  name.length = static_cast<std::uint16_t>(len);
}

// Canonical decomposition of the Latin-1 letters 0xC0 to 0xDF (capitals); the small
// letters 0xE0 to 0xFF are the same with the base letter in lower case. 0 = none.
struct Decomposition {
  char base;
  char16_t mark;
};
constexpr Decomposition kLatin1Capitals[32] = {
    {'A', 0x300}, {'A', 0x301}, {'A', 0x302}, {'A', 0x303}, {'A', 0x308}, {'A', 0x30A},
    {0, 0},       {'C', 0x327}, {'E', 0x300}, {'E', 0x301}, {'E', 0x302}, {'E', 0x308},
    {'I', 0x300}, {'I', 0x301}, {'I', 0x302}, {'I', 0x308}, {0, 0},       {'N', 0x303},
    {'O', 0x300}, {'O', 0x301}, {'O', 0x302}, {'O', 0x303}, {'O', 0x308}, {0, 0},
    {0, 0},       {'U', 0x300}, {'U', 0x301}, {'U', 0x302}, {'U', 0x308}, {'Y', 0x301},
    {0, 0},       {0, 0},
};

// 0xE9 lies 0x29 above 0xC0; masked with 0x1F it is entry 9, {'E', 0x301}, and the base is lowered
// to 'e'. A base of 0 tells the caller to keep the byte whole.
Decomposition Decompose(unsigned char byte) {
  if (byte < 0xC0) return {0, 0};
  // Needs its own case: the mask would lead to the entry for 0xDF, which has no decomposition.
  if (byte == 0xFF) return {'y', 0x308};
  if (byte == 0xF7) return {0, 0};  // the division sign has no small form
  Decomposition d = kLatin1Capitals[(byte - 0xC0) & 0x1F];
  if (byte >= 0xE0 && d.base != 0) d.base = static_cast<char>(d.base + ('a' - 'A'));
  return d;
}

// The Latin-1 byte that a base letter followed by a combining mark composes to, or 0.
unsigned char Compose(char32_t base, char32_t mark) {
  // Searching through Decompose keeps both directions on one table, so a change there applies to
  // composing as well. 'e' with 0x301 finds 0xE9.
  for (int byte = 0xC0; byte <= 0xFF; ++byte) {
    const Decomposition d = Decompose(static_cast<unsigned char>(byte));
    if (d.base != 0 && static_cast<char32_t>(d.base) == base && d.mark == mark) {
      return static_cast<unsigned char>(byte);
    }
  }
  return 0;
}

// Code points to script text: composed where Latin-1 has the letter, the substitute
// byte for anything Latin-1 cannot hold.
std::string ToScript(const std::vector<char32_t>& cps) {
  std::string out;
  out.reserve(cps.size());
  for (std::size_t i = 0; i < cps.size(); ++i) {
    const char32_t cp = cps[i];
    // The bases in the table are ASCII letters, so other code points skip the search. On a match
    // the mark is consumed along with its base.
    if (i + 1 < cps.size() && cp < 0x80) {
      if (unsigned char composed = Compose(cp, cps[i + 1])) {
        out.push_back(static_cast<char>(composed));
        ++i;
        continue;
      }
    }
    // A mark that did not compose gets a substitute of its own: 'x' with 0x301 becomes 'x' and the
    // substitute byte. A letter that arrives composed, such as 0xE9, is kept as that byte.
    out.push_back(static_cast<char>(cp <= 0xFF ? cp : VKRLIB_SCRIPT_SUBSTITUTE));
  }
  return out;
}

// Script text to code points in decomposed form.
std::vector<char32_t> FromScript(const unsigned char* text, std::size_t n) {
  std::vector<char32_t> cps;
  cps.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const Decomposition d = Decompose(text[i]);
    if (d.base != 0) {
      cps.push_back(static_cast<unsigned char>(d.base));
      cps.push_back(d.mark);
    } else {
      cps.push_back(text[i]);
    }
  }
  return cps;
}

std::string ToUTF8(const std::vector<char32_t>& cps) {
  std::string out;
  out.reserve(cps.size());
  for (char32_t cp : cps) EncodeUTF8(cp, out);
  return out;
}

}  // namespace

VKRLib_MacTextConvert::VKRLib_MacTextConvert() {
  Initialize();
}

VKRLib_MacTextConvert::~VKRLib_MacTextConvert() {
  Finalize();
}

// There is nothing to set up or release, so this and Finalize always succeed.
int VKRLib_MacTextConvert::Initialize() {
  return 0;
}

int VKRLib_MacTextConvert::Finalize() {
  return 0;
}

// `out` is filled even for a malformed name, with U+FFFD in place of each unpaired surrogate; the
// status is what tells the caller of the loss.
int VKRLib_MacTextConvert::HFSUniStr255ToUTF8String(const HFSUniStr255& name,
                                                    std::string& out) const {
  bool clean = true;
  out = ToUTF8(NameUnits(name, clean));
  return clean ? 0 : VKRLIB_TEXT_MALFORMED_INPUT;
}

// Gives no sign of loss: malformed bytes become U+FFFD and a long name is cut. A caller that needs
// the exact name must convert back and compare.
void VKRLib_MacTextConvert::UTF8StringToHFSUniStr255(const std::string& in,
                                                     HFSUniStr255& name) const {
  std::vector<char32_t> cps;
  DecodeUTF8(in, cps);
  StoreName(cps, name);
}

int VKRLib_MacTextConvert::HFSUniStr255ToText(const HFSUniStr255& name, std::string& out) const {
  bool clean = true;
  out = ToScript(NameUnits(name, clean));
  return clean ? 0 : VKRLIB_TEXT_MALFORMED_INPUT;
}

// The first byte is the length and the text follows it, so at least that many bytes must be
// readable after it. Decomposition can raise 255 bytes to 510 units, which StoreName then cuts.
// Null gives an empty name.
void VKRLib_MacTextConvert::PascalTextToHFSUniStr255(const unsigned char* text,
                                                     HFSUniStr255& name) const {
  if (text == nullptr) {
    name.length = 0;
    return;
  }
  StoreName(FromScript(text + 1, text[0]), name);
}

int VKRLib_MacTextConvert::PascalTextToUTF8String(const unsigned char* text,
                                                  std::string& out) const {
  if (text == nullptr) return VKRLIB_TEXT_NO_INPUT;
  out = ToUTF8(FromScript(text + 1, text[0]));
  return 0;
}

int VKRLib_MacTextConvert::TextToUTF8String(const std::string& in, std::string& out) const {
  out = ToUTF8(FromScript(reinterpret_cast<const unsigned char*>(in.data()), in.size()));
  return 0;
}

int VKRLib_MacTextConvert::TextToUTF8String(std::string& inOut) const {
  // The source is copied because the result is written to the same string.
  const std::string in = inOut;
  return TextToUTF8String(in, inOut);
}

// Malformed input still gives text, though a replaced sequence ends up as the substitute byte,
// since U+FFFD is beyond Latin-1.
int VKRLib_MacTextConvert::UTF8StringToText(const std::string& in, std::string& out) const {
  std::vector<char32_t> cps;
  const bool clean = DecodeUTF8(in, cps);
  out = ToScript(cps);
  return clean ? 0 : VKRLIB_TEXT_MALFORMED_INPUT;
}

int VKRLib_MacTextConvert::UTF8StringToText(std::string& inOut) const {
  const std::string in = inOut;
  return UTF8StringToText(in, inOut);
}

// `out` needs room for 256 bytes: the length and up to 255 of text, with no terminator. Malformed
// input leaves an empty text instead of a partly substituted one.
int VKRLib_MacTextConvert::UTF8StringToPascalText(const std::string& in, unsigned char* out) const {
  if (out == nullptr) return VKRLIB_TEXT_NO_INPUT;
  std::string text;
  const int status = UTF8StringToText(in, text);
  if (status != 0) {
    out[0] = 0;
    return status;
  }
  // The length must fit one byte. Script text has one byte per character, so the cut cannot split
  // one.
  const std::size_t n = text.size() > 255 ? 255 : text.size();
  out[0] = static_cast<unsigned char>(n);
  std::memcpy(out + 1, text.data(), n);
  return 0;
}

// An unpaired surrogate refuses the whole conversion and leaves `out` untouched, unlike the name
// conversions, which substitute and still deliver.
int VKRLib_MacTextConvert::CFStringToUTF8String(const std::u16string* in, std::string& out) const {
  if (in == nullptr) return VKRLIB_TEXT_NO_INPUT;
  std::vector<char32_t> cps;
  if (!DecodeUTF16(in->data(), in->size(), cps)) return VKRLIB_TEXT_NO_INPUT;
  out = ToUTF8(cps);
  return 0;
}

// Malformed UTF-8 is no failure here: it arrives as U+FFFD with status 0. The length is not
// limited, as no fixed-size name is involved.
int VKRLib_MacTextConvert::UTF8StringToCFString(const std::string& in, std::u16string* out) const {
  if (out == nullptr) return VKRLIB_TEXT_NO_INPUT;
  std::vector<char32_t> cps;
  DecodeUTF8(in, cps);
  *out = ToUTF16(cps);
  return 0;
}
