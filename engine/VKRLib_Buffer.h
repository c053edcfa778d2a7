// The engine's owned array: the engine allocates it, the caller owns it.
#pragma once

#include <cstdint>
#include <new>
#include <utility>

template <class T>
class VKRLib_Buffer final {
public:
  VKRLib_Buffer() = default;
  VKRLib_Buffer(const VKRLib_Buffer&) = delete;
  VKRLib_Buffer& operator=(const VKRLib_Buffer&) = delete;
  VKRLib_Buffer(VKRLib_Buffer&& other) noexcept { swap(other); }
  VKRLib_Buffer& operator=(VKRLib_Buffer&& other) noexcept {
    if (this != &other) {
      VKRLib_Buffer tmp(std::move(other));
      swap(tmp);
    }
    return *this;
  }
  ~VKRLib_Buffer() {
    if (m_bOwn) DeleteFunc();
  }

  // Releases the contents; 0, or -1 when the buffer was already empty.
  virtual int DeleteFunc() {
    if (!m_pArray) return -1;
    // A cleared external slot means the array has been handed over to it.
    const bool handedOver = m_ppExternal && *m_ppExternal == nullptr;
    if (!handedOver) delete[] m_pArray;
    m_pArray = nullptr;
    m_nCount = 0;
    if (m_ppExternal) *m_ppExternal = nullptr;
    return 0;
  }

  // Replaces the contents by count new elements; null for a count below 1 or when
  // the allocation fails, the buffer then being empty.
  virtual T* NewFunc(int count, unsigned char own) {
    if (m_bOwn) DeleteFunc();
    if (count < 1) {
      m_pArray = nullptr;
      m_nCount = 0;
      m_bOwn = own;
      return nullptr;
    }
    T* array = new (std::nothrow) T[static_cast<std::size_t>(count)]();
    if (!array) {
      m_pArray = nullptr;
      m_nCount = 0;
      return nullptr;
    }
    m_pArray = array;
    m_nCount = count;
    m_bOwn = own;
    if (m_ppExternal) *m_ppExternal = m_pArray;
    return m_pArray;
  }

  T* m_pArray = nullptr;
  std::int32_t m_nCount = 0;
  std::uint8_t m_bOwn = 1;
  T** m_ppExternal = nullptr;

private:
  void swap(VKRLib_Buffer& o) noexcept {
    std::swap(m_pArray, o.m_pArray);
    std::swap(m_nCount, o.m_nCount);
    std::swap(m_bOwn, o.m_bOwn);
    std::swap(m_ppExternal, o.m_ppExternal);
  }
};
