// A full read of the setting name, the slot names and the slot data of a serial meter from
// the simulated meter over a pseudo-terminal, with the meter's reply delay fixed. The link's
// own cost is the time beyond (exchanges x delay); the serial read has no fixed pauses.
// Run:  bench_usb_link   (argument: the reply delay in microseconds; 0 shows the bare cost)
#include <stdlib.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>

#include "HIDDriver.h"
#include "MeterSimulator.h"
#include "deviceDataStream.h"
#include "platform/HidManager.h"
#include "usbSerialDriver.h"

namespace {

// The meter's reply delay in microseconds is the benchmark's argument.
void BM_SerialFullRead(benchmark::State& state) {
  const std::chrono::duration<double> kReplyDelay{static_cast<double>(state.range(0)) * 1e-6};
  std::string pattern = (std::filesystem::temp_directory_path() / "vkr-bench-XXXXXX").string();
  const std::filesystem::path folder = mkdtemp(pattern.data());
  {
    metersim::Meter meter(metersim::makeMeterState(2));
    metersim::SerialPort port(meter, folder / "cu.BRIVANT_Lightmeter-1");
    platform::InProcessHidManager hidManager;
    usbSerialDriver serial;  // the link's own time-outs
    HIDDriver hid(hidManager);
    deviceDataStream::Options options;
    options.deviceFolder = folder;
    deviceDataStream stream(serial, hid, options);
    std::uint64_t count = 0;
    if (!stream.deviseOpenCheck(&count) || !stream.deviseOpen()) {
      state.SkipWithError("no link to the simulated meter");
      return;
    }
    meter.setReplyDelay(kReplyDelay);

    std::size_t commands = 0;
    double overheadSum = 0;
    double perCommandSum = 0;
    double linkOverheadSum = 0;
    for (auto _ : state) {
      const std::size_t before = meter.transcript().size();
      const auto spentBefore = meter.delaySpent();
      const auto start = std::chrono::steady_clock::now();
      std::string name;
      std::vector<std::uint8_t> data;
      bool ok = stream.getBStruct(name);
      for (int slot = 1; ok && slot <= 3; ++slot) ok = stream.getCStructCameraName(name, slot);
      for (int slot = 1; ok && slot <= 3; ++slot) ok = stream.getCStructCameraData(data, slot);
      const double elapsed =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      if (!ok) {
        state.SkipWithError("read failed");
        break;
      }
      commands = meter.transcript().size() - before;
      const double floor = static_cast<double>(commands) * kReplyDelay.count();
      overheadSum += floor > 0 ? (elapsed - floor) / floor : 0.0;
      const double spent = (meter.delaySpent() - spentBefore).count();
      linkOverheadSum += spent > 0 ? (elapsed - spent) / spent : 0.0;
      perCommandSum += elapsed / static_cast<double>(commands);
      state.SetIterationTime(elapsed);
    }
    state.counters["commands"] = static_cast<double>(commands);
    state.counters["overhead_ratio"] = overheadSum / static_cast<double>(state.iterations());
    // The same against the delay the simulator really waited (its sleeps overshoot).
    state.counters["link_overhead_ratio"] =
        linkOverheadSum / static_cast<double>(state.iterations());
    state.counters["us_per_command"] =
        1e6 * perCommandSum / static_cast<double>(state.iterations());
    stream.deviseClose();
  }
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}
BENCHMARK(BM_SerialFullRead)
    ->Arg(0)
    ->Arg(2000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
