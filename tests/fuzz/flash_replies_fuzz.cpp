// Any bytes as what a meter answers Velflash: a scripted meter (see ScriptedLink.h), in
// virtual time with Velflash's own time-outs and pauses, answers the meter check, the
// identification and version reads and then one firmware write: erase, program mode, data
// lines, the echo line and the completion. Whatever it answers, every step ends within its
// limits, the commands sent are well-formed, a write answers YES only with no error kept
// and after every line of the file reached the meter in order, and NO always with the
// error that says why.
//
// Input: byte 0 chooses the link (bit 0: serial) and the writer (bits 1-3: the Q-612 and
// Q-314 main firmware, the three radio parts, the end alone; 6 and 7 identify only); the
// rest is the script.
#include "../USB/LinkRig.h"
#include "FuzzSupport.h"
#include "ScriptedLink.h"
#include "deviceDataStream.h"
#include "flasher/FlashClock.h"
#include "flasher/Q612FWDownloader.h"
#include "platform/Alert.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Far beyond the longest write: every line's time-out and the erase's thousand polls.
constexpr auto kLongestStep = std::chrono::hours(1);

// Velflash's pauses on the link's own clock.
class LinkTime final : public flasher::Clock {
public:
  flasher::Seconds now() const override { return LinkClock::current().now().time_since_epoch(); }
  void sleep(double seconds) override {
    if (seconds > 0)
      LinkClock::current().sleepFor(LinkClock::span(std::chrono::duration<double>(seconds)));
  }
};

struct Writer {
  const char* program;  // its program-mode line
  bool (flasher::Q612FWDownloader::*write)(const std::string&);
};
constexpr Writer kWriters[] = {
    {"P0000F", &flasher::Q612FWDownloader::downloadFirmwareForQ612},
    {"P0000F", &flasher::Q612FWDownloader::downloadFirmwareForQ314},
    {"P0001F", &flasher::Q612FWDownloader::downloadFirmwareForQ314DR_RFApp},
    {"P0003F", &flasher::Q612FWDownloader::downloadFirmwareForQ314DR_RFLoader},
    {"P0001F", &flasher::Q612FWDownloader::downloadFirmwareForQ314DR_RFLoaderUpdater},
};

std::vector<std::string> fileLines(const char* program) {
  return {"Q00001", program, "S1100000ABCDEF", "S1100100123456", "Q12340", "Q000F1"};
}

class QuietAlert final : public platform::Alert {
public:
  int show(const platform::AlertRequest&) override { return 0; }
};

// What the whole run keeps: the firmware files, and nothing of an input once it is done.
struct Bench {
  Bench() : folder("vkr-flash-fuzz") {
    for (std::size_t i = 0; i < std::size(kWriters); ++i) {
      files.push_back((folder.path() / ("part" + std::to_string(i) + ".dlf")).string());
      std::ofstream out(files.back(), std::ios::binary);
      for (const auto& line : fileLines(kWriters[i].program)) out << line << "\r\n";
    }
  }
  scripted::OneProcessor processor;
  scripted::Clock clock;
  fuzz_support::RunFolder folder;
  scripted::SerialLine line;
  std::vector<std::string> files;
};

// Velflash's side of one input, made afresh for every input.
struct Velflash {
  explicit Velflash(const std::filesystem::path& dev)
      : hid(hidManager, HIDDriver::Timing{std::chrono::duration<double>(10.0),
                                          std::chrono::duration<double>(1.0)}),
        stream(serial, hid, options(dev)),
        downloader(stream, time, alert) {}
  static deviceDataStream::Options options(const std::filesystem::path& dev) {
    deviceDataStream::Options o;
    o.deviceFolder = dev;
    return o;
  }
  LinkTime time;
  QuietAlert alert;
  platform::InProcessHidManager hidManager;
  usbSerialDriver serial{scripted::serialTiming()};
  HIDDriver hid;
  deviceDataStream stream;
  flasher::Q612FWDownloader downloader;
};

// The lines are among the commands in their order.
bool inOrder(const std::vector<std::string>& lines, const std::vector<std::string>& commands) {
  std::size_t at = 0;
  for (const auto& c : commands)
    if (at < lines.size() && c == lines[at]) ++at;
  return at == lines.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Bench bench;
  if (size == 0) return 0;
  const bool serial = data[0] & 1;
  const unsigned writer = (data[0] >> 1) & 7;
  bench.processor.hold();
  bench.clock.reset();
  // Made per input: one kept after its input looks like a leak, and the fuzzer scans the heap.
  scripted::Script script;
  script.set(data + 1, size - 1);
  Velflash v(bench.folder.path());
  scripted::Meter meter(serial, bench.line, bench.folder.path() / linkrig::kLinkName, v.serial,
                        v.hidManager, v.hid, bench.clock, script,
                        metersim::HidEndpoint::meterProperties());
  auto timed = [&](auto step) { return scripted::timed(bench.clock, kLongestStep, step); };
  auto& d = v.downloader;
  if (timed([&] { return d.driverCheck(); })) {
    std::string model, version, rfClass, rfRelease;
    if (timed([&] { return d.getCurrentVersion(model, version, rfClass, rfRelease); })) {
      static const std::set<std::int32_t> kMeterIDs = {-1, 2, 3, 10, 11, 12, 13, 20};
      const std::int32_t id = d.getConnectionMeterID();
      if (!kMeterIDs.count(id)) std::abort();
      if (id != -1 && model != flasher::Q612FWDownloader::modelNameOf(id)) std::abort();
      if (d.hasRadioPart() && !script.exhausted())
        timed([&] { return d.getCurrentRFVersion_NoChange(model, version, rfClass, rfRelease); });
    }
  }
  if (writer < std::size(kWriters)) {
    const std::size_t before = meter->transcript().size();
    const bool ok = timed([&] { return (d.*kWriters[writer].write)(bench.files[writer]); });
    if (ok != !d.getLastError()) std::abort();
    if (ok) {
      const auto all = meter->transcript();
      if (!inOrder(fileLines(kWriters[writer].program),
                   std::vector<std::string>(all.begin() + before, all.end())))
        std::abort();
    }
    if (d.progressValue() < 0 || d.progressValue() > 1000) std::abort();
  } else if (writer == std::size(kWriters)) {
    const bool ok = timed([&] { return d.OnlyShutDown(); });
    if (ok != !d.getLastError()) std::abort();
  }
  d.driverClose();
  v.stream.deviseClose();
  return 0;
}
