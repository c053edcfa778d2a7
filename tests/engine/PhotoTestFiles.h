// What the EXIF-reader and image-reader tests share: the two containers a photograph is
// written in, and one call that writes it into a test folder.
#pragma once

#include "TestPhotos.h"

#include <filesystem>
#include <string>

namespace photo_test {

enum class Container { Jpeg, Tiff };

inline const char* name(Container c)
{
    return c == Container::Jpeg ? "JPEG" : "TIFF";
}

// Writes the picture (as it is meant to be seen) to folder/file.jpg or .tif; false when
// that fails.
inline bool write(const std::filesystem::path& folder, const std::string& file, const vkr_test::RgbImage& picture,
                  const vkr_test::ExifSpec& spec, Container container, std::filesystem::path* path)
{
    *path = folder / (file + (container == Container::Jpeg ? ".jpg" : ".tif"));
    return container == Container::Jpeg ? vkr_test::writeJpeg(*path, picture.view(), spec)
                                        : vkr_test::writeTiff(*path, picture.view(), spec);
}

} // namespace photo_test
