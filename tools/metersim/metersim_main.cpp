// Serves one simulated meter on a pseudo-terminal until standard input closes:
//   metersim <link path, e.g. /tmp/dev/cu.BRIVANT_Lightmeter-1> [meter ID]
#include <charconv>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "MeterSimulator.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s LINK_PATH [METER_ID]\n", argv[0]);
    return 2;
  }
  int meterID = 11;
  if (argc > 2) {
    auto [p, ec] = std::from_chars(argv[2], argv[2] + std::strlen(argv[2]), meterID);
    if (ec != std::errc() || *p != '\0') {
      std::fprintf(stderr, "meter ID must be a number\n");
      return 2;
    }
  }
  metersim::Meter meter(metersim::makeMeterState(meterID));
  metersim::SerialPort port(meter, argv[1]);
  if (!port.plugged()) {
    std::fprintf(stderr, "no pseudo-terminal\n");
    return 1;
  }
  std::printf("meter %d on %s (%s); close standard input to stop\n", meterID, argv[1],
              port.terminalPath().c_str());
  std::fflush(stdout);
  std::string line;
  while (std::getline(std::cin, line)) {
  }
  return 0;
}
