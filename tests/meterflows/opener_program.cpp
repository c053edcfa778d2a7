// Stands in for the package opener in the housekeeping tests: records its arguments, writes
// as much output as asked on both of its output streams, and ends with the status asked.
//   VKR_OPENER_RECORD  file that gets one line per argument (appended)
//   VKR_OPENER_FLOOD   bytes to write to standard output and to standard error
//   VKR_OPENER_STATUS  exit status
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  if (const char* record = std::getenv("VKR_OPENER_RECORD")) {
    if (FILE* f = std::fopen(record, "a")) {
      for (int i = 0; i < argc; ++i) std::fprintf(f, "%s\n", argv[i]);
      std::fclose(f);
    }
  }
  if (const char* flood = std::getenv("VKR_OPENER_FLOOD")) {
    const std::string block(4096, 'x');
    for (long left = std::atol(flood); left > 0; left -= static_cast<long>(block.size())) {
      std::fwrite(block.data(), 1, block.size(), stdout);
      std::fwrite(block.data(), 1, block.size(), stderr);
    }
  }
  const char* status = std::getenv("VKR_OPENER_STATUS");
  return status ? std::atoi(status) : 0;
}
