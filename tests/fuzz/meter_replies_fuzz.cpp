// Any bytes as what a meter answers: a scripted meter on the in-process HID link or on a
// pseudo-terminal answers each command from the input (see ScriptedLink.h), in virtual time,
// and the command layer identifies the meter and reads its version, names, a slot and its
// settings with Velmora's own time-outs. Replies cut short, too long, late, unasked for, of
// the wrong letter or report ID, or of garbage end as failed reads, never as reads past a
// buffer; whatever came before, the commands sent are well-formed; every read ends within
// its time limits; and a meter ID read is one the meter sent.
//
// Input: byte 0 chooses the link (bit 0: serial), the model the image claims (bits 1-2) and
// the input report size the HID meter announces (bits 3-4); the rest is the script.
#include "../USB/LinkRig.h"
#include "ScriptedLink.h"
#include "deviceDataStream.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

// No read of the command layer may take longer, whatever the meter does: the longest is the
// commit, 30 s of polls, and a late reply's grace before each command.
constexpr auto kLongestRead = std::chrono::minutes(5);

// What the whole run keeps: none of it holds anything of an input once the input is done.
struct Bench {
  Bench() : folder("vkr-replies-fuzz") {}
  scripted::OneProcessor processor;
  scripted::Clock clock;
  fuzz_support::RunFolder folder;
  scripted::SerialLine line;
};

// The program's side of one input, with its own timing: in virtual time waiting costs
// nothing. Made afresh for every input, so that no input leaves anything to the next.
struct Link {
  explicit Link(const std::filesystem::path& dev)
      : hid(hidManager, HIDDriver::Timing{}), stream(serial, hid, options(dev)) {
    stream.setMediaData(&image);
    stream.setProgressInstances(&progress);
  }
  static deviceDataStream::Options options(const std::filesystem::path& dev) {
    deviceDataStream::Options o;
    o.deviceFolder = dev;
    return o;
  }
  platform::InProcessHidManager hidManager;
  usbSerialDriver serial{scripted::serialTiming()};
  HIDDriver hid;
  linkrig::FakeMeterImage image;
  linkrig::RecordingProgress progress;
  deviceDataStream stream;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Bench bench;
  if (size == 0) return 0;
  const bool serial = data[0] & 1;
  static const std::int32_t kModelTypes[] = {0, 1, 2, 3};
  static const std::uint32_t kInputReportSizes[] = {64, 65, 256, 4096};
  bench.processor.hold();
  bench.clock.reset();
  // Made per input: one kept after its input looks like a leak, and the fuzzer scans the heap.
  scripted::Script script;
  script.set(data + 1, size - 1);
  Link link(bench.folder.path());
  link.image.modelType = kModelTypes[(data[0] >> 1) & 3];
  link.image.setFirmWareVersion("17");
  auto properties = metersim::HidEndpoint::meterProperties();
  properties.maxInputReportSize = kInputReportSizes[(data[0] >> 3) & 3];
  scripted::Meter meter(serial, bench.line, bench.folder.path() / linkrig::kLinkName, link.serial,
                        link.hidManager, link.hid, bench.clock, script, properties);
  auto timed = [&](auto step) { return scripted::timed(bench.clock, kLongestRead, step); };
  std::uint64_t count = 0;
  std::string text;
  std::vector<std::uint8_t> bytes;
  std::uint8_t buffer[1340 + 64] = {};
  auto& s = link.stream;
  if (s.deviseOpenCheck(&count) && timed([&] { return s.deviseOpen(); })) {
    // Each read goes on whatever the one before answered, while replies are left.
    auto more = [&] { return !script.exhausted(); };
    if (timed([&] { return s.getMeterID(text); })) {
      // Four characters of what the meter sent, in the order sent.
      if (text.size() != 4 || meter->delivered().find(text) == std::string::npos) std::abort();
    }
    if (more()) timed([&] { return s.getVersion(text); });
    if (more()) timed([&] { return s.getBStruct(text); });
    if (more()) timed([&] { return s.getCStructCameraName(text, 1); });
    if (more()) timed([&] { return s.getCStructCameraData(bytes, 1); });
    if (more()) timed([&] { return s.sendProfileSettingGetProfileData("W00101", buffer); });
    if (more()) timed([&] { return s.getCustomSetting(bytes); });
    if (more()) timed([&] { return s.getUserSetting(bytes); });
    if (more()) timed([&] { return s.saveUpdate(); });
  }
  s.deviseClose();
  return 0;
}
