// The bitmap's planes, made both by the reader and by the photograph decoders' module
// (VKRLib_DecodeModule.h), which has its own copy of this file.
#include "VKRLib_Image.h"

#include <algorithm>
#include <cstdlib>
#include <sys/mman.h>

namespace {

// A full-size picture's planes are large (three bytes per pixel); in huge pages their
// first touch costs a few dozen page faults instead of thousands.
constexpr std::size_t kHugePage = 2u * 1024 * 1024;

}  // namespace

bool VKRLib_Bitmap::Allocate(std::uint32_t w, std::uint32_t h) {
  m_block.reset();
  std::fill(std::begin(m_planes), std::end(m_planes), nullptr);
  width = 0;
  height = 0;
  const std::size_t plane = static_cast<std::size_t>(w) * h;
  if (plane == 0 || plane > kMaxImagePixels) return false;
  std::uint8_t* block = nullptr;
  if (plane * 3 >= 4 * kHugePage) {
    const std::size_t bytes = (plane * 3 + kHugePage - 1) / kHugePage * kHugePage;
    block = static_cast<std::uint8_t*>(std::aligned_alloc(kHugePage, bytes));
    if (block) madvise(block, bytes, MADV_HUGEPAGE);
  } else {
    block = static_cast<std::uint8_t*>(std::malloc(plane * 3));
  }
  if (!block) return false;
  m_block.reset(block);
  for (int c = 0; c < 3; ++c) m_planes[c] = block + plane * c;
  width = w;
  height = h;
  return true;
}

void VKRLib_Bitmap::Release::operator()(std::uint8_t* block) const {
  std::free(block);
}
