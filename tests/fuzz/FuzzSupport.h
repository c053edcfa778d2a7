// What the fuzz targets share: a folder of their own for the whole run, and an alert that
// answers every question at once.
#pragma once

#include "platform/Alert.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <stdlib.h>

namespace fuzz_support {

// A new folder, memory-backed where there is one, removed at the end of the run.
class RunFolder {
public:
  explicit RunFolder(const char* prefix) {
    for (const char* base : {"/dev/shm", "/tmp"}) {
      std::string pattern = std::string(base) + "/" + prefix + "-XXXXXX";
      if (::mkdtemp(pattern.data()) != nullptr) {
        _path = pattern;
        return;
      }
    }
    std::abort();
  }
  ~RunFolder() {
    std::error_code ec;
    std::filesystem::remove_all(_path, ec);
  }
  RunFolder(const RunFolder&) = delete;
  RunFolder& operator=(const RunFolder&) = delete;
  const std::filesystem::path& path() const { return _path; }

private:
  std::filesystem::path _path;
};

// Installed once for the run, so that a refused input never waits for a user.
inline void installQuietAlert() {
  class QuietAlert final : public platform::Alert {
  public:
    int show(const platform::AlertRequest&) override { return 0; }
  };
  static QuietAlert quiet;
  static const bool installed = (platform::Alert::install(&quiet), true);
  (void)installed;
}

}  // namespace fuzz_support
