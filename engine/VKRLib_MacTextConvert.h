// Conversions between UTF-8, UTF-16 file names, the engine's 8-bit script text and
// length-prefixed (Pascal) strings.
#pragma once

#include <cstdint>
#include <string>

// A file name as the file-system layer keeps it: a count of UTF-16 units, then the units.
struct HFSUniStr255 {
  std::uint16_t length = 0;
  std::uint16_t unicode[255] = {};
};

// Status of a conversion that met a byte sequence which is not valid in its source
// encoding; the offending sequence is replaced and the rest is still converted.
inline constexpr int VKRLIB_TEXT_MALFORMED_INPUT = -1;
// Status of a conversion asked to read from nothing.
inline constexpr int VKRLIB_TEXT_NO_INPUT = 1;

// The 8-bit "script text" encoding of this engine is ISO 8859-1 (Latin-1). It is fixed
// here rather than taken from the process locale, so that no engine result depends on
// the environment. Characters it cannot hold are written as this byte.
inline constexpr unsigned char VKRLIB_SCRIPT_SUBSTITUTE = '?';

class VKRLib_MacTextConvert {
public:
  VKRLib_MacTextConvert();
  ~VKRLib_MacTextConvert();
  VKRLib_MacTextConvert(const VKRLib_MacTextConvert&) = delete;
  VKRLib_MacTextConvert& operator=(const VKRLib_MacTextConvert&) = delete;

  // The conversions are table-driven and need no conversion objects; both answer 0.
  int Initialize();
  int Finalize();

  int HFSUniStr255ToUTF8String(const HFSUniStr255& name, std::string& out) const;
  // At most 255 UTF-16 units are kept; a longer name is cut at a character boundary.
  void UTF8StringToHFSUniStr255(const std::string& in, HFSUniStr255& name) const;
  int HFSUniStr255ToText(const HFSUniStr255& name, std::string& out) const;
  void PascalTextToHFSUniStr255(const unsigned char* text, HFSUniStr255& name) const;
  int PascalTextToUTF8String(const unsigned char* text, std::string& out) const;
  int TextToUTF8String(const std::string& in, std::string& out) const;
  int TextToUTF8String(std::string& inOut) const;
  int UTF8StringToText(const std::string& in, std::string& out) const;
  int UTF8StringToText(std::string& inOut) const;
  // At most 255 bytes; on failure the length byte is 0. `out` must hold 256 bytes.
  int UTF8StringToPascalText(const std::string& in, unsigned char* out) const;
  // The platform string of this engine is a UTF-16 string.
  int CFStringToUTF8String(const std::u16string* in, std::string& out) const;
  int UTF8StringToCFString(const std::string& in, std::u16string* out) const;

  std::int16_t GetSystemScript() const { return m_script; }
  std::int16_t GetSystemRegion() const { return m_region; }

private:
  // Identifiers of the fixed script and region above; the values are ours.
  std::int16_t m_script = 0;
  std::int16_t m_region = 0;
};
