// Puts the meter's access-rule installer into an install folder, as the suite's installation
// leaves it for Velmora's next start:
//   velmora-driver-installer INSTALL_FOLDER
#include <cstdio>

#include "meterflows/DriverHousekeeping.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s INSTALL_FOLDER\n", argv[0]);
    return 2;
  }
  if (!app::DriverHousekeeping::writeInstaller(argv[1])) {
    std::fprintf(stderr, "%s: cannot write the installer into %s\n", argv[0], argv[1]);
    return 1;
  }
  return 0;
}
