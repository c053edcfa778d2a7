// What the EXIF-reader and image-reader tests share: the two containers a photograph is
// written in, and one call that writes it into a test folder.
#pragma once

#include "TestPhotos.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <type_traits>

namespace photo_test {

enum class Container { Jpeg, Tiff };

inline const char* name(Container c) {
  return c == Container::Jpeg ? "JPEG" : "TIFF";
}

// Writes the picture (as it is meant to be seen) to folder/file.jpg or .tif; false when
// that fails.
inline bool write(const std::filesystem::path& folder, const std::string& file,
                  const vkr_test::RgbImage& picture, const vkr_test::ExifSpec& spec,
                  Container container, std::filesystem::path* path) {
  *path = folder / (file + (container == Container::Jpeg ? ".jpg" : ".tif"));
  return container == Container::Jpeg ? vkr_test::writeJpeg(*path, picture.view(), spec)
                                      : vkr_test::writeTiff(*path, picture.view(), spec);
}

// Makes a FIFO at path and runs read on another thread: the answer, or nothing when the
// read was still waiting after a generous bound. A read stuck in the FIFO's open is let go
// by opening it for writing, so the test ends either way.
template <typename Read>
std::optional<std::invoke_result_t<Read>> readFromFifo(const std::filesystem::path& path,
                                                       Read read) {
  if (mkfifo(path.c_str(), 0600) != 0) return std::nullopt;
  auto answer = std::async(std::launch::async, read);
  if (answer.wait_for(std::chrono::seconds(30)) == std::future_status::ready) return answer.get();
  const int writer = ::open(path.c_str(), O_WRONLY);
  if (writer >= 0) ::close(writer);
  answer.wait();
  return std::nullopt;
}

}  // namespace photo_test
