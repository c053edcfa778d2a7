/*
 * Gives the string its owned, NUL-terminated buffers. Construction, assignment and Left each build
 * a fresh copy through copyText, which turns null into an empty string. Assignment retires the
 * current buffer into m_buff_prev, and the destructor releases both.
 */
#include "VKRLib_String.h"

#include <cstring>

namespace {

char* copyText(const char* s, int maxLen) {
  const std::size_t limit = maxLen < 0 ? 0 : static_cast<std::size_t>(maxLen);
  const std::size_t n = s ? strnlen(s, limit) : 0;
  char* copy = new char[n + 1];
  if (n) std::memcpy(copy, s, n);
  copy[n] = '\0';
  return copy;
}

}  // namespace

VKRLib_String::VKRLib_String(const char* s, int maxLen) : m_buff(copyText(s, maxLen)) {}

VKRLib_String::VKRLib_String(const VKRLib_String& other)
    : m_buff(copyText(other.m_buff, INT_MAX)) {}

VKRLib_String::~VKRLib_String() {
  if (m_buff_prev != m_buff) delete[] m_buff_prev;
  delete[] m_buff;
}

void VKRLib_String::assignCopy(char* copy) {
  // Only the older buffer is freed: a string built as "a", then assigned "b" and "c", still holds
  // "b" while "a" is gone.
  if (m_buff && m_buff != m_buff_prev) {
    delete[] m_buff_prev;
    m_buff_prev = m_buff;
  }
  m_buff = copy;
}

VKRLib_String& VKRLib_String::operator=(const VKRLib_String& other) {
  // The copy is made first, so assigning a string to itself is safe.
  assignCopy(copyText(other.m_buff, INT_MAX));
  return *this;
}

VKRLib_String& VKRLib_String::operator=(const char* s) {
  assignCopy(copyText(s, INT_MAX));
  return *this;
}

VKRLib_String VKRLib_String::Left(int n) const {
  return VKRLib_String(m_buff, n < 0 ? 0 : n);
}
