// Feeds arbitrary bytes to the image reader as a photograph file, once at full size with
// planes and exposure data and once fitted into the thumbnail box. A read that succeeds
// must give a bitmap of its stated size whose every pixel can be read.
#include "MemoryFileInput.h"
#include "VKRLib_Image.h"
#include "VKRLib_WideString.h"

#include <cstdlib>

namespace {

void check(VKRLib_Image& image, bool planesWanted) {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  image.GetWidth(&width);
  image.GetHeight(&height);
  void* bitmap = nullptr;
  if (width == 0 || height == 0 || image.GetNSImage(&bitmap) != 0) std::abort();
  const auto* b = static_cast<const VKRLib_Bitmap*>(bitmap);
  if (b->width != width || b->height != height) std::abort();
  unsigned char** planes = nullptr;
  if ((image.GetPixels(planes) == 0) != planesWanted) std::abort();
  const std::size_t last = static_cast<std::size_t>(width) * height - 1;
  unsigned sum = b->plane(0)[0] + b->plane(1)[last] + b->plane(2)[last / 2];
  const auto line = image.GetLine(static_cast<int>(width) + 2, {-1, static_cast<int>(height) - 1});
  sum += line[0][0] + line[2][width];
  (void)sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static MemoryFileInput input;
  const std::string& path = input.fill(data, size);
  std::wstring widePath;
  if (!VKRLib_WideString::stringWithstring(path, &widePath)) std::abort();
  VKRLib_Image image;
  image.Init();
  VKRLib_Rect rect;
  double scale = 0;
  if (image.Read(widePath, VKRLIB_IMAGE_READ_PLANES | VKRLIB_IMAGE_READ_EXIF, 0, 0, nullptr,
                 nullptr) == 0)
    check(image, true);
  if (image.Read(widePath, VKRLIB_IMAGE_READ_FIT, 120, 100, &rect, &scale) == 0)
    check(image, false);
  return 0;
}
