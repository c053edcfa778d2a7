// The engine's owned narrow character string (UTF-8) and the path argument of the
// profile file functions.
#pragma once

#include <climits>

class VKRLib_String {
public:
  // Copies the first min(length, maxLen) characters of s; a null s gives the empty
  // string. The source is never read past maxLen characters.
  explicit VKRLib_String(const char* s = "", int maxLen = INT_MAX);
  VKRLib_String(const VKRLib_String& other);
  ~VKRLib_String();

  // Both assignments keep the buffer that was current before them alive until the
  // next assignment or the destruction, so a pointer to the text taken earlier
  // stays readable for one more step.
  VKRLib_String& operator=(const VKRLib_String& other);
  VKRLib_String& operator=(const char* s);

  // The first min(length, n) characters; a negative n gives the empty string.
  VKRLib_String Left(int n) const;

  char* m_buff = nullptr;
  char* m_buff_prev = nullptr;

private:
  void assignCopy(char* copy);
};

struct VKRLib_PathSpecA {
  VKRLib_PathSpecA() = default;
  explicit VKRLib_PathSpecA(const char* utf8Path) : m_strFilePath(utf8Path) {}

  VKRLib_String m_strFilePath;
};
