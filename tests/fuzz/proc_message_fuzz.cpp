// Any bytes as a line on the inter-process channel: a line that decodes is exactly one of
// the five messages, and encoding it gives the line back.
#include "platform/ProcChannel.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view line(reinterpret_cast<const char*>(data), size);
  const auto message = platform::decodeProcMessage(line);
  if (!message) return 0;
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (platform::encodeProcMessage(*message) != line) std::abort();
  return 0;
}
