// The engine takes photograph paths as wide strings (32-bit characters, one Unicode code
// point each) and opens files by their UTF-8 bytes. These are the two conversions.
#pragma once

#include <string>

namespace VKRLib_WideString {

// The UTF-8 bytes of a wide string; false (and utf8 emptied) when the string holds a
// value that is no Unicode character (a surrogate, or above 0x10FFFF).
bool getstring(const std::wstring& wide, std::string* utf8);
// The wide string of UTF-8 bytes, up to the first NUL; false (and wide emptied) when
// the bytes are not valid UTF-8.
bool stringWithstring(const std::string& utf8, std::wstring* wide);

}  // namespace VKRLib_WideString
