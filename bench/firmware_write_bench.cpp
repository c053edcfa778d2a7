// Writing a firmware line file of 500, 2,000 and 8,000 data lines into the simulated meter
// over a pseudo-terminal, with no reply delay and the protocol's fixed pauses taken in
// virtual time, paired in one run with a plain loop that sends the same lines over the same
// link, one exchange each, and checks nothing. The writer's own cost is its time beyond the
// pauses; "ratio_median" compares it with the loop's time, pair by pair (the goal: at most
// 1.2), and "write_us_per_line" shows that a line costs the same in a long file as in a
// short one.
// Run:  bench_firmware_write
#include <stdlib.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>
#include <filesystem>
#include <fstream>

#include "HIDDriver.h"
#include "MeterSimulator.h"
#include "deviceDataStream.h"
#include "flasher/FlashClock.h"
#include "flasher/Q612FWDownloader.h"
#include "platform/HidManager.h"
#include "platform/RecordingAlert.h"
#include "usbSerialDriver.h"

namespace {

// An S-record-like data line of 44 characters.
std::string dataLine(int i) {
  char text[64];
  std::snprintf(text, sizeof text, "S1%04X%036d", (i * 16) & 0xFFFF, i);
  return text;
}

void BM_FirmwareWriteVsPlainLoop(benchmark::State& state) {
  const int dataLines = static_cast<int>(state.range(0));
  std::string pattern = (std::filesystem::temp_directory_path() / "vkr-bench-XXXXXX").string();
  const std::filesystem::path folder = mkdtemp(pattern.data());
  const auto file = folder / "MW20BENCH.dlf";
  {
    std::ofstream out(file, std::ios::binary);
    out << "Q00001\r\nP0000F\r\n";
    for (int i = 0; i < dataLines; ++i) out << dataLine(i) << "\r\n";
    out << "Q000F1\r\n";
  }
  {
    metersim::Meter meter(metersim::makeMeterState(2));
    metersim::SerialPort port(meter, folder / "cu.BRIVANT_Lightmeter-1");
    platform::InProcessHidManager hidManager;
    usbSerialDriver serial;
    HIDDriver hid(hidManager);
    flasher::VirtualClock clock;
    deviceDataStream::Options options;
    options.deviceFolder = folder;
    options.pause = [&clock](const std::string&, double s) { clock.sleep(s); };
    deviceDataStream stream(serial, hid, options);
    platform::RecordingAlert alert;
    flasher::Q612FWDownloader writer(stream, clock, alert);
    std::vector<std::string> lines;
    if (!flasher::Q612FWDownloader::loadFormFile(file.string(), lines)) {
      state.SkipWithError("no line file");
      return;
    }
    lines.push_back("H00000");  // the writer's end command
    if (!writer.driverCheck()) {
      state.SkipWithError("no simulated meter");
      return;
    }
    double writeSum = 0, exchangeSum = 0, pausesSum = 0;
    // The machine is shared: each pair is timed back to back and the median pair counts.
    std::vector<double> ratios;
    for (auto _ : state) {
      const auto slept = clock.slept();
      auto start = std::chrono::steady_clock::now();
      const bool written = writer.downloadFirmwareForQ612(file.string());
      const double write =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      if (!written) {
        state.SkipWithError("write failed");
        break;
      }
      pausesSum += (clock.slept() - slept).count();
      // The same lines in a plain loop, on a link opened, checked and closed the same way:
      // the simulated meter answers them as it answered the write, pauses aside.
      std::string reply;
      start = std::chrono::steady_clock::now();
      bool ok = stream.deviseOpen() && stream.connection();
      for (std::size_t i = 0; ok && i < lines.size(); ++i)
        ok = stream.devideSendReciveStr(lines[i], reply);
      stream.deviseClose();
      const double exchanges =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      if (!ok) {
        state.SkipWithError("plain loop failed");
        break;
      }
      writeSum += write;
      exchangeSum += exchanges;
      ratios.push_back(write / exchanges);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["write_ms"] = writeSum / n * 1e3;
    state.counters["plain_loop_ms"] = exchangeSum / n * 1e3;
    state.counters["write_us_per_line"] = writeSum / n * 1e6 / static_cast<double>(lines.size());
    state.counters["plain_us_per_line"] =
        exchangeSum / n * 1e6 / static_cast<double>(lines.size());
    state.counters["virtual_pauses_s"] = pausesSum / n;
    std::sort(ratios.begin(), ratios.end());
    state.counters["ratio_median"] = ratios.empty() ? 0 : ratios[ratios.size() / 2];
    state.counters["ratio_worst"] = ratios.empty() ? 0 : ratios.back();
  }
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}

}  // namespace

BENCHMARK(BM_FirmwareWriteVsPlainLoop)
    ->Unit(benchmark::kMillisecond)
    ->Arg(500)
    ->Arg(2000)
    ->Arg(8000)
    ->Iterations(9);

BENCHMARK_MAIN();
