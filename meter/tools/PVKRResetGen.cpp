// Writes the three factory reset files into the folder named on the command line:
//   vkr_reset_filegen <folder>
#include "ResetFiles.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  std::error_code error;
  std::filesystem::create_directories(argv[1], error);
  for (int type = 1; type <= 3; ++type) {
    if (!reset_files::writeResetFile(argv[1], type)) {
      std::fprintf(stderr, "%s: cannot write the reset file of model type %d\n", argv[0], type);
      return 1;
    }
  }
  return 0;
}
